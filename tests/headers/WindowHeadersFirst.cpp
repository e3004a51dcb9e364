// The window framework first, then the DirectDraw stand-in, the decode library and the
// display library.

#include "WindowHeadersFirst.h"

#include "winui/Dib.h"
#include "winui/WinUI.h"

#include "ddraw/BitmapInfoHeader.h"
#include "decode/Decode.h"
#include "display/Display.h"

#include <cstring>

namespace header_test {

BITMAPINFOHEADER Yuy2Format(int width, int height) {
    BITMAPINFOHEADER format;
    format.biSize = sizeof(format);
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = DECODE_COMPRESSION_YUY2;
    format.biSizeImage = static_cast<std::uint32_t>(width * height * 2);
    return format;
}

std::vector<std::uint8_t> PackedDib() {
    BITMAPINFOHEADER header;
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Rows bottom-up, pixels as B, G, R, reserved.
    const std::uint8_t pixels[16] = {0xFF, 0, 0,    0, 0xFF, 0xFF, 0xFF, 0,
                                     0,    0, 0xFF, 0, 0,    0xFF, 0,    0};
    std::vector<std::uint8_t> dib(sizeof(header) + sizeof(pixels));
    std::memcpy(dib.data(), &header, sizeof(header));
    std::memcpy(dib.data() + sizeof(header), pixels, sizeof(pixels));
    return dib;
}

}  // namespace header_test
