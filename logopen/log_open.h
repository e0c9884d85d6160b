// Opening a log for reading: the one way the viewer, the file selection's search and the
// batch modes open a log, and decide the rules it is read by.
//
// Any name is opened without blocking (see text/input_file.h): a regular file is read
// where it is; a pipe, a FIFO, "-" (standard input) or a ".gz" file is first copied whole
// into an unlinked temporary file; a log in UTF-8, EUC-JP or ISO-2022-JP is converted into
// one; an archive's member is copied out; a directory, device or socket cannot be opened.
#pragma once

#include <string>

#include "logopen/log_kind.h"
#include "text/input_file.h"
#include "text/text_stream.h"

// How an open ended.
enum class LogOpen {
  OPENED,       // the stream reads the log
  MISSING,      // there is no such file
  CANNOT_OPEN,  // it exists but cannot be read (a directory, a device, no permission, a
                // loop of links, bad gzip data, no room for the copy in $TMPDIR, a damaged
                // archive, ...)
  ABANDONED,    // the copy of a stream was abandoned through its hook
  // An archive of several logs: note->input.members lists them, and one is opened by the
  // name member_log_name gives with its reference.
  CHOOSE_MEMBER,
  // Opened, but neither a kind option nor the name gives it a kind (open_log only; the
  // stream is closed again).
  UNKNOWN_KIND,
};

// How a log is to be opened.
struct LogOpenRequest {
  LogRules option = {};          // a kind option given, else kind LOG_NONE
  int fallback_kind = LOG_NONE;  // the kind when neither the option nor the name decides
  InputOptions input = {};       // the encoding
  InputCopyHooks hooks = {};     // asked while a stream is copied
};

// What open_log tells besides its result.
struct LogOpenNote {
  std::string detail;  // the detail of the error line: the name, and why when it is not plain
  InputInfo input;     // the encoding read, the characters replaced, the archive member
  // The name the log goes by from now on: "ARCHIVE:MEMBER" for an archive's one member
  // (so that its kind and the history follow the member), else the name as given.
  std::string opened_name;
  LogRules rules = {};  // open_log: the rules it is read by (log_rules_for its opened name)
};

// Opens `name` into `stream` as `request` says, and decides the rules it is read by from
// the name it goes by (log_rules_for): OPENED with note->rules, or how it failed.
LogOpen open_log(const std::string& name, const LogOpenRequest& request, TextStream& stream,
                 LogOpenNote* note = nullptr);

// The detail of the error when the copy of `name` found no room: it names $TMPDIR and the
// directory it stands for.
std::string no_room_detail(const std::string& name);

// "ARCHIVE:MEMBER", MEMBER being the member's reference (text/member_name.h).
std::string member_log_name(const std::string& archive, const std::string& reference);

// The note shown and printed for a log read in another encoding, UTF-8: "UTF-8", with
// " 〓N" when N characters had no Shift-JIS form. Empty for Shift-JIS.
std::string encoding_note(const InputInfo& input);
