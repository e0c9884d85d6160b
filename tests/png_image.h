// Reads a PNG file back with libpng, for the tests of the window's screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, row after row

  struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
  };
  Rgb at(int x, int y) const;
};

// False when the file cannot be read as a PNG.
bool read_png_image(const std::string& path, PngImage* image);
