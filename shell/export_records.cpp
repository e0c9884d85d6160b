/*
 * Turns one message, handed over complete in a MessageRecord, into text for another program: a
 * JSON line or an mbox entry. Names, titles and body lines go through plain_utf8 first, so the
 * later steps get UTF-8 without control bytes and only have to escape, quote or encode it. Both
 * forms ask log_time for the date, so they agree on which messages have one. For mbox the IDs must
 * already be in the record, made with message_id_stem and then message_id; nothing is kept between
 * calls.
 */
#include "shell/export_records.h"

#include <cstdio>
#include <ctime>

#include "text/sjis.h"

namespace {

// UTF-8 of Shift-JIS text with bytes below 20h and 7Fh as spaces.
std::string plain_utf8(std::string_view sjis) {
  // The bytes are replaced before the conversion; no byte of a two-byte Shift-JIS character lies
  // in these ranges, so no character is broken.
  std::string s(sjis);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return sjis_to_utf8(s);
}

// Escapes only the quote and the backslash, so control characters must be gone already, as
// plain_utf8 leaves the text. The bytes of longer UTF-8 characters are 80h or more and match
// neither.
void json_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// Begins with a comma, so another member must already stand before it in the object.
void json_field(std::string& out, const char* name, std::string_view sjis) {
  if (sjis.empty()) return;
  out += ",\"";
  out += name;
  out += "\":";
  json_string(out, plain_utf8(sjis));
}

bool two_digits(std::string_view s, size_t at, int& value) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
    return false;
  value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// Second 60, a leap second, passes. On failure the outputs may have changed: "12:75:00" leaves h
// at 12 and m at 75, which is why log_time resets all three.
bool parse_time(std::string_view time, int& h, int& m, int& s) {
  return time.size() == 8 && time[2] == ':' && time[5] == ':' && two_digits(time, 0, h) &&
         two_digits(time, 3, m) && two_digits(time, 6, s) && h < 24 && m < 60 && s < 61;
}

// Indexed by tm_wday, where 0 is Sunday; MONTHS is indexed by the month less one.
constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct LogTime {
  int year, month, day, hour, minute, second, weekday;
};

// The date and time of the title line, when it has a valid one.
bool log_time(const TitleLineFields& f, LogTime& t) {
  if (!parse_log_date(f.date, t.year, t.month, t.day)) return false;
  // A missing or malformed time does not spoil the date: it counts as midnight.
  if (!parse_time(f.time, t.hour, t.minute, t.second)) t.hour = t.minute = t.second = 0;
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = 12;
  // timegm carries a day past the month's end into the next month, so 31 April comes back as 1 May
  // and the days differ. The way back also yields the weekday.
  const time_t at = timegm(&tm);
  std::tm back{};
  if (!gmtime_r(&at, &back) || back.tm_mday != t.day) return false;  // 31 April, say
  t.weekday = back.tm_wday;
  return true;
}

// Printable ASCII that needs no encoded word.
bool plain_ascii(std::string_view s) {
  // Bytes from 80h up fail whether char is signed (negative, so below 20h) or unsigned (above
  // 7Eh).
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string base64(std::string_view bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes make 24 bits, cut into four 6-bit digits; missing bytes count as zero and their
  // digits become "=". A lone "A" (41h) gives 410000h, digits 16 and 16, so "QQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += DIGITS[v >> 18 & 63];
    out += DIGITS[v >> 12 & 63];
    out += i + 1 < bytes.size() ? DIGITS[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? DIGITS[v & 63] : '=';
  }
  return out;
}

// UTF-8 text as encoded words of at most 45 bytes each (whole characters), folded onto
// lines of their own so that no header line grows past 78 bytes.
std::string encoded_words(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // 45 bytes make 60 base64 digits, 72 characters with the wrapper. The cut steps back while it
    // points at a continuation byte: with one ASCII letter before 3-byte characters, 45 lies
    // inside the character that starts at 43, so the word ends at 43.
    size_t end = std::min(i + 45, utf8.size());
    while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// A header's text: as it stands when it is short plain ASCII, else encoded words.
std::string header_text(std::string_view utf8) {
  // Long ASCII is encoded too, since encoded_words can fold it.
  if (plain_ascii(utf8) && utf8.size() <= 60) return std::string(utf8);
  return encoded_words(utf8);
}

// A display name: quoted when plain ASCII, else encoded words.
std::string display_name(std::string_view utf8) {
  if (!plain_ascii(utf8) || utf8.size() > 60) return encoded_words(utf8);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The local part of an address: the bytes a dot-atom may hold, others as "_".
std::string address_part(std::string_view s) {
  // Dots are dropped at both ends, so ".a b." gives "a_b". The result can be empty, which
  // mbox_record handles.
  std::string out;
  for (char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    out += ok ? c : '_';
  }
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

constexpr const char* DOMAIN = "tanlog.invalid";

}  // namespace

// Checks the form and the ranges but not the calendar: 98/04/31 passes here and log_time refuses
// it. The outputs may be partly set when the result is false.
bool parse_log_date(std::string_view date, int& year, int& month, int& day) {
  int yy = 0;
  if (date.size() != 8 || (date[2] != '/' && date[2] != '-') ||
      (date[5] != '/' && date[5] != '-') || !two_digits(date, 0, yy) ||
      !two_digits(date, 3, month) || !two_digits(date, 6, day))
    return false;
  year = yy >= 70 ? 1900 + yy : 2000 + yy;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string message_id(uint32_t index, int64_t number, std::string_view log_stem) {
  // Appended piece by piece: "<" + a temporary string makes g++ 12 at -O3 warn of an
  // overlap that cannot happen.
  std::string id = "<";
  id += std::to_string(index);
  id += '.';
  if (number >= 0) {
    id += std::to_string(number);
    id += '.';
  }
  id += log_stem;
  id += '@';
  id += DOMAIN;
  id += '>';
  return id;
}

std::string message_id_stem(std::string_view log_name) {
  if (log_name == "-") return "stdin";
  const size_t slash = log_name.rfind('/');
  // "logs/a b.log" gives "a_b_log". The loop works on bytes, so a character of three bytes becomes
  // three underscores.
  std::string stem(slash == std::string_view::npos ? log_name : log_name.substr(slash + 1));
  for (char& c : stem) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) c = '_';
  }
  // A name that ends in a slash leaves nothing after it.
  return stem.empty() ? std::string("log") : stem;
}

std::string jsonl_record(const MessageRecord& m) {
  std::string out =
      "{\"index\":" + std::to_string(m.index) + ",\"line\":" + std::to_string(m.line) +
      ",\"offset\":" + std::to_string(m.offset) +
      ",\"parent\":" + (m.parent < 0 ? std::string("null") : std::to_string(m.parent));
  const TitleLineFields& f = m.fields;
  json_field(out, "number", f.number);
  json_field(out, "reference", f.reference);
  json_field(out, "sender_id", f.sender_id);
  json_field(out, "name", f.name);
  LogTime t{};
  // The date goes out only when it is on the calendar, while the time below is written as the log
  // has it, even where parse_time would refuse it.
  if (log_time(f, t)) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year % 10000, t.month, t.day);
    out += ",\"date\":\"" + std::string(date) + "\"";
  }
  json_field(out, "time", f.time);
  // Written even when the title is empty, unlike the members that go through json_field.
  out += ",\"title\":";
  json_string(out, plain_utf8(m.title));
  json_field(out, "subject", f.subject);
  out += ",\"body\":[";
  for (size_t k = 0; k < m.body.size(); ++k) {
    if (k) out += ',';
    json_string(out, plain_utf8(m.body[k]));
  }
  out += m.read ? "],\"read\":true}\n" : "],\"read\":false}\n";
  return out;
}

std::string mbox_record(const MessageRecord& m) {
  const TitleLineFields& f = m.fields;
  const std::string name = plain_utf8(f.name);
  // The sender ID, else a name in plain ASCII, makes the address.
  const std::string& who = f.sender_id.empty() ? f.name : f.sender_id;
  std::string local = plain_ascii(who) ? address_part(who) : std::string();
  // The test holds for an empty string as well, so a missing sender, a non-ASCII one and one that
  // became only underscores all end as "unknown".
  if (local.find_first_not_of('_') == std::string::npos) local = "unknown";
  const std::string address = local + "@" + DOMAIN;
  LogTime t{};
  const bool dated = log_time(f, t);
  // The envelope line needs a date, so an undated message gets the epoch here and no Date header
  // below.
  char envelope_date[40] = "Thu Jan  1 00:00:00 1970";
  char date[48] = "";
  if (dated) {
    // The day is padded with a space, as asctime does. Both dates carry the log's own clock time
    // unconverted; only the Date header states the zone.
    std::snprintf(envelope_date, sizeof envelope_date, "%s %s %2d %02d:%02d:%02d %04d",
                  DAYS[t.weekday], MONTHS[t.month - 1], t.day, t.hour, t.minute, t.second,
                  t.year % 10000);
    std::snprintf(date, sizeof date, "%s, %d %s %04d %02d:%02d:%02d +0900", DAYS[t.weekday], t.day,
                  MONTHS[t.month - 1], t.year % 10000, t.hour, t.minute, t.second);
  }
  std::string out = "From " + address + " " + envelope_date + "\n";
  out +=
      "From: " + (name.empty() ? std::string() : display_name(name) + " ") + "<" + address + ">\n";
  const std::string subject = plain_utf8(f.subject.empty() ? m.title : f.subject);
  out += "Subject: " + header_text(subject) + "\n";
  if (dated) out += "Date: " + std::string(date) + "\n";
  out += "Message-ID: " + m.message_id + "\n";
  if (!m.ancestor_ids.empty()) {
    // The parent is the last ancestor. The space that starts each further line marks it as a
    // continuation of References.
    out += "In-Reply-To: " + m.ancestor_ids.back() + "\nReferences:";
    // One ID a line, so that no header line grows long however deep the thread.
    for (size_t k = 0; k < m.ancestor_ids.size(); ++k)
      out += (k == 0 ? " " : "\n ") + m.ancestor_ids[k];
    out += "\n";
  }
  out += "X-Log-Position: index " + std::to_string(m.index) + ", line " + std::to_string(m.line) +
         ", offset " + std::to_string(m.offset) + "\n";
  if (m.read) out += "Status: RO\n";
  out +=
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
      "Content-Transfer-Encoding: 8bit\n\n";
  for (const std::string& line : m.body) {
    const std::string text = plain_utf8(line);
    // mboxrd: a line that reads as an envelope line, however many ">" are in front of
    // it, gets one more.
    const size_t quotes = text.find_first_not_of('>');
    // "From x" becomes ">From x" and ">>From x" becomes ">>>From x", so a reader that takes one
    // ">" off gets the line back. "> From x" stays as it is, because a space follows the ">".
    if (quotes != std::string::npos && text.compare(quotes, 5, "From ") == 0) out += '>';
    out += text + "\n";
  }
  // The empty line separates this message from the next envelope line.
  out += "\n";
  return out;
}
