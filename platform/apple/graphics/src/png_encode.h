// PNG encoding of a captured image into memory (8-bit RGB).
#pragma once

#include <cstddef>
#include <memory>

struct CGImage;

namespace apple_standin {

// The bytes of a PNG file (left uninitialised until written: screens are
// large, and the encoder writes every byte it counts).
struct PngFile {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};

// The PNG file of image; false (out empty) on failure.
bool encodePng(const CGImage& image, PngFile& out);

}  // namespace apple_standin
