#pragma once

// Device-independent bitmaps and pictures held in memory, to and from QImage.

#include "winui/GdiTypes.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winui {

// Bytes of one row of a DIB: padded to four bytes.
std::size_t DibStride(std::int32_t width, std::uint16_t bitCount);

// Decodes the pixels of a DIB described by info (header, then the colour table or the three
// BI_BITFIELDS masks) whose header and table occupy infoBytes. bits holds bitsBytes bytes.
// Supports BI_RGB at 1, 4, 8, 16, 24 and 32 bits and BI_BITFIELDS at 16 and 32 bits (and at
// 24 bits with the standard masks). A header, table or pixel block that does not fit gives a
// null image. Bottom-up DIBs (positive height) are turned upright.
QImage ImageFromDib(const BITMAPINFO* info, std::size_t infoBytes, const void* bits,
                    std::size_t bitsBytes);

// A packed DIB: BITMAPINFOHEADER, colour table or masks, pixels, in one buffer.
QImage ImageFromPackedDib(const void* bytes, std::size_t size);

// A whole picture file in memory: BMP (through the DIB decoder), JPEG, PNG or GIF.
QImage ImageFromPictureBytes(const void* bytes, std::size_t size);

// The bytes a DIB of this header needs for its colour table or masks.
std::size_t DibColourTableBytes(const BITMAPINFOHEADER& header);

// Encodes an image as a bottom-up 24-bit BMP file.
std::vector<std::uint8_t> BmpFileFromImage(const QImage& image);

}  // namespace winui
