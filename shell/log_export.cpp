#include "shell/log_export.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/message_threads.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logindex/title_line_fields.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "shell/export_records.h"

namespace {

// Most IDs in References: the thread's first message and the nearest ancestors.
constexpr size_t REFERENCES_MAX = 32;

// What every worker reads the log with: a stream of its own (or g_logFile, on the
// caller's thread alone), a line and the display lines of a body.
struct LogReader {
  TextStream own;
  TextStream* log = nullptr;
  char line[LINE_READ_SIZE + 1];
  char body[MAX_BODY_LINES][BODY_LINE_WIDTH + 1];
};

// The title line of message i, read again from the log; false when it cannot be.
bool read_title_line(LogReader& r, uint32_t i, std::string_view& line) {
  if (!r.log->seek(g_titleOffsets[i])) return false;
  line = std::string_view(r.line, r.log->read_line(r.line, LINE_READ_SIZE));
  return true;
}

// Message i as a record: its title line read again from the log, and its body.
MessageRecord read_message(LogReader& r, const LogRules& rules, uint32_t i) {
  MessageRecord m;
  m.index = i;
  m.line = g_titleLineNumbers[i];
  m.offset = g_titleOffsets[i];
  std::string_view line;
  if (read_title_line(r, i, line)) {
    m.fields = title_line_fields(line, rules.kind, rules.old_nifty);
    char title[256];
    const size_t title_length = extract_title_text(rules, r.line, line.size(), title, false);
    m.title.assign(title, title_length);
    const size_t end = m.title.find_last_not_of(' ');
    m.title.resize(end == std::string::npos ? 0 : end + 1);
  }
  const int last = read_body(rules, i, *r.log, r.line, r.body);
  for (int k = 0; k <= last; ++k)
    m.body.emplace_back(r.body[k], strnlen(r.body[k], BODY_LINE_WIDTH + 1));
  // An Awa-talk message names its sender on the line after its subject.
  if (rules.kind == LOG_AWATALK && !m.body.empty() && m.body[0].compare(0, 6, "From: ") == 0) {
    const size_t first = m.body[0].find_first_not_of(' ', 6);
    const size_t last_blank = m.body[0].find_last_not_of(' ');
    if (first != std::string::npos) m.fields.name = m.body[0].substr(first, last_blank - first + 1);
  }
  return m;
}

// The date of the NIFTY room line last passed in the lines from one title line to the
// next (from the file's start before the first): yy/mm/dd, left as it was without one.
void pass_room_lines(LogReader& r, uint64_t from, uint64_t to, std::string& date) {
  if (!r.log->seek(from, to)) return;
  while (r.log->tell() < to) {
    const size_t n = r.log->read_line(r.line, LINE_READ_SIZE);
    if (n == 0) break;
    r.line[n] = '\0';
    if (is_nifty_section_line(r.line)) date.assign(r.line + 59, 8);
  }
}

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

// What the workers share, read alone but for `numbers`, whose entries each range's
// survey writes for its own messages before any later range reads them.
struct ExportJob {
  ExportFormat format = ExportFormat::JSONL;
  LogRules rules;
  std::string stem;
  std::vector<int32_t> numbers;  // with mbox: each message's number value
};

// One worker's records. The survey of a range finds the NIFTY room lines before each of
// its messages and, for mbox, their numbers; the carry is the date of the range's last
// room line.
class RecordMaker : public RangeMaker {
 public:
  explicit RecordMaker(ExportJob& job) : job_(job) {}
  LogReader reader;

  bool survey(const MessageRange& range, std::string& carry) override {
    dates_.clear();
    if (job_.format == ExportFormat::MBOX) {
      for (uint32_t i = range.first; i < range.end; ++i) {
        std::string_view line;
        job_.numbers[i] =
            read_title_line(reader, i, line)
                ? number_value(
                      title_line_fields(line, job_.rules.kind, job_.rules.old_nifty).number)
                : -1;
      }
    }
    if (job_.rules.kind != LOG_NIFTY) return false;
    for (uint32_t i = range.first; i < range.end; ++i) {
      std::string date;
      pass_room_lines(reader, i == 0 ? 0 : g_titleOffsets[i - 1], g_titleOffsets[i], date);
      if (!date.empty()) dates_.emplace_back(i, std::move(date));
    }
    if (dates_.empty()) return false;
    carry = dates_.back().second;
    return true;
  }

  void make(const MessageRange& range, const std::string& carry, RangeText& out) override {
    const std::string* room_date = &carry;
    size_t next_date = 0;
    for (uint32_t i = range.first; i < range.end && !out.stopped(); ++i) {
      while (next_date < dates_.size() && dates_[next_date].first <= i)
        room_date = &dates_[next_date++].second;
      MessageRecord m = read_message(reader, job_.rules, i);
      if (m.fields.date.empty()) m.fields.date = *room_date;
      const uint32_t parent = g_titleParents[i];
      m.parent = parent == NO_PARENT ? -1 : int64_t{parent};
      // Marks not set up for this log: none read. The marks are only read while the
      // records are made.
      m.read = g_messageMarks.count == g_titleCount && message_read(i);
      if (job_.format == ExportFormat::MBOX) {
        m.message_id = message_id(i, job_.numbers[i], job_.stem);
        m.ancestor_ids = ancestor_ids(i, job_.numbers, job_.stem);
      }
      if (!out.append(job_.format == ExportFormat::JSONL ? jsonl_record(m) : mbox_record(m)))
        return;
    }
  }

 private:
  ExportJob& job_;
  // The messages of the range after which a room line lies, each with its date.
  std::vector<std::pair<uint32_t, std::string>> dates_;
};

// Workers for the ranges the log makes, each with a stream of its own; one on g_logFile
// itself when no stream can be opened.
std::vector<std::unique_ptr<RecordMaker>> record_makers(ExportJob& job, const ExportSplit& split) {
  uint64_t ranges = 1;
  if (g_titleCount > 0) {
    const uint64_t bytes = g_titleOffsets[g_titleCount - 1] + 1;
    ranges = std::max(bytes / std::max<uint64_t>(split.ranges.range_bytes, 1),
                      uint64_t{g_titleCount} / std::max<uint32_t>(split.ranges.range_messages, 1)) +
             1;
  }
  const uint64_t wanted = std::clamp<uint64_t>(ranges, 1, std::max(split.threads, 1u));
  std::vector<std::unique_ptr<RecordMaker>> makers;
  while (wanted > 1 && makers.size() < wanted) {
    auto maker = std::make_unique<RecordMaker>(job);
    if (!maker->reader.own.open_copy_of(g_logFile)) break;
    maker->reader.log = &maker->reader.own;
    makers.push_back(std::move(maker));
  }
  if (makers.empty()) {
    makers.push_back(std::make_unique<RecordMaker>(job));
    makers.back()->reader.log = &g_logFile;
  }
  return makers;
}

}  // namespace

void give_workers_heaps() {
  // One for the caller's thread and one for each worker; the scan's threads, which end
  // before the workers start, leave theirs for the workers.
  mallopt(M_ARENA_MAX, static_cast<int>(machine_export_split().threads) + 1);
}

ExportSplit machine_export_split() {
  return ExportSplit{.threads = machine_scan_split().threads, .ranges = RangeSplit{}};
}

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

ExportEnd export_messages(ExportFormat format, int fd, std::string_view log_name,
                          const ExportSplit& split) {
  if (!have_message_threads(open_log_rules())) return ExportEnd::NO_MEMORY;
  try {
    ExportJob job;
    job.format = format;
    job.rules = open_log_rules();
    job.stem = message_id_stem(log_name);
    if (format == ExportFormat::MBOX) job.numbers.resize(g_titleCount);
    const std::vector<std::unique_ptr<RecordMaker>> makers = record_makers(job, split);
    std::vector<RangeMaker*> workers;
    for (const auto& m : makers) workers.push_back(m.get());
    switch (write_ranges(fd, workers, split.ranges)) {
      case RangeEnd::DONE: return ExportEnd::DONE;
      case RangeEnd::WRITE_FAILED: return ExportEnd::WRITE_FAILED;
      case RangeEnd::NO_MEMORY: return ExportEnd::NO_MEMORY;
    }
  } catch (const std::bad_alloc&) {}
  return ExportEnd::NO_MEMORY;
}
