#include "logindex/title_line_fields.h"

#include <algorithm>

#include "logopen/log_kind.h"
#include "text/sjis.h"

namespace {

// The line up to its first byte below 20h.
std::string_view printable_part(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) < 0x20) return line.substr(0, i);
  return line;
}

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

std::string column(std::string_view line, size_t start, size_t length) {
  if (start >= line.size()) return std::string();
  return trimmed(line.substr(start, length));
}

// A name, two blanks or more, then the subject. Double-byte characters are stepped over
// whole, so that a trail byte is never taken for a blank.
void name_and_subject(std::string_view rest, TitleLineFields& f) {
  size_t i = 0;
  while (i < rest.size()) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if (b == ' ' && i + 1 < rest.size() && rest[i + 1] == ' ') break;
    i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
  }
  f.name = trimmed(rest.substr(0, std::min(i, rest.size())));
  f.subject = i < rest.size() ? trimmed(rest.substr(i)) : std::string();
}

}  // namespace

TitleLineFields title_line_fields(std::string_view whole, int kind, int old_nifty) {
  const std::string_view line = printable_part(whole);
  TitleLineFields f;
  switch (kind) {
    case LOG_NIFTY:
      if (old_nifty) {
        f.number = column(line, 0, 3);
        f.reference = column(line, 4, 3);
        f.sender_id = column(line, 10, 8);
        if (line.size() > 20) name_and_subject(line.substr(20), f);
      } else {
        f.number = column(line, 0, 5);
        f.reference = column(line, 6, 5);
        f.sender_id = column(line, 12, 8);
        if (line.size() > 22) name_and_subject(line.substr(22), f);
      }
      break;
    case LOG_ABCNET:
      f.number = column(line, 0, 5);
      f.date = column(line, 7, 8);
      f.time = column(line, 16, 8);
      f.name = column(line, 25, 8);
      f.subject = column(line, 35, std::string_view::npos);
      break;
    case LOG_AWATALK: f.subject = column(line, 9, std::string_view::npos); break;
    case LOG_KZ:
      // The header begins with the date and time the message was saved, "yy/mm/dd hh:mm",
      // where the log keeps them; the export checks that they are a date.
      if (whole.size() >= 14 && whole[8] == ' ' && whole[11] == ':') {
        f.date = std::string(whole.substr(0, 8));
        f.time = std::string(whole.substr(9, 5)) + ":00";
      }
      // The KZ title is a fixed field, whatever bytes it holds.
      if (whole.size() > 81) {
        const std::string_view field = whole.substr(81, 78);
        f.subject = trimmed(printable_part(field.substr(0, sjis_prefix_length(field, 78))));
      }
      break;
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
