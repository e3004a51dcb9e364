/*
 * Converts area rectangles between a camera's parameter block and the picture control's pixels,
 * and keeps the list a page edits in between. A load resets the list, reads percent rectangles
 * from the block and appends them as pixels; clicks and drags then change the list, and a store
 * converts it back into the same byte positions. Pixels depend on the width and height passed in,
 * so a load and the store that follows need the same picture size. The live areas are the first
 * count_ slots, and their order is the order in the block.
 */
#include "ipcpages/SnapshotAreas.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "byteorder/LittleEndian.h"

namespace ipcpages {

namespace {

// Goes through a 64-bit integer, so the little-endian order in the block holds whatever the byte
// order of the machine.
double LoadDouble(const std::uint8_t* at) {
    return std::bit_cast<double>(le::LoadU64(at));
}

void StoreDouble(std::uint8_t* at, double value) {
    le::StoreU64(at, std::bit_cast<std::uint64_t>(value));
}

// The camera's percents come from outside: a value that would not fit an int gives 0.
int CeilPixels(double value) {
    double up = std::ceil(value);
    // Tested after rounding and before the cast, because converting NaN, an infinity or a double
    // outside the int range is undefined behaviour.
    if (!std::isfinite(up) || up > 1e9 || up < -1e9) {
        return 0;
    }
    return static_cast<int>(up);
}

bool Contains(const PixelRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

PercentRect ReadPercentRect(const std::uint8_t* at) {
    return {LoadDouble(at), LoadDouble(at + 8), LoadDouble(at + 16), LoadDouble(at + 24)};
}

void WritePercentRect(std::uint8_t* at, const PercentRect& rect) {
    StoreDouble(at, rect.x);
    StoreDouble(at + 8, rect.y);
    StoreDouble(at + 16, rect.width);
    StoreDouble(at + 24, rect.height);
}

// Position and size are rounded up separately, so the right edge can lie a pixel beyond the
// rounded sum. At width 400, x 10.1 gives 40.4, so left is 41; width 20.1 gives 80.4, so 81 is
// added and right is 122, while 30.2 percent taken at once would give 121.
PixelRect PercentToPixels(const PercentRect& rect, int width, int height) {
    PixelRect out;
    out.left = CeilPixels(width * rect.x / 100);
    out.top = CeilPixels(height * rect.y / 100);
    out.right = out.left + CeilPixels(width * rect.width / 100);
    out.bottom = out.top + CeilPixels(height * rect.height / 100);
    return out;
}

PercentRect PixelsToPercent(const PixelRect& rect, int width, int height) {
    // A picture control without a size would divide by zero; the caller gets an all-zero
    // rectangle.
    if (width <= 0 || height <= 0) {
        return {};
    }
    PercentRect out;
    out.x = static_cast<double>(rect.left) / width * 100;
    out.y = static_cast<double>(rect.top) / height * 100;
    out.width = static_cast<double>(rect.right) / width * 100 - out.x;
    out.height = static_cast<double>(rect.bottom) / height * 100 - out.y;
    return out;
}

AreaRgb AreaColourRgb(int colour) {
    switch (colour) {
        case kAreaGreen:
            return {128, 255, 0};
        case kAreaBlack:
            return {0, 0, 0};
        // Red also stands in for an index outside the enum, which a mask block can hold.
        default:
            return {255, 0, 0};
    }
}

void CSnapshotAreaList::Reset() {
    count_ = 0;
    // The rectangles stay in their slots; count_ alone decides which are live, and the next append
    // overwrites them.
    for (SnapshotArea& area : areas_) {
        area.selected = false;
    }
}

bool CSnapshotAreaList::AddLoaded(const PixelRect& rect, int colour) {
    // The limit here is the slots, not maximum_. A list loaded beyond maximum_ keeps its areas,
    // and CanDraw() then refuses further drags.
    if (count_ >= kSlots) {
        return false;
    }
    areas_[static_cast<std::size_t>(count_++)] = {rect, colour, false};
    return true;
}

bool CSnapshotAreaList::AddDragged(const PixelRect& band, int colour) {
    if (!CanDraw()) {
        return false;
    }
    if (band.left == band.right && band.top == band.bottom) {
        return false;
    }
    // The sides are signed, so a drag up or left is negative and fails too. From x 20 to 31 is 11
    // and passes; 20 to 30 is 10 and is dropped.
    if (band.right - band.left < kMinAreaSide || band.bottom - band.top < kMinAreaSide) {
        return false;
    }
    areas_[static_cast<std::size_t>(count_++)] = {band, colour, false};
    return true;
}

std::vector<AreaFrame> CSnapshotAreaList::Click(int x, int y) {
    std::vector<int> hits;
    for (int i = 0; i < count_; ++i) {
        if (Contains(areas_[static_cast<std::size_t>(i)].rect, x, y)) {
            hits.push_back(i);
        }
    }
    std::vector<AreaFrame> frames;
    if (hits.size() == 1) {
        SnapshotArea& area = areas_[static_cast<std::size_t>(hits[0])];
        area.selected = !area.selected;
        frames.push_back({hits[0], area.selected});
        return frames;
    }
    for (int index : hits) {
        SnapshotArea& area = areas_[static_cast<std::size_t>(index)];
        // Areas already selected give no frame, so a second click on the same overlap returns an
        // empty list.
        if (!area.selected) {
            area.selected = true;
            frames.push_back({index, true});
        }
    }
    return frames;
}

int CSnapshotAreaList::ClearSelected() {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const SnapshotArea& area = areas_[static_cast<std::size_t>(i)];
        if (!area.selected) {
            // Compacts in place: kept never runs ahead of i, so no unread slot is overwritten.
            // With areas A, B, C and B selected, C moves to slot 1 and count_ becomes 2.
            areas_[static_cast<std::size_t>(kept++)] = area;
        }
    }
    int dropped = count_ - kept;
    count_ = kept;
    for (SnapshotArea& area : areas_) {
        area.selected = false;
    }
    return dropped;
}

void CSnapshotAreaList::DropLast(int count) {
    if (count <= 0) {
        return;
    }
    // A request for more areas than the list holds empties it instead of making count_ negative.
    count_ = count >= count_ ? 0 : count_ - count;
}

namespace {

constexpr std::size_t kMotionCount = 2;
constexpr std::size_t kMotionArea = 8;
constexpr std::size_t kMaskOn = 0;
constexpr std::size_t kMaskCount = 1;
constexpr std::size_t kMaskColour = 8;
constexpr std::size_t kMaskArea = 16;
constexpr std::size_t kMaskStride = 40;

int BlockCount(std::uint8_t count) {
    return count < kBlockAreas ? count : kBlockAreas;
}

}  // namespace

void LoadMotionAreas(const std::uint8_t* block, int width, int height, CSnapshotAreaList& list) {
    list.Reset();
    int count = BlockCount(block[kMotionCount]);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* at =
            block + kMotionArea + kPercentRectBytes * static_cast<std::size_t>(i);
        list.AddLoaded(PercentToPixels(ReadPercentRect(at), width, height), kAreaRed);
    }
}

void StoreMotionAreas(std::uint8_t* block, const CSnapshotAreaList& list, int width, int height) {
    int count = list.Count() < kBlockAreas ? list.Count() : kBlockAreas;
    block[kMotionCount] = static_cast<std::uint8_t>(list.Count() & 0xFF);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* at = block + kMotionArea + kPercentRectBytes * static_cast<std::size_t>(i);
        WritePercentRect(at, PixelsToPercent(list.At(i).rect, width, height));
    }
}

void ClearMotionAreas(std::uint8_t* block) {
    block[kMotionCount] = 0;
    std::memset(block + kMotionArea, 0, 24);
}

bool LoadMaskAreas(const std::uint8_t* block, int width, int height, CSnapshotAreaList& list) {
    // Reset comes before the test of the masking byte, so masking off leaves an empty list and not
    // the masks of an earlier load.
    list.Reset();
    if (block[kMaskOn] == 0) {
        return false;
    }
    int count = BlockCount(block[kMaskCount]);
    for (int i = 0; i < count; ++i) {
        std::size_t base = kMaskStride * static_cast<std::size_t>(i);
        int colour = static_cast<std::int32_t>(le::LoadU32(block + kMaskColour + base));
        list.AddLoaded(PercentToPixels(ReadPercentRect(block + kMaskArea + base), width, height),
                       colour);
    }
    return true;
}

void StoreMaskAreas(std::uint8_t* block, const CSnapshotAreaList& list, int width, int height,
                    bool enabled, bool dome, int drawnSinceLoad) {
    int count = list.Count() < kBlockAreas ? list.Count() : kBlockAreas;
    block[kMaskCount] = static_cast<std::uint8_t>(count);
    // On a dome, masks before first keep the bytes already in the block. With 3 masks in the list
    // and 1 drawn since the load, first is 2 and mask 2 alone is written.
    int first = dome ? count - drawnSinceLoad : 0;
    if (first < 0) {
        first = 0;
    }
    for (int i = first; i < count; ++i) {
        std::size_t base = kMaskStride * static_cast<std::size_t>(i);
        le::StoreU32(block + kMaskColour + base, static_cast<std::uint32_t>(list.At(i).colour));
        WritePercentRect(block + kMaskArea + base, PixelsToPercent(list.At(i).rect, width, height));
    }
    block[kMaskOn] = enabled ? 1 : 0;
}

}  // namespace ipcpages
