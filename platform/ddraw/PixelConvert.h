#pragma once

// Stretching copies between pixel buffers, with nearest-pixel sampling: YUY2 or 4:2:0 planes
// into the display's 32-bit RGB, and 32-bit RGB with an optional source colour key.

#include <cstddef>
#include <cstdint>

#include "ddraw/Types.h"

namespace ddraw {

struct PixelView {
    std::uint8_t* bits = nullptr;
    std::int32_t pitch = 0;  // bytes from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// How YUY2 rows become 32-bit pixels: all give the same pixels; the fastest this processor
// has is used unless another is chosen.
enum class RowConverter { kPortable, kSse2, kAvx2 };
bool ProcessorHas(RowConverter converter);
RowConverter ActiveRowConverter();
// Tests and benchmarks: false (and no change) when the processor lacks it.
bool UseRowConverter(RowConverter converter);

// Maps srcRect (inside src) onto dstRect and writes the part of dstRect that lies inside
// clip and inside dst. Rectangles must not be empty.
void StretchYuy2ToRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                        const RECT& dstRect, const RECT& clip);
// Source pixels whose RGB lies within the key's range are skipped when key is given.
void StretchRgb32(const PixelView& src, const RECT& srcRect, const PixelView& dst,
                  const RECT& dstRect, const RECT& clip, const DDCOLORKEY* key);

// Copies `bytes` into memory that is not read again soon (a picture kept for a later
// redraw) past the processor's caches where it can, so that the copy neither reads the
// target in nor pushes out what the caller works on.
void CopyPastCaches(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes);

}  // namespace ddraw
