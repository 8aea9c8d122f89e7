// The capture layer's PNG encoder against libpng storing the same rows
// (compression level 0, the Up filter the encoder uses), on a noisy screen
// of the given size, in memory. Built by screenshot.bench.js with the
// encoder's own sources; prints one line of JSON: per round, the
// milliseconds of each side, the sides interleaved and their order
// reversed every other round, and the ratio ours / libpng taken within each
// round, as its median with the smallest and largest.
//   png-encode WIDTH HEIGHT ROUNDS
// PIXELS_FILE names a file of the screen's pixels (4 bytes each: blue,
// green, red, unused); without it, a gradient under 6 bits of noise, with
// RANDOM_PIXELS set random bytes, with FLAT_PIXELS set one colour.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image.h"
#include "png_encode.h"

namespace {

struct Memory {
  std::vector<unsigned char> bytes;
};

void writeToMemory(png_structp png, png_bytep data, png_size_t size) {
  Memory* out = static_cast<Memory*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + size);
}

void flushNothing(png_structp) {}

// libpng's file of the same pixels: 8-bit RGB, rows filtered Up, stored.
size_t libpngStore(const CGImage& image, Memory& out) {
  out.bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, writeToMemory, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 0);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_write_info(png, info);
  // The screen's pixels are blue, green, red, unused: libpng takes them as
  // they are, told so.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (size_t row = 0; row < image.height; ++row)
    png_write_row(png, const_cast<png_bytep>(image.pixels + row * image.bytesPerRow));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.bytes.size();
}

double millisecondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const size_t width = std::strtoul(argv[1], nullptr, 10);
  const size_t height = std::strtoul(argv[2], nullptr, 10);
  const int rounds = std::atoi(argv[3]);
  if (width == 0 || height == 0 || rounds < 1) return 2;
  std::vector<unsigned char> pixels(width * height * 4);
  // The screen's own pixels (blue, green, red, unused) when a file gives them.
  if (const char* file = std::getenv("PIXELS_FILE")) {
    std::FILE* in = std::fopen(file, "rb");
    if (in == nullptr || std::fread(pixels.data(), 1, pixels.size(), in) != pixels.size()) return 1;
    std::fclose(in);
  } else if (std::getenv("FLAT_PIXELS") != nullptr) {
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = 0xa0;
      pixels[i + 1] = 0x60;
      pixels[i + 2] = 0x30;
    }
  } else {
    // A gradient under 6 bits of xorshift32 noise (RANDOM_PIXELS: all 8 bits).
    std::uint32_t state = 0x9e3779b9;
    const bool random = std::getenv("RANDOM_PIXELS") != nullptr;
    for (size_t i = 0; i < pixels.size(); ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      pixels[i] = static_cast<unsigned char>(random ? state : (i / 4 % width) * 255 / width + (state & 0x3f));
    }
  }
  CGImage image;
  image.width = width;
  image.height = height;
  image.bytesPerRow = width * 4;
  image.pixels = pixels.data();
  Memory theirs;
  size_t ourSize = 0, theirSize = 0;
  std::printf("{\"ours\":[");
  std::vector<double> ours, libpng;
  for (int r = 0; r <= rounds; ++r) {
    double a = 0, b = 0;
    for (int side = 0; side < 2; ++side) {
      bool oursNow = (side == 0) == (r % 2 == 0);
      auto start = std::chrono::steady_clock::now();
      if (oursNow) {
        apple_standin::PngFile file;
        if (!apple_standin::encodePng(image, file)) return 1;
        ourSize = file.size;
        a = millisecondsOf(start);
      } else {
        theirSize = libpngStore(image, theirs);
        if (theirSize == 0) return 1;
        b = millisecondsOf(start);
      }
    }
    // Round 0 warms both up.
    if (r == 0) continue;
    ours.push_back(a);
    libpng.push_back(b);
  }
  for (size_t i = 0; i < ours.size(); ++i) std::printf("%s%.3f", i ? "," : "", ours[i]);
  std::printf("],\"libpng\":[");
  for (size_t i = 0; i < libpng.size(); ++i) std::printf("%s%.3f", i ? "," : "", libpng[i]);
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / libpng[i]);
  std::sort(ratios.begin(), ratios.end());
  std::printf("],\"ratio\":{\"median\":%.3f,\"min\":%.3f,\"max\":%.3f}", ratios[ratios.size() / 2], ratios.front(),
              ratios.back());
  std::printf(",\"oursBytes\":%zu,\"libpngBytes\":%zu}\n", ourSize, theirSize);
  return 0;
}
