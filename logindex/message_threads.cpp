#include "logindex/message_threads.h"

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
// byte is never taken for part of a blank.
std::string_view trim_blanks(std::string_view s) {
  const size_t first = skip_blanks(s, 0);
  size_t end = first;
  for (size_t p = first; p < s.size();) {
    const Unit u = unit_at(s, p);
    p += u.length;
    if (u.code != ' ') end = p;
  }
  return s.substr(first, end - first);
}

// Two independent 64-bit hashes of a subject's bytes.
struct SubjectKey {
  uint64_t a;
  uint64_t b;
};

SubjectKey subject_key(std::string_view s) {
  uint64_t a = 0xCBF29CE484222325u;  // FNV-1a
  uint64_t b = 0x9E3779B97F4A7C15u ^ s.size();
  for (char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    a = (a ^ byte) * 0x100000001B3u;
    b = (b + byte + 1) * 0xC6A4A7935BD1E995u;
    b ^= b >> 29;
  }
  return SubjectKey{.a = a, .b = b};
}

// Subjects and the last index that had each, in open addressing.
class SubjectTable {
 public:
  // The index stored for `key`, or NO_PARENT; stores `index` for it after.
  uint32_t swap(const SubjectKey& key, uint32_t index) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& s = find(slots_, key);
    const uint32_t before = s.index;
    if (before == NO_PARENT) ++used_;
    s = Slot{.a = key.a, .b = key.b, .index = index};
    return before;
  }

 private:
  struct Slot {
    uint64_t a = 0;
    uint64_t b = 0;
    uint32_t index = NO_PARENT;  // NO_PARENT: empty
  };
  static Slot& find(std::vector<Slot>& slots, const SubjectKey& key) {
    const size_t mask = slots.size() - 1;
    for (size_t k = key.a & mask;; k = (k + 1) & mask) {
      Slot& s = slots[k];
      if (s.index == NO_PARENT || (s.a == key.a && s.b == key.b)) return s;
    }
  }
  void grow() {
    std::vector<Slot> bigger(slots_.empty() ? 1024 : slots_.size() * 2);
    for (const Slot& s : slots_)
      if (s.index != NO_PARENT) find(bigger, SubjectKey{.a = s.a, .b = s.b}) = s;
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
  ThreadKey key{
      .a = ThreadKey::NO_NUMBER, .b = ThreadKey::NO_NUMBER, .kind = ThreadKey::Kind::NUMBER};
  if (number >= 0 && number < slots) key.a = static_cast<uint64_t>(number);
  if (reference > 0 && reference != number && reference < slots)
    key.b = static_cast<uint64_t>(reference);
  return key;
}

ThreadKey subject_key_of(std::string_view title_line, const LogRules& rules) {
  const std::string_view subject =
      title_line_views(title_line, rules.kind, rules.old_nifty).subject;
  const size_t prefixes = reply_prefixes_end(subject);
  const std::string_view base = trim_blanks(subject.substr(prefixes));
  if (base.empty()) return ThreadKey{};
  const SubjectKey k = subject_key(base);
  return ThreadKey{
      .a = k.a, .b = k.b, .kind = prefixes > 0 ? ThreadKey::Kind::REPLY : ThreadKey::Kind::SUBJECT};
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
  switch (key.kind) {
    case ThreadKey::Kind::NUMBER: {
      std::vector<uint32_t>& last = tables_->last_with_number;
      if (key.b < last.size()) parent = last[key.b];
      if (key.a < last.size()) last[key.a] = next_;
      break;
    }
    case ThreadKey::Kind::SUBJECT:
    case ThreadKey::Kind::REPLY: {
      const uint32_t before = tables_->subjects.swap(SubjectKey{.a = key.a, .b = key.b}, next_);
      if (key.kind == ThreadKey::Kind::REPLY) parent = before;
      break;
    }
    case ThreadKey::Kind::NONE: break;
  }
  ++next_;
  return parent;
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
