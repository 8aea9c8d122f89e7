// A captured image: 32-bit pixels, bytes in the order blue, green, red,
// unused (the order X servers use on little-endian machines).
#pragma once

#include <cstddef>
#include <vector>

#include <CoreGraphics/CoreGraphics.h>

#include "object.h"

struct CGImage : apple_standin::Object {
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t bytesPerRow = 0;
  const unsigned char* pixels = nullptr;
  // Owner of the pixels: the server's reply itself (malloc'd), or a
  // converted copy.
  void* reply = nullptr;
  std::vector<unsigned char> converted;
};
