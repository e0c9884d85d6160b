#include "shell/log_export.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_line_fields.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "shell/export_records.h"
#include "text/write_whole.h"

namespace {

constexpr size_t BLOCK = 256 * 1024;

bool write_all(int fd, const std::string& s) {
  const int e = write_whole(fd, s.data(), s.size());
  if (e != 0) errno = e;
  return e == 0;
}

// Message i as a record: its title line read again from the log, and its body.
MessageRecord read_message(uint32_t i) {
  MessageRecord m;
  m.index = i;
  m.line = g_titleLineNumbers[i];
  m.offset = g_titleOffsets[i];
  if (g_logFile.seek(m.offset)) {
    const size_t length = g_logFile.read_line(g_lineBuf, sizeof g_lineBuf - 1);
    const std::string_view line(g_lineBuf, length);
    m.fields = title_line_fields(line, g_kind, g_oldNifty);
    char title[256];
    const size_t title_length =
        extract_title_text(open_log_rules(), g_lineBuf, length, title, false);
    m.title.assign(title, title_length);
    const size_t end = m.title.find_last_not_of(' ');
    m.title.resize(end == std::string::npos ? 0 : end + 1);
  }
  load_body(open_log_rules(), i);
  for (int k = 0; k <= g_bodyLast; ++k)
    m.body.emplace_back(g_bodyLines[k], strnlen(g_bodyLines[k], BODY_LINE_WIDTH + 1));
  // An Awa-talk message names its sender on the line after its subject.
  if (g_kind == LOG_AWATALK && !m.body.empty() && m.body[0].compare(0, 6, "From: ") == 0) {
    const size_t first = m.body[0].find_first_not_of(' ', 6);
    const size_t last = m.body[0].find_last_not_of(' ');
    if (first != std::string::npos) m.fields.name = m.body[0].substr(first, last - first + 1);
  }
  return m;
}

}  // namespace

bool parse_export_format(std::string_view name, ExportFormat& format) {
  if (name == "jsonl") {
    format = ExportFormat::JSONL;
  } else if (name == "mbox") {
    format = ExportFormat::MBOX;
  } else {
    return false;
  }
  return true;
}

bool export_messages(ExportFormat format, int fd, std::string_view log_name) {
  const std::string stem = message_id_stem(log_name);
  std::string out;
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    const MessageRecord m = read_message(i);
    out += format == ExportFormat::JSONL ? jsonl_record(m) : mbox_record(m, stem);
    if (out.size() >= BLOCK) {
      if (!write_all(fd, out)) return false;
      out.clear();
    }
  }
  return write_all(fd, out);
}
