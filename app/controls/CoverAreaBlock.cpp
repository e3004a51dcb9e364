/*
 * Converts a cover area block between its little-endian bytes and the structure, and cover sizes
 * between pixels and percent. The reading and writing functions must keep the same field order.
 */
#include "controls/CoverAreaBlock.h"

#include "core/LittleEndian.h"

bool ReadCoverAreaBlock(const void* bytes, std::size_t size, CoverAreaBlock* block) {
    CoverAreaBlock read;
    le::Reader in(bytes, size);
    read.size = in.U32();
    for (CoverArea& area : read.areas) {
        area.left = in.U16();
        area.top = in.U16();
        area.width = in.U16();
        area.height = in.U16();
        area.reserved = in.U32();
        area.enabled = in.U32();
    }
    *block = in.Ok() ? read : CoverAreaBlock{};
    // Success is asked once after all reads; on failure the caller gets a default block, not a
    // half-filled one.
    return in.Ok();
}

std::array<std::uint8_t, kCoverAreaBlockBytes> WriteCoverAreaBlock(const CoverAreaBlock& block) {
    std::array<std::uint8_t, kCoverAreaBlockBytes> bytes{};
    le::Writer out(bytes.data(), bytes.size());
    out.U32(block.size);
    for (const CoverArea& area : block.areas) {
        out.U16(area.left);
        out.U16(area.top);
        out.U16(area.width);
        out.U16(area.height);
        out.U32(area.reserved);
        out.U32(area.enabled);
    }
    return bytes;
}

int CoverPercentOfPixels(int pixels, int side) {
    if (side <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<long long>(pixels) * 100 / side);
}

int CoverPixelsOfPercent(int percent, int side) {
    // Rounds up so that CoverPercentOfPixels, which rounds down, returns the same percent for
    // sides of 100 or more: 1 percent of 352 is 4 pixels, and 400 / 352 gives 1.
    return static_cast<int>((static_cast<long long>(side) * percent + 99) / 100);
}
