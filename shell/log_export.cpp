#include "shell/log_export.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/message_threads.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logindex/title_line_fields.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "shell/export_records.h"
#include "text/write_whole.h"

namespace {

constexpr size_t BLOCK = 256 * 1024;
// Most IDs in References: the thread's first message and the nearest ancestors.
constexpr size_t REFERENCES_MAX = 32;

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

// The date of the NIFTY room line last passed: the lines between the title lines already
// passed and the next one are read in file order, each once.
struct RoomDates {
  uint64_t read_to = 0;  // offset up to which the lines are looked at
  std::string date;      // yy/mm/dd of the last room line, empty before the first

  void pass_to(uint64_t offset) {
    if (!g_logFile.seek(read_to, offset)) return;
    while (g_logFile.tell() < offset) {
      const size_t n = g_logFile.read_line(g_lineBuf, LINE_READ_SIZE);
      if (n == 0) break;
      g_lineBuf[n] = '\0';
      if (is_nifty_section_line(g_lineBuf)) date.assign(g_lineBuf + 59, 8);
    }
    read_to = offset;
  }
};

// A message number as a value, -1 unless the field is 1 to 9 digits.
int32_t number_value(const std::string& field) {
  if (field.empty() || field.size() > 9) return -1;
  int32_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The IDs of the ancestors of message i, the first of its thread first; past
// REFERENCES_MAX the first one and the nearest ones.
std::vector<std::string> ancestor_ids(uint32_t i, const std::vector<int32_t>& numbers,
                                      std::string_view stem) {
  std::vector<uint32_t> chain;
  for (uint32_t p = g_titleParents[i]; p != NO_PARENT; p = g_titleParents[p]) chain.push_back(p);
  if (chain.size() > REFERENCES_MAX)
    chain.erase(chain.begin() + REFERENCES_MAX - 1, chain.end() - 1);
  std::vector<std::string> ids;
  for (size_t k = chain.size(); k-- > 0;)
    ids.push_back(message_id(chain[k], numbers[chain[k]], stem));
  return ids;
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

ExportEnd export_messages(ExportFormat format, int fd, std::string_view log_name) {
  const std::string stem = message_id_stem(log_name);
  if (!have_message_threads(open_log_rules())) return ExportEnd::NO_MEMORY;
  std::vector<int32_t> numbers;
  try {
    numbers.reserve(g_titleCount);
  } catch (const std::bad_alloc&) {
    return ExportEnd::NO_MEMORY;
  }
  RoomDates rooms;
  std::string out;
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    if (g_kind == LOG_NIFTY) rooms.pass_to(g_titleOffsets[i]);
    MessageRecord m = read_message(i);
    if (m.fields.date.empty()) m.fields.date = rooms.date;
    const uint32_t parent = g_titleParents[i];
    m.parent = parent == NO_PARENT ? -1 : int64_t{parent};
    // Marks not set up for this log: none read.
    m.read = g_messageMarks.count == g_titleCount && message_read(i);
    numbers.push_back(number_value(m.fields.number));
    if (format == ExportFormat::MBOX) {
      m.message_id = message_id(i, numbers.back(), stem);
      m.ancestor_ids = ancestor_ids(i, numbers, stem);
    }
    out += format == ExportFormat::JSONL ? jsonl_record(m) : mbox_record(m);
    if (out.size() >= BLOCK) {
      if (!write_all(fd, out)) return ExportEnd::WRITE_FAILED;
      out.clear();
    }
  }
  return write_all(fd, out) ? ExportEnd::DONE : ExportEnd::WRITE_FAILED;
}
