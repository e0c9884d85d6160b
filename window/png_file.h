// Writes a picture as a PNG file (libpng), as every file the programs replace is written
// (text/replacement_file.h): the name is followed through the user's own links only
// (text/writable_file.h), and the picture goes to a temporary file made beside the file
// it ends at, never through a link, which is then renamed over it, so that a reader never
// sees half a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width x height pixels, row after row, three bytes (red, green, blue) each.
// False, with a one-line message in `error` when given, when the file cannot be written;
// no temporary file is left behind then.
bool write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                    std::string* error);
