/*
 * Looks up the library's functions once, through a function-local static, and hands callers that
 * one table.
 */
#include "readings/mecab_library.h"

#include "text/shared_library.h"

namespace {

// The chain stops at the first name not found, so true means all seven pointers were filled.
bool find_all(SharedLibrary& l, MecabLibrary& t) {
  return l.find(t.create, "mecab_new2") && l.find(t.destroy, "mecab_destroy") &&
         l.find(t.strerror, "mecab_strerror") && l.find(t.parse_to_nodes, "mecab_sparse_tonode2") &&
         l.find(t.dictionary_info, "mecab_dictionary_info") &&
         l.find(t.model_new, "mecab_model_new2") && l.find(t.model_destroy, "mecab_model_destroy");
}

}  // namespace

const MecabLibrary* load_mecab_library(std::string* error) {
  static const LibraryTable<MecabLibrary> table("libmecab.so.2", find_all);
  return table.get(error);
}
