#include "logindex/title_line_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "logopen/log_kind.h"
#include "text/sjis.h"

namespace {

// The line up to its first byte below 20h. Eight bytes are looked at at a time for one
// (any byte below 20h sets its top bit in the sum), then the one is found.
std::string_view printable_part(std::string_view line) {
  size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, line.data() + i, 8);
    if (((w - 0x2020202020202020u) & ~w & 0x8080808080808080u) != 0) break;
  }
  for (; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) < 0x20) return line.substr(0, i);
  return line;
}

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  const size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

std::string_view column(std::string_view line, size_t start, size_t length) {
  if (start >= line.size()) return std::string_view();
  return trimmed(line.substr(start, length));
}

// A name, two blanks or more, then the subject. Double-byte characters are stepped over
// whole, so that a trail byte is never taken for a blank.
void name_and_subject(std::string_view rest, TitleLineViews& f) {
  size_t i = 0;
  while (i < rest.size()) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if (b == ' ' && i + 1 < rest.size() && rest[i + 1] == ' ') break;
    i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
  }
  f.name = trimmed(rest.substr(0, std::min(i, rest.size())));
  f.subject = i < rest.size() ? trimmed(rest.substr(i)) : std::string_view();
}

// The number fields of either NIFTY layout at the start of the line's printable part.
TitleNumbers numbers_in(std::string_view line, int old_nifty) {
  return old_nifty ? TitleNumbers{.number = column(line, 0, 3), .reference = column(line, 4, 3)}
                   : TitleNumbers{.number = column(line, 0, 5), .reference = column(line, 6, 5)};
}

void nifty_fields(std::string_view line, int old_nifty, TitleLineViews& f) {
  const TitleNumbers n = numbers_in(line, old_nifty);
  f.number = n.number;
  f.reference = n.reference;
  const size_t rest = old_nifty ? 20 : 22;
  f.sender_id = column(line, old_nifty ? 10 : 12, 8);
  if (line.size() > rest) name_and_subject(line.substr(rest), f);
}

void kz_fields(std::string_view whole, TitleLineViews& f) {
  // The header begins with the date and time the message was saved, "yy/mm/dd hh:mm",
  // where the log keeps them; the export checks that they are a date.
  if (whole.size() >= 14 && whole[8] == ' ' && whole[11] == ':') {
    f.date = whole.substr(0, 8);
    f.time = whole.substr(9, 5);
  }
  // The KZ title is a fixed field, whatever bytes it holds.
  if (whole.size() > 81) {
    const std::string_view field = whole.substr(81, 78);
    f.subject = trimmed(printable_part(field.substr(0, sjis_prefix_length(field, 78))));
  }
}

}  // namespace

TitleNumbers nifty_title_numbers(std::string_view line, int old_nifty) {
  // The numbers end by byte 11 (7 in the old layout): a byte below 20h after that changes
  // neither.
  return numbers_in(printable_part(line.substr(0, old_nifty ? 7 : 11)), old_nifty);
}

TitleLineViews title_line_views(std::string_view whole, int kind, int old_nifty) {
  TitleLineViews f;
  if (kind == LOG_KZ) {
    kz_fields(whole, f);
    return f;
  }
  const std::string_view line = printable_part(whole);
  switch (kind) {
    case LOG_NIFTY: nifty_fields(line, old_nifty, f); break;
    case LOG_ABCNET:
      f.number = column(line, 0, 5);
      f.date = column(line, 7, 8);
      f.time = column(line, 16, 8);
      f.name = column(line, 25, 8);
      f.subject = column(line, 35, std::string_view::npos);
      break;
    case LOG_AWATALK: f.subject = column(line, 9, std::string_view::npos); break;
    case LOG_LYRIC:
      if (line.size() > 1) {
        const std::string_view rest = line.substr(1);
        f.subject = trimmed(rest.substr(0, sjis_prefix_length(rest, 78)));
      }
      break;
    default: break;
  }
  return f;
}

TitleLineFields title_line_fields(std::string_view whole, int kind, int old_nifty) {
  const TitleLineViews v = title_line_views(whole, kind, old_nifty);
  TitleLineFields f{.number = std::string(v.number),
                    .reference = std::string(v.reference),
                    .sender_id = std::string(v.sender_id),
                    .name = std::string(v.name),
                    .date = std::string(v.date),
                    .time = std::string(v.time),
                    .subject = std::string(v.subject)};
  if (kind == LOG_KZ && !v.time.empty()) f.time += ":00";
  return f;
}
