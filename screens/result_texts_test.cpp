/*
 * Checks each message against a UTF-8 literal, converting the Shift-JIS result back before
 * comparing. The outcomes are built by hand, so no file is written and no command is run. Each
 * test walks a table of cases, apart from the one for the two fixed log-end texts.
 */
#include "screens/result_texts.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "text/sjis.h"

namespace {

std::string heard(const std::string& sjis) { return sjis_to_utf8(sjis); }

TEST(ResultTexts, Clips) {
  // `append` changes only the words of a success: the EACCES row has it set and still expects the
  // plain failure text. EIO is not in the errno table and so expects the general words.
  const struct {
    ClipOutcome outcome;
    bool append;
    const char* text;
  } cases[] = {
      {{"/home/u/clips/tanlog.003", 0}, false, "クリップ tanlog.003"},
      {{"tanlog.txt", 0}, true, "クリップ追加 tanlog.txt"},
      {{"/no/dir/tanlog.000", ENOENT}, false, "クリップ失敗 tanlog.000: フォルダがありません"},
      {{"/ro/memo.txt", EACCES}, true, "クリップ失敗 memo.txt: 書き込みが許されていません"},
      {{"/full/tanlog.001", ENOSPC}, false, "クリップ失敗 tanlog.001: ディスクが一杯です"},
      {{"/x/tanlog.002", EIO}, false, "クリップ失敗 tanlog.002: 書き込めません"},
      // A UTF-8 file name is shown in Shift-JIS.
      {{"/x/メモ.000", 0}, false, "クリップ メモ.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(heard(clip_result_text(c.outcome, c.append)), c.text);
}

TEST(ResultTexts, ReplyCommands) {
  const auto ran = [](const char* command, int status) {
    ReplyOutcome o;
    o.ran = true;
    o.status = status;
    o.command = command;
    o.file = "/tmp/tanlog.tmp";
    return o;
  };
  // `ran` stays false here, so the expected text can come only from `file_error`.
  ReplyOutcome unwritable;
  unwritable.command = "kelpa";
  unwritable.file = "/gone/tanlog.tmp";
  unwritable.file_error = ENOENT;
  const struct {
    ReplyOutcome outcome;
    const char* text;
  } cases[] = {
      {ran("kelpa", 0), ""},
      {ReplyOutcome{}, ""},  // no command for the kind
      {ran("kelpa", 127), "返信コマンドがありません: kelpa"},
      {ran("'/opt/my tools/reply' -q", 127), "返信コマンドがありません: reply"},
      {ran("/usr/local/bin/res", 126), "返信コマンドを実行できません: res"},
      {ran("kelpa", -1), "返信コマンドを起動できません: kelpa"},
      {ran("kelpa", 1), "返信コマンド失敗 kelpa: 終了状態 1"},
      {ran("kelpa", 130), "返信コマンド失敗 kelpa: 終了状態 130"},
      {unwritable, "返信ファイル失敗 tanlog.tmp: フォルダがありません"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(heard(reply_result_text(c.outcome)), c.text) << c.outcome.command;
}

TEST(ResultTexts, ProgramNameOfACommand) {
  // Adjoining quoted pieces join into one word, so 'it''s' gives "its". "/dir/" has nothing after
  // its last slash and gives an empty name.
  const struct {
    const char* command;
    const char* name;
  } cases[] = {
      {"kelpa", "kelpa"},    {"  kelpa -x", "kelpa"}, {"/a/b/c d", "c"},
      {"\"/a b/c\" d", "c"}, {"'it''s' x", "its"},    {"", ""},
      {"   ", ""},           {"/dir/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(command_program_name(c.command), c.name) << c.command;
}

TEST(ResultTexts, EndsOfTheLog) {
  EXPECT_EQ(heard(log_end_text()), "ログの終わり");
  EXPECT_EQ(heard(log_start_text()), "ログの先頭");
}

}  // namespace
