// PNG encoding of a captured image into memory, with libpng.
#pragma once

#include <string>

struct CGImage;

namespace apple_standin {

// Appends the PNG file of image to out; false (out unspecified) on failure.
bool encodePng(const CGImage& image, std::string& out);

}  // namespace apple_standin
