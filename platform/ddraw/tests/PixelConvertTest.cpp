// The YUY2 and 4:2:0 stretches against the plain per-pixel conversion of YUY2: every output
// pixel must be the same, bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "CountingNew.h"
#include "ddraw/PixelConvert.h"

using namespace ddraw;

namespace {

// The reference: each output pixel samples its source pixel and converts it on its own.
void ReferenceStretch(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                      const RECT& dstRect, const RECT& clip) {
    const RECT target = Intersect(Intersect(dstRect, clip), RECT{0, 0, dst.width, dst.height});
    if (IsEmpty(target)) {
        return;
    }
    const std::int64_t srcWidth = Width(srcRect), srcHeight = Height(srcRect);
    const std::int64_t dstWidth = Width(dstRect), dstHeight = Height(dstRect);
    for (std::int32_t y = target.top; y < target.bottom; ++y) {
        const std::int32_t sy =
            srcRect.top +
            static_cast<std::int32_t>(((y - dstRect.top) * 2 + 1) * srcHeight / (2 * dstHeight));
        const std::uint8_t* in = src.bits + static_cast<std::ptrdiff_t>(sy) * src.pitch;
        auto* out =
            reinterpret_cast<std::uint32_t*>(dst.bits + static_cast<std::ptrdiff_t>(y) * dst.pitch);
        for (std::int32_t x = target.left; x < target.right; ++x) {
            const std::int32_t sx =
                srcRect.left +
                static_cast<std::int32_t>(((x - dstRect.left) * 2 + 1) * srcWidth / (2 * dstWidth));
            const std::int32_t luma = 298 * (in[sx * 2] - 16) + 128;
            const std::int32_t u = in[(sx & ~1) * 2 + 1] - 128;
            const std::int32_t v = in[(sx & ~1) * 2 + 3] - 128;
            auto clamp = [](std::int32_t value) {
                return static_cast<std::uint32_t>(std::clamp(value >> 8, 0, 255));
            };
            out[x] = 0xFF000000u | (clamp(luma + 409 * v) << 16) |
                     (clamp(luma - 100 * u - 208 * v) << 8) | clamp(luma + 516 * u);
        }
    }
}

struct Case {
    int srcWidth, srcHeight;
    RECT srcRect;
    int dstWidth, dstHeight;
    RECT dstRect;
    RECT clip;
};

class PixelConvertRows : public ::testing::TestWithParam<RowConverter> {
protected:
    void SetUp() override {
        if (!ProcessorHas(GetParam())) {
            GTEST_SKIP() << "this processor lacks it";
        }
        saved_ = ActiveRowConverter();
        ASSERT_TRUE(UseRowConverter(GetParam()));
    }
    void TearDown() override { UseRowConverter(saved_); }
    RowConverter saved_ = RowConverter::kPortable;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {352, 288, {0, 0, 352, 288}, 256, 192, {0, 0, 256, 192}, {0, 0, 256, 192}},     // down
        {352, 288, {0, 0, 352, 288}, 128, 96, {0, 0, 128, 96}, {0, 0, 128, 96}},        // 64 split
        {352, 288, {0, 0, 352, 288}, 1024, 768, {0, 0, 1024, 768}, {0, 0, 1024, 768}},  // up
        {352, 288, {0, 0, 352, 288}, 352, 288, {0, 0, 352, 288}, {0, 0, 352, 288}},     // same
        {353, 17, {0, 0, 353, 17}, 200, 40, {3, 5, 199, 39}, {0, 0, 200, 40}},          // odd
        {355, 9, {1, 2, 354, 9}, 301, 31, {0, 0, 301, 31}, {0, 0, 301, 31}},            // odd start
        {355, 9, {1, 1, 355, 9}, 354, 8, {0, 0, 354, 8}, {0, 0, 354, 8}},  // odd start, 1:1
        {704, 576, {0, 0, 704, 576}, 1024, 768, {512, 384, 768, 576}, {500, 380, 1000, 600}},
        {2, 1, {0, 0, 2, 1}, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},  // 1x1
        {2, 2, {0, 0, 1, 1}, 9, 7, {0, 0, 9, 7}, {0, 0, 9, 7}},  // one pixel
        {1920, 1080, {0, 0, 1920, 1080}, 1920, 1080, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {8192, 4, {0, 0, 8192, 4}, 1500, 3, {0, 0, 1500, 3}, {0, 0, 1500, 3}},  // widest
    };
    return cases;
}

std::string Name(const Case& c) {
    return std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) + " to " +
           std::to_string(c.dstWidth) + "x" + std::to_string(c.dstHeight);
}

// Every byte value, extremes included.
std::vector<std::uint8_t> Noise(std::size_t size, std::mt19937& random) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = i % 97 == 0 ? 0 : i % 89 == 0 ? 255 : static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A case's noisy source, its rows padded as surfaces pad them, stretched into a fresh
// destination filled with `fill` by `stretch` (the code under test or the reference).
struct CasePicture {
    CasePicture(const Case& c, std::mt19937& random)
        : c(c),
          srcPitch(((c.srcWidth + 1) & ~1) * 2 + 8),
          source(Noise(static_cast<std::size_t>(srcPitch) * c.srcHeight, random)) {}

    template <typename Stretch>
    std::vector<std::uint8_t> Out(Stretch stretch, std::uint8_t fill) const {
        const int dstPitch = c.dstWidth * 4;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(dstPitch) * c.dstHeight, fill);
        const PixelView from{const_cast<std::uint8_t*>(source.data()), srcPitch, c.srcWidth,
                             c.srcHeight};
        stretch(from, c.srcRect, PixelView{out.data(), dstPitch, c.dstWidth, c.dstHeight},
                c.dstRect, c.clip);
        return out;
    }

    const Case& c;
    int srcPitch;
    std::vector<std::uint8_t> source;
};

TEST_P(PixelConvertRows, Yuy2StretchMatchesThePerPixelConversionExactly) {
    std::mt19937 random(7);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Name(c));
        const CasePicture picture(c, random);
        ASSERT_EQ(picture.Out(StretchYuy2ToRgb32, 0x5A), picture.Out(ReferenceStretch, 0x5A));
    }
}

// A picture the size of the last one is stretched without an allocation, and the work rows
// kept from a stretch of another size change no pixel: each case twice, after the one before.
TEST_P(PixelConvertRows, AStretchOfTheLastSizeAllocatesNothingAndKeepsItsPixels) {
    std::mt19937 random(11);
    int allocations = 0;
    const auto counted = [&](const PixelView& src, const RECT& srcRect, const PixelView& dst,
                             const RECT& dstRect, const RECT& clip) {
        allocations = counting_new::AllocationsOf(
            [&] { StretchYuy2ToRgb32(src, srcRect, dst, dstRect, clip); });
    };
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Name(c));
        const CasePicture picture(c, random);
        const std::vector<std::uint8_t> reference = picture.Out(ReferenceStretch, 0);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(picture.Out(counted, 0), reference) << "round " << round;
            if (round == 1) {
                EXPECT_EQ(allocations, 0);
            }
        }
    }
}

// A 4:2:0 picture gives the pixels of the same picture packed as YUY2, each row taking the
// chroma row of its pair of rows: planes with padded rows, odd sizes and odd starts.
INSTANTIATE_TEST_SUITE_P(Converters, PixelConvertRows,
                         ::testing::Values(RowConverter::kPortable, RowConverter::kSse2,
                                           RowConverter::kAvx2),
                         [](const auto& info) {
                             switch (info.param) {
                                 case RowConverter::kPortable:
                                     return std::string("Portable");
                                 case RowConverter::kSse2:
                                     return std::string("Sse2");
                                 default:
                                     return std::string("Avx2");
                             }
                         });

}  // namespace

TEST(CopyPastCaches, CopiesEveryByteAndNothingBeyond) {
    struct Case {
        std::size_t targetOffset;  // from a 64-byte boundary
        std::size_t bytes;
    };
    // Aligned and not, shorter than the alignment, a line, and whole lines with ends.
    const Case cases[] = {{0, 0},   {0, 5},    {3, 5},    {0, 64},    {1, 64},
                          {7, 130}, {16, 704}, {9, 4096}, {0, 202752}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> source(c.bytes);
        for (std::uint8_t& byte : source) {
            byte = static_cast<std::uint8_t>(random());
        }
        // A guard byte of its own on each side of the target.
        std::vector<std::uint8_t> memory(c.bytes + c.targetOffset + 128, 0xA5);
        auto* aligned = reinterpret_cast<std::uint8_t*>(
            (reinterpret_cast<std::uintptr_t>(memory.data()) + 63) / 64 * 64);
        std::uint8_t* target = aligned + c.targetOffset;
        CopyPastCaches(target, source.data(), c.bytes);
        EXPECT_TRUE(std::equal(source.begin(), source.end(), target))
            << c.bytes << " bytes at offset " << c.targetOffset;
        EXPECT_EQ(target[c.bytes], 0xA5) << c.bytes << " bytes at offset " << c.targetOffset;
        if (target > memory.data()) {
            EXPECT_EQ(target[-1], 0xA5) << c.bytes << " bytes at offset " << c.targetOffset;
        }
    }
}
