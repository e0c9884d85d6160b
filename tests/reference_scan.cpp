/*
 * Builds expected results the slow, plain way, and generates the logs they are computed from.
 * reference_scan reads a log once, keeps the offset, line number and bytes of each title, and
 * hands them on in a ReferenceIndex that the list, show and title functions take. The title rules
 * and the list's title text are written out here, while reference_show and reference_title call
 * the program's own load_body and extract_title_text. The generators share title_line_of, whose
 * lines are laid out column by column to satisfy old_rule. Their random draws come from a seeded
 * mt19937, so a seed fixes the sequence of draws.
 */
#include "tests/reference_scan.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

// A plain ASCII range test, independent of locale and of the sign of char, so Shift-JIS bytes
// above 7Fh never count as digits.
bool digit(char c) { return c >= '0' && c <= '9'; }
bool digits(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!digit(p[k])) return false;
  return true;
}
bool capitals(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (p[k] < 'A' || p[k] > 'Z') return false;
  return true;
}

// The rules as first written: on a zero-terminated line of `length` bytes, the Awa-talk
// test cutting the line and comparing the rest.
bool old_rule(char* line, size_t length, int kind, int old_nifty) {
  // Lengths count bytes, so a line may hold zeros; one inside the span a rule covers means the
  // line is no title. Each rule checks length first, which keeps this search and the fixed columns
  // inside the line.
  const auto no_zero = [line](size_t n) { return std::memchr(line, 0, n) == nullptr; };
  switch (kind) {
    case LOG_KZ: return length >= 212 && line[80] == '~' && no_zero(212);
    case LOG_NIFTY:
      if (old_nifty)
        return length >= 39 && digits(line, 2) && line[3] == '/' && digits(line + 4, 2) &&
               line[7] == ' ' && line[8] == ' ' && capitals(line + 10, 3) && digits(line + 13, 5) &&
               line[18] == ' ' && line[19] == ' ' && no_zero(39);
      // The five columns after the capitals, 15 to 19, are left unchecked here, unlike in the old
      // layout. Message 1 starts "00001/00004 ABC00001  ".
      return length >= 39 && digits(line, 5) && line[5] == '/' && digits(line + 6, 5) &&
             line[11] == ' ' && capitals(line + 12, 3) && line[20] == ' ' && line[21] == ' ' &&
             no_zero(39);
    case LOG_ABCNET: {
      const auto sep = [](char c) { return c == '/' || c == '-'; };
      return length >= 35 && digits(line, 5) && line[5] == ' ' && line[6] == ' ' &&
             digits(line + 7, 2) && sep(line[9]) && digits(line + 10, 2) && sep(line[12]) &&
             digits(line + 13, 2) && line[15] == ' ' && digits(line + 16, 2) && line[18] == ':' &&
             digits(line + 19, 2) && line[21] == ':' && digits(line + 22, 2) && line[24] == ' ' &&
             line[33] == ' ' && line[34] == ' ' && no_zero(35);
    }
    case LOG_AWATALK:
      if (length < 9) return false;
      // "Subject: " is nine bytes, so a zero at index 9 leaves just the prefix to compare. This
      // changes the caller's buffer: whoever needs the line afterwards must copy it first.
      line[9] = '\0';
      return std::strcmp(line, "Subject: ") == 0;
    case LOG_LYRIC: return length >= 40 && line[0] == '~' && no_zero(40);
    default: return false;
  }
}

// The title text as first written (full form).
void old_copy_text(char* dest, const char* src, size_t room) {
  // Copies at most room bytes and then a zero, so dest needs room + 1. The zero that ends src is
  // itself below 20h and stops the loop.
  size_t k = 0;
  while (k < room) {
    unsigned char b = static_cast<unsigned char>(src[k]);
    if (b < 0x20) break;
    if (is_double_byte_first(b)) {
      // A two-byte character goes in whole or not at all. With room 79, a lead byte at index 78
      // ends the text at 78 bytes; a control byte in the trail place ends it too.
      if (k + 2 > room || static_cast<unsigned char>(src[k + 1]) < 0x20) break;
      dest[k] = src[k];
      dest[k + 1] = src[k + 1];
      k += 2;
    } else {
      dest[k] = src[k];
      ++k;
    }
  }
  dest[k] = '\0';
}

void old_title_text(const char* line, int kind, char* dest) {
  switch (kind) {
    case LOG_KZ: {
      // The text is the field at bytes 81 to 158, 78 bytes at most, copied without looking for
      // control bytes. A line that ends before the field gives an empty text.
      size_t length = strnlen(line, 159);
      size_t take = length > 81 ? length - 81 : 0;
      std::memcpy(dest, line + 81, take);
      dest[take] = '\0';
      return;
    }
    case LOG_LYRIC: {
      // 81h 99h is the Shift-JIS white star. A starred title puts the star in the first two
      // columns, others get two spaces there, so the names line up. The test on line[0] keeps an
      // empty line from being read past its end.
      const bool star = line[0] != '\0' && static_cast<unsigned char>(line[1]) == 0x81 &&
                        static_cast<unsigned char>(line[2]) == 0x99;
      dest[0] = dest[1] = ' ';
      // Skips the leading '~'. Without a star the result can reach 2 + 78 bytes and a zero.
      old_copy_text(dest + (star ? 0 : 2), line[0] != '\0' ? line + 1 : line, 78);
      return;
    }
    default: old_copy_text(dest, line, 79); return;
  }
}

std::string number(uint64_t n) { return std::to_string(n); }

}  // namespace

bool reference_title_rule(const std::string& line, int kind, int old_nifty) {
  // Works on a copy because old_rule may write into its line. Input is cut to 511 bytes, so the
  // zero fill always leaves a terminator.
  char buf[512] = {};
  std::memcpy(buf, line.data(), std::min(line.size(), sizeof buf - 1));
  return old_rule(buf, std::min(line.size(), sizeof buf - 1), kind, old_nifty);
}

ReferenceIndex reference_scan(const std::string& path, int kind, int old_nifty) {
  ReferenceIndex index;
  index.kind = kind;
  index.old_nifty = old_nifty;
  TextStream log;
  if (!log.open(path, StreamMode::Read)) {
    index.read_failed = true;
    return index;
  }
  char line[512];
  bool in_region = false;
  uint64_t line_number = 0;
  for (;;) {
    // Taken before the read, so it is where the line starts; after read_line the position has
    // moved on.
    const uint64_t offset = log.tell();
    const size_t length = log.read_line(line, LINE_READ_SIZE);
    // Zero ends the loop both at the end of the log and on a failed read; log.error() below tells
    // them apart, and titles found before an error stay in the index.
    if (length == 0) break;
    // Counts reads, including marker lines and lines outside a region. A line too long for one
    // read therefore counts more than once.
    ++line_number;
    if (kind == LOG_ABCNET) {
      // Titles count only between a line starting with the bytes 22h 3Bh and one starting with
      // 07h. Both marker lines are skipped themselves, and a log with no opening marker yields no
      // titles.
      if (!in_region) {
        if (line[0] == 0x22 && line[1] == 0x3B) in_region = true;
        continue;
      }
      if (line[0] == 0x07) {
        in_region = false;
        continue;
      }
    }
    // Must come before old_rule, whose Awa-talk test cuts the buffer at index 9. Building from the
    // length also keeps any zero bytes.
    const std::string whole(line, length);
    if (!old_rule(line, length, kind, old_nifty)) continue;
    index.offsets.push_back(offset);
    index.lines.push_back(line_number);
    index.title_lines.push_back(whole);
  }
  index.read_failed = log.error();
  return index;
}

std::string reference_utf8(const std::string& sjis) {
  // Opened once and kept for later calls. If the converter is not available the text comes back
  // unconverted.
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  // Puts the shared converter back in its initial state, so nothing carries over from an earlier
  // text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* src = const_cast<char*>(sjis.data());
  size_t left = sjis.size();
  while (left > 0) {
    char chunk[1024];
    char* dst = chunk;
    size_t room = sizeof chunk;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    // Appended before the result is examined, because iconv may have converted good text ahead of
    // the bad byte, and that belongs before the replacement mark.
    out.append(chunk, static_cast<size_t>(dst - chunk));
    if (r != static_cast<size_t>(-1)) break;
    // Only the chunk was full. src and left have already advanced, so the next round goes on from
    // there with an empty chunk.
    if (errno == E2BIG) continue;
    out += "\xEF\xBF\xBD";
    const auto b = static_cast<unsigned char>(src[0]);
    size_t skip = 1;
    // For 81h 20h only the lead byte is dropped and the space is converted next; a pair with its
    // trail in range goes as one. A lead byte at the very end costs one byte. Skipping at least
    // one byte guarantees the loop ends.
    if (is_double_byte_first(b) && left >= 2) {
      const auto t = static_cast<unsigned char>(src[1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) skip = 2;
    }
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string reference_list(const ReferenceIndex& index, int kind, bool raw) {
  std::string out;
  for (size_t i = 0; i < index.offsets.size(); ++i) {
    char title[256];
    std::memset(title, 0, sizeof title);
    old_title_text(index.title_lines[i].c_str(), kind, title);
    // A KZ title keeps its fixed 78 bytes, and a zero in the field becomes a space instead of
    // ending the text.
    size_t len = kind == LOG_KZ ? 78 : strnlen(title, sizeof title);
    // Control bytes become spaces; with --raw a DEL stays.
    for (size_t k = 0; k < len; ++k) {
      const auto c = static_cast<unsigned char>(title[k]);
      if (c < 0x20 || (c == 0x7F && !raw)) title[k] = ' ';
    }
    // Control bytes are already gone, so the text cannot hold a tab or line feed that would break
    // the row's columns.
    const std::string text(title, len);
    out += number(i) + "\t" + number(index.lines[i]) + "\t" + number(index.offsets[i]) + "\t" +
           (raw ? text : reference_utf8(text)) + "\n";
  }
  return out;
}

std::string reference_show(const ReferenceIndex& index, uint32_t n, bool raw) {
  // Replaces the program's global title index with the reference one, since load_body works from
  // those globals. A caller that needs its earlier index must build it again.
  alloc_title_index();
  g_titleCount = 0;
  g_titleOffsets.clear();
  g_titleLineNumbers.clear();
  for (size_t i = 0; i < index.offsets.size(); ++i) {
    g_titleOffsets.append(index.offsets[i]);
    g_titleLineNumbers.append(index.lines[i]);
    // The count is raised only after both entries for the title are in place.
    g_titleCount = static_cast<uint32_t>(i + 1);
  }
  load_body(open_log_rules(), n);
  std::string out;
  // g_bodyLast is the index of the last line, not a count, hence the inclusive test.
  for (int k = 0; k <= g_bodyLast; ++k) {
    // The bound stops the length search at the width limit even if no zero is found in the row.
    std::string line(g_bodyLines[k], strnlen(g_bodyLines[k], BODY_LINE_WIDTH + 1));
    // Without --raw control bytes and DEL become spaces.
    if (!raw)
      for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // Raw output keeps control bytes as they are, unlike reference_list, where raw spares only
    // DEL.
    out += (raw ? line : reference_utf8(line)) + "\n";
  }
  return out;
}

std::string title_line_of(int kind, int old_nifty, unsigned n) {
  char head[64];
  switch (kind) {
    case LOG_KZ: {
      std::snprintf(head, sizeof head, "%06u ", n % 1000000);
      std::string s = std::string(head) + utf8_to_sjis("見出し");
      // Padding to 80 bytes puts the '~' exactly where the KZ rule looks, and the text at 81. The
      // final 238 bytes are above the 212 the rule asks for.
      s.resize(80, ' ');
      s += "~" + utf8_to_sjis("題名の欄です、七十八バイトに満たない分は空白");
      s.resize(238, ' ');
      return s;
    }
    case LOG_NIFTY:
      if (old_nifty) {
        std::snprintf(head, sizeof head, "%02u%c/%02u%c  (ABC%05u  ", n % 100,
                      static_cast<char>('0' + n / 100 % 10), (n + 7) % 100,
                      static_cast<char>('0' + n / 10 % 10), n % 100000);
      } else {
        std::snprintf(head, sizeof head, "%05u/%05u ABC%05u  ", n % 100000, (n + 3) % 100000,
                      n % 100000);
      }
      return head + utf8_to_sjis("山田　太郎  件名その") + std::to_string(n);
    case LOG_ABCNET:
      // Odd numbers get "96/05" and even ones "96-05", so both separators the rule accepts turn
      // up. The four spaces after the name cover columns 33 and 34.
      std::snprintf(head, sizeof head, "%05u  96%c05/10 22:15:%02u SUZUKI    ", n % 100000,
                    n % 2 ? '/' : '-', n % 60);
      return head + utf8_to_sjis("ボードの件名");
    case LOG_AWATALK: return "Subject: " + utf8_to_sjis("話題") + std::to_string(n);
    case LOG_LYRIC:
      // Every third title gets the star, so both layouts of old_title_text are used.
      return "~" + std::string(n % 3 == 0 ? utf8_to_sjis("☆") : "") +
             utf8_to_sjis("歌の題名、四十バイトを超える長さにします") + std::to_string(n);
    default: return "";
  }
}

std::string generate_log(const LogShape& shape) {
  std::mt19937 rng(shape.seed);
  // Takes the remainder directly because the standard fixes mt19937's output but not that of its
  // distributions, which differ between libraries.
  const auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const std::string eol = shape.lf_only ? "\n" : "\r\n";
  const std::string words[] = {utf8_to_sjis("本文"),
                               utf8_to_sjis("の行です。"),
                               "abc ",
                               utf8_to_sjis("ｶﾀｶﾅ"),
                               "\t",
                               " ",
                               utf8_to_sjis("①"),
                               "12345"};
  const auto text = [&](size_t width) {
    std::string s;
    while (s.size() < width) s += words[below(8)];
    s.resize(width);  // may cut a character: broken text is part of the test
    return s;
  };
  std::string log;
  unsigned n = 1;
  bool end_marked = false;
  while (log.size() < shape.bytes) {
    // Regions open and close at random, so some titles fall outside one and must not be indexed.
    if (shape.kind == LOG_ABCNET && below(6) == 0) log += "\";r board" + eol;
    if (shape.kind == LOG_ABCNET && below(9) == 0) log += "\x07" + text(10) + eol;
    log += title_line_of(shape.kind, shape.old_nifty, n++) + eol;
    const unsigned lines = below(8);
    for (unsigned k = 0; k < lines; ++k) {
      switch (below(12)) {
        case 0: log += eol; break;                               // empty
        case 1: log += text(508 + below(6)) + eol; break;        // 508 to 513
        case 2: log += text(below(1200)) + eol; break;           // any, long ones too
        case 3: log += text(20) + "\r" + text(30) + eol; break;  // lone CR
        case 4: log += text(40) + std::string(1, '\0') + text(9) + eol; break;
        case 5: log += text(509) + "\r\r\n"; break;  // CR before CR LF
        case 6: {  // a near miss of the kind's title: one byte off
          std::string t = title_line_of(shape.kind, shape.old_nifty, n);
          // The limit of 40 aims at the start of the line, and the minimum keeps the index inside
          // a shorter title. n is not advanced, so the next title reuses this number.
          t[below(static_cast<unsigned>(std::min<size_t>(t.size(), 40)))] = 'x';
          log += t + eol;
          break;
        }
        case 7:  // a title inside the second piece of a long line
          log += text(510) + title_line_of(shape.kind, shape.old_nifty, n++) + eol;
          break;
        case 8:
          if (shape.kind == LOG_AWATALK) log += "INFO " + text(20) + eol;
          if (shape.kind == LOG_NIFTY) log += utf8_to_sjis("続き（改行で表示　S:次の発言）") + eol;
          break;
        default: log += text(below(90)) + eol; break;
      }
    }
    // Written once, at the first check past half the size, with a title right behind it on the
    // same line.
    if (shape.end_marker && !end_marked && log.size() > shape.bytes / 2) {
      log += text(33) + "\x1A" + title_line_of(shape.kind, shape.old_nifty, n++) + eol;
      end_marked = true;
    }
  }
  // The log always closes with a title, by default one with no line end.
  log += title_line_of(shape.kind, shape.old_nifty, n++);
  if (!shape.last_without_lf) log += eol;
  return log;
}

std::string generate_title_log(const TitleLogShape& shape) {
  std::mt19937 rng(shape.seed);
  const auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const std::string eol = shape.lf_only ? "\n" : "\r\n";
  // The opening marker comes first and no closing one follows, so all the ABCNET titles lie inside
  // a region.
  std::string log = shape.kind == LOG_ABCNET ? "\";r board" + eol : "";
  for (unsigned n = 0; n < shape.titles; ++n) {
    if (n > 0 && shape.align > 0) {
      // Padding lines of plain bytes up to the next title's place; a long one comes in
      // several reads, none of which is a title or an end marker.
      size_t target = (log.size() / shape.align + 1) * shape.align;
      target = static_cast<size_t>(static_cast<long long>(target) + shape.shift);
      // There must be room for a line of at least one byte. At size 8190 with the same settings,
      // 8189 is already behind, so the target becomes 12285.
      if (target < log.size() + eol.size() + 1) target += shape.align;
      while (log.size() < target) {
        const size_t left = target - log.size();
        // The last padding line lands exactly on the target. A random width is at most 899 and is
        // used only when more than 900 bytes plus a line end remain, so at least two bytes are
        // left over, and subtracting the line end cannot wrap.
        const size_t width = left - eol.size() > 900 ? below(900) : left - eol.size();
        log += std::string(width, static_cast<char>('a' + n % 26)) + eol;
      }
    }
    std::string title = title_line_of(shape.kind, shape.old_nifty, n + 1);
    // A KZ title's text is a fixed field after the number: the number goes into it too,
    // so that no two titles read alike.
    if (shape.kind == LOG_KZ) title.replace(81, 6, std::to_string(1000000 + n).substr(1));
    log += title;
    if (n + 1 < shape.titles || !shape.last_without_lf) log += eol;
    // Zero to two body lines, and none after the last title, so the file ends with that title or
    // the end marker.
    if (shape.align == 0 && n + 1 < shape.titles)
      for (unsigned k = below(3); k > 0; --k) log += utf8_to_sjis("短い本文") + eol;
  }
  if (shape.final_end_marker) log += "\x1A";
  return log;
}

std::string reference_title(const ReferenceIndex& index, uint32_t i, bool short_form, int width) {
  char line[512];
  const std::string& stored = index.title_lines[i];
  // The stored line came out of a 512-byte read buffer, so it is copied into one of the same size
  // and given its own terminator.
  std::memcpy(line, stored.data(), stored.size());
  line[stored.size()] = '\0';
  char text[256];
  extract_title_text(LogRules{.kind = index.kind, .old_nifty = index.old_nifty}, line, text,
                     short_form);
  if (width > 0) cut_to_width(text, width);
  return text;
}

std::string reference_title_utf8(const ReferenceIndex& index, uint32_t i, bool short_form,
                                 int width) {
  // The cut comes before the conversion because width counts Shift-JIS bytes; a kanji takes two
  // there and three in UTF-8.
  return reference_utf8(reference_title(index, i, short_form, width));
}

const std::vector<KindOptions>& every_kind_options() {
  // Built on the first call and kept, so the returned reference stays valid. NIFTY appears twice,
  // once for each header layout.
  static const std::vector<KindOptions> kinds = {
      {LOG_KZ, 0, {"/kzd"}},     {LOG_NIFTY, 0, {"/nif"}},   {LOG_NIFTY, 1, {"/nif", "/oldnif"}},
      {LOG_ABCNET, 0, {"/abc"}}, {LOG_AWATALK, 0, {"/awa"}}, {LOG_LYRIC, 0, {"/ksi"}}};
  return kinds;
}
