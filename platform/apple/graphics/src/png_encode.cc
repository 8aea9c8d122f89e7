// The encoder reads the captured rows as they are (blue, green, red, unused)
// and lets libpng reorder and drop the unused byte, so no pixel is touched
// here. The time goes to libpng's per-row work and zlib: no filter at zlib's
// fastest level is the quickest pair measured (the Up filter makes files about
// half as large on busy screens but costs a third more time), and one large
// compression buffer keeps the output calls few.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>

#include "image.h"
#include "png_encode.h"

namespace apple_standin {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  std::string* out = static_cast<std::string*>(png_get_io_ptr(png));
  try {
    out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flush(png_structp) {}

// Only plain locals between setjmp and the calls that may longjmp back.
bool encodeRows(png_structp png, png_infop info, const CGImage& image, std::string& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_buffer_size(png, 1 << 16);
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (size_t row = 0; row < image.height; ++row)
    png_write_row(png, const_cast<png_bytep>(image.pixels + row * image.bytesPerRow));
  png_write_end(png, info);
  return true;
}

}  // namespace

bool encodePng(const CGImage& image, std::string& out) {
  if (image.width == 0 || image.height == 0 || image.width > PNG_UINT_31_MAX ||
      image.height > PNG_UINT_31_MAX)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  bool written = encodeRows(png, info, image, out);
  png_destroy_write_struct(&png, &info);
  return written;
}

}  // namespace apple_standin
