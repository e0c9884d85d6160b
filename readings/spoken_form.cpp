#include "readings/spoken_form.h"

#include <string>

#include "readings/kana_letters.h"
#include "readings/kanji_chars.h"
#include "readings/letter_names.h"
#include "readings/symbols.h"
#include "text/utf8.h"

namespace {

// The text is first made into code points without the bytes and characters no voice is
// to hear, with each kana and letter in the one form that is read; then it is said.
using Text = std::u32string;

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_latin(char32_t c) { return (c | 0x20u) >= U'a' && (c | 0x20u) <= U'z'; }
bool is_japanese(char32_t c) { return is_kana(c) || is_kanji(c); }

// ---- Cleaning

bool is_invisible(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFFF9 && c <= 0xFFFD) || (c >= 0xE0100 && c <= 0xE01EF);
}
bool is_line_break(char32_t c) {
  return c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool is_space(char32_t c) {
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A repetition mark (ゝ ゞ ヽ ヾ) or a voicing mark (゛ ゜, or their combining forms) after
// a kana changes that kana or repeats it; elsewhere it stays, for the table to silence.
void add_mark(char32_t c, Text& t) {
  const char32_t before = t.empty() ? 0 : t.back();
  if (!is_kana_letter(before)) {
    if (c != 0x3099 && c != 0x309A) t += c;
    return;
  }
  if (c == U'ゝ' || c == U'ヽ') {
    t += plain_kana(before);
  } else if (c == U'ゞ' || c == U'ヾ') {
    const char32_t voiced = voiced_kana(plain_kana(before), false);
    t += voiced ? voiced : before;
  } else if (const char32_t marked = voiced_kana(before, c == U'゜' || c == 0x309A)) {
    t.back() = marked;
  } else if (c == U'゛' || c == U'゜') {
    t += c;
  }
}

bool is_mark(char32_t c) { return (c >= 0x3099 && c <= 0x309E) || c == U'ヽ' || c == U'ヾ'; }

void add_clean(char32_t c, Text& t) {
  if (is_line_break(c)) {
    t += U'\n';
  } else if (is_control(c) || is_space(c)) {
    t += U' ';
  } else if (is_invisible(c)) {
    // dropped
  } else if (c >= U'０' && c <= U'９') {
    t += U'0' + (c - U'０');
  } else if ((c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ')) {
    t += U'A' + (c - U'Ａ');
  } else if (is_mark(c)) {
    add_mark(c, t);
  } else {
    t += c;
  }
}

void clean(std::string_view utf8, Text& t) {
  t.reserve(utf8.size());
  // A hyphen right after half-width katakana is their long vowel (ﾍﾟ-ｼﾞ).
  bool after_half_kana = false;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = utf8_decode(utf8, &pos);
    if (c == UTF8_BROKEN) continue;
    if (const char32_t full = full_width_kana(c)) {
      add_clean(full, t);  // a voicing mark after it takes its kana in (ｶﾞ → ガ)
      after_half_kana = c >= 0xFF66;
    } else if (after_half_kana && (c == U'-' || c == U'－')) {
      t += U'ー';
    } else {
      after_half_kana = false;
      add_clean(c, t);
    }
  }
}

// ---- Saying

// What the spoken text ends with, which decides the blank before the next part.
enum class Tail { NOTHING, PAUSE, DIGIT, LATIN, JAPANESE, WORDS, OTHER };

Tail tail_of(char32_t c) {
  if (is_digit(c)) return Tail::DIGIT;
  if (is_latin(c)) return Tail::LATIN;
  if (is_japanese(c)) return Tail::JAPANESE;
  return Tail::OTHER;
}

// The spoken text as it grows: one blank where a word boundary is due, none at its ends,
// none after a pause, and one pause of a run.
class Speech {
 public:
  explicit Speech(size_t expected) { out_.reserve(expected); }

  // A character as it is. The voice spells kana that touch Latin letters in English, so
  // the two are set apart.
  void text(char32_t c) {
    const Tail kind = tail_of(c);
    const bool apart = (tail_ == Tail::LATIN && kind == Tail::JAPANESE) ||
                       (tail_ == Tail::JAPANESE && kind == Tail::LATIN) ||
                       (tail_ == Tail::WORDS && kind != Tail::DIGIT);
    if (apart || blank_) put_blank();
    utf8_append(out_, c);
    tail_ = kind;
  }
  // Words said for a symbol, set apart from the text around them; a number may touch
  // them (100パーセント). Empty words are a word boundary.
  void words(std::string_view w) {
    if (w.empty()) return blank();
    const bool starts_with_digit = is_digit(static_cast<unsigned char>(w.front()));
    if (tail_ != Tail::DIGIT || blank_ || starts_with_digit) put_blank();
    out_ += w;
    tail_ = Tail::WORDS;
    // Words that end in a digit (まる1) keep a number after them apart.
    blank_ = is_digit(static_cast<unsigned char>(w.back()));
  }
  void pause(std::string_view mark) {
    if (tail_ == Tail::NOTHING || tail_ == Tail::PAUSE) return;
    out_ += mark;
    tail_ = Tail::PAUSE;
    blank_ = false;
  }
  void blank() {
    if (tail_ != Tail::NOTHING && tail_ != Tail::PAUSE) blank_ = true;
  }
  std::string take() { return std::move(out_); }

 private:
  void put_blank() {
    if (tail_ != Tail::NOTHING && tail_ != Tail::PAUSE) out_ += ' ';
    blank_ = false;
  }

  std::string out_;
  Tail tail_ = Tail::NOTHING;
  bool blank_ = false;
};

// The entry of a symbol that running text says (readings/symbols.h), or null.
const Symbol* spoken_symbol(char32_t c) {
  const Symbol* e = find_symbol(c);
  return e && !(e->use & SYMBOL_ALONE_ONLY) ? e : nullptr;
}

bool has(const Symbol* e, unsigned use) { return e && (e->use & use) != 0; }

bool is_date_slash(char32_t c) { return c == U'/' || c == U'／'; }
bool is_date_hyphen(char32_t c) { return c == U'-' || c == U'－'; }
bool is_colon(char32_t c) { return c == U':' || c == U'：'; }
bool is_comma(char32_t c) { return c == U',' || c == U'，'; }
// A character that joins two numbers into one written thing (a date, a time, a decimal,
// a telephone number): a number next to one is not taken apart from the other.
bool is_joint(char32_t c) {
  return is_date_slash(c) || is_date_hyphen(c) || is_colon(c) || is_comma(c) || c == U'.' ||
         c == U'．' || c == U'−';
}

// The stretch of line symbols (blanks between them) that begins at a symbol.
struct Stretch {
  size_t end = 0;    // past its last symbol
  size_t count = 0;  // its symbols
  bool all_dots = true;
  bool all_dashes = true;
  bool all_quotes = true;
};

class Reader {
 public:
  Reader(const Text& t, Speech& speech) : t_(t), n_(t.size()), s_(speech) {}

  void run() {
    while (i_ < n_) step();
  }

 private:
  void step() {
    const char32_t c = t_[i_];
    if (c == U'\n' || c == U' ') {
      s_.blank();
      line_start_ = line_start_ || c == U'\n';
      ++i_;
      return;
    }
    if (line_start_ && quote()) return;
    const bool at_line_start = line_start_;
    line_start_ = false;
    if (is_digit(c)) {
      i_ = number(i_);
    } else if (is_latin(c) || (is_japanese(c) && c != U'ー')) {
      s_.text(c);
      ++i_;
    } else if (c == U'\'' && is_latin(at(i_ - 1)) && is_latin(at(i_ + 1))) {
      s_.text(c);  // it's
      ++i_;
    } else if (const LetterName l = letter_name(c); l.name && *l.script) {
      s_.words(l.name);  // a Greek or Cyrillic letter
      ++i_;
    } else if (const Symbol* e = spoken_symbol(c)) {
      symbol(*e, at_line_start);
    } else {
      s_.text(c);
      ++i_;
    }
  }

  // The character at k, or 0 past either end (k below 0 wraps to past the end).
  char32_t at(size_t k) const { return k < n_ ? t_[k] : 0; }
  // The character before or after k, past one blank.
  char32_t before(size_t k) const {
    const char32_t c = at(k - 1);
    return c == U' ' ? at(k - 2) : c;
  }
  char32_t after(size_t k) const {
    const char32_t c = at(k + 1);
    return c == U' ' ? at(k + 2) : c;
  }
  size_t digits_end(size_t k) const {
    while (k < n_ && is_digit(t_[k])) ++k;
    return k;
  }
  // The value of the digits [b, e), at most four.
  unsigned value(size_t b, size_t e) const {
    unsigned v = 0;
    for (size_t k = b; k < e; ++k) v = v * 10 + static_cast<unsigned>(t_[k] - U'0');
    return v;
  }
  // A written number ends at e: no digit follows, nor a joint and another number.
  bool ends_clear(size_t e) const {
    return !is_digit(at(e)) && !(is_joint(at(e)) && is_digit(at(e + 1)));
  }
  void say_digits(size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) s_.text(t_[k]);
  }
  // The digits [b, e) as the number, without leading zeros.
  void say_value(size_t b, size_t e) {
    while (b + 1 < e && t_[b] == U'0') ++b;
    say_digits(b, e);
  }

  // ---- Numbers: the digits at k, with what they make with the text after them. A
  // number that follows another and a joint (the 56 of 1234/56) is only digits.
  size_t number(size_t k) {
    if (!(is_joint(at(k - 1)) && is_digit(at(k - 2)))) {
      if (const size_t e = date(k)) return e;
      if (const size_t e = time(k)) return e;
      if (const size_t e = grouped(k)) return e;
      if (const size_t e = message_numbers(k)) return e;
      if (const size_t e = zero_padded(k)) return e;
    }
    const size_t e = digits_end(k);
    say_digits(k, e);
    return e;
  }

  // 96/05/10, 1996-5-10, 96/05-10 (a year of two or four digits, a real month and day; the
  // day after a slash or a hyphen when a slash comes before the month) → 96年5月10日.
  size_t date(size_t k) {
    const size_t y = digits_end(k);
    if (y - k != 2 && y - k != 4) return 0;
    const char32_t sep = at(y);
    const bool slash = is_date_slash(sep);
    if (!slash && !is_date_hyphen(sep)) return 0;
    const size_t m0 = y + 1, m1 = digits_end(m0);
    if (m1 - m0 < 1 || m1 - m0 > 2) return 0;
    if (!is_date_hyphen(at(m1)) && !(slash && is_date_slash(at(m1)))) return 0;
    const size_t d0 = m1 + 1, d1 = digits_end(d0);
    if (d1 - d0 < 1 || d1 - d0 > 2 || !ends_clear(d1)) return 0;
    const unsigned month = value(m0, m1), day = value(d0, d1);
    if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
    say_digits(k, y);
    s_.text(U'年');
    say_value(m0, m1);
    s_.text(U'月');
    say_value(d0, d1);
    s_.text(U'日');
    return d1;
  }

  // 22:15 and 22:15:03 (hours to 29, as late-night times are written) → 22時15分3秒; a part
  // that is zero at the end is not said (22:00 → 22時).
  size_t time(size_t k) {
    const size_t h1 = digits_end(k);
    if (h1 - k > 2 || value(k, h1) > 29 || !is_colon(at(h1))) return 0;
    const size_t m0 = h1 + 1, m1 = digits_end(m0);
    if (m1 - m0 != 2 || value(m0, m1) > 59) return 0;
    size_t s0 = m1, s1 = m1;
    if (is_colon(at(m1)) && is_digit(at(m1 + 1))) {
      s0 = m1 + 1;
      s1 = digits_end(s0);
      if (s1 - s0 != 2 || value(s0, s1) > 59) return 0;
    }
    if (!ends_clear(s1)) return 0;
    const bool seconds = s1 > s0 && value(s0, s1) != 0;
    say_value(k, h1);
    s_.text(U'時');
    if (seconds || value(m0, m1) != 0) {
      say_value(m0, m1);
      s_.text(U'分');
    }
    if (seconds) {
      say_value(s0, s1);
      s_.text(U'秒');
    }
    return s1;
  }

  // 1,234,567 → 1234567, which the voice reads as one number.
  size_t grouped(size_t k) {
    const size_t g = digits_end(k);
    if (g - k > 3 || t_[k] == U'0') return 0;
    size_t e = g;
    while (is_comma(at(e)) && is_digit(at(e + 1))) {
      const size_t next = digits_end(e + 1);
      if (next - (e + 1) != 3) return 0;
      e = next;
    }
    if (e == g) return 0;
    for (size_t p = k; p < e; ++p)
      if (!is_comma(t_[p])) s_.text(t_[p]);
    return e;
  }

  // 00012/00000 → 12 スラッシュ 0: a message's number and the number of the one it answers
  // (101/000 in another log's form), two numbers of three or more digits, each said as
  // its value. Not where they are part of a code (A00012/00000) or of a longer written
  // number (0012/0034/0056).
  size_t message_numbers(size_t k) {
    const size_t e1 = digits_end(k);
    if (e1 - k < 3 || is_latin(at(k - 1)) || !is_date_slash(at(e1))) return 0;
    const size_t k2 = e1 + 1, e2 = digits_end(k2);
    if (e2 - k2 < 3 || is_latin(at(e2)) || !ends_clear(e2)) return 0;
    say_value(k, e1);
    s_.blank();
    s_.words("スラッシュ");
    s_.blank();
    say_value(k2, e2);
    return e2;
  }

  // 00021 → 21 (message numbers), unless the digits are part of a code (A0012) or of a
  // longer written number (0120-123-456).
  size_t zero_padded(size_t k) {
    const size_t e = digits_end(k);
    if (e - k < 3 || t_[k] != U'0' || is_latin(at(k - 1)) || is_latin(at(e)) || !ends_clear(e))
      return 0;
    say_value(k, e);
    return e;
  }

  // ---- Symbols

  Stretch stretch_at(size_t k) const {
    Stretch st;
    for (size_t j = k; j < n_; ++j) {
      if (t_[j] == U' ') continue;
      const Symbol* e = spoken_symbol(t_[j]);
      if (!has(e, SYMBOL_LINE)) break;
      st.all_dots = st.all_dots && has(e, SYMBOL_DOTS);
      st.all_dashes = st.all_dashes && has(e, SYMBOL_DASH);
      st.all_quotes = st.all_quotes && has(e, SYMBOL_QUOTE);
      ++st.count;
      st.end = j + 1;
    }
    return st;
  }

  // Quote marks (and blanks) that begin a line: 引用, said once. A line drawn with them
  // among other line symbols (|-----|) is a line.
  bool quote() {
    if (!has(spoken_symbol(t_[i_]), SYMBOL_QUOTE)) return false;
    const Stretch st = stretch_at(i_);
    if (st.count >= 4 && !st.all_quotes) return false;
    while (i_ < n_ && (t_[i_] == U' ' || has(spoken_symbol(t_[i_]), SYMBOL_QUOTE))) ++i_;
    s_.words("引用");
    s_.blank();
    return true;
  }

  void symbol(const Symbol& e, bool at_line_start) {
    if ((e.use & SYMBOL_POINT) && is_digit(at(i_ - 1)) && is_digit(at(i_ + 1))) {
      s_.text(U'.');
      ++i_;
    } else if ((e.use & SYMBOL_KANA_LONG) && is_kana(at(i_ - 1))) {
      s_.text(U'ー');  // one: the voice spells a second ー in English
      while (has(spoken_symbol(at(i_)), SYMBOL_KANA_LONG)) ++i_;
    } else if (context(e)) {
      // said
    } else if ((e.use & SYMBOL_LINE) && line(at_line_start)) {
      // said
    } else {
      say(e.words, e.use);
      ++i_;
    }
  }

  void say(std::string_view words, unsigned use) {
    if (use & SYMBOL_PAUSE) {
      s_.pause(words);
    } else {
      s_.words(words);
    }
  }

  // The symbol's context words, where its context holds.
  bool context(const Symbol& e) {
    const unsigned use = e.use;
    const char32_t b = before(i_), a = after(i_);
    const bool said = ((use & SYMBOL_BETWEEN_NUMBERS) && is_digit(b) && is_digit(a)) ||
                      ((use & SYMBOL_RANGE) && range_side(b) && range_side(a)) ||
                      ((use & SYMBOL_CURRENCY) && is_digit(b)) ||
                      ((use & SYMBOL_SIGN) && is_digit(at(i_ + 1)) && !is_word(at(i_ - 1))) ||
                      ((use & SYMBOL_IN_NAME) && (is_latin(at(i_ - 1)) || is_digit(at(i_ - 1))) &&
                       is_latin(at(i_ + 1)));
    if (said) {
      s_.words(e.context_words);
      ++i_;
      return true;
    }
    if ((use & SYMBOL_CURRENCY) && is_digit(a)) {
      // ¥1,000 → 1000えん
      i_ = number(at(i_ + 1) == U' ' ? i_ + 2 : i_ + 1);
      s_.words(e.context_words);
      return true;
    }
    return false;
  }
  static bool range_side(char32_t c) { return is_digit(c) || is_kanji(c) || is_latin(c); }
  static bool is_word(char32_t c) { return is_digit(c) || is_latin(c) || is_japanese(c); }

  // A stretch of line symbols: four or more a line (dots only where they begin a line of
  // the text, else a pause), two or three dashes or dots a pause.
  bool line(bool at_line_start) {
    const Stretch st = stretch_at(i_);
    if (st.count >= 4 && !(st.all_dots && !at_line_start)) {
      s_.words("線");
    } else if (st.count >= 2 && (st.all_dots || st.all_dashes)) {
      s_.pause("、");
    } else {
      return false;
    }
    i_ = st.end;
    return true;
  }

  const Text& t_;
  const size_t n_;
  Speech& s_;
  size_t i_ = 0;
  bool line_start_ = true;
};

}  // namespace

std::string spoken_form(std::string_view utf8) {
  Text t;
  clean(utf8, t);
  Speech speech(utf8.size() + utf8.size() / 2);
  Reader(t, speech).run();
  return speech.take();
}
