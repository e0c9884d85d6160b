/*
 * Looks an argument up in a table of option words, then turns a kind word into a log kind and
 * header layout. The caller keeps kind and old_nifty between calls, so a later option builds on
 * what earlier ones set.
 */
#include "shell/options.h"

#include "logopen/log_kind.h"
#include "text/sjis.h"

namespace {

struct OptionName {
  const char* name;  // without its "/" or "-"
  OptionWord word;
};

// Names stay in lower case here, because the argument is lowered before the comparison.
constexpr OptionName OPTION_NAMES[] = {
    {"@", OptionWord::AT_MODE},        {"g", OptionWord::TEXT_ONLY},
    {"kzd", OptionWord::KZ},           {"nif", OptionWord::NIFTY},
    {"abc", OptionWord::ABCNET},       {"awa", OptionWord::AWATALK},
    {"ksi", OptionWord::LYRIC},        {"oldnif", OptionWord::OLD_NIFTY},
    {"newnif", OptionWord::NEW_NIFTY},
};

}  // namespace

OptionWord option_word(std::string_view arg) {
  // The size is tested first, so arg[0] is not read from an empty argument.
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return OptionWord::NONE;
  std::string rest(arg.substr(1));
  sjis_to_lower(rest);
  for (const OptionName& o : OPTION_NAMES)
    if (rest == o.name) return o.word;
  return OptionWord::NONE;
}

bool apply_kind_option(OptionWord word, int& kind, int& old_nifty) {
  switch (word) {
    case OptionWord::KZ: kind = LOG_KZ; return true;
    case OptionWord::NIFTY: kind = LOG_NIFTY; return true;
    case OptionWord::ABCNET: kind = LOG_ABCNET; return true;
    case OptionWord::AWATALK: kind = LOG_AWATALK; return true;
    case OptionWord::LYRIC: kind = LOG_LYRIC; return true;
    // The layout outlasts a later kind: /oldnif then /ksi ends as LOG_LYRIC with old_nifty still
    // 1.
    case OptionWord::OLD_NIFTY:
      kind = LOG_NIFTY;
      old_nifty = 1;
      return true;
    case OptionWord::NEW_NIFTY:
      kind = LOG_NIFTY;
      old_nifty = 0;
      return true;
    default: return false;
  }
}
