/*
 * Writes packed 8-bit RGB pixels as a PNG into a temporary file, which takes the target's name
 * only after every row, the flush and the close have succeeded. Links in the path are resolved
 * first, so the file they lead to is replaced and not the link.
 */
#include "window/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "text/file_name.h"
#include "text/replacement_file.h"
#include "text/writable_file.h"

namespace {

// libpng reports an error by a long jump; nothing with a destructor lives in the frame
// that set_jmp guards.
bool write_rows(std::FILE* f, int width, int height, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in any call below returns here with a nonzero value, so both structs are freed
  // on this path too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Fast compression: a picture is written on every change of the screen.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // Rows lie back to back without padding: at width 100 a row takes 300 bytes and row 2 starts at
  // byte 600.
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                    std::string* error) {
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    if (error) *error = "no picture to write";
    return false;
  }
  std::string target;
  ReplacementFile file;
  // The stdio stream gets a duplicate descriptor, because fclose closes the one it holds and the
  // original belongs to `file`.
  const int copy =
      resolve_links(path, &target) && file.open(target) ? fcntl(file.fd(), F_DUPFD_CLOEXEC, 0) : -1;
  std::FILE* f = copy >= 0 ? fdopen(copy, "wb") : nullptr;
  if (!f) {
    // Saved first, since close may change errno.
    const int e = errno;
    if (copy >= 0) ::close(copy);
    if (error) *error = "cannot write " + shown_name(path) + ": " + std::strerror(e);
    return false;
  }
  bool ok = write_rows(f, width, height, rgb.data());
  // The call stands before `&& ok` so that it runs even after failed rows; buffered bytes may fail
  // to reach the disk only here.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    if (error) *error = "cannot write " + shown_name(file.temporary_name());
    return false;  // the temporary file goes with `file`
  }
  const std::string temp = file.temporary_name();
  if (!file.commit(false)) {
    const int e = errno;
    if (error)
      *error = "cannot rename " + shown_name(temp) + " to " + shown_name(target) + ": " +
               std::strerror(e);
    return false;
  }
  return true;
}
