/*
 * Decodes a PNG with libpng into one block of 8-bit RGB and looks up single pixels in it.
 * read_png_image opens the file and checks its signature, then read_into has libpng bring the
 * colour type and depth to three bytes a pixel and fills the caller's image.
 */
#include "tests/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

PngImage::Rgb PngImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
  // In a picture 10 wide, (2, 1) is pixel 12 and starts at byte 36.
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

namespace {

// Large enough for any picture the tests read (a window of scale 4 is 1600 rows).
constexpr int MAX_ROWS = 4096;

bool read_into(std::FILE* f, PngImage* image, png_bytep* rows_out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back to this setjmp, which then returns nonzero: the
  // structures are freed and the read fails.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  if (image->height > MAX_ROWS || image->width <= 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  image->rgb.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3, 0);
  for (int y = 0; y < image->height; ++y)
    rows_out[y] =
        image->rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width) * 3;
  png_read_image(png, rows_out);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_png_image(const std::string& path, PngImage* image) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  static png_bytep rows[MAX_ROWS];
  unsigned char sig[8];
  bool ok = std::fread(sig, 1, 8, f) == 8 && png_sig_cmp(sig, 0, 8) == 0;
  if (ok) {
    // libpng is not told of the eight bytes already read, so it must meet the signature again.
    std::rewind(f);
    ok = read_into(f, image, rows);
  }
  std::fclose(f);
  return ok;
}
