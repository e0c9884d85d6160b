/*
 * Builds the Shift-JIS phrases spoken for positions, keys and help lines. The tables hold UTF-8
 * and are converted at each lookup. Key names come from the whole key code first and from the
 * typed character after that, while help lines are walked character by character and their marked
 * key caps replaced by words.
 */
#include "screenkit/spoken_words.h"

#include <string_view>

#include "console/keyboard.h"
#include "text/sjis.h"

namespace {

// The two-byte markers around a key cap in a help line; spoken_help_line drops them and puts
// spaces round the name.
constexpr std::string_view CAP_OPEN = "\x86\x9C";
constexpr std::string_view CAP_CLOSE = "\x86\x9D";

// Keys known by their whole code.
struct NamedKey {
  KeyCode key;
  const char* name;  // UTF-8
};
// ROLL UP has the word for page down and ROLL DOWN the one for page up, since rolling the text up
// shows what follows.
constexpr NamedKey NAMED_KEYS[] = {
    {.key = KEY_ESC, .name = "エスケープ"},
    {.key = KEY_TAB, .name = "タブ"},
    {.key = KEY_RETURN, .name = "リターン"},
    {.key = KEY_BACKSPACE, .name = "バックスペース"},
    {.key = KEY_SPACE, .name = "スペース"},
    {.key = KEY_ROLL_UP, .name = "ページダウン"},
    {.key = KEY_ROLL_DOWN, .name = "ページアップ"},
    {.key = KEY_INS, .name = "インサート"},
    {.key = KEY_DEL, .name = "デリート"},
    {.key = KEY_UP, .name = "上矢印"},
    {.key = KEY_DOWN, .name = "下矢印"},
    {.key = KEY_LEFT, .name = "左矢印"},
    {.key = KEY_RIGHT, .name = "右矢印"},
    {.key = KEY_HOME, .name = "ホーム"},
    {.key = KEY_HELP, .name = "ヘルプ"},
};

// The symbols a key types, in words.
struct NamedSymbol {
  char symbol;
  const char* name;  // UTF-8
};
constexpr NamedSymbol NAMED_SYMBOLS[] = {
    {'!', "感嘆符"},     {'"', "ダブルクォート"}, {'#', "シャープ"},     {'$', "ドル"},
    {'%', "パーセント"}, {'&', "アンド"},         {'\'', "クォート"},    {'(', "左かっこ"},
    {')', "右かっこ"},   {'*', "アスタリスク"},   {'+', "プラス"},       {',', "カンマ"},
    {'-', "マイナス"},   {'.', "ピリオド"},       {'/', "スラッシュ"},   {':', "コロン"},
    {';', "セミコロン"}, {'<', "小なり"},         {'=', "イコール"},     {'>', "大なり"},
    {'?', "疑問符"},     {'@', "アットマーク"},   {'[', "左角かっこ"},   {'\\', "バックスラッシュ"},
    {']', "右角かっこ"}, {'^', "キャレット"},     {'_', "アンダーバー"}, {'`', "バッククォート"},
    {'{', "左中かっこ"}, {'|', "縦棒"},           {'}', "右中かっこ"},   {'~', "チルダ"},
};

// Key caps of the help lines whose names are symbols, in words.
struct CapWord {
  const char* cap;   // UTF-8, as in the help line
  const char* word;  // UTF-8
};
constexpr CapWord CAP_WORDS[] = {
    {"↑", "上矢印"}, {"↓", "下矢印"},        {"→", "右矢印"},
    {"←", "左矢印"}, {"HOME/CLR", "ホーム"}, {"/", "スラッシュ"},
};

std::string name_of_character(char c) {
  // Letters are named by their capital, so "p" and "P" sound the same; a character without a name
  // gives an empty string.
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
  for (const NamedSymbol& s : NAMED_SYMBOLS)
    if (s.symbol == c) return utf8_to_sjis(s.name);
  return "";
}

// The length of the character at byte i: two for a pair, else one.
size_t character_length(std::string_view s, size_t i) {
  // A first byte at the very end counts as one, which keeps the walk inside the string.
  const bool pair = is_double_byte_first(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
  return pair ? 2 : 1;
}

// The name is Shift-JIS, so the table entry is converted before comparing. Caps not in the table,
// such as SHIFT, are returned as they stand.
std::string cap_word(std::string_view name) {
  for (const CapWord& c : CAP_WORDS)
    if (name == utf8_to_sjis(c.cap)) return utf8_to_sjis(c.word);
  return std::string(name);
}

}  // namespace

// The total comes first: number 3 of 12 gives "12件中3件目".
std::string spoken_title_position(uint64_t number, uint64_t count) {
  return std::to_string(count) + SJ("件中") + std::to_string(number) + SJ("件目");
}

std::string spoken_line_position(uint64_t line, uint64_t lines) {
  return std::to_string(lines) + SJ("行中") + std::to_string(line) + SJ("行目");
}

// The table is searched first so that a key listed there gets its own name even if its low byte is
// also a control character. A key that matches nothing gives an empty string.
std::string spoken_key_name(KeyCode key) {
  for (const NamedKey& k : NAMED_KEYS)
    if (k.key == key) return utf8_to_sjis(k.name);
  if (key >= KEY_F1 && key <= KEY_F10) {
    std::string name = "F";
    // Relies on the scan codes of F1 to F10 being consecutive: F1 is 0 + 1, F10 is 9 + 1.
    name += std::to_string(scan_code(key) - scan_code(KEY_F1) + 1);
    return name;
  }
  // The low byte is the character typed; 16, for example, becomes 'A' + 15, which is P.
  const char c = static_cast<char>(key & 0xFF);
  // CTRL with a letter types its control character.
  if (c >= 1 && c <= 26) return SJ("コントロール ") + static_cast<char>('A' + c - 1);
  return name_of_character(c);
}

std::string spoken_help_line(const std::string& line) {
  const std::string_view s = line;
  std::string out;
  bool after_cap = false;  // the last thing taken was a cap
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, CAP_OPEN.size(), CAP_OPEN) == 0) {
      const size_t close = s.find(CAP_CLOSE, i + CAP_OPEN.size());
      // An opening marker without a closing one is not a cap; its bytes are copied below like
      // other text.
      if (close != std::string_view::npos) {
        const std::string_view name = s.substr(i + CAP_OPEN.size(), close - i - CAP_OPEN.size());
        out += ' ';
        out += cap_word(name);
        out += ' ';
        i = close + CAP_CLOSE.size();
        after_cap = true;
        continue;
      }
    }
    // "+" between two caps joins them: SHIFT+P.
    if (after_cap && s[i] == '+' && s.compare(i + 1, CAP_OPEN.size(), CAP_OPEN) == 0) {
      // Marked SHIFT and P with "+" between them become " SHIFT プラス P ". A "+" anywhere else is
      // copied unchanged.
      out += SJ("プラス");
      ++i;
      continue;
    }
    // Whole characters are taken because a second byte 86 followed by a first byte 9C would
    // otherwise look like an opening marker.
    const size_t n = character_length(s, i);
    out.append(s.substr(i, n));
    i += n;
    after_cap = false;
  }
  return out;
}
