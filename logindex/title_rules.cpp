#include "logindex/title_rules.h"

#include <cstring>

#include "console/sjis.h"
#include "logindex/message_access.h"
#include "logindex/log_state.h"

char g_lineBuf[512];

namespace {

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool capital(char c) { return c >= 'A' && c <= 'Z'; }
inline bool digits(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!digit(p[k])) return false;
  return true;
}
inline bool capitals(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!capital(p[k])) return false;
  return true;
}
// A line's length is counted up to its first zero byte. `length` (the bytes read) is
// compared first, so no byte test reads past the line; the zero byte search runs only
// for a line that passed every byte test.
inline bool no_zero_in(const char* line, size_t need) {
  return std::memchr(line, 0, need) == nullptr;
}

bool kz_title(const char* line, size_t length) {
  return length >= 212 && line[80] == '~' && no_zero_in(line, 212);
}

bool nifty_new_title(const char* line, size_t length) {
  return length >= 39 && digits(line, 5) && line[5] == '/' && digits(line + 6, 5) &&
         line[11] == ' ' && capitals(line + 12, 3) && line[20] == ' ' && line[21] == ' ' &&
         no_zero_in(line, 39);
}

bool nifty_old_title(const char* line, size_t length) {
  return length >= 39 && digits(line, 2) && line[3] == '/' && digits(line + 4, 2) &&
         line[7] == ' ' && line[8] == ' ' && capitals(line + 10, 3) && digits(line + 13, 5) &&
         line[18] == ' ' && line[19] == ' ' && no_zero_in(line, 39);
}

inline bool date_separator(char c) { return c == '/' || c == '-'; }

// At least 34 bytes with a space at byte 34: so at least 35 bytes.
bool abcnet_title(const char* line, size_t length) {
  return length >= 35 && digits(line, 5) && line[5] == ' ' && line[6] == ' ' &&
         digits(line + 7, 2) && date_separator(line[9]) && digits(line + 10, 2) &&
         date_separator(line[12]) && digits(line + 13, 2) && line[15] == ' ' &&
         digits(line + 16, 2) && line[18] == ':' && digits(line + 19, 2) && line[21] == ':' &&
         digits(line + 22, 2) && line[24] == ' ' && line[33] == ' ' && line[34] == ' ' &&
         no_zero_in(line, 35);
}

// "Subject: " as the first 9 bytes; the line is cut after them.
bool awatalk_title(char* line, size_t length) {
  if (length < 9) return false;
  line[9] = '\0';
  return std::strcmp(line, "Subject: ") == 0;
}

bool lyric_title(const char* line, size_t length) {
  return length >= 40 && line[0] == '~' && no_zero_in(line, 40);
}

// Copies bytes from src until a byte below 20h or until `room` bytes are taken; a
// double-byte character goes whole or not at all.
void copy_text(char* dest, const char* src, size_t room) {
  size_t k = 0;
  while (k < room) {
    unsigned char b = static_cast<unsigned char>(src[k]);
    if (b < 0x20) break;
    if (is_double_byte_first(b)) {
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

}  // namespace

bool title_line_test(char* line, size_t length, int kind, int old_nifty) {
  switch (kind) {
    case LOG_KZ: return kz_title(line, length);
    case LOG_NIFTY:
      return old_nifty ? nifty_old_title(line, length) : nifty_new_title(line, length);
    case LOG_ABCNET: return abcnet_title(line, length);
    case LOG_AWATALK: return awatalk_title(line, length);
    case LOG_LYRIC: return lyric_title(line, length);
    default: return false;
  }
}

bool is_title_line() {
  return title_line_test(g_lineBuf, strnlen(g_lineBuf, sizeof g_lineBuf - 1), g_kind,
                         g_oldNifty);
}

bool abcnet_region_step(const char* line, bool* in_region) {
  if (!*in_region) {
    if (line[0] == 0x22 && line[1] == 0x3B) *in_region = true;
    return false;
  }
  if (line[0] == 0x07) {
    *in_region = false;
    return false;
  }
  return true;
}

void extract_title_text(const char* line, char* dest, bool short_form) {
  constexpr size_t DEST_ROOM = 255;  // g_textBuf holds 256 bytes with the zero
  switch (g_kind) {
    case LOG_KZ: {
      // The fixed title field, whatever it holds; a line too short for it gives what is there.
      size_t length = strnlen(line, 159);
      size_t take = length > 81 ? length - 81 : 0;
      std::memcpy(dest, line + 81, take);
      dest[take] = '\0';
      return;
    }
    case LOG_NIFTY:
      if (short_form) {
        size_t start = g_oldNifty ? 20 : 22;
        if (strnlen(line, start) < start) {
          dest[0] = '\0';
        } else {
          copy_text(dest, line + start, DEST_ROOM);
        }
        return;
      }
      copy_text(dest, line, 79);
      return;
    case LOG_LYRIC: {
      // The leading "~" is left out; two spaces stand in front unless the title begins
      // with the star 8199h.
      const bool star = line[0] != '\0' && static_cast<unsigned char>(line[1]) == 0x81 &&
                        static_cast<unsigned char>(line[2]) == 0x99;
      size_t lead = star ? 0 : 2;
      dest[0] = dest[1] = ' ';
      copy_text(dest + lead, line[0] != '\0' ? line + 1 : line, 78);
      return;
    }
    default:
      copy_text(dest, line, 79);
      return;
  }
}
