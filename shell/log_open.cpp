/*
 * Turns the outcome of open_input_file into a result code and an error detail, and builds the
 * names and messages that go with a log once it is opened. open_log_file fills the note on the
 * way; the opened_name it leaves may join an archive and a member, and log_kind_name takes such a
 * name apart again. The two encoding texts are drawn from the same InputInfo, one returned as a
 * string and one written to standard error.
 */
#include "shell/log_open.h"

#include <cstdio>

#include "shell/exit_error.h"
#include "text/archive_input.h"
#include "text/file_name.h"
#include "text/spool_file.h"

int open_log_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks,
                  const InputOptions& options, LogOpenNote* note) {
  LogOpenNote unused;
  LogOpenNote& n = note ? *note : unused;
  // A note used for an earlier open is emptied first, so nothing stale survives a failure. For the
  // same reason `name` must not refer to a string inside *note.
  n = LogOpenNote{};
  n.detail = name;
  n.opened_name = name;
  switch (open_input_file(name, stream, hooks, options, &n.input)) {
    case InputOpen::OPENED:
      if (!n.input.archive.empty())
        n.opened_name = member_log_name(n.input.archive, n.input.member);
      return EXIT_ERROR_NONE;
    case InputOpen::CHOOSE_MEMBER: return LOG_OPEN_CHOOSE_MEMBER;
    case InputOpen::MISSING: return EXIT_ERROR_NO_FILE;
    case InputOpen::ABANDONED: return LOG_OPEN_ABANDONED;
    // The cases that break share the result below and differ only in detail; CANNOT_OPEN keeps the
    // bare name set at the start.
    case InputOpen::NO_ROOM: n.detail = no_room_detail(name); break;
    case InputOpen::NO_SPOOL:
      n.detail = name + " (no copy can be made in $TMPDIR, " + spool_directory() + ")";
      break;
    case InputOpen::CANNOT_OPEN: break;
  }
  return EXIT_ERROR_CANNOT_OPEN;
}

std::string no_room_detail(const std::string& name) {
  return name + " (no room for its copy in $TMPDIR, " + spool_directory() + ")";
}

std::string member_log_name(const std::string& archive, const std::string& member) {
  return archive + ":" + member;
}

std::string log_kind_name(std::string_view name) {
  std::string archive, member;
  // A name that does not split into archive and member is taken whole.
  if (split_member_name(std::string(name), archive, member))
    return std::string(name_without_gzip(parse_member_reference(member).name));
  return std::string(name_without_gzip(name));
}

std::string encoding_note(const InputInfo& input) {
  // AUTO is as silent as SJIS, and report_encoding_read makes the same test, so change both
  // together.
  if (input.read_as == LogEncoding::SJIS || input.read_as == LogEncoding::AUTO) return {};
  std::string note = log_encoding_label(input.read_as);
  if (input.replaced > 0) note += " \xE3\x80\x93" + std::to_string(input.replaced);
  return note;
}

void report_encoding_read(const std::string& name, const InputInfo& input) {
  if (input.read_as == LogEncoding::SJIS || input.read_as == LogEncoding::AUTO) return;
  std::fprintf(stderr, "tanlog: %s: read as %s", shown_name(name).c_str(),
               log_encoding_label(input.read_as));
  if (input.replaced > 0)
    std::fprintf(stderr, "; %llu character%s without a Shift-JIS form shown as \xE3\x80\x93",
                 static_cast<unsigned long long>(input.replaced), input.replaced == 1 ? "" : "s");
  std::fputc('\n', stderr);
}

void report_member_needed(const std::string& archive, size_t members) {
  std::fprintf(stderr,
               "tanlog: %s holds %zu logs: name one as ARCHIVE:MEMBER (see --list-members)\n",
               shown_name(archive).c_str(), members);
}
