#include "ddraw/PixelConvert.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAMOK_HAVE_AVX2_PATH 1
#endif

namespace ddraw {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// BT.601 studio range to full range, 8 fractional bits.
struct Yuv601Tables {
    std::array<std::int32_t, 256> luma{};
    std::array<std::int32_t, 256> redFromV{};
    std::array<std::int32_t, 256> greenFromU{};
    std::array<std::int32_t, 256> greenFromV{};
    std::array<std::int32_t, 256> blueFromU{};

    Yuv601Tables() {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 298 * (i - 16) + 128;
            redFromV[i] = 409 * (i - 128);
            greenFromU[i] = -100 * (i - 128);
            greenFromV[i] = -208 * (i - 128);
            blueFromU[i] = 516 * (i - 128);
        }
    }
};

const Yuv601Tables& Tables() {
    static const Yuv601Tables tables;
    return tables;
}

inline std::uint32_t Clamp8(std::int32_t value) {
    return static_cast<std::uint32_t>(std::clamp(value >> 8, 0, 255));
}

// The part of dstRect that is written, and for each written column and row the source
// column and row it samples (pixel centres mapped onto the source).
struct StretchPlan {
    RECT target;
    std::vector<std::int32_t> sourceColumn;
    std::vector<std::int32_t> sourceRow;
};

// A thread's plan and work rows, kept from one stretch to the next: a stretch of a picture
// the size of the last one allocates nothing.
struct StretchScratch {
    StretchPlan plan;
    std::vector<std::int32_t> take;
    std::vector<std::uint32_t> converted;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> pairByte;
};

StretchScratch& ThreadScratch() {
    thread_local StretchScratch scratch;
    return scratch;
}

bool PlanStretch(const RECT& srcRect, const PixelView& dst, const RECT& dstRect, const RECT& clip,
                 StretchPlan* plan) {
    plan->target = Intersect(Intersect(dstRect, clip), RECT{0, 0, dst.width, dst.height});
    if (IsEmpty(plan->target)) {
        return false;
    }
    const std::int64_t srcWidth = Width(srcRect), srcHeight = Height(srcRect);
    const std::int64_t dstWidth = Width(dstRect), dstHeight = Height(dstRect);
    // Plain pointers and a copy of the target in the loops: the plan is the thread's, and
    // each reach through it would look the thread's storage up again.
    const RECT target = plan->target;
    plan->sourceColumn.resize(static_cast<std::size_t>(Width(target)));
    std::int32_t* column = plan->sourceColumn.data();
    for (std::int32_t x = target.left; x < target.right; ++x) {
        const std::int64_t offset = ((x - dstRect.left) * 2 + 1) * srcWidth / (2 * dstWidth);
        column[x - target.left] = srcRect.left + static_cast<std::int32_t>(offset);
    }
    plan->sourceRow.resize(static_cast<std::size_t>(Height(target)));
    std::int32_t* row = plan->sourceRow.data();
    for (std::int32_t y = target.top; y < target.bottom; ++y) {
        const std::int64_t offset = ((y - dstRect.top) * 2 + 1) * srcHeight / (2 * dstHeight);
        row[y - target.top] = srcRect.top + static_cast<std::int32_t>(offset);
    }
    return true;
}

// One pixel of a YUY2 row: the luma of pixel `i` and the chroma of its pair.
inline std::uint32_t ConvertPixel(const std::uint8_t* row, std::size_t i) {
    const Yuv601Tables& t = Tables();
    const std::int32_t y = t.luma[row[i * 2]];
    const std::uint8_t u = row[(i & ~std::size_t{1}) * 2 + 1];
    const std::uint8_t v = row[(i & ~std::size_t{1}) * 2 + 3];
    const std::uint32_t r = Clamp8(y + t.redFromV[v]);
    const std::uint32_t g = Clamp8(y + t.greenFromU[u] + t.greenFromV[v]);
    const std::uint32_t b = Clamp8(y + t.blueFromU[u]);
    return kOpaque | (r << 16) | (g << 8) | b;
}

void ConvertYuy2RowPortable(const std::uint8_t* row, std::uint32_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i] = ConvertPixel(row, i);
    }
}

#if defined(__SSE2__)
// Red, green and blue of pixels 0-3 and 4-7 in 32-bit lanes, clamped by the saturating packs
// and stored as eight opaque pixels.
inline void StoreEightSse2(__m128i red0, __m128i red1, __m128i green0, __m128i green1,
                           __m128i blue0, __m128i blue1, std::uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i red = _mm_packus_epi16(_mm_packs_epi32(red0, red1), zero);
    const __m128i green = _mm_packus_epi16(_mm_packs_epi32(green0, green1), zero);
    const __m128i blue = _mm_packus_epi16(_mm_packs_epi32(blue0, blue1), zero);
    const __m128i blueGreen = _mm_unpacklo_epi8(blue, green);
    const __m128i redAlpha = _mm_unpacklo_epi8(red, _mm_set1_epi8(static_cast<char>(0xFF)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(blueGreen, redAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(blueGreen, redAlpha));
}

// Eight pixels (16 bytes of YUY2) at a time, with the same fixed-point sums as ConvertPixel:
// each channel is a pair of 16-bit products summed into 32 bits, shifted, and clamped by the
// saturating packs.
void ConvertYuy2RowSse2(const std::uint8_t* row, std::uint32_t* out, std::size_t pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i offsets = _mm_setr_epi16(16, 128, 16, 128, 16, 128, 16, 128);
    const __m128i redWeights = _mm_setr_epi16(298, 409, 298, 409, 298, 409, 298, 409);
    const __m128i blueWeights = _mm_setr_epi16(298, 516, 298, 516, 298, 516, 298, 516);
    const __m128i greenYuWeights = _mm_setr_epi16(298, -100, 298, -100, 298, -100, 298, -100);
    // -208 (V - 128) + 128 as one product pair: (V - 128) * -208 + 1 * 128.
    const __m128i greenVWeights = _mm_setr_epi16(-208, 128, -208, 128, -208, 128, -208, 128);
    const __m128i ones = _mm_setr_epi16(0, 1, 0, 1, 0, 1, 0, 1);
    const __m128i evenLanes = _mm_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0);
    const __m128i rounding = _mm_set1_epi32(128);
    std::size_t i = 0;
    // Converts four pixels held as 16-bit Y U Y V Y U Y V.
    auto four = [&](__m128i yuyv, __m128i* red, __m128i* green, __m128i* blue) {
        yuyv = _mm_sub_epi16(yuyv, offsets);  // Y - 16, U - 128, Y - 16, V - 128
        // Y U Y U and Y V Y V for each pixel of the two pairs.
        const __m128i yu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(yuyv, _MM_SHUFFLE(1, 2, 1, 0)),
                                               _MM_SHUFFLE(1, 2, 1, 0));
        const __m128i yv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(yuyv, _MM_SHUFFLE(3, 2, 3, 0)),
                                               _MM_SHUFFLE(3, 2, 3, 0));
        *red = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, redWeights), rounding), 8);
        *blue = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, blueWeights), rounding), 8);
        // V - 128 beside a 1 in each pair, for the V product and the rounding constant.
        const __m128i vv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(yv, _MM_SHUFFLE(3, 3, 1, 1)),
                                               _MM_SHUFFLE(3, 3, 1, 1));
        const __m128i vPairs = _mm_or_si128(_mm_and_si128(vv, evenLanes), ones);
        *green = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, greenYuWeights),
                                              _mm_madd_epi16(vPairs, greenVWeights)),
                                8);
    };
    for (; i + 8 <= pixels; i += 8) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * 2));
        __m128i red0, green0, blue0, red1, green1, blue1;
        four(_mm_unpacklo_epi8(bytes, zero), &red0, &green0, &blue0);
        four(_mm_unpackhi_epi8(bytes, zero), &red1, &green1, &blue1);
        StoreEightSse2(red0, red1, green0, green1, blue0, blue1, out + i);
    }
    for (; i < pixels; ++i) {
        out[i] = ConvertPixel(row, i);
    }
}
#endif

#if defined(TAMOK_HAVE_AVX2_PATH)
#define TAMOK_AVX2 __attribute__((target("avx2")))

// StoreEightSse2's packs on both 128-bit halves, into 32-bit pixels in `low` and `high`:
// within each half the packs put that half's lanes of the 0 registers before those of the 1
// registers, and the callers read the pixels in that order.
TAMOK_AVX2 inline void PackSixteenAvx2(__m256i red0, __m256i red1, __m256i green0, __m256i green1,
                                       __m256i blue0, __m256i blue1, __m256i* low, __m256i* high) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i red = _mm256_packus_epi16(_mm256_packs_epi32(red0, red1), zero);
    const __m256i green = _mm256_packus_epi16(_mm256_packs_epi32(green0, green1), zero);
    const __m256i blue = _mm256_packus_epi16(_mm256_packs_epi32(blue0, blue1), zero);
    const __m256i blueGreen = _mm256_unpacklo_epi8(blue, green);
    const __m256i redAlpha = _mm256_unpacklo_epi8(red, _mm256_set1_epi8(static_cast<char>(0xFF)));
    *low = _mm256_unpacklo_epi16(blueGreen, redAlpha);
    *high = _mm256_unpackhi_epi16(blueGreen, redAlpha);
}

// ConvertYuy2RowSse2's four-pixel step on both 128-bit halves.
TAMOK_AVX2 inline void FourPixelsAvx2(__m256i yuyv, __m256i* red, __m256i* green, __m256i* blue) {
    const __m256i offsets =
        _mm256_setr_epi16(16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128);
    const __m256i redWeights = _mm256_setr_epi16(298, 409, 298, 409, 298, 409, 298, 409, 298, 409,
                                                 298, 409, 298, 409, 298, 409);
    const __m256i blueWeights = _mm256_setr_epi16(298, 516, 298, 516, 298, 516, 298, 516, 298, 516,
                                                  298, 516, 298, 516, 298, 516);
    const __m256i greenYuWeights = _mm256_setr_epi16(298, -100, 298, -100, 298, -100, 298, -100,
                                                     298, -100, 298, -100, 298, -100, 298, -100);
    const __m256i greenVWeights = _mm256_setr_epi16(-208, 128, -208, 128, -208, 128, -208, 128,
                                                    -208, 128, -208, 128, -208, 128, -208, 128);
    const __m256i ones = _mm256_setr_epi16(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i evenLanes =
        _mm256_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0);
    const __m256i rounding = _mm256_set1_epi32(128);
    yuyv = _mm256_sub_epi16(yuyv, offsets);
    const __m256i yu = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(yuyv, _MM_SHUFFLE(1, 2, 1, 0)),
                                              _MM_SHUFFLE(1, 2, 1, 0));
    const __m256i yv = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(yuyv, _MM_SHUFFLE(3, 2, 3, 0)),
                                              _MM_SHUFFLE(3, 2, 3, 0));
    *red = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yv, redWeights), rounding), 8);
    *blue = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yu, blueWeights), rounding), 8);
    const __m256i vv = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(yv, _MM_SHUFFLE(3, 3, 1, 1)),
                                              _MM_SHUFFLE(3, 3, 1, 1));
    const __m256i vPairs = _mm256_or_si256(_mm256_and_si256(vv, evenLanes), ones);
    *green = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yu, greenYuWeights),
                                                _mm256_madd_epi16(vPairs, greenVWeights)),
                               8);
}

// The SSE2 steps on sixteen pixels at once: every step works within each 128-bit half, so
// the halves hold pixels 0-7 and 8-15 and are put back in order when stored.
TAMOK_AVX2 void ConvertYuy2RowAvx2(const std::uint8_t* row, std::uint32_t* out,
                                   std::size_t pixels) {
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i * 2));
        __m256i red0, green0, blue0, red1, green1, blue1;
        FourPixelsAvx2(_mm256_unpacklo_epi8(bytes, zero), &red0, &green0, &blue0);
        FourPixelsAvx2(_mm256_unpackhi_epi8(bytes, zero), &red1, &green1, &blue1);
        __m256i low, high;  // pixels 0-3 and 8-11, 4-7 and 12-15
        PackSixteenAvx2(red0, red1, green0, green1, blue0, blue1, &low, &high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                            _mm256_permute2x128_si256(low, high, 0x31));
    }
    for (; i < pixels; ++i) {
        out[i] = ConvertPixel(row, i);
    }
}
#endif

// Sampled pixels, one 32-bit word each: the YUY2 pair the pixel lies in (Y0 U Y1 V, low byte
// first), and for each a byte shuffle that takes the pixel's luma and its U into the two
// 16-bit halves of the word: luma from byte 0 or 2 (the pair's first or second pixel).
// Both arrays are readable up to `pixels` rounded up to kGatherStep.
constexpr std::size_t kGatherStep = 16;

// The shuffle of pixel i: byte indices within its 16-byte group of four words, 0x80 for zero.
inline std::uint32_t GatherShuffle(std::size_t i, bool second) {
    const std::uint32_t base = static_cast<std::uint32_t>(i % 4) * 4;
    return (base + (second ? 2u : 0u)) | (0x80u << 8) | ((base + 1) << 16) | (0x80u << 24);
}

inline bool TakesSecond(std::uint32_t shuffle) {
    return (shuffle & 2u) != 0;
}

inline std::uint32_t ConvertWord(std::uint32_t word, std::uint32_t shuffle) {
    const std::uint8_t pair[4] = {
        static_cast<std::uint8_t>(TakesSecond(shuffle) ? word >> 16 : word),
        static_cast<std::uint8_t>(word >> 8), 0, static_cast<std::uint8_t>(word >> 24)};
    return ConvertPixel(pair, 0);
}

void ConvertGatheredPortable(const std::uint32_t* words, const std::uint32_t* shuffles,
                             std::uint32_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i] = ConvertWord(words[i], shuffles[i]);
    }
}

// With Y, U and V unbiased in the pairs, ConvertPixel's offsets and rounding are one constant
// per channel: 298 (Y - 16) + 409 (V - 128) + 128 = 298 Y + 409 V - 56992, and so on.
constexpr std::int32_t kRedBias = -298 * 16 - 409 * 128 + 128;
constexpr std::int32_t kGreenBias = -298 * 16 + 100 * 128 + 208 * 128 + 128;
constexpr std::int32_t kBlueBias = -298 * 16 - 516 * 128 + 128;

constexpr std::int32_t Weights(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                     (static_cast<std::uint32_t>(high) << 16));
}

#if defined(__SSE2__)
// Four sampled words into red, green and blue in 32-bit lanes, with ConvertPixel's sums.
inline void FourWordsSse2(__m128i word, __m128i shuffle, __m128i* red, __m128i* green,
                          __m128i* blue) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i second =
        _mm_cmpeq_epi32(_mm_and_si128(shuffle, _mm_set1_epi32(2)), _mm_set1_epi32(2));
    const __m128i luma = _mm_and_si128(_mm_or_si128(_mm_and_si128(second, _mm_srli_epi32(word, 16)),
                                                    _mm_andnot_si128(second, word)),
                                       low);
    const __m128i u = _mm_and_si128(_mm_srli_epi32(word, 8), low);
    const __m128i v = _mm_srli_epi32(word, 24);
    const __m128i lumaU = _mm_or_si128(luma, _mm_slli_epi32(u, 16));
    const __m128i lumaV = _mm_or_si128(luma, _mm_slli_epi32(v, 16));
    *red = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lumaV, _mm_set1_epi32(Weights(298, 409))),
                                        _mm_set1_epi32(kRedBias)),
                          8);
    *blue = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lumaU, _mm_set1_epi32(Weights(298, 516))),
                                         _mm_set1_epi32(kBlueBias)),
                           8);
    *green = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(lumaU, _mm_set1_epi32(Weights(298, -100))),
                                    _mm_madd_epi16(lumaV, _mm_set1_epi32(Weights(0, -208)))),
                      _mm_set1_epi32(kGreenBias)),
        8);
}

void ConvertGatheredSse2(const std::uint32_t* words, const std::uint32_t* shuffles,
                         std::uint32_t* out, std::size_t pixels) {
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        __m128i red0, green0, blue0, red1, green1, blue1;
        FourWordsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + i)), &red0,
                      &green0, &blue0);
        FourWordsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 4)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + i + 4)), &red1,
                      &green1, &blue1);
        StoreEightSse2(red0, red1, green0, green1, blue0, blue1, out + i);
    }
    if (i < pixels) {
        // The arrays are readable up to a whole step: the last, short step goes through a
        // block of its own.
        std::uint32_t block[8];
        ConvertGatheredSse2(words + i, shuffles + i, block, 8);
        std::memcpy(out + i, block, (pixels - i) * sizeof(std::uint32_t));
    }
}
#endif

#if defined(TAMOK_HAVE_AVX2_PATH)
// Eight words: the shuffle puts luma and U, and (its U index moved to V's) luma and V, as
// 16-bit pairs into each word, ready for the weighted sums.
TAMOK_AVX2 inline void EightWordsAvx2(__m256i word, __m256i shuffle, __m256i* red, __m256i* green,
                                      __m256i* blue) {
    const __m256i lumaU = _mm256_shuffle_epi8(word, shuffle);
    const __m256i lumaV =
        _mm256_shuffle_epi8(word, _mm256_add_epi32(shuffle, _mm256_set1_epi32(2 << 16)));
    *red = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(lumaV, _mm256_set1_epi32(Weights(298, 409))),
                         _mm256_set1_epi32(kRedBias)),
        8);
    *blue = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(lumaU, _mm256_set1_epi32(Weights(298, 516))),
                         _mm256_set1_epi32(kBlueBias)),
        8);
    *green = _mm256_srai_epi32(
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(lumaU, _mm256_set1_epi32(Weights(298, -100))),
                             _mm256_madd_epi16(lumaV, _mm256_set1_epi32(Weights(0, -208)))),
            _mm256_set1_epi32(kGreenBias)),
        8);
}

// Sixteen words a step. The packs work within each 128-bit half, which here keeps pixels
// 0-3 and 8-11 in the low half and 4-7 and 12-15 in the high one, so that the final
// unpacks give pixels 0-7 and 8-15 in order.
TAMOK_AVX2 void ConvertGatheredAvx2(const std::uint32_t* words, const std::uint32_t* shuffles,
                                    std::uint32_t* out, std::size_t pixels) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m256i red0, green0, blue0, red1, green1, blue1;
        EightWordsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + i)), &red0,
                       &green0, &blue0);
        EightWordsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i + 8)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + i + 8)),
                       &red1, &green1, &blue1);
        __m256i low, high;  // pixels 0-7 and 8-15
        PackSixteenAvx2(red0, red1, green0, green1, blue0, blue1, &low, &high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), high);
    }
    if (i < pixels) {
        std::uint32_t block[16];
        ConvertGatheredAvx2(words + i, shuffles + i, block, 16);
        std::memcpy(out + i, block, (pixels - i) * sizeof(std::uint32_t));
    }
}
#endif

using RowFunction = void (*)(const std::uint8_t*, std::uint32_t*, std::size_t);

RowFunction RowFunctionOf(RowConverter converter) {
    switch (converter) {
#if defined(TAMOK_HAVE_AVX2_PATH)
        case RowConverter::kAvx2:
            return &ConvertYuy2RowAvx2;
#endif
#if defined(__SSE2__)
        case RowConverter::kSse2:
            return &ConvertYuy2RowSse2;
#endif
        default:
            return &ConvertYuy2RowPortable;
    }
}

using GatherFunction = void (*)(const std::uint32_t*, const std::uint32_t*, std::uint32_t*,
                                std::size_t);

GatherFunction GatherFunctionOf(RowConverter converter) {
    switch (converter) {
#if defined(TAMOK_HAVE_AVX2_PATH)
        case RowConverter::kAvx2:
            return &ConvertGatheredAvx2;
#endif
#if defined(__SSE2__)
        case RowConverter::kSse2:
            return &ConvertGatheredSse2;
#endif
        default:
            return &ConvertGatheredPortable;
    }
}

RowConverter BestRowConverter() {
#if defined(TAMOK_HAVE_AVX2_PATH)
    if (__builtin_cpu_supports("avx2")) {
        return RowConverter::kAvx2;
    }
#endif
#if defined(__SSE2__)
    return RowConverter::kSse2;
#else
    return RowConverter::kPortable;
#endif
}

std::atomic<RowConverter>& ChosenRowConverter() {
    static std::atomic<RowConverter> chosen{BestRowConverter()};
    return chosen;
}

void ConvertYuy2Row(const std::uint8_t* row, std::uint32_t* out, std::size_t pixels) {
    RowFunctionOf(ChosenRowConverter().load(std::memory_order_relaxed))(row, out, pixels);
}

}  // namespace

bool ProcessorHas(RowConverter converter) {
    switch (converter) {
        case RowConverter::kPortable:
            return true;
        case RowConverter::kSse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case RowConverter::kAvx2:
#if defined(TAMOK_HAVE_AVX2_PATH)
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

RowConverter ActiveRowConverter() {
    return ChosenRowConverter().load();
}

bool UseRowConverter(RowConverter converter) {
    if (!ProcessorHas(converter)) {
        return false;
    }
    ChosenRowConverter().store(converter);
    return true;
}

namespace {

inline std::uint32_t LoadWord(const std::uint8_t* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// words[i] = the 32-bit word at row + offsets[i]; four at a time, as the loop costs as much as
// the loads.
void GatherWords(const std::uint8_t* row, const std::uint32_t* offsets, std::uint32_t* words,
                 std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::uint32_t a = LoadWord(row + offsets[i]);
        const std::uint32_t b = LoadWord(row + offsets[i + 1]);
        const std::uint32_t c = LoadWord(row + offsets[i + 2]);
        const std::uint32_t d = LoadWord(row + offsets[i + 3]);
        words[i] = a;
        words[i + 1] = b;
        words[i + 2] = c;
        words[i + 3] = d;
    }
    for (; i < count; ++i) {
        words[i] = LoadWord(row + offsets[i]);
    }
}

// The YUY2 stretch over rows that rowAt gives: rowAt(sourceRow) points at the pair that holds
// column srcRect.left & ~1 of that row, with whole pairs up to srcRect.right.
template <typename RowAt>
void StretchYuy2Rows(const RECT& srcRect, const PixelView& dst, const RECT& dstRect,
                     const RECT& clip, RowAt rowAt) {
    StretchScratch& scratch = ThreadScratch();
    StretchPlan& plan = scratch.plan;
    if (!PlanStretch(srcRect, dst, dstRect, clip, &plan)) {
        return;
    }
    const std::int32_t first = srcRect.left & ~1;  // the pair's chroma starts there
    const std::size_t rowPixels = static_cast<std::size_t>(srcRect.right - first);
    const std::size_t columns = plan.sourceColumn.size();
    // The loops work through plain pointers (see PlanStretch).
    const std::int32_t* sourceColumn = plan.sourceColumn.data();
    scratch.take.resize(columns);
    std::int32_t* take = scratch.take.data();
    bool identity = true;
    for (std::size_t i = 0; i < columns; ++i) {
        take[i] = sourceColumn[i] - first;
        identity = identity && take[i] == take[0] + static_cast<std::int32_t>(i);
    }
    // Fewer pixels out than in: only the sampled pixels are converted, each from the word of
    // its pair. Otherwise each source row is converted once, whole, and sampled.
    const bool gather = !identity && columns < rowPixels;
    scratch.converted.resize(gather ? 0 : rowPixels);
    std::uint32_t* converted = scratch.converted.data();
    // The words, then their shuffles, each padded to a whole converter step (the padding
    // zero, as the converters read it).
    const std::size_t padded = (columns + kGatherStep - 1) / kGatherStep * kGatherStep;
    scratch.words.assign(gather ? padded * 2 : 0, 0);
    std::uint32_t* words = scratch.words.data();
    scratch.pairByte.resize(gather ? columns : 0);
    std::uint32_t* pairByte = scratch.pairByte.data();
    for (std::size_t i = 0; gather && i < columns; ++i) {
        pairByte[i] = static_cast<std::uint32_t>(take[i] & ~1) * 2;
        words[padded + i] = GatherShuffle(i, (take[i] & 1) != 0);
    }
    const GatherFunction convertGathered =
        GatherFunctionOf(ChosenRowConverter().load(std::memory_order_relaxed));
    std::uint32_t* previous = nullptr;
    std::int32_t previousRow = -1;
    const RECT target = plan.target;
    const std::int32_t* sourceRows = plan.sourceRow.data();
    const std::size_t rows = plan.sourceRow.size();
    for (std::size_t row = 0; row < rows; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(
                        dst.bits +
                        static_cast<std::ptrdiff_t>(target.top + static_cast<std::int32_t>(row)) *
                            dst.pitch) +
                    target.left;
        const std::int32_t sourceRow = sourceRows[row];
        if (sourceRow == previousRow) {
            std::memcpy(out, previous, columns * sizeof(std::uint32_t));
        } else if (gather) {
            GatherWords(rowAt(sourceRow), pairByte, words, columns);
            convertGathered(words, words + padded, out, columns);
        } else {
            const std::uint8_t* in = rowAt(sourceRow);
            if (identity && (take[0] & 1) == 0) {
                ConvertYuy2Row(in + static_cast<std::ptrdiff_t>(take[0]) * 2, out, columns);
            } else {
                ConvertYuy2Row(in, converted, rowPixels);
                if (identity) {
                    std::memcpy(out, converted + take[0], columns * sizeof(std::uint32_t));
                } else {
                    for (std::size_t i = 0; i < columns; ++i) {
                        out[i] = converted[static_cast<std::size_t>(take[i])];
                    }
                }
            }
        }
        previous = out;
        previousRow = sourceRow;
    }
}

}  // namespace

void StretchYuy2ToRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                        const RECT& dstRect, const RECT& clip) {
    const std::ptrdiff_t firstByte = static_cast<std::ptrdiff_t>(srcRect.left & ~1) * 2;
    StretchYuy2Rows(srcRect, dst, dstRect, clip, [&](std::int32_t row) {
        return src.bits + static_cast<std::ptrdiff_t>(row) * src.pitch + firstByte;
    });
}

void StretchRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                  const RECT& dstRect, const RECT& clip, const DDCOLORKEY* key) {
    StretchPlan& plan = ThreadScratch().plan;
    if (!PlanStretch(srcRect, dst, dstRect, clip, &plan)) {
        return;
    }
    const std::size_t columns = plan.sourceColumn.size();
    const bool sameWidth = Width(srcRect) == Width(dstRect);
    const std::uint32_t low = key != nullptr ? (key->dwColorSpaceLowValue & 0x00FFFFFFu) : 0;
    const std::uint32_t high = key != nullptr ? (key->dwColorSpaceHighValue & 0x00FFFFFFu) : 0;
    for (std::size_t row = 0; row < plan.sourceRow.size(); ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            src.bits + static_cast<std::ptrdiff_t>(plan.sourceRow[row]) * src.pitch);
        auto* out = reinterpret_cast<std::uint32_t*>(
                        dst.bits + static_cast<std::ptrdiff_t>(plan.target.top +
                                                               static_cast<std::int32_t>(row)) *
                                       dst.pitch) +
                    plan.target.left;
        if (key == nullptr && sameWidth) {
            std::memcpy(out, in + plan.sourceColumn[0], columns * sizeof(std::uint32_t));
            continue;
        }
        for (std::size_t i = 0; i < columns; ++i) {
            const std::uint32_t pixel = in[plan.sourceColumn[i]];
            if (key != nullptr) {
                const std::uint32_t rgb = pixel & 0x00FFFFFFu;
                if (rgb >= low && rgb <= high) {
                    continue;
                }
            }
            out[i] = pixel | kOpaque;
        }
    }
}

void CopyPastCaches(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes) {
#if defined(__SSE2__)
    // Whole 64-byte lines from a 16-byte aligned target; the ends by plain copies.
    const std::size_t head =
        std::min(bytes, (16 - reinterpret_cast<std::uintptr_t>(dst) % 16) % std::size_t{16});
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
    }
    std::memcpy(dst + i, src + i, bytes - i);
    // The streamed stores are seen by other threads before what follows (the unlock).
    _mm_sfence();
#else
    std::memcpy(dst, src, bytes);
#endif
}

}  // namespace ddraw
