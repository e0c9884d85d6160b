// libmecab, loaded when the first kana reader is opened rather than when the program
// starts, so that batch mode and a viewer that never speaks never map it. The functions
// the reader calls are looked up by name in libmecab.so.2, the library's stable name; the
// types and constants come from its header as usual.
#pragma once

#include <mecab.h>

#include <string>

struct MecabLibrary {
  decltype(&::mecab_new2) create;
  decltype(&::mecab_destroy) destroy;
  decltype(&::mecab_strerror) strerror;
  decltype(&::mecab_sparse_tonode2) parse_to_nodes;
  decltype(&::mecab_dictionary_info) dictionary_info;
  // A tagger that fails to open leaves no message; loading the model alone with the same
  // arguments tells why.
  decltype(&::mecab_model_new2) model_new;
  decltype(&::mecab_model_destroy) model_destroy;
};

// Loads the library on the first call (from any thread; once) and keeps it for the life
// of the program. Null, with a one-line message in `error` when given, when it cannot be
// loaded or lacks a function.
const MecabLibrary* load_mecab_library(std::string* error);
