// Opening a log for reading, with the viewer's errors for what goes wrong.
//
// Any name is opened without blocking (see text/input_file.h): a regular file is read
// where it is; a pipe, a FIFO, "-" (standard input) or a ".gz" file is first copied whole
// into an unlinked temporary file; a log in UTF-8, EUC-JP or ISO-2022-JP is converted into
// one; a directory, device or socket cannot be opened.
#pragma once

#include <string>
#include <string_view>

#include "text/input_file.h"
#include "text/text_stream.h"

// Result of open_log_file when the copy of a stream was abandoned through its hook.
constexpr int LOG_OPEN_ABANDONED = -1;

// Result of open_log_file for an archive of several logs: note->input.members lists
// them, and one is opened by the name member_log_name gives with its reference.
constexpr int LOG_OPEN_CHOOSE_MEMBER = -2;

// What open_log_file tells besides its result.
struct LogOpenNote {
  std::string detail;  // the detail of the error line: the name, and why when it is not plain
  InputInfo input;     // the encoding read, the characters replaced, the archive member
  // The name the log goes by from now on: "ARCHIVE:MEMBER" for an archive's one member
  // (so that its kind and the history follow the member), else the name as given.
  std::string opened_name;
};

// Opens `name` for reading into `stream`. Returns 0, EXIT_ERROR_NO_FILE when there is no
// such file, EXIT_ERROR_CANNOT_OPEN when it exists but cannot be read (a directory, a
// device, no permission, a loop of links, bad gzip data, no room for the copy in $TMPDIR,
// a damaged archive, ...), LOG_OPEN_ABANDONED or LOG_OPEN_CHOOSE_MEMBER. `note`, when
// given, receives the detail and what was read.
int open_log_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks = {},
                  const InputOptions& options = {}, LogOpenNote* note = nullptr);

// The detail of the error when the copy of `name` found no room: it names $TMPDIR and the
// directory it stands for.
std::string no_room_detail(const std::string& name);

// "ARCHIVE:MEMBER", MEMBER being the member's reference (text/member_name.h).
std::string member_log_name(const std::string& archive, const std::string& reference);

// The name a log's kind is decided from: the member's name (the reference read back) for
// "ARCHIVE:MEMBER", and without a final ".gz".
std::string log_kind_name(std::string_view name);

// For the batch modes, on standard error: a log not read as Shift-JIS named once with the
// encoding and the count of characters that became 〓, so that a script sees what it got;
// and the complaint about an archive of several logs named without a member.
void report_encoding_read(const std::string& name, const InputInfo& input);
void report_member_needed(const std::string& archive, size_t members);

// The note shown and printed for a log read in another encoding, UTF-8: "UTF-8", with
// " 〓N" when N characters had no Shift-JIS form. Empty for Shift-JIS.
std::string encoding_note(const InputInfo& input);
