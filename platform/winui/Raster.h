#pragma once

// Pixel operations of the device contexts, over QImage. Colour bitmaps are
// QImage::Format_RGB32 (or ARGB32_Premultiplied for 32-bit DIB sections with alpha);
// monochrome bitmaps are QImage::Format_Mono with index 0 black and 1 white.
// Rectangles are in destination pixels; every operation is cut to the clip region and
// to both images, so no rectangle from a caller can reach outside a buffer.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <vector>

namespace winui::raster {

// A blit rectangle: a negative width or height mirrors (the rectangle then runs from x + width
// to x, and from y + height to y).
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// 0x00BBGGRR (a COLORREF) <-> 0xffRRGGBB.
constexpr QRgb RgbFromColorRef(std::uint32_t colorRef) {
    return 0xff000000u | ((colorRef & 0xffu) << 16) | (colorRef & 0xff00u) |
           ((colorRef >> 16) & 0xffu);
}
constexpr std::uint32_t ColorRefFromRgb(QRgb rgb) {
    return ((rgb >> 16) & 0xffu) | (rgb & 0xff00u) | ((rgb & 0xffu) << 16);
}

// Colours that decide how monochrome and colour pixels meet in a blit, as on Win32:
// a 0 bit of a monochrome source becomes the destination's text colour and a 1 bit its
// background colour; a colour source pixel equal to the source's background colour
// becomes 1 in a monochrome destination, any other 0.
struct BlitColours {
    QRgb destText = 0xff000000u;
    QRgb destBack = 0xffffffffu;
    QRgb sourceBack = 0xffffffffu;
};

bool IsMono(const QImage& image);
// A monochrome image with index 0 black and index 1 white, filled with 0 (black).
QImage NewMonoImage(int width, int height);

// The pixel as 0x00RRGGBB; outside the image 0.
std::uint32_t ReadRgb(const QImage& image, int x, int y);
// Writes 0x00RRGGBB (monochrome images take the nearer of black and white).
void WriteRgb(QImage& image, int x, int y, std::uint32_t rgb);

// The ternary raster operation (the high word's low byte of a ROP code) applied bitwise
// to pattern, source and destination.
std::uint32_t ApplyRop3(std::uint8_t rop3, std::uint32_t pattern, std::uint32_t source,
                        std::uint32_t dest);

// True when the ROP code reads the source.
bool RopUsesSource(std::uint32_t rop);

// BitBlt/StretchBlt: copies srcRect of src over dstRect of dst through the raster
// operation. Negative widths or heights mirror. Scaling takes the nearest source pixel.
// src may be null when the operation does not use a source. patternRgb is the solid
// brush of the destination (0x00RRGGBB).
bool StretchBlt(QImage& dst, const Area& dstArea, const QImage* src, const Area& srcArea,
                std::uint32_t rop, std::uint32_t patternRgb, const BlitColours& colours,
                const QRegion* clip);

// TransparentBlt: as SRCCOPY, but source pixels of the key colour (0x00RRGGBB) are left out.
bool TransparentBlt(QImage& dst, const Area& dstArea, const QImage& src, const Area& srcArea,
                    std::uint32_t keyRgb, const QRegion* clip);

// AlphaBlend: dst = src * a + dst * (1 - a) with the constant alpha; with sourceAlpha the
// source is premultiplied and its own alpha also weighs the destination.
bool AlphaBlend(QImage& dst, const Area& dstArea, const QImage& src, const Area& srcArea,
                std::uint8_t constantAlpha, bool sourceAlpha, const QRegion* clip);

// GradientFill over a rectangle: colour components are 16-bit (0xff00 = full).
struct GradientVertex {
    int x = 0;
    int y = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t alpha = 0;
};
bool GradientFillRect(QImage& dst, const GradientVertex& first, const GradientVertex& second,
                      bool vertical, const QRegion* clip);
bool GradientFillTriangle(QImage& dst, const GradientVertex& a, const GradientVertex& b,
                          const GradientVertex& c, const QRegion* clip);

// Fills a rectangle with a solid colour through a raster operation that uses no source
// (PatBlt).
bool PatBlt(QImage& dst, const QRect& rect, std::uint32_t rop, std::uint32_t patternRgb,
            const QRegion* clip);

}  // namespace winui::raster
