// The matcher over any bytes, compared with the plain model of tests/search_model.h
// (every character turned into Unicode and folded there, the search text compared at
// every character start): the first match and its place, and the block sweep letting
// every place where a match begins through.
//
// Input: the first byte gives the search text's length (1 to 16), then the search text,
// then the text searched.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/search_model.h"
#include "fuzz_support.h"
#include "text/search_sweep.h"
#include "text/search_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(1 + data[0] % 16, size - 1);
  const std::string needle(reinterpret_cast<const char*>(data + 1), n);
  const std::string text(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  SearchText t;
  const SearchTextError e = make_search_text(needle, &t);
  bool control = false;
  for (const char c : needle)
    control = control || (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
  fuzz_check((e == SearchTextError::CONTROL_CHARACTER) == control);
  if (e != SearchTextError::NONE) return 0;

  size_t length = 0;
  const size_t at = find_search_text(t, text.data(), text.size(), &length);
  const size_t expected = search_model::find(needle, text);
  fuzz_check((at == SEARCH_NOT_FOUND) == (expected == std::string::npos));
  if (at != SEARCH_NOT_FOUND) {
    fuzz_check(at == expected);
    fuzz_check(length >= t.units.size() && length <= t.raw_max && at + length <= text.size());
    fuzz_check(match_search_text_at(t, text.data() + at, text.size() - at) == length);
  }

  SearchSweep sweep(t);
  sweep.start(text.data(), text.size());
  std::vector<bool> passes(text.size(), false);
  for (size_t k = sweep.next(0); k < text.size(); k = sweep.next(k + 1)) passes[k] = true;
  for (size_t k = 0; k < text.size(); ++k)
    if (match_search_text_at(t, text.data() + k, text.size() - k) != 0) fuzz_check(passes[k]);
  return 0;
}
