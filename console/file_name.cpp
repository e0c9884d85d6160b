/*
 * Searches from the right, first for "/", then for "." within the last component only, so a dot in
 * a directory name never starts an extension.
 */
#include "console/file_name.h"

SplitName split_file_name(std::string_view path) {
  SplitName s;
  const size_t slash = path.rfind('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  s.dir = std::string(path.substr(0, name_at));
  const std::string_view name = path.substr(name_at);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    s.base = std::string(name);
  } else {
    s.base = std::string(name.substr(0, dot));
    s.ext = std::string(name.substr(dot));
  }
  return s;
}
