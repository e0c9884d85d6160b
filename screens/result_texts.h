// The texts of the result row (screenkit/result_row.h): short, Japanese, Shift-JIS, and
// naming the file or command they are about by its last name part.
#pragma once

#include <cstdint>
#include <string>

#include "screens/clip_file.h"
#include "screens/reply_command.h"

// "クリップ tanlog.003", "クリップ追加 tanlog.txt", or "クリップ失敗 tanlog.003: " and why.
std::string clip_result_text(const ClipOutcome& outcome, bool append);
// A reply key that came to something worth telling: the reply file that could not be
// written, a command that is missing, cannot be run or ended with a status other than 0.
// "" for a command that ran and ended well, and for a kind that has no command.
std::string reply_result_text(const ReplyOutcome& outcome);
// The history cannot be written because its lock file `lock_file` is not the user's own:
// "履歴を保存できません tnl_hist.dat.lock: 自分のファイルではありません".
std::string history_refusal_text(const std::string& lock_file);
// The marks kept for `dropped` messages of a log rewritten since could not be put back:
// "ログが変わったため 12件の既読印を戻せません".
std::string marks_dropped_text(uint32_t dropped);
// The title list has no further title, or none before.
std::string log_end_text();
std::string log_start_text();

// Why a file could not be written, in a few words, for an errno value.
std::string write_failure_words(int error);
// The command's program: its first word without quotes, and of that the last name part.
std::string command_program_name(const std::string& command);
