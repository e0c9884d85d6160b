#include "logindex/message_threads.h"

#include <cstring>
#include <new>

#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_line_fields.h"
#include "logopen/log_state.h"
#include "text/sjis.h"

std::vector<uint32_t> g_titleParents;

namespace {

// One character of a subject as far as reply prefixes go: full-width letters, digits,
// marks and the full-width space as their ASCII forms, any other double-byte character
// as OTHER; `length` its bytes.
constexpr unsigned OTHER = 0x100;
struct Unit {
  unsigned code;
  size_t length;
};

Unit unit_at(std::string_view s, size_t p) {
  if (p >= s.size()) return Unit{.code = 0, .length = 0};
  const auto lead = static_cast<unsigned char>(s[p]);
  if (!is_double_byte_first(lead) || p + 1 >= s.size()) return Unit{.code = lead, .length = 1};
  const auto trail = static_cast<unsigned char>(s[p + 1]);
  unsigned code = OTHER;
  if (lead == 0x82) {
    if (trail >= 0x60 && trail <= 0x79) code = 'A' + (trail - 0x60u);
    if (trail >= 0x81 && trail <= 0x9A) code = 'a' + (trail - 0x81u);
    if (trail >= 0x4F && trail <= 0x58) code = '0' + (trail - 0x4Fu);
  } else if (lead == 0x81) {
    switch (trail) {
      case 0x40: code = ' '; break;
      case 0x46: code = ':'; break;
      case 0x4F: code = '^'; break;
      case 0x69: code = '('; break;
      case 0x6A: code = ')'; break;
      case 0x6D: code = '['; break;
      case 0x6E: code = ']'; break;
      default: break;
    }
  }
  return Unit{.code = code, .length = 2};
}

unsigned lower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

size_t skip_blanks(std::string_view s, size_t p) {
  for (Unit u = unit_at(s, p); u.code == ' '; u = unit_at(s, p)) p += u.length;
  return p;
}

// Steps over the digits at p; the number of them in *count.
size_t skip_digits(std::string_view s, size_t p, int* count) {
  *count = 0;
  for (Unit u = unit_at(s, p); is_digit(u.code); u = unit_at(s, p)) {
    p += u.length;
    ++*count;
  }
  return p;
}

// The end of a reply count at p ("^2", "[2]", "(2)"), p itself when there is none, or
// 0 when what stands there opens a count and does not finish it.
size_t skip_count(std::string_view s, size_t p) {
  const Unit open = unit_at(s, p);
  unsigned close = 0;
  if (open.code == '[') close = ']';
  if (open.code == '(') close = ')';
  if (open.code != '^' && close == 0) return p;
  int digits = 0;
  const size_t q = skip_digits(s, p + open.length, &digits);
  if (digits == 0) return 0;
  if (close == 0) return q;
  const Unit end = unit_at(s, q);
  return end.code == close ? q + end.length : 0;
}

// The end of one prefix "Re", count, colon at p, or 0.
size_t one_prefix_end(std::string_view s, size_t p) {
  const Unit r = unit_at(s, p);
  if (lower(r.code) != 'r') return 0;
  const Unit e = unit_at(s, p + r.length);
  if (lower(e.code) != 'e') return 0;
  const size_t q = skip_count(s, p + r.length + e.length);
  if (q == 0) return 0;
  const Unit colon = unit_at(s, q);
  return colon.code == ':' ? q + colon.length : 0;
}

// The subject without its blanks at either end, stepping by characters so that a trail
// byte is never taken for part of a blank (the blanks of unit_at: a space, and the
// full-width one where its trail byte is there).
std::string_view trim_blanks(std::string_view s) {
  const size_t first = skip_blanks(s, 0);
  // Every blank ends in 20h or 40h: a subject that ends in neither ends in no blank.
  if (first == s.size() || (s.back() != ' ' && s.back() != 0x40)) return s.substr(first);
  size_t end = first;
  const auto byte = [&s](size_t p) { return static_cast<unsigned char>(s[p]); };
  for (size_t p = first; p < s.size();) {
    if (byte(p) < 0x80 || !is_double_byte_first(byte(p)) || p + 1 >= s.size()) {
      if (byte(p) != ' ') end = p + 1;
      p += 1;
    } else {
      const bool blank = byte(p) == 0x81 && byte(p + 1) == 0x40;
      p += 2;
      if (!blank) end = p;
    }
  }
  return s.substr(first, end - first);
}

// Two independent hashes of a subject's bytes.
struct SubjectKey {
  uint64_t a;
  uint64_t b;
};

// The bytes at p, up to 8 of them, as one number (the rest of it zero).
uint64_t word_at(const char* p, size_t n) {
  uint64_t w = 0;
  std::memcpy(&w, p, n < 8 ? n : 8);
  return w;
}

// Mixes every bit of x into every other (the finish of a 64-bit hash).
uint64_t avalanche(uint64_t x, uint64_t k) {
  x ^= x >> 32;
  x *= k;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9u;
  return x ^ (x >> 32);
}

// Eight bytes at a time, each hash with multipliers and shifts of its own.
SubjectKey subject_key(std::string_view s) {
  uint64_t a = 0xCBF29CE484222325u ^ s.size();
  uint64_t b = 0x9E3779B97F4A7C15u + s.size();
  for (size_t p = 0; p < s.size(); p += 8) {
    const uint64_t w = word_at(s.data() + p, s.size() - p);
    a = (a ^ w) * 0x100000001B3u;
    a ^= a >> 31;
    b = (b + w) * 0xC6A4A7935BD1E995u;
    b ^= b >> 27;
  }
  return SubjectKey{.a = avalanche(a, 0xFF51AFD7ED558CCDu), .b = avalanche(b, 0xC4CEB9FE1A85EC53u)};
}

// Subjects and the last index that had each, in open addressing, at most three quarters
// full: a slot of 16 bytes holds the first hash and the top half of the second, which
// tell subjects apart well past any number of them a log holds.
class SubjectTable {
 public:
  // The index stored for `key`, or NO_PARENT; stores `index` for it after.
  uint32_t swap(const SubjectKey& key, uint32_t index) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const auto check = static_cast<uint32_t>(key.b >> 32);
    Slot& s = find(slots_, key.a, check);
    const uint32_t before = s.index;
    if (before == NO_PARENT) ++used_;
    s = Slot{.a = key.a, .check = check, .index = index};
    return before;
  }

 private:
  struct Slot {
    uint64_t a = 0;
    uint32_t check = 0;
    uint32_t index = NO_PARENT;  // NO_PARENT: empty
  };
  static Slot& find(std::vector<Slot>& slots, uint64_t a, uint32_t check) {
    const size_t mask = slots.size() - 1;
    for (size_t k = a & mask;; k = (k + 1) & mask) {
      Slot& s = slots[k];
      if (s.index == NO_PARENT || (s.a == a && s.check == check)) return s;
    }
  }
  void grow() {
    std::vector<Slot> bigger(slots_.empty() ? 1024 : slots_.size() * 2);
    for (const Slot& s : slots_)
      if (s.index != NO_PARENT) find(bigger, s.a, s.check) = s;
    slots_.swap(bigger);
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// A NIFTY number field: its value, or -1 unless it is digits alone.
long number_value(std::string_view field) {
  if (field.empty()) return -1;
  long v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

size_t reply_prefixes_end(std::string_view subject) {
  size_t end = 0;
  for (size_t p = skip_blanks(subject, 0);;) {
    const size_t q = one_prefix_end(subject, p);
    if (q == 0) return end;
    p = skip_blanks(subject, q);
    end = p;
  }
}

namespace {

// The entries of the NIFTY number table: numbers run to 99999, or to 999 in the old layout.
size_t number_slots(const LogRules& rules) { return rules.old_nifty ? 1000 : 100000; }

ThreadKey number_key(std::string_view title_line, const LogRules& rules) {
  const TitleNumbers f = nifty_title_numbers(title_line, rules.old_nifty);
  const long number = number_value(f.number);
  const long reference = number_value(f.reference);
  const auto slots = static_cast<long>(number_slots(rules));
  uint64_t own = ThreadKey::NO_NUMBER, answered = ThreadKey::NO_NUMBER;
  if (number >= 0 && number < slots) own = static_cast<uint64_t>(number);
  if (reference > 0 && reference != number && reference < slots)
    answered = static_cast<uint64_t>(reference);
  return ThreadKey{.a = own | answered << 32, .b = ThreadKey::NUMBER};
}

ThreadKey subject_key_of(std::string_view title_line, const LogRules& rules) {
  const std::string_view subject =
      title_line_views(title_line, rules.kind, rules.old_nifty).subject;
  const size_t prefixes = reply_prefixes_end(subject);
  const std::string_view base = trim_blanks(subject.substr(prefixes));
  if (base.empty()) return ThreadKey{};
  const SubjectKey k = subject_key(base);
  const uint64_t kind = prefixes > 0 ? ThreadKey::REPLY : ThreadKey::SUBJECT;
  return ThreadKey{.a = k.a, .b = (k.b & ~uint64_t{3}) | kind};
}

}  // namespace

ThreadKey thread_key(std::string_view title_line, const LogRules& rules) {
  switch (rules.kind) {
    case LOG_NIFTY: return number_key(title_line, rules);
    case LOG_KZ:
    case LOG_ABCNET:
    case LOG_AWATALK: return subject_key_of(title_line, rules);
    default: return ThreadKey{};
  }
}

struct ThreadBuilder::Tables {
  std::vector<uint32_t> last_with_number;  // NIFTY: the last index with each number
  SubjectTable subjects;
};

ThreadBuilder::ThreadBuilder(const LogRules& rules)
    : rules_(rules), tables_(std::make_unique<Tables>()) {
  if (rules.kind == LOG_NIFTY) tables_->last_with_number.assign(number_slots(rules), NO_PARENT);
}

ThreadBuilder::~ThreadBuilder() = default;

uint32_t ThreadBuilder::add_key(const ThreadKey& key) {
  uint32_t parent = NO_PARENT;
  switch (key.kind()) {
    case ThreadKey::NUMBER: {
      std::vector<uint32_t>& last = tables_->last_with_number;
      const auto own = static_cast<uint32_t>(key.a);
      const auto answered = static_cast<uint32_t>(key.a >> 32);
      if (answered < last.size()) parent = last[answered];
      if (own < last.size()) last[own] = next_;
      break;
    }
    case ThreadKey::SUBJECT:
    case ThreadKey::REPLY: {
      const SubjectKey subject{.a = key.a, .b = key.b & ~uint64_t{3}};
      const uint32_t before = tables_->subjects.swap(subject, next_);
      if (key.kind() == ThreadKey::REPLY) parent = before;
      break;
    }
    case ThreadKey::NONE: break;
  }
  ++next_;
  return parent;
}

void ThreadBuilder::add_keys(const ThreadKey* keys, size_t n, uint32_t* parents) {
  for (size_t i = 0; i < n; ++i) parents[i] = add_key(keys[i]);
}

bool build_message_threads(const LogRules& rules) {
  try {
    g_titleParents.clear();
    g_titleParents.reserve(g_titleCount);
    ThreadBuilder builder(rules);
    const bool threaded = rules.kind != LOG_LYRIC;
    for (uint32_t i = 0; i < g_titleCount; ++i) {
      size_t length = 0;
      if (threaded && g_logFile.seek(g_titleOffsets[i]))
        length = g_logFile.read_line(g_lineBuf, LINE_READ_SIZE);
      g_titleParents.push_back(length > 0 ? builder.add(std::string_view(g_lineBuf, length))
                                          : builder.add_unreadable());
    }
  } catch (const std::bad_alloc&) {
    release_message_threads();
    return false;
  }
  return true;
}

bool have_message_threads(const LogRules& rules) {
  return g_titleParents.size() == g_titleCount || build_message_threads(rules);
}

void release_message_threads() { std::vector<uint32_t>().swap(g_titleParents); }

std::vector<uint32_t> thread_depths(const std::vector<uint32_t>& parents) {
  std::vector<uint32_t> depths(parents.size(), 0);
  for (size_t i = 0; i < parents.size(); ++i)
    if (parents[i] != NO_PARENT && parents[i] < i) depths[i] = depths[parents[i]] + 1;
  return depths;
}
