/*
 * Draws lines, pixels, bitmaps and text through a DeviceContext on a small in-memory QImage and
 * reads the pixels back. Each test makes its own black canvas and hands its address to the
 * context, so the result is checked in the image itself and, for lines and text, in the touched
 * rectangle the context gathers. A global test environment keeps a QGuiApplication alive around
 * the tests, which Qt needs for its fonts.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <memory>

#include "ddraw/DeviceContext.h"

using namespace ddraw;

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QGuiApplication keeps references to argc and argv, so they are members declared before app_
    // and outlive it.
    int argc_ = 1;
    char name_[16] = "ddraw_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// Runs during static initialisation, before the tests start; googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    return image;
}

std::uint32_t RgbAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}

TEST(DeviceContext, LinesStopBeforeTheirEndPoint) {
    QImage image = Canvas(10, 10);
    DeviceContext context(&image);
    context.SelectPen(Pen{Rgb(180, 180, 180), 1});
    context.MoveTo(1, 1);
    context.LineTo(1, 5);  // down
    // Covers x 1 to 5 on row 5; with the first line's y 1 to 4 the touched rectangle is (1, 1) to
    // (6, 6), right and bottom exclusive.
    context.LineTo(6, 5);  // right
    EXPECT_EQ(RgbAt(image, 1, 1), 0xB4B4B4u);
    EXPECT_EQ(RgbAt(image, 1, 4), 0xB4B4B4u);
    EXPECT_EQ(RgbAt(image, 1, 5), 0xB4B4B4u) << "drawn as the start of the second line";
    EXPECT_EQ(RgbAt(image, 5, 5), 0xB4B4B4u);
    EXPECT_EQ(RgbAt(image, 6, 5), 0u) << "the end point stays";
    EXPECT_EQ(RgbAt(image, 2, 4), 0u);
    const RECT touched = context.TouchedRect();
    EXPECT_EQ(touched.left, 1);
    EXPECT_EQ(touched.top, 1);
    EXPECT_EQ(touched.right, 6);
    EXPECT_EQ(touched.bottom, 6);
}

TEST(DeviceContext, DrawingOutsideTheImageIsClipped) {
    QImage image = Canvas(4, 4);
    DeviceContext context(&image);
    context.MoveTo(-5, 2);
    context.LineTo(10, 2);
    EXPECT_EQ(RgbAt(image, 0, 2), 0u) << "black pen";
    context.SetPixel(-1, -1, Rgb(255, 0, 0));
    context.SetPixel(3, 3, Rgb(255, 0, 0));
    EXPECT_EQ(context.GetPixel(3, 3), Rgb(255, 0, 0));
    EXPECT_EQ(context.GetPixel(4, 0), 0xFFFFFFFFu);
}

TEST(DeviceContext, StretchDibitsReadsBottomUpRowsAndRefusesOtherFormats) {
    // A 2 x 2 bitmap, bottom row first: bottom blue, top red.
    const std::uint32_t bits[4] = {0x000000FF, 0x000000FF, 0x00FF0000, 0x00FF0000};
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    QImage image = Canvas(4, 4);
    DeviceContext context(&image);
    // The result counts the 2 source rows, not the 4 drawn. Pixel (0, 0) takes bits[2], the second
    // row in memory, since a positive height stores the bottom row first.
    EXPECT_EQ(context.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, header, masks), 2);
    EXPECT_EQ(RgbAt(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(RgbAt(image, 3, 3), 0x0000FFu);

    // The same bits now start with the top row, so the blue pair moves to the top.
    header.biHeight = -2;  // top-down
    EXPECT_EQ(context.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, header, masks), 2);
    EXPECT_EQ(RgbAt(image, 0, 0), 0x0000FFu);

    header.biBitCount = 24;  // bit fields need 32 bits
    EXPECT_EQ(context.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, header, masks), 0);
    // Put back to 32, so that only the source width of 3 is left to be refused.
    header.biBitCount = 32;
    EXPECT_EQ(context.StretchDIBits(0, 0, 4, 4, 0, 0, 3, 2, bits, header, masks), 0)
        << "source wider than the bitmap";
    EXPECT_EQ(context.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, nullptr, header, masks), 0);
}

TEST(DeviceContext, TextIsDrawnInTheTextColourWithoutSmoothing) {
    QImage image = Canvas(200, 80);
    DeviceContext context(&image);
    const Font font(50, 700, "黑体");
    EXPECT_FALSE(context.TextOut(0, 0, "A", 1)) << "no font selected";
    EXPECT_EQ(context.SelectFont(&font), nullptr);
    context.SetBkMode(BkMode::Transparent);
    context.SetTextColor(Rgb(255, 255, 255));
    // The length counts bytes, not characters: 8 for these four characters in UTF-8.
    ASSERT_TRUE(context.TextOut(10, 5, "视频 1", static_cast<int>(std::strlen("视频 1"))));
    int white = 0, other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t rgb = RgbAt(image, x, y);
            white += rgb == 0xFFFFFFu ? 1 : 0;
            // Smoothed edges would give shades between black and white and be counted here.
            other += rgb != 0xFFFFFFu && rgb != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_EQ(other, 0) << "only the text colour and the untouched background";
    const RECT touched = context.TouchedRect();
    EXPECT_EQ(touched.left, 10);
    EXPECT_EQ(touched.top, 5);
    EXPECT_GT(touched.right, 60);
    EXPECT_NEAR(touched.bottom - touched.top, 50, 4) << "height 50 is the character cell";
}

}  // namespace
