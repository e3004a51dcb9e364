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

bool PlanStretch(const RECT& srcRect, const PixelView& dst, const RECT& dstRect, const RECT& clip,
                 StretchPlan* plan) {
    plan->target = Intersect(Intersect(dstRect, clip), RECT{0, 0, dst.width, dst.height});
    if (IsEmpty(plan->target)) {
        return false;
    }
    const std::int64_t srcWidth = Width(srcRect), srcHeight = Height(srcRect);
    const std::int64_t dstWidth = Width(dstRect), dstHeight = Height(dstRect);
    plan->sourceColumn.resize(static_cast<std::size_t>(Width(plan->target)));
    for (std::int32_t x = plan->target.left; x < plan->target.right; ++x) {
        const std::int64_t offset = ((x - dstRect.left) * 2 + 1) * srcWidth / (2 * dstWidth);
        plan->sourceColumn[static_cast<std::size_t>(x - plan->target.left)] =
            srcRect.left + static_cast<std::int32_t>(offset);
    }
    plan->sourceRow.resize(static_cast<std::size_t>(Height(plan->target)));
    for (std::int32_t y = plan->target.top; y < plan->target.bottom; ++y) {
        const std::int64_t offset = ((y - dstRect.top) * 2 + 1) * srcHeight / (2 * dstHeight);
        plan->sourceRow[static_cast<std::size_t>(y - plan->target.top)] =
            srcRect.top + static_cast<std::int32_t>(offset);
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
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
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
        const __m128i red = _mm_packus_epi16(_mm_packs_epi32(red0, red1), zero);
        const __m128i green = _mm_packus_epi16(_mm_packs_epi32(green0, green1), zero);
        const __m128i blue = _mm_packus_epi16(_mm_packs_epi32(blue0, blue1), zero);
        const __m128i blueGreen = _mm_unpacklo_epi8(blue, green);
        const __m128i redAlpha = _mm_unpacklo_epi8(red, alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4),
                         _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
    for (; i < pixels; ++i) {
        out[i] = ConvertPixel(row, i);
    }
}
#endif

#if defined(TAMOK_HAVE_AVX2_PATH)
#define TAMOK_AVX2 __attribute__((target("avx2")))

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
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i * 2));
        __m256i red0, green0, blue0, red1, green1, blue1;
        FourPixelsAvx2(_mm256_unpacklo_epi8(bytes, zero), &red0, &green0, &blue0);
        FourPixelsAvx2(_mm256_unpackhi_epi8(bytes, zero), &red1, &green1, &blue1);
        const __m256i red = _mm256_packus_epi16(_mm256_packs_epi32(red0, red1), zero);
        const __m256i green = _mm256_packus_epi16(_mm256_packs_epi32(green0, green1), zero);
        const __m256i blue = _mm256_packus_epi16(_mm256_packs_epi32(blue0, blue1), zero);
        const __m256i blueGreen = _mm256_unpacklo_epi8(blue, green);
        const __m256i redAlpha = _mm256_unpacklo_epi8(red, alpha);
        const __m256i low = _mm256_unpacklo_epi16(blueGreen, redAlpha);   // 0-3 and 8-11
        const __m256i high = _mm256_unpackhi_epi16(blueGreen, redAlpha);  // 4-7 and 12-15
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

void StretchYuy2ToRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                        const RECT& dstRect, const RECT& clip) {
    StretchPlan plan;
    if (!PlanStretch(srcRect, dst, dstRect, clip, &plan)) {
        return;
    }
    // Each source row that is used is converted once, whole, into 32-bit pixels; output rows
    // then sample those (or repeat the row above when it came from the same source row).
    const std::int32_t first = srcRect.left & ~1;  // the pair's chroma starts there
    const std::size_t rowPixels = static_cast<std::size_t>(srcRect.right - first);
    std::vector<std::uint32_t> converted(rowPixels);
    const std::size_t columns = plan.sourceColumn.size();
    std::vector<std::int32_t> take(columns);
    bool identity = true;
    for (std::size_t i = 0; i < columns; ++i) {
        take[i] = plan.sourceColumn[i] - first;
        identity = identity && take[i] == take[0] + static_cast<std::int32_t>(i);
    }
    std::uint32_t* previous = nullptr;
    std::int32_t previousRow = -1;
    for (std::size_t row = 0; row < plan.sourceRow.size(); ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(
                        dst.bits + static_cast<std::ptrdiff_t>(plan.target.top +
                                                               static_cast<std::int32_t>(row)) *
                                       dst.pitch) +
                    plan.target.left;
        const std::int32_t sourceRow = plan.sourceRow[row];
        if (sourceRow == previousRow) {
            std::memcpy(out, previous, columns * sizeof(std::uint32_t));
        } else {
            const std::uint8_t* in = src.bits + static_cast<std::ptrdiff_t>(sourceRow) * src.pitch +
                                     static_cast<std::ptrdiff_t>(first) * 2;
            ConvertYuy2Row(in, converted.data(), rowPixels);
            if (identity) {
                std::memcpy(out, converted.data() + take[0], columns * sizeof(std::uint32_t));
            } else {
                for (std::size_t i = 0; i < columns; ++i) {
                    out[i] = converted[static_cast<std::size_t>(take[i])];
                }
            }
        }
        previous = out;
        previousRow = sourceRow;
    }
}

void StretchRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                  const RECT& dstRect, const RECT& clip, const DDCOLORKEY* key) {
    StretchPlan plan;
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

}  // namespace ddraw
