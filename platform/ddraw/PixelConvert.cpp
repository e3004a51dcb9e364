#include "ddraw/PixelConvert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

}  // namespace

void StretchYuy2ToRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                        const RECT& dstRect, const RECT& clip) {
    StretchPlan plan;
    if (!PlanStretch(srcRect, dst, dstRect, clip, &plan)) {
        return;
    }
    const Yuv601Tables& t = Tables();
    const std::size_t columns = plan.sourceColumn.size();
    // Byte offsets of each sampled pixel's luma and of its pair's chroma within a row.
    std::vector<std::int32_t> lumaOffset(columns), chromaOffset(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        lumaOffset[i] = plan.sourceColumn[i] * 2;
        chromaOffset[i] = (plan.sourceColumn[i] & ~1) * 2;
    }
    for (std::size_t row = 0; row < plan.sourceRow.size(); ++row) {
        const std::uint8_t* in =
            src.bits + static_cast<std::ptrdiff_t>(plan.sourceRow[row]) * src.pitch;
        auto* out = reinterpret_cast<std::uint32_t*>(
                        dst.bits + static_cast<std::ptrdiff_t>(plan.target.top +
                                                               static_cast<std::int32_t>(row)) *
                                       dst.pitch) +
                    plan.target.left;
        for (std::size_t i = 0; i < columns; ++i) {
            const std::int32_t y = t.luma[in[lumaOffset[i]]];
            const std::uint8_t u = in[chromaOffset[i] + 1];
            const std::uint8_t v = in[chromaOffset[i] + 3];
            const std::uint32_t r = Clamp8(y + t.redFromV[v]);
            const std::uint32_t g = Clamp8(y + t.greenFromU[u] + t.greenFromV[v]);
            const std::uint32_t b = Clamp8(y + t.blueFromU[u]);
            out[i] = kOpaque | (r << 16) | (g << 8) | b;
        }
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
