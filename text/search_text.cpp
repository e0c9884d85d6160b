#include "text/search_text.h"

#include <iconv.h>

#include <cerrno>

#include "text/search_sweep.h"
#include "text/sjis_fold.h"

namespace {

void add_pair(SearchText& t, unsigned char first, const unsigned char* seconds, int count) {
  for (int k = 0; k < t.pair_count; ++k) {
    SearchText::Pair& p = t.pairs[k];
    if (p.first != first) continue;
    if (p.second_count == 0) return;  // any byte already
    if (count == 0) {
      p.second_count = 0;
      return;
    }
    for (int s = 0; s < count; ++s) {
      bool known = false;
      for (int j = 0; j < p.second_count; ++j) known = known || p.seconds[j] == seconds[s];
      if (!known) {
        if (p.second_count == 8) {  // too many to list: any byte
          p.second_count = 0;
          return;
        }
        p.seconds[p.second_count++] = seconds[s];
      }
    }
    return;
  }
  SearchText::Pair& p = t.pairs[t.pair_count++];
  p.first = first;
  p.second_count = count;
  for (int s = 0; s < count; ++s) p.seconds[s] = seconds[s];
}

// Puts every byte the forms of the characters from units[i] on may put at offsets 2 and
// 3 of a match, `at` bytes of which are made (bytes[0, at)), into the classes of the pair
// the match begins with. Past the text's end any byte may follow.
void add_later_bytes(SearchText& t, size_t i, unsigned char bytes[4], size_t at) {
  if (at >= 4) {
    for (int k = 0; k < t.pair_count; ++k) {
      if (t.pairs[k].first != bytes[0]) continue;
      t.thirds.add(bytes[2], 1u << k);
      t.fourths.add(bytes[3], 1u << k);
    }
    return;
  }
  if (i == t.units.size()) {
    // Every nibble, high and low, at the offsets the text does not reach.
    for (int k = 0; k < t.pair_count; ++k) {
      if (t.pairs[k].first != bytes[0]) continue;
      for (unsigned b = 0; b < 256; b += 17) {
        if (at <= 2) t.thirds.add(static_cast<unsigned char>(b), 1u << k);
        t.fourths.add(static_cast<unsigned char>(b), 1u << k);
      }
      if (at == 3) t.thirds.add(bytes[2], 1u << k);
    }
    return;
  }
  const UnitForms forms = unit_forms(t.units[i]);
  for (int f = 0; f < forms.count; ++f) {
    for (size_t b = 0; b < forms.length[f] && at + b < 4; ++b) bytes[at + b] = forms.bytes[f][b];
    add_later_bytes(t, i + 1, bytes, at + forms.length[f]);
  }
}

// The pairs of bytes a match may begin with: a two-byte form of the first character, or
// a one-byte form followed by the first byte of a form of the second.
void make_filter(SearchText& t) {
  const UnitForms first = unit_forms(t.units[0]);
  unsigned char next_firsts[UnitForms::MAX_FORMS];
  int next_count = 0;
  if (t.units.size() > 1) {
    const UnitForms second = unit_forms(t.units[1]);
    for (int k = 0; k < second.count; ++k) {
      bool known = false;
      for (int j = 0; j < next_count; ++j) known = known || next_firsts[j] == second.bytes[k][0];
      if (!known) next_firsts[next_count++] = second.bytes[k][0];
    }
  }
  for (int k = 0; k < first.count; ++k) {
    if (first.length[k] == 2)
      add_pair(t, first.bytes[k][0], &first.bytes[k][1], 1);
    else
      add_pair(t, first.bytes[k][0], next_firsts, next_count);
  }
  for (int k = 0; k < t.pair_count; ++k) {
    const SearchText::Pair& pair = t.pairs[k];
    const unsigned bit = 1u << k;
    t.firsts.add(pair.first, bit);
    // Any byte after it: every nibble, high and low, is in the class.
    if (pair.second_count == 0)
      for (unsigned b = 0; b < 256; b += 17) t.seconds.add(static_cast<unsigned char>(b), bit);
    for (int s = 0; s < pair.second_count; ++s) t.seconds.add(pair.seconds[s], bit);
  }
  unsigned char bytes[4] = {};
  add_later_bytes(t, 0, bytes, 0);
}

}  // namespace

SearchTextError make_search_text(std::string_view sjis, SearchText* out) {
  SearchText t;
  t.sjis = std::string(sjis);
  const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
  for (size_t k = 0; k < sjis.size();) {
    if ((p[k] < 0x20 && p[k] != '\t') || p[k] == 0x7F) return SearchTextError::CONTROL_CHARACTER;
    const FoldedChar c = fold_sjis_char(p + k, sjis.size() - k);
    t.units.push_back(c.unit);
    k += c.length;
  }
  if (t.units.empty()) return SearchTextError::EMPTY;
  if (t.units.size() > SEARCH_TEXT_MAX_CHARS) return SearchTextError::TOO_LONG;
  t.raw_max = 2 * t.units.size();
  make_filter(t);
  *out = std::move(t);
  return SearchTextError::NONE;
}

namespace {

// Length of the UTF-8 sequence that begins with b, or 1 for a byte that begins none.
size_t utf8_sequence_length(unsigned char b) {
  return b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// UTF-8 to Shift-JIS (CP932, as the logs are written); false at the first character
// without a Shift-JIS form, which *bad receives.
bool utf8_to_sjis_exactly(std::string_view utf8, std::string* sjis, std::string* bad) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *bad = std::string(utf8.substr(
        0, utf8.empty() ? 0 : utf8_sequence_length(static_cast<unsigned char>(utf8[0]))));
    return false;
  }
  char* src = const_cast<char*>(utf8.data());
  size_t left = utf8.size();
  bool ok = true;
  while (left > 0) {
    char chunk[256];
    char* dst = chunk;
    size_t room = sizeof chunk;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    sjis->append(chunk, static_cast<size_t>(dst - chunk));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    const size_t n = utf8_sequence_length(static_cast<unsigned char>(*src));
    *bad = std::string(src, n < left ? n : left);
    ok = false;
    break;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

SearchTextError search_text_from_utf8(std::string_view utf8, SearchText* out, std::string* bad) {
  std::string sjis, not_converted;
  if (!utf8_to_sjis_exactly(utf8, &sjis, &not_converted)) {
    if (bad) *bad = not_converted;
    return SearchTextError::NO_SHIFT_JIS_FORM;
  }
  return make_search_text(sjis, out);
}

size_t match_search_text_at(const SearchText& text, const char* p, size_t left) {
  const auto* q = reinterpret_cast<const unsigned char*>(p);
  size_t k = 0;
  for (const uint16_t unit : text.units) {
    if (k >= left) return 0;
    const FoldedChar c = fold_sjis_char(q + k, left - k);
    if (c.unit != unit) return 0;
    k += c.length;
  }
  return k;
}

size_t find_search_text(const SearchText& text, const char* s, size_t length,
                        size_t* match_length) {
  const auto* q = reinterpret_cast<const unsigned char*>(s);
  SearchSweep candidates(text);
  candidates.start(s, length);
  // A character start at or before every candidate still to come. A half-width kana and
  // its voicing mark are one character: no match begins at the mark.
  size_t start = 0;
  for (size_t c = candidates.next(0); c < length; c = candidates.next(c + 1)) {
    if (c < start) continue;  // inside the character that ends at start
    // Characters are counted from the last byte before c after which one always begins.
    size_t k = c;
    while (k > start && !is_sjis_sync_byte(q[k - 1])) --k;
    while (k < c) k += fold_sjis_char(q + k, length - k).length;
    start = k;
    if (k != c) continue;
    if (const size_t n = match_search_text_at(text, s + c, length - c)) {
      if (match_length) *match_length = n;
      return c;
    }
  }
  return SEARCH_NOT_FOUND;
}
