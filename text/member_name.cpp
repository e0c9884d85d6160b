/*
 * Converts archive member names from stored bytes to UTF-8, and to and from references that fit on
 * one line. Writing and reading a reference both rely on digit_suffix: the writer escapes a "#"
 * and digits that belong to the name, so the reader can take an unescaped one for the occurrence.
 * The reader must split that off before it undoes the escapes.
 */
#include "text/member_name.h"

#include <cstdint>

#include "text/file_name.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The position of the "#" of a "#" and digits alone at the end of `s`, or npos.
size_t digit_suffix(std::string_view s) {
  // For "log#12" `at` stops at 4 and the result is 3. "log#" has no digits and "12" nothing before
  // them, so both give npos.
  size_t at = s.size();
  while (at > 0 && is_digit(s[at - 1])) --at;
  if (at == s.size() || at == 0 || s[at - 1] != '#') return std::string_view::npos;
  return at - 1;
}

void append_escaped(std::string& out, unsigned char b) {
  out += '%';
  out += HEX[b >> 4];
  out += HEX[b & 0x0F];
}

void append_occurrence(std::string& out, uint32_t occurrence) {
  out += '#';
  out += std::to_string(occurrence);
}

std::string unescaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // The bound keeps both digits inside `s`; a "%" too near the end stays as it is.
    const int high = s[i] == '%' && i + 2 < s.size() ? hex_value(s[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(s[i + 2]) : -1;
    if (low < 0) {
      out += s[i];
      continue;
    }
    out += static_cast<char>(high << 4 | low);
    // Skips the digits, so decoded text is not decoded again: "%2541" gives "%41", not "A".
    i += 2;
  }
  return out;
}

}  // namespace

std::string member_name_of(std::string_view stored) {
  if (is_utf8(stored)) return std::string(stored);
  std::string utf8 = sjis_to_utf8(stored);
  // A byte or pair that is no Shift-JIS character comes out as U+FFFD, which no
  // character of Shift-JIS is.
  if (utf8.find(UTF8_REPLACEMENT) == std::string::npos) return utf8;
  return std::string(stored);
}

std::string member_reference(const ArchiveMember& member) {
  const std::string_view name = member.name;
  const size_t hash = digit_suffix(name);
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size();) {
    const size_t n = printable_character_length(name, i);
    // The name "a#2" becomes "a%232", and its second member "a%232#2".
    if (n == 0 || name[i] == '%' || i == hash) {
      append_escaped(out, static_cast<unsigned char>(name[i]));
      ++i;
      continue;
    }
    out.append(name.substr(i, n));
    i += n;
  }
  if (member.occurrence > 1) append_occurrence(out, member.occurrence);
  return out;
}

ArchiveMember parse_member_reference(std::string_view reference) {
  const size_t hash = digit_suffix(reference);
  // Up to ten digits, as many as the largest occurrence has.
  if (hash != std::string_view::npos && reference[hash + 1] != '0' &&
      reference.size() - hash - 1 <= 10) {
    // Ten digits fit in unsigned long long, so stoull cannot throw; values past UINT32_MAX fall
    // through and stay part of the name, as in "log#1".
    const unsigned long long n = std::stoull(std::string(reference.substr(hash + 1)));
    if (n >= 2 && n <= UINT32_MAX)
      return {unescaped(reference.substr(0, hash)), static_cast<uint32_t>(n)};
  }
  return {unescaped(reference), 1};
}

std::string shown_member_name(const ArchiveMember& member) {
  std::string shown = shown_name(member.name);
  if (member.occurrence > 1) append_occurrence(shown, member.occurrence);
  return shown;
}
