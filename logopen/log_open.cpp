/*
 * Opens a log's input and settles the rules it is read by, with the details left in a LogOpenNote.
 * open_log has open_log_file open the stream first, because the kind is decided from the opened
 * name which that step records. OPENED reaches the caller only once both steps have succeeded.
 */
#include "logopen/log_open.h"

#include "text/archive_input.h"
#include "text/spool_file.h"

namespace {

// Opens `name` for reading into `stream`, without deciding a kind; `note` receives the
// detail and what was read.
LogOpen open_log_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks,
                      const InputOptions& options, LogOpenNote& n) {
  n = LogOpenNote{};
  n.detail = name;
  n.opened_name = name;
  switch (open_input_file(name, stream, hooks, options, &n.input)) {
    case InputOpen::OPENED:
      if (!n.input.archive.empty())
        n.opened_name = member_log_name(n.input.archive, n.input.member);
      return LogOpen::OPENED;
    case InputOpen::CHOOSE_MEMBER: return LogOpen::CHOOSE_MEMBER;
    case InputOpen::MISSING: return LogOpen::MISSING;
    case InputOpen::ABANDONED: return LogOpen::ABANDONED;
    // A copy that fails ends as CANNOT_OPEN too; only n.detail tells it from other failures.
    case InputOpen::NO_ROOM: n.detail = no_room_detail(name); break;
    case InputOpen::NO_SPOOL:
      n.detail = name + " (no copy can be made in $TMPDIR, " + spool_directory() + ")";
      break;
    case InputOpen::CANNOT_OPEN: break;
  }
  return LogOpen::CANNOT_OPEN;
}

}  // namespace

LogOpen open_log(const std::string& name, const LogOpenRequest& request, TextStream& stream,
                 LogOpenNote* note) {
  LogOpenNote unused;
  // The kind is decided from n.opened_name, so a note is filled even when the caller passes null.
  LogOpenNote& n = note ? *note : unused;
  const LogOpen opened = open_log_file(name, stream, request.hooks, request.input, n);
  if (opened != LogOpen::OPENED) return opened;
  n.rules = log_rules_for(n.opened_name, request.option, request.fallback_kind);
  if (n.rules.kind != LOG_NONE) return LogOpen::OPENED;
  // The input did open, so it is closed here to keep a failed open_log from leaving it open.
  stream.close();
  return LogOpen::UNKNOWN_KIND;
}

std::string no_room_detail(const std::string& name) {
  return name + " (no room for its copy in $TMPDIR, " + spool_directory() + ")";
}

std::string member_log_name(const std::string& archive, const std::string& member) {
  return archive + ":" + member;
}

std::string encoding_note(const InputInfo& input) {
  // SJIS and AUTO give an empty note even when input.replaced is above 0.
  if (input.read_as == LogEncoding::SJIS || input.read_as == LogEncoding::AUTO) return {};
  std::string note = log_encoding_label(input.read_as);
  if (input.replaced > 0) note += " \xE3\x80\x93" + std::to_string(input.replaced);
  return note;
}
