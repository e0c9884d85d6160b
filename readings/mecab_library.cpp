#include "readings/mecab_library.h"

#include "text/shared_library.h"

namespace {

struct Loaded {
  SharedLibrary library{"libmecab.so.2"};
  MecabLibrary table{};
  bool ok = false;

  Loaded() {
    MecabLibrary& t = table;
    SharedLibrary& l = library;
    ok = l.find(t.create, "mecab_new2") && l.find(t.destroy, "mecab_destroy") &&
         l.find(t.strerror, "mecab_strerror") && l.find(t.parse_to_nodes, "mecab_sparse_tonode2") &&
         l.find(t.dictionary_info, "mecab_dictionary_info") &&
         l.find(t.model_new, "mecab_model_new2") && l.find(t.model_destroy, "mecab_model_destroy");
  }
};

const Loaded& loaded() {
  static const Loaded library;  // initialised once, whichever thread asks first
  return library;
}

}  // namespace

const MecabLibrary* load_mecab_library(std::string* error) {
  if (loaded().ok) return &loaded().table;
  if (error) *error = loaded().library.error();
  return nullptr;
}
