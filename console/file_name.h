// Splitting a file name into its directory, base name and extension.
#pragma once

#include <string>
#include <string_view>

// A path split at its last "/": the directory part (with that "/", empty when
// there is none), the base name and the extension (from the last "." of the last
// component, with the dot; a leading dot belongs to the base name). Case is kept.
struct SplitName {
  std::string dir;
  std::string base;
  std::string ext;
};
SplitName split_file_name(std::string_view path);
