// The viewer's option words.
//
// An argument is an option only when it is one of the option words, compared without
// case, with "/" or "-" in front: /@ /g /kzd /nif /abc /awa /ksi /oldnif /newnif.
// Every other argument ("/home/..." included) is a plain argument, a path.
#pragma once

#include <string_view>

enum class OptionWord {
  NONE,       // not an option word: a plain argument
  AT_MODE,    // /@      graphics on page 1, display off at exit
  TEXT_ONLY,  // /g      no graphic layer
  KZ,         // /kzd    LOG_KZ
  NIFTY,      // /nif    LOG_NIFTY
  ABCNET,     // /abc    LOG_ABCNET
  AWATALK,    // /awa    LOG_AWATALK
  LYRIC,      // /ksi    LOG_LYRIC
  OLD_NIFTY,  // /oldnif LOG_NIFTY, old header layout
  NEW_NIFTY,  // /newnif LOG_NIFTY, new header layout
};

OptionWord option_word(std::string_view arg);

// A kind option's effect, applied in argument order so that the last one wins: sets
// `kind` (and `old_nifty` for /oldnif and /newnif); other words change nothing. True for
// a kind option.
bool apply_kind_option(OptionWord word, int& kind, int& old_nifty);
