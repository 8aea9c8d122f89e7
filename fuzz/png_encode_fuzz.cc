// libFuzzer target: the capture layer's PNG encoder (platform/apple/graphics/
// src/png_encode.cc). The input gives an image (size, row padding, pixels);
// what the encoder writes must be a PNG whose every chunk is well formed
// (lengths, CRCs, IHDR first, IDATs, IEND last), whose filter bytes are
// None for the first row and Up after, and whose pixels, decoded both by
// zlib with our own unfiltering and by libpng, are the image's.
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image.h"
#include "png_encode.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "png_encode_fuzz: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The image of the input: two bytes pick the size (mostly small; one input
// in eight up to 544 x 600, so that deflate blocks and IDAT chunks fill), one
// the padding at the end of each row; the pixels repeat the rest of the
// input, so that a few bytes make the long runs a screen has.
struct Image {
  CGImage image;
  std::vector<unsigned char> pixels;
};

bool imageOf(const std::uint8_t* data, std::size_t size, Image& out) {
  if (size < 3) return false;
  bool large = (data[0] & 0xe0) == 0xe0;
  std::size_t width = 1 + (large ? (data[0] & 0x1f) * 17 + data[1] % 17 : data[0] % 48);
  std::size_t height = 1 + (large ? (data[1] * 7 + data[2]) % 600 : data[1] % 48);
  std::size_t pad = 4 * (data[2] % 4);
  data += 3;
  size -= 3;
  std::size_t bytesPerRow = width * 4 + pad;
  out.pixels.resize(bytesPerRow * height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = size == 0 ? 0 : static_cast<unsigned char>(data[i % size] + (size > 64 ? 0 : i / (size * 7 + 1)));
  }
  out.image.width = width;
  out.image.height = height;
  out.image.bytesPerRow = bytesPerRow;
  out.image.pixels = out.pixels.data();
  return true;
}

// The pixel (x, y) as RGB.
void rgb(const CGImage& image, std::size_t x, std::size_t y, unsigned char out[3]) {
  const unsigned char* p = image.pixels + y * image.bytesPerRow + x * 4;
  out[0] = p[2];
  out[1] = p[1];
  out[2] = p[0];
}

// Every chunk; the IDAT data joined.
std::vector<unsigned char> chunks(const apple_standin::PngFile& png, const CGImage& image) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  check(png.size >= 8 && std::memcmp(png.bytes.get(), signature, 8) == 0, "signature");
  std::vector<unsigned char> idat;
  std::size_t at = 8;
  int index = 0;
  bool ended = false;
  while (at < png.size) {
    check(!ended, "bytes after IEND");
    check(png.size - at >= 12, "chunk head and CRC fit");
    const unsigned char* head = png.bytes.get() + at;
    std::uint32_t length = be32(head);
    check(length <= 0x7fffffff && length <= png.size - at - 12, "chunk length");
    const unsigned char* type = head + 4;
    const unsigned char* body = head + 8;
    uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
    check(crc == be32(body + length), "chunk CRC");
    if (index == 0) {
      check(std::memcmp(type, "IHDR", 4) == 0 && length == 13, "IHDR first, 13 bytes");
      check(be32(body) == image.width && be32(body + 4) == image.height, "IHDR size");
      static const unsigned char rest[5] = {8, 2, 0, 0, 0};
      check(std::memcmp(body + 8, rest, 5) == 0, "IHDR: 8-bit RGB, deflate, no interlace");
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      idat.insert(idat.end(), body, body + length);
    } else {
      check(std::memcmp(type, "IEND", 4) == 0 && length == 0, "only IHDR, IDAT and an empty IEND");
      ended = true;
    }
    at += 12 + length;
    ++index;
  }
  check(ended, "IEND last");
  return idat;
}

// zlib and our own unfiltering: the filter bytes, then every pixel.
void checkInflated(const std::vector<unsigned char>& idat, const CGImage& image) {
  std::size_t rowBytes = 1 + 3 * image.width;
  std::vector<unsigned char> raw(rowBytes * image.height + 1);
  uLongf got = raw.size();
  check(uncompress(raw.data(), &got, idat.data(), idat.size()) == Z_OK, "zlib inflates the IDAT stream");
  check(got == rowBytes * image.height, "inflated size");
  std::vector<unsigned char> above(3 * image.width, 0), row(3 * image.width);
  for (std::size_t y = 0; y < image.height; ++y) {
    const unsigned char* line = raw.data() + y * rowBytes;
    check(line[0] == (y == 0 ? 0 : 2), "filter: None for the first row, Up after");
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = static_cast<unsigned char>(line[1 + i] + (line[0] == 2 ? above[i] : 0));
    }
    for (std::size_t x = 0; x < image.width; ++x) {
      unsigned char want[3];
      rgb(image, x, y, want);
      check(std::memcmp(row.data() + 3 * x, want, 3) == 0, "pixel after zlib");
    }
    above.swap(row);
  }
}

void checkLibpng(const apple_standin::PngFile& png, const CGImage& image) {
  png_image decoded;
  std::memset(&decoded, 0, sizeof decoded);
  decoded.version = PNG_IMAGE_VERSION;
  check(png_image_begin_read_from_memory(&decoded, png.bytes.get(), png.size) != 0, "libpng reads the header");
  check(decoded.width == image.width && decoded.height == image.height, "libpng size");
  decoded.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(decoded));
  check(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr) != 0, "libpng decodes");
  check((decoded.warning_or_error & 2) == 0, "libpng: no error");
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      unsigned char want[3];
      rgb(image, x, y, want);
      check(std::memcmp(pixels.data() + (y * image.width + x) * 3, want, 3) == 0, "pixel after libpng");
    }
  }
  png_image_free(&decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Image in;
  if (!imageOf(data, size, in)) return 0;
  apple_standin::PngFile png;
  check(apple_standin::encodePng(in.image, png), "encodePng succeeds");
  std::vector<unsigned char> idat = chunks(png, in.image);
  checkInflated(idat, in.image);
  checkLibpng(png, in.image);
  return 0;
}
