/*
 * Turns the outcome of a clip, a reply, a history save or a restore of read marks into one short
 * line of text. An errno goes through write_failure_words, a path through shown_name, and a
 * command line through command_program_name, which itself ends in shown_name. Nothing is kept
 * between calls.
 */
#include "screens/result_texts.h"

#include <cerrno>

#include "text/sjis.h"

namespace {

// The last part of a path, in Shift-JIS for the screen and speech.
std::string shown_name(const std::string& path_utf8) {
  // A path without a slash is taken whole, and one that ends in a slash gives "".
  const size_t slash = path_utf8.rfind('/');
  return utf8_to_sjis(slash == std::string::npos ? path_utf8 : path_utf8.substr(slash + 1));
}

struct FailureWords {
  int error;
  const char* words;  // UTF-8
};
constexpr FailureWords FAILURE_WORDS[] = {
    {ENOENT, "フォルダがありません"},
    {ENOTDIR, "フォルダがありません"},
    {EACCES, "書き込みが許されていません"},
    {EPERM, "書き込みが許されていません"},
    {ENOSPC, "ディスクが一杯です"},
    {EDQUOT, "ディスクが一杯です"},
    {EROFS, "読み出し専用です"},
    {EISDIR, "フォルダです"},
    {EEXIST, "同じ名前があります"},
    {ELOOP, "リンクには書きません"},
};

}  // namespace

std::string write_failure_words(int error) {
  // Several errno values share the same words. A value not in the table, 0 included, gets the
  // general words below.
  for (const FailureWords& f : FAILURE_WORDS)
    if (f.error == error) return utf8_to_sjis(f.words);
  return SJ("書き込めません");
}

std::string command_program_name(const std::string& command) {
  const size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  std::string word;
  char quote = 0;
  for (size_t i = start; i < command.size(); ++i) {
    const char c = command[i];
    // Inside quotes, blanks and the other kind of quote belong to the word: "/opt/my tools/send"
    // -x gives /opt/my tools/send, shown as send. A quote left open runs to the end of the
    // command.
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ' || c == '\t') {
      break;
    } else {
      word += c;
    }
  }
  return shown_name(word);
}

std::string clip_result_text(const ClipOutcome& outcome, bool append) {
  const std::string name = shown_name(outcome.file);
  if (outcome.error != 0)
    return SJ("クリップ失敗 ") + name + ": " + write_failure_words(outcome.error);
  return (append ? SJ("クリップ追加 ") : SJ("クリップ ")) + name;
}

std::string reply_result_text(const ReplyOutcome& outcome) {
  if (outcome.file_error != 0)
    return SJ("返信ファイル失敗 ") + shown_name(outcome.file) + ": " +
           write_failure_words(outcome.file_error);
  // Tested after the file error, so a reply file that failed is told whatever the status holds.
  if (!outcome.ran || outcome.status == 0) return "";
  const std::string program = command_program_name(outcome.command);
  // 127 and 126 are the shell's own statuses for a command not found and one not executable. -1
  // lies outside the 0 to 255 of an exit status, so it cannot be mistaken for one.
  switch (outcome.status) {
    case 127: return SJ("返信コマンドがありません: ") + program;
    case 126: return SJ("返信コマンドを実行できません: ") + program;
    case -1: return SJ("返信コマンドを起動できません: ") + program;
    default:
      return SJ("返信コマンド失敗 ") + program + SJ(": 終了状態 ") + std::to_string(outcome.status);
  }
}

std::string history_refusal_text(const std::string& lock_file) {
  return SJ("履歴を保存できません ") + shown_name(lock_file) + SJ(": 自分のファイルではありません");
}

std::string marks_dropped_text(uint32_t dropped) {
  return SJ("ログが変わったため ") + std::to_string(dropped) + SJ("件の既読印を戻せません");
}

std::string log_end_text() { return SJ("ログの終わり"); }
std::string log_start_text() { return SJ("ログの先頭"); }
