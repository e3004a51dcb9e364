/*
 * Checks the decoding of in-memory bitmaps, BMP files and JPEG bytes to a QImage, and the way back
 * from an image to a BMP file. The tests build a header and its colour table or masks as one
 * block, pass it on with the byte counts they want to claim, and compare single pixels by colour
 * alone. A refused input shows as a null image, so accepted ones are asserted non-null or of the
 * right size before a pixel is read. Claimed counts may be smaller than the real blocks, which
 * cuts a table or the pixels short.
 */
#include "winui/Dib.h"

#include <QBuffer>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace winui;

namespace {

// Header plus up to 256 table entries or three masks, as callers of StretchDIBits lay it out.
struct InfoWithTable {
    BITMAPINFOHEADER header;
    std::uint32_t table[256];
};

// Value-initialised, so the table and the fields not set here, such as biClrUsed, start at zero. A
// negative height describes a top-down DIB.
InfoWithTable MakeInfo(int width, int height, int bitCount, std::uint32_t compression) {
    InfoWithTable info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<std::uint16_t>(bitCount);
    info.header.biCompression = compression;
    return info;
}

// The cast relies on the header being the first member, with the table directly behind it. The
// pointer is good only while info lives.
const BITMAPINFO* AsInfo(const InfoWithTable& info) {
    return reinterpret_cast<const BITMAPINFO*>(&info);
}

// Drops the alpha byte of 0xAARRGGBB, so the tests say nothing about alpha.
std::uint32_t Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffffu;
}

}  // namespace

TEST(Dib, BottomUp24BitRowsArePaddedAndTurnedUpright) {
    const InfoWithTable info = MakeInfo(2, 2, 24, BI_RGB);
    // Stride 8: two BGR pixels and two padding bytes; the first row in memory is the bottom.
    const std::uint8_t bits[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xEE, 0xEE,
                                   0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0xEE, 0xEE};
    const QImage image = ImageFromDib(AsInfo(info), sizeof(info), bits, sizeof(bits));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 1), 0xFF0000u);  // bottom-left red
    EXPECT_EQ(Rgb(image, 1, 1), 0x00FF00u);
    EXPECT_EQ(Rgb(image, 0, 0), 0x0000FFu);  // top-left blue
    // Bytes 10 20 30 are blue, green, red. Three different values show a swapped channel, and a
    // stride wrongly taken as 6 would pull the 0xEE padding into this row.
    EXPECT_EQ(Rgb(image, 1, 0), 0x302010u);
}

TEST(Dib, BitfieldsMasksAtSixteenAndThirtyTwoBits) {
    InfoWithTable info32 = MakeInfo(2, -1, 32, BI_BITFIELDS);
    info32.table[0] = 0x00FF0000;
    info32.table[1] = 0x0000FF00;
    info32.table[2] = 0x000000FF;
    // Little-endian: 33 22 11 00 reads as 0x00112233. The 0x99 of the second pixel lies outside
    // the three masks and must not leak into a colour.
    const std::uint8_t bits32[8] = {0x33, 0x22, 0x11, 0x00, 0xCC, 0xBB, 0xAA, 0x99};
    QImage image = ImageFromDib(AsInfo(info32), sizeof(info32), bits32, sizeof(bits32));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 0), 0x112233u);
    EXPECT_EQ(Rgb(image, 1, 0), 0xAABBCCu);

    InfoWithTable info565 = MakeInfo(3, -1, 16, BI_BITFIELDS);
    info565.table[0] = 0xF800;
    info565.table[1] = 0x07E0;
    info565.table[2] = 0x001F;
    // The words are 0xF800, 0x07E0 and 0x0010: full red, full green and blue 16. Three pixels take
    // 6 bytes, padded to 8.
    const std::uint8_t bits565[8] = {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0, 0};
    image = ImageFromDib(AsInfo(info565), sizeof(info565), bits565, sizeof(bits565));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(image, 1, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(image, 2, 0), 0x000084u);  // 16 of 31 -> (16 * 255 + 15) / 31 = 132

    // 16 bits without masks are 5-5-5.
    const InfoWithTable info555 = MakeInfo(1, 1, 16, BI_RGB);
    // 0x7C00 is red 31 in 5-5-5. Read as 5-6-5 it would be red 15 and green 32, so the wrong
    // default layout shows.
    const std::uint8_t bits555[4] = {0x00, 0x7C, 0, 0};
    image = ImageFromDib(AsInfo(info555), sizeof(info555), bits555, sizeof(bits555));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 0), 0xFF0000u);
}

TEST(Dib, PalettedDibsLookUpTheirColourTable) {
    InfoWithTable info8 = MakeInfo(2, 1, 8, BI_RGB);
    info8.header.biClrUsed = 2;
    info8.table[0] = 0x00102030;  // RGBQUAD blue 0x30, green 0x20, red 0x10
    info8.table[1] = 0x00A0B0C0;
    const std::uint8_t bits8[4] = {1, 0, 0, 0};
    // 40 header bytes plus two 4-byte entries: the exact minimum must be accepted.
    QImage image = ImageFromDib(AsInfo(info8), 40 + 8, bits8, sizeof(bits8));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 0), 0xA0B0C0u);
    EXPECT_EQ(Rgb(image, 1, 0), 0x102030u);

    // biClrUsed stays 0, which for 1 bit means the full table of two entries.
    InfoWithTable info1 = MakeInfo(10, 1, 1, BI_RGB);
    info1.table[0] = 0x00000000;
    info1.table[1] = 0x00FFFFFF;
    // The highest bit is the leftmost pixel, so pixel 9 is the second bit of the second byte.
    const std::uint8_t bits1[4] = {0b10100000, 0b01000000, 0, 0};
    image = ImageFromDib(AsInfo(info1), 40 + 8, bits1, sizeof(bits1));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Rgb(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(image, 1, 0), 0u);
    EXPECT_EQ(Rgb(image, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(image, 9, 0), 0xFFFFFFu);
}

TEST(Dib, HeadersTablesAndPixelsThatDoNotFitAreRefused) {
    const InfoWithTable info24 = MakeInfo(2, 2, 24, BI_RGB);
    const std::uint8_t bits[15] = {};
    EXPECT_TRUE(ImageFromDib(AsInfo(info24), sizeof(info24), bits, 15).isNull());  // needs 16
    InfoWithTable info8 = MakeInfo(1, 1, 8, BI_RGB);
    info8.header.biClrUsed = 300;  // more entries than 8 bits can index
    EXPECT_TRUE(ImageFromDib(AsInfo(info8), sizeof(info8), bits, 4).isNull());
    info8.header.biClrUsed = 4;
    // Four entries need 16 bytes, but only 12 are claimed behind the header.
    EXPECT_TRUE(ImageFromDib(AsInfo(info8), 40 + 12, bits, 4).isNull());  // table cut short
    // A stride of 300000 times 100000 rows is 30,000,000,000 bytes, more than 32 bits can hold.
    const InfoWithTable huge = MakeInfo(100000, 100000, 24, BI_RGB);
    EXPECT_TRUE(ImageFromDib(AsInfo(huge), sizeof(huge), bits, sizeof(bits)).isNull());
    const InfoWithTable rle = MakeInfo(1, 1, 8, BI_RLE8);
    EXPECT_TRUE(ImageFromDib(AsInfo(rle), sizeof(rle), bits, sizeof(bits)).isNull());
    const InfoWithTable bitfields24 = MakeInfo(1, 1, 24, BI_BITFIELDS);  // masks all zero
    EXPECT_TRUE(ImageFromDib(AsInfo(bitfields24), sizeof(bitfields24), bits, 4).isNull());
}

TEST(Dib, PackedDibAndBmpFileRoundTrip) {
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(0xff000000u);
    // The marked pixels sit in opposite corners, so a flip in either direction would move them.
    source.setPixel(0, 0, 0xffFF0000u);
    source.setPixel(2, 1, 0xff0000FFu);
    const std::vector<std::uint8_t> file = BmpFileFromImage(source);
    ASSERT_EQ(file.size(), 54u + 2 * 12);  // stride of three 24-bit pixels is 12

    const QImage fromFile = ImageFromPictureBytes(file.data(), file.size());
    ASSERT_EQ(fromFile.size(), source.size());
    EXPECT_EQ(Rgb(fromFile, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(fromFile, 2, 1), 0x0000FFu);

    // A packed DIB is the file without its 14-byte file header.
    const QImage packed = ImageFromPackedDib(file.data() + 14, file.size() - 14);
    ASSERT_EQ(packed.size(), source.size());
    EXPECT_EQ(Rgb(packed, 0, 0), 0xFF0000u);

    // Cut anywhere, the bytes are refused, never over-read.
    for (std::size_t size : {std::size_t{0}, std::size_t{13}, std::size_t{53}, file.size() - 1}) {
        // The sizes are empty, one short of the file header, one short of both headers (54), and
        // one pixel byte missing (77 of 78).
        EXPECT_TRUE(ImageFromPictureBytes(file.data(), size).isNull()) << size;
    }
    std::vector<std::uint8_t> badOffset = file;
    // Bytes 10 to 13 hold the little-endian pixel offset; it becomes 0xFFFF, or 65535, in a file
    // of 78 bytes.
    badOffset[10] = 0xFF;  // pixels "after" the end of the file
    badOffset[11] = 0xFF;
    EXPECT_TRUE(ImageFromPictureBytes(badOffset.data(), badOffset.size()).isNull());
}

TEST(Dib, JpegBytesDecodeToAPicture) {
    // Qt keeps a reference to argc, so it must outlive the application object.
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    QImage source(16, 8, QImage::Format_RGB32);
    source.fill(0xff2060C0u);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPG", 95));
    const QImage image = ImageFromPictureBytes(jpeg.constData(), jpeg.size());
    ASSERT_EQ(image.size(), source.size());
    const QRgb centre = image.pixel(8, 4);
    // JPEG is lossy even at quality 95, hence a tolerance instead of equality.
    EXPECT_NEAR(qRed(centre), 0x20, 6);
    EXPECT_NEAR(qGreen(centre), 0x60, 6);
    EXPECT_NEAR(qBlue(centre), 0xC0, 6);
    EXPECT_TRUE(ImageFromPictureBytes("not a picture", 13).isNull());
}
