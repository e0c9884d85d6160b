#include "logindex/mark_file.h"

#include <charconv>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"

namespace {

constexpr std::string_view HEADER = "tanlog-marks 1";

// The hash of the titles from `first` to `last` as the log holds them now: of each one's
// offset (8 bytes, lowest first) and title line (without its line end). A line that cannot
// be read counts as empty.
uint64_t titles_hash(uint32_t first, uint32_t last) {
  uint64_t h = FNV1A_START;
  for (uint32_t i = first; i <= last && i < g_titleCount; ++i) {
    char offset[8];
    for (int b = 0; b < 8; ++b)
      offset[b] = static_cast<char>((g_titleOffsets[i] >> (8 * b)) & 0xFF);
    h = fnv1a_hash(std::string_view(offset, 8), h);
    size_t length =
        g_logFile.seek(g_titleOffsets[i]) ? g_logFile.read_line(g_lineBuf, LINE_READ_SIZE) : 0;
    while (length > 0 && (g_lineBuf[length - 1] == '\n' || g_lineBuf[length - 1] == '\r')) --length;
    h = fnv1a_hash(std::string_view(g_lineBuf, length), h);
  }
  return h;
}

void append_hex(std::string& out, uint64_t value, int digits) {
  static const char DIGITS[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += DIGITS[(value >> shift) & 15U];
}

std::string hex_number(uint64_t value) {
  char buf[17];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, 16).ptr;
  return std::string(buf, end);
}

void append_bits(std::string& out, const char* label, const MarkBits& bits) {
  out += label;
  out += ' ';
  for (const uint64_t w : bits.words) append_hex(out, w, 16);
  out += '\n';
}

// The file's lines, a CR before each LF taken off.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// The word after `label` and a space; false when the line has another label.
bool field(std::string_view line, std::string_view label, std::string_view* rest) {
  if (line.size() <= label.size() || line.substr(0, label.size()) != label ||
      line[label.size()] != ' ')
    return false;
  *rest = line.substr(label.size() + 1);
  return true;
}

// One number at the start of `s` in base `base`, the rest of s after a space (or empty).
bool take_number(std::string_view* s, int base, uint64_t* value) {
  const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), *value, base);
  if (ec != std::errc() || end == s->data()) return false;
  s->remove_prefix(static_cast<size_t>(end - s->data()));
  if (!s->empty()) {
    if (s->front() != ' ') return false;
    s->remove_prefix(1);
  }
  return true;
}

struct Anchor {
  uint64_t index = 0;
  uint64_t offset = 0;
  uint64_t hash = 0;
};

struct ParsedFile {
  uint32_t titles = 0;
  std::vector<Anchor> anchors;
  std::string_view read_hex;
  std::string_view flag_hex;
};

bool parse_anchor(std::string_view rest, uint32_t titles, std::vector<Anchor>& anchors) {
  Anchor a;
  if (!take_number(&rest, 16, &a.index) || !take_number(&rest, 16, &a.offset) ||
      !take_number(&rest, 16, &a.hash) || !rest.empty() || a.index >= titles)
    return false;
  if (!anchors.empty() && a.index <= anchors.back().index) return false;
  anchors.push_back(a);
  return true;
}

// The file's parts; false for a file that is not whole, not this version or not this log's.
bool parse_file(std::string_view text, const std::string& log_name, ParsedFile* f) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::string_view rest;
  uint64_t titles = 0;
  if (lines.size() < 6 || lines[0] != HEADER || !field(lines[1], "log", &rest) ||
      rest != log_name || !field(lines[2], "titles", &rest) || !take_number(&rest, 10, &titles) ||
      !rest.empty() || titles > UINT32_MAX || lines.back() != "end")
    return false;
  f->titles = static_cast<uint32_t>(titles);
  size_t k = 3;
  for (; k < lines.size() && field(lines[k], "anchor", &rest); ++k)
    if (!parse_anchor(rest, f->titles, f->anchors)) return false;
  const size_t hex_size = mark_words(f->titles) * 16;
  if (k + 3 != lines.size() || !field(lines[k], "read", &f->read_hex) ||
      !field(lines[k + 1], "flag", &f->flag_hex) || f->read_hex.size() != hex_size ||
      f->flag_hex.size() != hex_size)
    return false;
  return f->titles == 0 || (!f->anchors.empty() && f->anchors.back().index == f->titles - 1);
}

// Bits of messages below `kept` from `hex` into `bits`; false on a byte that is no digit.
bool place_bits(std::string_view hex, uint32_t kept, MarkBits& bits) {
  for (uint32_t i = 0; i < kept; ++i) {
    const size_t word = i / 64;
    const unsigned bit = i % 64;
    // The digit that holds bit `bit` of its word: the last digit holds bits 0-3.
    const char c = hex[word * 16 + 15 - bit / 4];
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return false;
    bits.set(i, ((digit >> (bit % 4)) & 1U) != 0);
  }
  return true;
}

// Titles of the file that still stand where they stood: up to the last anchor that fits.
uint32_t placeable(const ParsedFile& f) {
  uint32_t kept = 0;
  for (const Anchor& a : f.anchors) {
    if (a.index >= g_titleCount || g_titleOffsets[a.index] != a.offset ||
        titles_hash(kept, static_cast<uint32_t>(a.index)) != a.hash)
      break;
    kept = static_cast<uint32_t>(a.index + 1);
  }
  return kept;
}

}  // namespace

uint64_t fnv1a_hash(std::string_view bytes, uint64_t h) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string mark_file_text(const MessageMarks& marks, const std::string& log_name) {
  std::string out;
  out.reserve(64 + size_t{marks.count} / 2);
  out += HEADER;
  out += "\nlog " + log_name + "\ntitles " + std::to_string(marks.count) + '\n';
  const uint32_t count = marks.count;
  uint32_t first = 0;
  for (uint32_t i = ANCHOR_STEP - 1; first < count; i += ANCHOR_STEP) {
    const uint32_t last = i < count ? i : count - 1;
    out += "anchor " + hex_number(last) + ' ' + hex_number(g_titleOffsets[last]) + ' ' +
           hex_number(titles_hash(first, last)) + '\n';
    first = last + 1;
    if (last == count - 1) break;
  }
  append_bits(out, "read", marks.read);
  append_bits(out, "flag", marks.flagged);
  out += "end\n";
  return out;
}

std::string mark_file_text(const std::string& log_name) {
  return mark_file_text(g_messageMarks, log_name);
}

MarksPlaced place_marks_over(std::string_view text, const std::string& log_name,
                             MessageMarks& marks) {
  MarksPlaced placed;
  ParsedFile f;
  if (marks.count != g_titleCount || !parse_file(text, log_name, &f)) return placed;
  const uint32_t kept = placeable(f);
  const MessageMarks before = marks;
  if (!place_bits(f.read_hex, kept, marks.read) || !place_bits(f.flag_hex, kept, marks.flagged)) {
    marks = before;
    return placed;
  }
  placed.usable = true;
  placed.kept = kept;
  placed.dropped = f.titles - kept;
  return placed;
}

MarksPlaced place_marks(std::string_view text, const std::string& log_name) {
  reset_message_marks(g_titleCount);
  return place_marks_over(text, log_name, g_messageMarks);
}
