// Opening a file to read without ever blocking, whatever kind of file the name is.
//
// A regular file is read where it is. A stream (a pipe, a FIFO, "<(...)", or "-" for
// standard input) and a file whose name ends in ".gz" (any case; gzip data, several
// members too) are copied whole, the latter decompressed, into an unlinked temporary file
// in $TMPDIR (else /tmp), which is read instead: every position then stays valid. A FIFO
// without a writer is an empty file. Directories, devices and sockets are refused at once,
// without being opened.
//
// An archive (see text/archive_input.h) with one member reads as that member; one
// with several is not opened (CHOOSE_MEMBER) until a member is named as
// "ARCHIVE:MEMBER", MEMBER being its reference (text/member_name.h). A member is copied
// into a temporary file as a stream is.
//
// A log in UTF-8, EUC-JP or ISO-2022-JP (guessed from its first megabyte, or as the
// options say) is converted into Shift-JIS in such a temporary file too. Every copy is
// bounded by the free space of that directory: when it fills, the open fails (NO_ROOM)
// and nothing of the copy is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/log_encoding.h"
#include "text/member_name.h"
#include "text/spool_file.h"
#include "text/text_stream.h"

enum class InputOpen {
  OPENED,
  MISSING,        // no such file
  CANNOT_OPEN,    // not a file that can be read, no permission, bad gzip data, a read error
  NO_ROOM,        // the directory of the temporary copy (spool_directory()) filled up
  NO_SPOOL,       // no temporary file can be made there (it is missing, not writable, ...)
  CHOOSE_MEMBER,  // an archive of several logs: InputInfo::members lists them
  ABANDONED,      // the abandon hook asked to stop the copy
};

// What a write into the spool makes of the open: a copy that could not be written
// whole is no log to show.
InputOpen input_open_of(SpoolWrite w);

// Asked while a stream is copied: `abandon` at least every 100 ms and after each piece,
// `progress` once with 0 when a copy starts and after each piece with the bytes copied so
// far. Both may be null.
struct InputCopyHooks {
  bool (*abandon)(void* context) = nullptr;
  void (*progress)(void* context, uint64_t bytes) = nullptr;
  void* context = nullptr;
};

// Hooks that abandon a copy once `stop` is set (by another thread), and tell no progress.
InputCopyHooks copy_hooks_stopped_by(const std::atomic<bool>& stop);

// How a log is read: its encoding, or AUTO for the guess.
struct InputOptions {
  LogEncoding encoding = LogEncoding::AUTO;
};

// What an open found out about the log.
struct InputInfo {
  LogEncoding read_as = LogEncoding::SJIS;  // the encoding the log was read in
  uint64_t replaced = 0;                    // characters without a Shift-JIS form, as 〓
  std::string archive;                      // the archive the log was taken from, or empty
  std::string member;                       // the reference of the member of it that was read
  std::vector<ArchiveMember> members;       // CHOOSE_MEMBER: the archive's members
};

// The name that stands for standard input, and how a log read from there is named where
// its name is shown or written.
inline constexpr std::string_view STANDARD_INPUT_NAME = "-";
inline constexpr std::string_view STANDARD_INPUT_SHOWN = "(standard input)";

// The name a log opened under `name` is shown and written as: STANDARD_INPUT_SHOWN for
// standard input, else the name itself.
std::string shown_input_name(const std::string& name);

// True when `name` is standard input, or names a pipe or FIFO: its text was copied as it
// came, and no file of that name holds it for another program (an editor) to open.
bool is_piped_input(const std::string& name);

// Opens `name` for reading into `stream` as described above.
InputOpen open_input_file(const std::string& name, TextStream& stream,
                          const InputCopyHooks& hooks = {}, const InputOptions& options = {},
                          InputInfo* info = nullptr);

// True when `name` ends in ".gz", compared without case.
bool is_gzip_name(std::string_view name);
// `name` without a final ".gz": the name a log's kind is decided from.
std::string_view name_without_gzip(std::string_view name);
