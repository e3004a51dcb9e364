/*
 * Draws blits, blends and gradients into tiny in-memory images and compares single pixels with
 * hand-computed values, or with a second drawing that must come out equal. A typical test fills a
 * destination with one colour, makes one call, then reads pixels as 0xRRGGBB inside the target
 * area and often outside it as well. Areas are x, y, width and height; StretchBlt takes a negative
 * size as mirroring, whereas TransparentBlt and AlphaBlend refuse a negative width. The last
 * argument is a clip region, with null for none. The tests share no state and can run in any
 * order.
 */
#include "winui/Raster.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace winui::raster;

namespace {

// Takes 0xRRGGBB and sets the top byte to 255, so the image starts opaque and a lost alpha can be
// noticed.
QImage Solid(int width, int height, std::uint32_t rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff000000u | rgb);
    return image;
}

// ROP codes as Win32 numbers them.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kSrcPaint = 0x00EE0086;
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcInvert = 0x00660046;
// The third byte from the right is the truth table, obtained by applying the operation to pattern
// 0xF0, source 0xCC and destination 0xAA. Here source AND NOT destination gives 0xCC & 0x55 =
// 0x44.
constexpr std::uint32_t kSrcErase = 0x00440328;
constexpr std::uint32_t kNotSrcCopy = 0x00330008;
constexpr std::uint32_t kNotSrcErase = 0x001100A6;
constexpr std::uint32_t kMergeCopy = 0x00C000CA;
// NOT source OR destination: 0x33 | 0xAA = 0xBB.
constexpr std::uint32_t kMergePaint = 0x00BB0226;
constexpr std::uint32_t kPatCopy = 0x00F00021;
// Pattern OR NOT source OR destination: 0xF0 | 0x33 | 0xAA = 0xFB.
constexpr std::uint32_t kPatPaint = 0x00FB0A09;
constexpr std::uint32_t kPatInvert = 0x005A0049;
constexpr std::uint32_t kDstInvert = 0x00550009;
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;

}  // namespace

TEST(Raster, EveryRasterOperationMatchesItsTruthTable) {
    // Source, destination and pattern bits chosen so that every channel mixes ones and zeros.
    const std::uint32_t source = 0xF0F00F;
    const std::uint32_t dest = 0xCCAA55;
    const std::uint32_t pattern = 0x00FF00;
    struct Case {
        std::uint32_t rop;
        std::uint32_t expected;
    };
    // The expected values follow channel by channel. For kSrcErase, source AND NOT destination: F0
    // & 33 = 30, F0 & 55 = 50, 0F & AA = 0A, together 0x30500A.
    const Case cases[] = {
        {kSrcCopy, 0xF0F00F},     {kSrcAnd, 0xC0A005},     {kSrcPaint, 0xFCFA5F},
        {kSrcInvert, 0x3C5A5A},   {kNotSrcCopy, 0x0F0FF0}, {kSrcErase, 0x30500A},
        {kNotSrcErase, 0x0305A0}, {kMergePaint, 0xCFAFF5}, {kDstInvert, 0x3355AA},
        {kBlackness, 0x000000},   {kWhiteness, 0xFFFFFF},  {kPatCopy, 0x00FF00},
        {kPatInvert, 0xCC5555},   {kMergeCopy, 0x00F000},  {kPatPaint, 0xCFFFF5},
    };
    const QImage src = Solid(2, 2, source);
    for (const Case& c : cases) {
        // A new destination per case, because most operations read what is there. It is one pixel
        // larger than the blit at the top and left, which leaves (0, 0) as a witness.
        QImage dst = Solid(3, 3, dest);
        ASSERT_TRUE(StretchBlt(dst, {1, 1, 2, 2}, &src, {0, 0, 2, 2}, c.rop, pattern, BlitColours{},
                               nullptr));
        EXPECT_EQ(ReadRgb(dst, 1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(ReadRgb(dst, 2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(ReadRgb(dst, 0, 0), dest) << "outside the rectangle " << std::hex << c.rop;
        // Applied to the whole 32-bit word, blackness or an inversion would clear the alpha byte;
        // the operation must leave the pixel opaque.
        EXPECT_EQ(qAlpha(dst.pixel(1, 1)), 255);
    }
    EXPECT_TRUE(RopUsesSource(kSrcAnd));
    EXPECT_FALSE(RopUsesSource(kPatCopy));
    EXPECT_FALSE(RopUsesSource(kDstInvert));
}

// A copy needs a source and reports failure without one, while a pattern fill has no use for it.
// The fill covers one pixel, so (1, 0) must keep the colour from before both calls.
TEST(Raster, SourceOperationWithoutSourceFails) {
    QImage dst = Solid(2, 2, 0x123456);
    EXPECT_FALSE(StretchBlt(dst, {0, 0, 2, 2}, nullptr, {0, 0, 2, 2}, kSrcCopy, 0, {}, nullptr));
    EXPECT_TRUE(PatBlt(dst, QRect(0, 0, 1, 1), kPatCopy, 0x00FF00, nullptr));
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x00FF00u);
    EXPECT_EQ(ReadRgb(dst, 1, 0), 0x123456u);
}

TEST(Raster, MonochromeMeetsColourThroughTextAndBackgroundColours) {
    // Mono -> colour: 0 bits take the destination's text colour, 1 bits its background.
    QImage mask = NewMonoImage(2, 1);
    // White sets the bit to 1. Pixel 0 is never written: the test relies on a new mono image
    // starting with 0 bits.
    WriteRgb(mask, 1, 0, 0xFFFFFF);
    QImage dst = Solid(2, 1, 0);
    BlitColours colours;
    colours.destText = 0xff112233u;
    colours.destBack = 0xff445566u;
    ASSERT_TRUE(StretchBlt(dst, {0, 0, 2, 1}, &mask, {0, 0, 2, 1}, kSrcCopy, 0, colours, nullptr));
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x112233u);
    EXPECT_EQ(ReadRgb(dst, 1, 0), 0x445566u);

    // Colour -> mono: pixels of the source's background colour become 1, others 0.
    QImage colour = Solid(3, 1, 0x00FFFF);
    // The one pixel that differs from the background colour, so the expected bits are 1, 0, 1.
    WriteRgb(colour, 1, 0, 0x808080);
    QImage mono = NewMonoImage(3, 1);
    BlitColours toMono;
    // Carries the 0xff alpha byte, like the pixels of the source image.
    toMono.sourceBack = 0xff00ffffu;
    ASSERT_TRUE(
        StretchBlt(mono, {0, 0, 3, 1}, &colour, {0, 0, 3, 1}, kSrcCopy, 0, toMono, nullptr));
    EXPECT_EQ(ReadRgb(mono, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ReadRgb(mono, 1, 0), 0u);
    EXPECT_EQ(ReadRgb(mono, 2, 0), 0xFFFFFFu);
}

// Sprite pixel (1, 0) lands on (2, 1). The mask is 0 there, so AND clears 0x777777 to black and OR
// puts in 0xFF0000. Key pixel (0, 0) lands on (1, 1): the mask is 1 and reads as white, AND keeps
// 0x0A0B0C, and OR with black changes nothing.
TEST(Raster, MaskAndThenOrGivesTheSameResultAsTransparentBlt) {
    // A sprite with a cyan key: the classic AND-mask / OR-sprite pair must equal TransparentBlt.
    const std::uint32_t key = 0x00FFFF;
    QImage sprite = Solid(3, 2, key);
    WriteRgb(sprite, 1, 0, 0xFF0000);
    WriteRgb(sprite, 2, 1, 0x203040);
    const QImage background = [] {
        QImage image = Solid(4, 3, 0x0A0B0C);
        // Lies under the red sprite pixel. If the mask failed to clear it, OR would leave 0xFF7777
        // instead of 0xFF0000.
        WriteRgb(image, 2, 1, 0x777777);
        return image;
    }();

    QImage mask = NewMonoImage(3, 2);
    BlitColours toMono;
    // Key pixels count as background and become 1 bits, the rest 0 bits.
    toMono.sourceBack = 0xff000000u | key;
    ASSERT_TRUE(
        StretchBlt(mask, {0, 0, 3, 2}, &sprite, {0, 0, 3, 2}, kSrcCopy, 0, toMono, nullptr));
    // Key pixels of the sprite become black: AND the mask read with white text on black.
    QImage keyedSprite = sprite;
    // Swaps the roles of the bits: key pixels (1) read as black and are cleared, the others (0)
    // read as white and survive the AND.
    BlitColours inverted;
    inverted.destText = 0xffffffffu;
    inverted.destBack = 0xff000000u;
    ASSERT_TRUE(
        StretchBlt(keyedSprite, {0, 0, 3, 2}, &mask, {0, 0, 3, 2}, kSrcAnd, 0, inverted, nullptr));
    BlitColours maskColours;  // text black, background white
    QImage viaMask = background;
    ASSERT_TRUE(
        StretchBlt(viaMask, {1, 1, 3, 2}, &mask, {0, 0, 3, 2}, kSrcAnd, 0, maskColours, nullptr));
    // Must come after the AND, which has made black holes for the sprite; OR onto the untouched
    // background would mix the colours.
    ASSERT_TRUE(StretchBlt(viaMask, {1, 1, 3, 2}, &keyedSprite, {0, 0, 3, 2}, kSrcPaint, 0,
                           maskColours, nullptr));

    QImage viaKey = background;
    ASSERT_TRUE(TransparentBlt(viaKey, {1, 1, 3, 2}, sprite, {0, 0, 3, 2}, key, nullptr));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(ReadRgb(viaMask, x, y), ReadRgb(viaKey, x, y)) << x << "," << y;
        }
    }
    // Fixed values as well, since two drawings that both did nothing would also agree.
    EXPECT_EQ(ReadRgb(viaKey, 2, 1), 0xFF0000u);
    EXPECT_EQ(ReadRgb(viaKey, 3, 2), 0x203040u);
    EXPECT_EQ(ReadRgb(viaKey, 1, 1), 0x0A0B0Cu);  // key pixel left out
}

// The source column is the start of the area plus x * source width / destination width, rounded
// down. Halving 4 to 2 reads columns 0 and 2, giving 1 and 3; the last case reads 1 + 0, 1 + 0 and
// 1 + 1, giving 2, 2, 3. An area at x = 4 with width -4 covers columns 0 to 3, gone through
// backwards.
TEST(Raster, StretchTakesTheNearestPixelAndMirrorsOnNegativeWidth) {
    QImage src = Solid(4, 1, 0);
    const std::uint32_t colours[] = {0x000001, 0x000002, 0x000003, 0x000004};
    for (int x = 0; x < 4; ++x) {
        WriteRgb(src, x, 0, colours[x]);
    }
    struct Case {
        Area dst;
        Area src;
        std::uint32_t expected[8];
        // How many entries of expected are in use; pixels beyond them are not checked.
        int count;
    };
    const Case cases[] = {
        {{0, 0, 8, 1}, {0, 0, 4, 1}, {1, 1, 2, 2, 3, 3, 4, 4}, 8},  // doubled
        {{0, 0, 2, 1}, {0, 0, 4, 1}, {1, 3}, 2},                    // halved
        {{4, 0, -4, 1}, {0, 0, 4, 1}, {4, 3, 2, 1}, 4},             // mirrored destination
        {{0, 0, 4, 1}, {4, 0, -4, 1}, {4, 3, 2, 1}, 4},             // mirrored source
        {{0, 0, 3, 1}, {1, 0, 2, 1}, {2, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        QImage dst = Solid(8, 1, 0xEEEEEE);
        ASSERT_TRUE(StretchBlt(dst, c.dst, &src, c.src, kSrcCopy, 0, {}, nullptr));
        for (int x = 0; x < c.count; ++x) {
            EXPECT_EQ(ReadRgb(dst, x, 0), c.expected[x]) << "case " << (&c - cases) << " x " << x;
        }
    }
}

TEST(Raster, ClipRegionAndImageEdgesBoundEveryWrite) {
    const QImage src = Solid(10, 10, 0xFF00FF);
    QImage dst = Solid(4, 4, 0x000000);
    QRegion clip(0, 0, 4, 4);
    // Cuts the single pixel (1, 1) out of the clip, which must stay black while its neighbours are
    // painted.
    clip -= QRegion(1, 1, 1, 1);
    // The rectangle reaches far outside the destination and the source.
    ASSERT_TRUE(StretchBlt(dst, {-3, -3, 20, 20}, &src, {-3, -3, 20, 20}, kSrcCopy, 0, {}, &clip));
    EXPECT_EQ(ReadRgb(dst, 1, 1), 0u);
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0xFF00FFu);
    EXPECT_EQ(ReadRgb(dst, 3, 3), 0xFF00FFu);
    // Destination pixels whose source lies outside the source bitmap stay.
    QImage small = Solid(4, 1, 0x111111);
    // The source area is 4 wide but the bitmap only 2, so columns 2 and 3 have nothing to copy.
    // The call still succeeds and they keep 0x111111.
    const QImage two = Solid(2, 1, 0x222222);
    ASSERT_TRUE(StretchBlt(small, {0, 0, 4, 1}, &two, {0, 0, 4, 1}, kSrcCopy, 0, {}, nullptr));
    EXPECT_EQ(ReadRgb(small, 1, 0), 0x222222u);
    EXPECT_EQ(ReadRgb(small, 2, 0), 0x111111u);
}

TEST(Raster, TransparentBltStretchesAndSkipsTheKey) {
    QImage src = Solid(2, 1, 0x00FFFF);
    WriteRgb(src, 1, 0, 0x102030);
    QImage dst = Solid(4, 1, 0x999999);
    // Doubled in width, source pixel 0 covers columns 0 and 1 and pixel 1 covers 2 and 3. The key
    // is skipped for both columns it stretches over.
    ASSERT_TRUE(TransparentBlt(dst, {0, 0, 4, 1}, src, {0, 0, 2, 1}, 0x00FFFF, nullptr));
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x999999u);
    EXPECT_EQ(ReadRgb(dst, 1, 0), 0x999999u);
    EXPECT_EQ(ReadRgb(dst, 2, 0), 0x102030u);
    EXPECT_EQ(ReadRgb(dst, 3, 0), 0x102030u);
    EXPECT_FALSE(TransparentBlt(dst, {0, 0, -4, 1}, src, {0, 0, 2, 1}, 0, nullptr));
}

TEST(Raster, AlphaBlendWithConstantAlpha) {
    struct Case {
        std::uint32_t source;
        std::uint32_t dest;
        std::uint8_t alpha;
        std::uint32_t expected;
    };
    // Hand computed: channel = (s * a + d * (255 - a) + 127) / 255.
    const Case cases[] = {
        {0xFF0000, 0x0000FF, 80, 0x5000AF},   // 20527/255 = 80, 44752/255 = 175
        {0xFF0000, 0x0000FF, 150, 0x960069},  // 38377/255 = 150, 26902/255 = 105
        {0x646464, 0xC8C8C8, 100, 0xA1A1A1},  // 41127/255 = 161
        {0x123456, 0xABCDEF, 255, 0x123456}, {0x123456, 0xABCDEF, 0, 0xABCDEF},
    };
    for (const Case& c : cases) {
        const QImage src = Solid(2, 2, c.source);
        QImage dst = Solid(3, 3, c.dest);
        // With false the constant alpha alone decides the mix; the alpha byte of the source pixels
        // plays no part.
        ASSERT_TRUE(AlphaBlend(dst, {1, 1, 2, 2}, src, {0, 0, 2, 2}, c.alpha, false, nullptr));
        EXPECT_EQ(ReadRgb(dst, 2, 2), c.expected) << int(c.alpha);
        EXPECT_EQ(ReadRgb(dst, 0, 0), c.dest);
    }
}

TEST(Raster, AlphaBlendWithPremultipliedSourceAlpha) {
    QImage src(1, 1, QImage::Format_ARGB32_Premultiplied);
    src.fill(0x80800000u);  // alpha 128, red 128 premultiplied
    QImage dst = Solid(1, 1, 0x0000FF);
    // A constant alpha of 255 leaves the source unscaled, so only the pixel's own alpha of 128
    // weakens the destination.
    ASSERT_TRUE(AlphaBlend(dst, {0, 0, 1, 1}, src, {0, 0, 1, 1}, 255, true, nullptr));
    // red 128 + 0; blue 0 + (255 * 127 + 127) / 255 = 127
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x80007Fu);
}

TEST(Raster, AlphaBlendRejectsASourceOutsideItsBitmap) {
    const QImage src = Solid(2, 2, 0);
    QImage dst = Solid(2, 2, 0x333333);
    // Columns 1 and 2 are asked for, but the bitmap ends at column 1. AlphaBlend rejects the whole
    // call here, where StretchBlt would draw the part that exists.
    EXPECT_FALSE(AlphaBlend(dst, {0, 0, 2, 2}, src, {1, 0, 2, 2}, 100, false, nullptr));
    EXPECT_FALSE(AlphaBlend(dst, {0, 0, -2, 2}, src, {0, 0, 2, 2}, 100, false, nullptr));
    // The source is black, so any pixel written by a refused call would show against 0x333333.
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x333333u);
}

TEST(Raster, GradientFillRunsFromTheFirstEdgeToTheLast) {
    QImage dst = Solid(4, 2, 0xFFFFFF);
    // Position first, then red, green, blue and alpha as 16-bit values whose high byte ends up in
    // the pixel.
    GradientVertex left{0, 0, 0, 0, 0xff00, 0};
    GradientVertex right{3, 2, 0xff00, 0, 0, 0};
    ASSERT_TRUE(GradientFillRect(dst, left, right, false, nullptr));
    EXPECT_EQ(ReadRgb(dst, 0, 0), 0x0000FFu);
    // One of three steps across: red 0xff00 / 3 = 0x5500 gives 55, blue keeps two thirds, 0xaa00,
    // and gives AA. Reading row 1 shows that a horizontal gradient does not change from row to
    // row.
    EXPECT_EQ(ReadRgb(dst, 1, 1), 0x5500AAu);
    EXPECT_EQ(ReadRgb(dst, 2, 0), 0xAA0055u);
    EXPECT_EQ(ReadRgb(dst, 3, 0), 0xFFFFFFu);  // right edge is exclusive

    QImage vertical = Solid(1, 2, 0);
    ASSERT_TRUE(
        GradientFillRect(vertical, {0, 0, 0, 0xff00, 0, 0}, {1, 2, 0, 0, 0, 0}, true, nullptr));
    EXPECT_EQ(ReadRgb(vertical, 0, 0), 0x00FF00u);
    // Halfway down, 0xff00 / 2 = 0x7f80, and the high byte alone gives 7F. The end colour itself
    // is not reached, because the bottom edge is exclusive too.
    EXPECT_EQ(ReadRgb(vertical, 0, 1), 0x007F00u);
}

TEST(Raster, GradientTriangleCoversThePixelsWhoseCentresItHolds) {
    QImage dst = Solid(4, 4, 0);
    // All three corners have the same white, so the colour cannot vary and the test is about
    // coverage alone.
    const GradientVertex a{0, 0, 0xff00, 0xff00, 0xff00, 0};
    GradientVertex b = a;
    b.x = 4;
    GradientVertex c = a;
    c.y = 4;
    ASSERT_TRUE(GradientFillTriangle(dst, a, b, c, nullptr));
    int filled = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool white = ReadRgb(dst, x, y) == 0xFFFFFFu;
            // The centre (x + 0.5, y + 0.5) is within the slanted edge while x + y + 1 <= 4. For x
            // + y = 3 it lies exactly on that edge and still counts, so the rows hold 4 + 3 + 2 +
            // 1 = 10 pixels.
            EXPECT_EQ(white, x + y <= 3) << x << "," << y;
            filled += white ? 1 : 0;
        }
    }
    EXPECT_EQ(filled, 10);
}

// A blit from a 32-bit source (rows gone through with a column table) leaves every pixel as
// the pixel-by-pixel blit from the same picture in another format does: copies and the
// operations that mix source and destination, scaled either way in both directions,
// mirrored, reaching outside the source, through a clip with a hole.
TEST(Raster, StretchedCopiesFromEverySourceFormatAgree) {
    QImage src(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The column goes into red and the row into blue, for example 0x500040 at (4, 3), so
            // reading a wrong source pixel yields a different colour.
            WriteRgb(src, x, y, static_cast<std::uint32_t>(0x100000 * (x + 1) + 0x10 * (y + 1)));
        }
    }
    // The same colours in 24 bits per pixel; nothing is lost, so any difference between the
    // results comes from the drawing.
    const QImage packed = src.convertToFormat(QImage::Format_RGB888);
    struct Case {
        Area dst;
        Area src;
    };
    const Case cases[] = {
        {{0, 0, 12, 9}, {0, 0, 5, 4}},      {{1, 2, 3, 2}, {0, 0, 5, 4}},
        {{11, 0, -11, 9}, {0, 0, 5, 4}},    {{0, 8, 12, -8}, {5, 0, -5, 4}},
        {{-2, -1, 14, 11}, {-1, -1, 7, 6}}, {{2, 1, 7, 5}, {1, 1, 3, 2}},
    };
    QRegion clip(0, 0, 12, 9);
    // The hole covers columns 4 to 6 in rows 3 and 4.
    clip -= QRegion(4, 3, 3, 2);
    const QRegion* const clips[] = {nullptr, &clip};
    // A destination whose every pixel differs, so that the operations that read it show it.
    QImage under(12, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            // No channel drops below zero and borrows from the next: the far corner (11, 8) is
            // 0x72BFB8.
            WriteRgb(under, x, y, static_cast<std::uint32_t>(0xE0E0E0 - 0x0A0300 * x - 0x05 * y));
        }
    }
    // Each of these reads the source. kMergeCopy also takes in the pattern colour passed to both
    // calls.
    const std::uint32_t rops[] = {kSrcCopy,  kSrcAnd,     kSrcPaint,   kSrcInvert,
                                  kSrcErase, kNotSrcCopy, kMergePaint, kMergeCopy};
    for (const std::uint32_t rop : rops) {
        for (const Case& c : cases) {
            for (const QRegion* region : clips) {
                // Both start from new copies, since operations that read the destination would
                // otherwise build on the previous result.
                QImage fast = under.copy();
                QImage reference = under.copy();
                ASSERT_TRUE(StretchBlt(fast, c.dst, &src, c.src, rop, 0x3C5A96, {}, region));
                ASSERT_TRUE(
                    StretchBlt(reference, c.dst, &packed, c.src, rop, 0x3C5A96, {}, region));
                for (int y = 0; y < 9; ++y) {
                    for (int x = 0; x < 12; ++x) {
                        // The whole image is compared, so writes into the clip's hole or beside
                        // the rectangle are caught unless both blits make them. An assertion stops
                        // at the first mismatch instead of reporting a long run of pixels.
                        ASSERT_EQ(ReadRgb(fast, x, y), ReadRgb(reference, x, y))
                            << "rop " << std::hex << rop << std::dec << " case " << (&c - cases)
                            << (region ? " clipped" : "") << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}
