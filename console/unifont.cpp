/*
 * Loads a hex font into memory, keeping the glyphs the text screen needs, and finds them by
 * character. load_unifont runs each line through parse_line, filters it against wanted_characters,
 * then sorts and removes duplicates so that unifont_glyph can use a binary search. The font lives
 * in g_font, shared by the whole program without a lock. Glyph pointers point into it, so they end
 * with the next successful load or with reset_unifont.
 */
#include "console/unifont.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <memory>
#include <vector>

#include "console/cell_glyphs.h"

namespace {

constexpr size_t PLANE = 0x10000;

// The two vectors run in parallel: glyphs[i] belongs to codes[i], and each code occurs once.
struct LoadedFont {
  std::vector<uint32_t> codes;  // sorted
  std::vector<FontGlyph> glyphs;
};

std::unique_ptr<LoadedFont> g_font;
bool g_defaultTried = false;

// Every character a cell of the text screen can show.
const std::bitset<PLANE>& wanted_characters() {
  static const std::unique_ptr<std::bitset<PLANE>> wanted = [] {
    auto w = std::make_unique<std::bitset<PLANE>>();
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
      for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
        const char32_t ch = jis_to_unicode(j1, j2);
        if (ch != 0 && ch < PLANE) w->set(ch);
      }
    for (unsigned b = 0; b < 0x100; ++b) {
      const char32_t ch = single_byte_to_unicode(b);
      if (ch < PLANE) w->set(ch);
    }
    w->set(PLACEHOLDER_NARROW);
    w->set(PLACEHOLDER_WIDE);
    return w;
  }();
  return *wanted;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses one line "XXXX:digits"; false for a line of another form.
bool parse_line(const char* line, size_t length, uint32_t* code, FontGlyph* glyph) {
  size_t colon = 0;
  uint32_t c = 0;
  while (colon < length && line[colon] != ':') {
    const int d = hex_digit(line[colon]);
    // At most six digits are taken, so the code stays within 24 bits and cannot overflow.
    if (d < 0 || colon >= 6) return false;
    c = c * 16 + static_cast<uint32_t>(d);
    ++colon;
  }
  if (colon == 0 || colon >= length) return false;
  size_t digits = length - colon - 1;
  while (digits > 0 && (line[colon + digits] == '\r' || line[colon + digits] == ' ')) --digits;
  if (digits != 32 && digits != 64) return false;
  // 32 digits over 16 rows make 2 a row, 8 pixels; 64 make 4, 16 pixels.
  const int per_row = static_cast<int>(digits / GLYPH_ROWS);  // 2 or 4 digits
  glyph->width = per_row * 4;
  const char* p = line + colon + 1;
  for (int r = 0; r < GLYPH_ROWS; ++r) {
    unsigned v = 0;
    for (int k = 0; k < per_row; ++k) {
      const int d = hex_digit(*p++);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    // Moves an 8-pixel row to the high byte: the digits "18" become 1800h.
    if (per_row == 2) v <<= 8;
    glyph->rows[r] = static_cast<uint16_t>(v);
  }
  *code = c;
  return true;
}

}  // namespace

bool load_unifont(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot read the font " + path + " (the unifont package has it)";
    return false;
  }
  auto font = std::make_unique<LoadedFont>();
  const std::bitset<PLANE>& wanted = wanted_characters();
  std::vector<std::pair<uint32_t, FontGlyph>> found;
  char line[160];
  while (std::fgets(line, sizeof line, f)) {
    size_t n = 0;
    while (n < sizeof line && line[n] != '\0' && line[n] != '\n') ++n;
    // fgets stores at most 159 characters here, so n reaches 159 only when the buffer filled up
    // before a line end. A short last line without LF still counts as whole.
    const bool whole = n < sizeof line - 1 || line[n] == '\n';
    if (!whole) {  // a line longer than any glyph line: skip the rest of it
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {}
      continue;
    }
    uint32_t code = 0;
    FontGlyph glyph{};
    if (!parse_line(line, n, &code, &glyph)) continue;
    // The range test must come first, as bitset::test throws for a position outside the set.
    if (code < PLANE && wanted.test(code)) found.emplace_back(code, glyph);
  }
  std::fclose(f);
  if (found.empty()) {
    if (error) *error = "the font " + path + " holds no glyph of the text screen";
    return false;
  }
  // The sort must be stable: equal codes stay in file order, which the loop below relies on.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [code, glyph] : found) {
    if (!font->codes.empty() && font->codes.back() == code) continue;  // the first counts
    font->codes.push_back(code);
    font->glyphs.push_back(glyph);
  }
  // Replaced only now, so a load that fails leaves the font read before in use.
  g_font = std::move(font);
  g_defaultTried = true;
  return true;
}

const FontGlyph* unifont_glyph(char32_t ch) {
  if (!g_font && !g_defaultTried) {
    // Set before the load, so that a failed attempt is not repeated for every character drawn.
    g_defaultTried = true;
    load_unifont(UNIFONT_JP_PATH, nullptr);
  }
  if (!g_font) return nullptr;
  const auto it =
      std::lower_bound(g_font->codes.begin(), g_font->codes.end(), static_cast<uint32_t>(ch));
  // lower_bound gives the first code not below ch, which may be a different character.
  if (it == g_font->codes.end() || *it != ch) return nullptr;
  return &g_font->glyphs[static_cast<size_t>(it - g_font->codes.begin())];
}

void reset_unifont() {
  g_font.reset();
  g_defaultTried = false;
}

bool glyph_rows_for_cells(char32_t ch, int cells, uint16_t rows[GLYPH_ROWS]) {
  std::fill(rows, rows + GLYPH_ROWS, uint16_t{0});
  const FontGlyph* g = unifont_glyph(ch);
  if (!g) return false;
  for (int r = 0; r < GLYPH_ROWS; ++r) {
    const unsigned v = g->rows[r];
    unsigned out = 0;
    if (cells == 1 && g->width == 16) {
      // A merged pixel is set when either of its pair is: 6000h has pixels 1 and 2, which fall
      // into pairs 0 and 1, giving C000h.
      for (int k = 0; k < 8; ++k)
        if (v & (0xC000u >> (2 * k))) out |= 0x8000u >> k;
    } else if (cells == 2 && g->width == 8) {
      // Pixel k becomes pixels 2k and 2k + 1: A000h, pixels 0 and 2, gives CC00h.
      for (int k = 0; k < 8; ++k)
        if (v & (0x8000u >> k)) out |= 0xC000u >> (2 * k);
    } else {
      // The glyph already has the wanted width here, so its pixels are kept as they are.
      out = cells == 1 ? (v & 0xFF00u) : v;
    }
    rows[r] = static_cast<uint16_t>(out);
  }
  return true;
}
