#include "text/cp932_forms.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/sjis.h"

namespace {

// The preferred form of every pair, and the other forms of each character held more than
// once, from one conversion to UTF-8 and back of every character whose lead byte
// may_be_unpreferred_form names (the others are their own preferred forms).
class FormTable {
 public:
  FormTable() : preferred_(0x10000) {
    for (size_t c = 0; c < preferred_.size(); ++c) preferred_[c] = static_cast<Cp932Code>(c);
    std::vector<Cp932Code> codes;
    std::string utf8;
    for (unsigned b = 0x81; b <= 0xFC; ++b) {
      if (!may_be_unpreferred_form(static_cast<unsigned char>(b))) continue;
      for (unsigned t = 0x40; t <= 0xFC; ++t) {
        const auto lead = static_cast<unsigned char>(b), trail = static_cast<unsigned char>(t);
        if (!is_cp932_pair(lead, trail)) continue;
        codes.push_back(static_cast<Cp932Code>(b << 8 | t));
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        utf8 += sjis_to_utf8(std::string_view(pair, 2));
        utf8 += '\n';  // never a byte of a pair: the answers are told apart by it
      }
    }
    const std::string back = utf8_to_sjis(utf8);
    std::vector<std::string_view> answers;
    for (size_t from = 0, lf; (lf = back.find('\n', from)) != std::string::npos; from = lf + 1)
      answers.push_back(std::string_view(back).substr(from, lf - from));
    if (answers.size() != codes.size()) return;  // not as expected: every pair its own form
    for (size_t k = 0; k < codes.size(); ++k) {
      const std::string_view a = answers[k];
      if (a.size() != 2) continue;
      const auto p = static_cast<Cp932Code>(static_cast<unsigned char>(a[0]) << 8 |
                                            static_cast<unsigned char>(a[1]));
      if (p == codes[k] ||
          !is_cp932_pair(static_cast<unsigned char>(a[0]), static_cast<unsigned char>(a[1])))
        continue;
      preferred_[codes[k]] = p;
      others_.emplace_back(p, codes[k]);
    }
    std::sort(others_.begin(), others_.end());
  }

  Cp932Code preferred(Cp932Code code) const { return preferred_[code]; }

  Cp932Forms forms(Cp932Code code) const {
    Cp932Forms f;
    const Cp932Code p = preferred_[code];
    f.codes[f.count++] = p;
    const auto first =
        std::lower_bound(others_.begin(), others_.end(), std::make_pair(p, Cp932Code{0}));
    for (auto it = first; it != others_.end() && it->first == p; ++it)
      if (f.count < Cp932Forms::MAX_FORMS) f.codes[f.count++] = it->second;
    return f;
  }

 private:
  std::vector<Cp932Code> preferred_;                     // by code
  std::vector<std::pair<Cp932Code, Cp932Code>> others_;  // (preferred form, another form)
};

const FormTable& form_table() {
  static const FormTable table;
  return table;
}

}  // namespace

Cp932Code cp932_preferred_form(Cp932Code code) { return form_table().preferred(code); }

Cp932Forms cp932_forms(Cp932Code code) { return form_table().forms(code); }
