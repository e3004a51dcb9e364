// The hot and grey colour matrices of the launcher's buttons, on a few pixels.

#include "GdipButton.h"

#include <gtest/gtest.h>

namespace {

// Runs the matrix over an image of one pixel. The format is not premultiplied, so the colour of a
// pixel with alpha 0 survives and can be compared.
QRgb Through(const Gdiplus::ColorMatrix& matrix, QRgb pixel) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, pixel);
    return winui::ApplyColorMatrix(image, matrix).pixel(0, 0);
}

// Orange shows both clamping and rounding: 250 gives 262.5 + 12.75 and is held at 255, while 120
// gives 126 + 12.75 = 138.75 and becomes 139. Alpha is expected back as it went in.
TEST(ColourMatrix, HotLightensEachColourAndKeepsAlpha) {
    struct Case {
        const char* how;
        QRgb in;
        QRgb out;
    };
    // c * 1.05 + 0.05, clamped: 255 stays, 0 becomes 13, 128 becomes 147.
    const Case cases[] = {
        {"white", qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
        {"black", qRgba(0, 0, 0, 255), qRgba(13, 13, 13, 255)},
        {"mid grey", qRgba(128, 128, 128, 255), qRgba(147, 147, 147, 255)},
        {"saturated orange", qRgba(250, 120, 0, 255), qRgba(255, 139, 13, 255)},
        {"transparent", qRgba(40, 80, 120, 0), qRgba(55, 97, 139, 0)},
        {"half transparent", qRgba(100, 100, 100, 128), qRgba(118, 118, 118, 128)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Through(setup::HotMatrix(), c.in), c.out) << c.how;
    }
}

TEST(ColourMatrix, GreyWeighsRedGreenAndBlueAndKeepsAlpha) {
    struct Case {
        const char* how;
        QRgb in;
        QRgb out;
    };
    // The three pure colours give 77, 150 and 28, which add up to 255; this fits white and mid
    // grey keeping their values. Red fits a weight of 0.30: 255 * 0.30 = 76.5, rounded to 77.
    const Case cases[] = {
        {"white", qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
        {"black", qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255)},
        {"mid grey", qRgba(128, 128, 128, 255), qRgba(128, 128, 128, 255)},
        {"pure red", qRgba(255, 0, 0, 255), qRgba(77, 77, 77, 255)},
        {"pure green", qRgba(0, 255, 0, 255), qRgba(150, 150, 150, 255)},
        {"pure blue", qRgba(0, 0, 255, 255), qRgba(28, 28, 28, 255)},
        {"transparent", qRgba(255, 0, 0, 0), qRgba(77, 77, 77, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Through(setup::GreyMatrix(), c.in), c.out) << c.how;
    }
}

}  // namespace
