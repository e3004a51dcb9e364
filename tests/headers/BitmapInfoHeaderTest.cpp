// The libraries' headers first, then the window framework: both orders compile to one record
// (the other order is in WindowHeadersFirst.cpp), and the record made on either side is read
// alike on the other.

#include "ddraw/BitmapInfoHeader.h"
#include "decode/Decode.h"
#include "display/Display.h"

#include "winui/Dib.h"
#include "winui/WinUI.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "WindowHeadersFirst.h"

namespace {

// Checks that a bitmap header has one layout whichever headers come first. The assertions pin
// size, offsets and types at compile time for this include order. The tests then take a header
// filled in by the other translation unit, once by value and once as packed bytes, and check its
// fields and the picture read from it.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
static_assert(std::is_same_v<LPBITMAPINFOHEADER, BITMAPINFOHEADER*>);
static_assert(std::is_same_v<decltype(BITMAPINFO::bmiHeader), BITMAPINFOHEADER>);
static_assert(std::is_trivially_copyable_v<BITMAPINFOHEADER>);

TEST(BitmapInfoHeader, AFormatMadeBesideTheWindowsIsTheLibrariesFormat) {
    const BITMAPINFOHEADER format = header_test::Yuy2Format(352, 288);
    EXPECT_EQ(format.biSize, 40u);
    EXPECT_EQ(format.biWidth, 352);
    EXPECT_EQ(format.biHeight, 288);
    EXPECT_EQ(format.biBitCount, 16);
    EXPECT_EQ(format.biCompression, DECODE_COMPRESSION_YUY2);
    EXPECT_EQ(format.biSizeImage, 352u * 288u * 2u);
    // Yuy2Format declares its header without an initialiser and never assigns this field, so the
    // zero has to come from the type itself.
    EXPECT_EQ(format.biClrUsed, 0u) << "fields not set start at zero on either side";
}

TEST(BitmapInfoHeader, TheWindowFrameworkReadsADibWhoseHeaderTheLibrariesDefine) {
    const std::vector<std::uint8_t> dib = header_test::PackedDib();
    BITMAPINFOHEADER header;
    ASSERT_GE(dib.size(), sizeof(header));
    std::memcpy(&header, dib.data(), sizeof(header));
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(winui::DibColourTableBytes(header), 0u);

    // With no colour table the pixels start right after the header, so the buffer is 40 + 16 = 56
    // bytes.
    const QImage image = winui::ImageFromPackedDib(dib.data(), dib.size());
    ASSERT_EQ(image.size(), QSize(2, 2));
    // The top-left pixel is stored third, as bytes 8 to 11 (0, 0, 0xFF, 0), because rows run
    // bottom-up; a missed flip would give blue here.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixel(0, 1)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(255, 255, 255));
}

}  // namespace
