/*
 * Recognises option words and settles the kind of a log. option_word turns an argument into an
 * OptionWord, and apply_kind_option applies that to the caller's kind and layout. decide_kind
 * works from the file name instead, starting from the kind it is given.
 */
#include "shell/options.h"

#include "logindex/log_state.h"
#include "text/sjis.h"

namespace {

struct OptionName {
  const char* name;  // without its "/" or "-"
  OptionWord word;
};

// Names must be in lower case, because option_word lower-cases the argument before comparing.
constexpr OptionName OPTION_NAMES[] = {
    {"@", OptionWord::AT_MODE},        {"g", OptionWord::TEXT_ONLY},
    {"kzd", OptionWord::KZ},           {"nif", OptionWord::NIFTY},
    {"abc", OptionWord::ABCNET},       {"awa", OptionWord::AWATALK},
    {"ksi", OptionWord::LYRIC},        {"oldnif", OptionWord::OLD_NIFTY},
    {"newnif", OptionWord::NEW_NIFTY},
};

bool starts_with(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a shorter s such as "fga" simply differs from "fgal".
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

OptionWord option_word(std::string_view arg) {
  // Only one mark is taken off: "--nif" leaves "-nif", which matches nothing.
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
    case OptionWord::OLD_NIFTY:
      // Only this word and the next touch old_nifty; after /oldnif a /ksi changes the kind and
      // leaves the 1.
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

int decide_kind(std::string_view path, int kind) {
  SplitName s = split_file_name(path);
  sjis_to_lower(s.base);
  sjis_to_lower(s.ext);
  const std::string_view base = s.base, ext = s.ext;
  // No test returns early, so the order is the priority: "abc123.log" becomes LOG_NIFTY here and
  // LOG_ABCNET further down.
  if (ext == ".log") kind = LOG_NIFTY;
  for (const char* p : {"fgal", "feye", "fnec", "fham"})
    if (starts_with(base, p)) kind = LOG_NIFTY;
  if (starts_with(base, "nif")) kind = LOG_NIFTY;
  if (starts_with(base, "abc")) kind = LOG_ABCNET;
  if (starts_with(base, "awa")) kind = LOG_AWATALK;
  if (ext == ".kzd") kind = LOG_KZ;
  if (ext == ".ksi") kind = LOG_LYRIC;
  if (ext == ".nif") kind = LOG_NIFTY;
  return kind;
}
