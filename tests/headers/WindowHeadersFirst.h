#pragma once

// Made in a file that includes the window framework before the libraries.

#include "winui/GdiTypes.h"

#include <cstdint>
#include <vector>

namespace header_test {

// The display library's YUY2 format for a picture of this size.
BITMAPINFOHEADER Yuy2Format(int width, int height);

// A packed bottom-up 32-bit DIB of 2 x 2 pixels: top row red, green; bottom row blue, white.
std::vector<std::uint8_t> PackedDib();

}  // namespace header_test
