#include "logindex/message_access.h"

#include <algorithm>
#include <cstring>

#include "logindex/body_rules.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "text/sjis.h"

char g_lineBuf[512];
char g_bodyLines[MAX_BODY_LINES][BODY_LINE_WIDTH + 1];
int g_bodyLast = -1;

bool starts_with_at(const char* line, int p, const char* word) {
  if (p < 0) return false;
  if (*word == '\0') return true;
  // The line must reach position p before the word can be compared there.
  if (strnlen(line, static_cast<size_t>(p)) < static_cast<size_t>(p)) return false;
  for (const char* l = line + p; *word != '\0'; ++word, ++l)
    if (*l != *word) return false;
  return true;
}

namespace {

inline bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_nifty_section_line(const char* line) {
  if (strnlen(line, 70) < 70) return false;
  return line[0] == '-' && line[1] == ' ' && line[13] == '(' && line[16] == ')' &&
         line[17] == ':' && digit(line[59]) && digit(line[60]) && line[61] == '/' &&
         digit(line[62]) && digit(line[63]) && line[64] == '/' && digit(line[65]) &&
         digit(line[66]) && line[67] == ' ' && line[68] == '-';
}

namespace {

// Raw offset where message i ends: the next title's first byte, or no end for the last.
uint64_t message_end(uint32_t i) {
  return i + 1 < g_titleCount ? uint64_t{g_titleOffsets[i + 1]} : UINT64_MAX;
}

}  // namespace

void fetch_title_text(const LogRules& rules, uint32_t i, char* dest, int full_form) {
  if (i >= g_titleCount) return;
  read_title_text(g_logFile, g_lineBuf, rules, g_titleOffsets[i], message_end(i), dest, full_form);
}

void read_title_text(TextStream& log, char* line, const LogRules& rules, uint64_t title,
                     uint64_t end, char* dest, int full_form) {
  // One read takes at most LINE_READ_SIZE raw bytes (510 and the CR of a CR LF): only
  // those are read from the file.
  if (!log.seek(title, std::min(end, title + LINE_READ_SIZE))) return;
  if (log.read_line(line, LINE_READ_SIZE) == 0) return;
  extract_title_text(rules, line, dest, full_form == TITLE_SHORT_FORM);
}

namespace {

// Lays lines read out into display lines. A tab becomes spaces up to the next multiple of
// 8 of the display line; a display line holds at most 80 bytes and never half of a
// double-byte character.
class BodyLayout {
 public:
  explicit BodyLayout(char (*lines)[BODY_LINE_WIDTH + 1]) : lines_(lines) {}
  int lines() const { return n_; }
  bool full() const { return n_ >= MAX_BODY_LINES; }

  // Adds one line read of `length` bytes (up to its line feed). Returns true when its
  // last byte, a double-byte first byte that ends a line read cut without its line feed
  // (`cut_piece`), was held back: the caller reads it again with its second byte.
  // Stops when the table is full.
  bool add(const char* line, size_t length, bool cut_piece) {
    if (full()) return false;
    char* out = lines_[n_];
    int c = 0;
    bool tab = false;
    bool held_back = false;
    size_t k = 0;
    while (k < length && line[k] != '\n') {
      char unit[2];
      int size = 1;
      if (tab) {
        unit[0] = ' ';
      } else if (line[k] == '\t') {
        tab = true;
        ++k;
        continue;
      } else if (line[k] == '\0') {
        ++k;  // a zero byte carries no text, and would end the display line early
        continue;
      } else {
        unit[0] = line[k];
        if (is_double_byte_first(static_cast<unsigned char>(line[k]))) {
          if (k + 1 < length && line[k + 1] != '\n' && line[k + 1] != '\0') {
            unit[1] = line[k + 1];
            size = 2;
          } else if (cut_piece && k + 1 == length) {
            held_back = true;  // the second byte comes with the next read
            break;
          }
          // A first byte before a line feed or a zero byte is broken text: it stays as
          // one byte, and nothing after the line is read.
        }
        k += static_cast<size_t>(size);
      }
      if (c + size > BODY_LINE_WIDTH) {
        out[c] = '\0';
        if (++n_ == MAX_BODY_LINES) return false;
        out = lines_[n_];
        c = 0;
      }
      std::memcpy(out + c, unit, static_cast<size_t>(size));
      c += size;
      if (c % 8 == 0) tab = false;
    }
    // A tab that ends the line still reaches its tab stop on this line; met at the end of
    // a full display line, its spaces go to the next one like any other unit.
    if (tab && c == BODY_LINE_WIDTH) {
      out[c] = '\0';
      if (++n_ == MAX_BODY_LINES) return false;
      out = lines_[n_];
      c = 0;
    }
    while (tab) {
      out[c++] = ' ';
      if (c % 8 == 0) tab = false;
    }
    out[c] = '\0';
    ++n_;
    return held_back;
  }

 private:
  char (*lines_)[BODY_LINE_WIDTH + 1];
  int n_ = 0;
};

}  // namespace

void load_body(const LogRules& rules, uint32_t i) {
  g_bodyLast = read_body(rules, i, g_logFile, g_lineBuf, g_bodyLines);
}

int read_body(const LogRules& rules, uint32_t i, TextStream& log, char* line,
              char (*lines)[BODY_LINE_WIDTH + 1]) {
  BodyLayout layout(lines);
  lines[0][0] = '\0';
  if (i >= g_titleCount) return -1;

  const uint64_t title = g_titleOffsets[i];
  // The body never reaches the next title line; the last title's body runs to the end.
  // Only the message's own bytes are read from the file.
  const uint64_t end = message_end(i);
  if (rules.kind == LOG_KZ) {
    if (!log.seek(title + 240, end)) return -1;
  } else {
    if (!log.seek(title, end) || log.read_line(line, LINE_READ_SIZE) == 0) return -1;
  }

  bool more_prompt = false;
  while (log.tell() < end) {
    // A held-back byte moves the pieces of a long line off those the index read, so a
    // read is also bounded by the next title's offset: a title that begins inside a long
    // physical line never comes into this body.
    const uint64_t before_title = end - log.tell();
    const size_t room =
        before_title < LINE_READ_SIZE - 1 ? static_cast<size_t>(before_title) + 1 : LINE_READ_SIZE;
    const size_t length = log.read_line(line, room);
    if (length == 0) break;
    const Rule rule = body_rule(rules.kind, line, &more_prompt);
    if (rule == Rule::Stop) break;
    if (rule == Rule::Skip) continue;
    // A piece cut by the read size may end in a first byte whose second byte comes with
    // the next read; not when the next read begins the next title line.
    const bool cut_piece =
        length == LINE_READ_SIZE - 1 && line[length - 1] != '\n' && log.tell() < end;
    const bool held_back = layout.add(line, length, cut_piece);
    if (layout.full() || layout.lines() > MAX_BODY_LINES - 3) break;
    // The held-back byte stood for one raw byte of the file (it is no line end); the
    // reads stay bounded by the message's end.
    if (held_back && !log.seek(log.tell() - 1, end)) break;
  }
  return layout.lines() - 1;
}
