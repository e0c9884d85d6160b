// Writes a picture as a PNG file (libpng), so that a reader never sees half a file: the
// picture goes to a temporary file beside the target, which is then renamed over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width x height pixels, row after row, three bytes (red, green, blue) each.
// False, with a one-line message in `error` when given, when the file cannot be written;
// no temporary file is left behind then.
bool write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                    std::string* error);
