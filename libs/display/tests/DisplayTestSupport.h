/*
 * Supplies matching input for the display and tolerant checks of its output. Yuy2Format and
 * Yuy2Picture, called with the same size, give a header and a buffer that belong together. Colours
 * pass through YUY2 and back with small rounding errors, so pictures are compared with Near, while
 * Exactly suits colours drawn without conversion.
 */
#pragma once

// Shared pieces of the display tests: the GUI application fonts need, YUY2 pictures of
// known colours, and reading back the window's frame buffer.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ddraw/BitmapInfoHeader.h"
#include "ddraw/Types.h"

namespace display_test {

// The application is created in SetUp rather than on construction, because the environment itself
// is built while globals are initialised.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // Members, because QGuiApplication keeps referring to argc and argv for as long as it lives.
    int argc_ = 1;
    char name_[16] = "display_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

struct Colour {
    int r, g, b;
};

constexpr Colour kBackground{34, 39, 59};
constexpr Colour kBorder{180, 180, 180};
constexpr Colour kHighlight{220, 110, 0};
constexpr Colour kRed{230, 30, 30};
constexpr Colour kGreen{30, 200, 60};
constexpr Colour kBlue{40, 60, 220};
constexpr Colour kYellow{230, 220, 40};
// The characters Y, U, Y, 2 with the first in the lowest byte: 59, 55, 59, 32.
constexpr std::uint32_t kYuy2 = 0x32595559;

inline BITMAPINFOHEADER Yuy2Format(int width, int height) {
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = kYuy2;
    format.biSizeImage = static_cast<std::uint32_t>(width * height * 2);
    return format;
}

// A YUY2 picture with one colour per quadrant (top-left, top-right, bottom-left,
// bottom-right), in studio-range BT.601.
inline std::vector<unsigned char> Yuy2Picture(int width, int height, const Colour (&q)[4]) {
    auto byte = [](double value) {
        return static_cast<unsigned char>(std::clamp(static_cast<int>(value + 0.5), 0, 255));
    };
    std::vector<unsigned char> picture(static_cast<std::size_t>(width * height * 2));
    for (int y = 0; y < height; ++y) {
        // Two neighbouring pixels share one group of four bytes, so the width must be even; with
        // an odd width the last group would run past its row.
        for (int x = 0; x < width; x += 2) {
            // In a 352 x 288 picture, pixel (200, 200) gives 2 + 1 = 3, the bottom-right colour.
            const Colour& c = q[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            // Black gives 16 and white 16 + 219 = 235, the ends of the studio range.
            const unsigned char luma =
                byte(16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256);
            const unsigned char u =
                byte(128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256);
            const unsigned char v = byte(128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256);
            unsigned char* pair = &picture[static_cast<std::size_t>((y * width + x) * 2)];
            pair[0] = luma;
            pair[1] = u;
            pair[2] = luma;
            pair[3] = v;
        }
    }
    return picture;
}

inline std::vector<unsigned char> Yuy2Picture(int width, int height, const Colour& colour) {
    const Colour all[4] = {colour, colour, colour, colour};
    return Yuy2Picture(width, height, all);
}

inline bool Near(const QImage& frame, int x, int y, const Colour& c, int tolerance = 4) {
    const QRgb pixel = frame.pixel(x, y);
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance &&
           std::abs(qBlue(pixel) - c.b) <= tolerance;
}

inline bool Exactly(const QImage& frame, int x, int y, const Colour& c) {
    return Near(frame, x, y, c, 0);
}

inline std::string Describe(const QImage& frame, int x, int y) {
    const QRgb pixel = frame.pixel(x, y);
    return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
           std::to_string(qRed(pixel)) + "," + std::to_string(qGreen(pixel)) + "," +
           std::to_string(qBlue(pixel));
}

}  // namespace display_test
