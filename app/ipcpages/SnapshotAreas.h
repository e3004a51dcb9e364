#pragma once

// The area logic of the pages that draw rectangles over a camera snapshot (motion area,
// privacy masks): the camera's percent rectangles ↔ the picture control's pixels, which
// drags become areas, click selection and removing the selected areas. No drawing here, so
// the rules can be checked without a window.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ipcpages {

// An area as the camera stores it: x, y, width, height in percent of the picture.
struct PercentRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
// Bytes of a percent rectangle in a block: four little-endian doubles.
inline constexpr std::size_t kPercentRectBytes = 32;
PercentRect ReadPercentRect(const std::uint8_t* at);
void WritePercentRect(std::uint8_t* at, const PercentRect& rect);

// An area in the picture control's client pixels, as drawn (not normalised).
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PixelRect&) const = default;
};
PixelRect PercentToPixels(const PercentRect& rect, int width, int height);
PercentRect PixelsToPercent(const PixelRect& rect, int width, int height);

// Colour indices of an area and the frame of a selected one (RGB).
enum AreaColour { kAreaRed = 0, kAreaGreen = 1, kAreaBlack = 2 };
struct AreaRgb {
    std::uint8_t red, green, blue;
};
AreaRgb AreaColourRgb(int colour);
inline constexpr AreaRgb kSelectedFrameRgb{255, 255, 128};

// A drag shorter than this in either direction is dropped.
inline constexpr int kMinAreaSide = 11;

struct SnapshotArea {
    PixelRect rect;
    int colour = kAreaRed;
    bool selected = false;
};

// A frame a click asks to draw: around area `index`, in the selection colour or in the
// area's own colour.
struct AreaFrame {
    int index = 0;
    bool selectionColour = false;
    bool operator==(const AreaFrame&) const = default;
};

class CSnapshotAreaList {
public:
    static constexpr int kSlots = 16;

    explicit CSnapshotAreaList(int maximum) : maximum_(maximum < kSlots ? maximum : kSlots) {}

    int Count() const { return count_; }
    int Maximum() const { return maximum_; }
    const SnapshotArea& At(int index) const { return areas_[static_cast<std::size_t>(index)]; }
    // Another area may still be drawn.
    bool CanDraw() const { return count_ < maximum_; }

    // Before a load: no areas, no selection.
    void Reset();
    // Appends an area the camera holds; false when the slots are full.
    bool AddLoaded(const PixelRect& rect, int colour);
    // The release of a drag with rubber band `band` (control pixels, press point first):
    // kept when it runs right and down by at least kMinAreaSide pixels and room is left.
    bool AddDragged(const PixelRect& band, int colour);
    // A click at (x, y) in control pixels. One area under it toggles; several are all
    // selected (none deselected); none changes nothing. Returns the frames to draw.
    std::vector<AreaFrame> Click(int x, int y);
    // Drops the selected areas, keeping the others in order, and clears every selection.
    // Returns how many were dropped.
    int ClearSelected();
    // Drops the last `count` areas (the ones drawn since the last load).
    void DropLast(int count);

private:
    std::array<SnapshotArea, kSlots> areas_{};
    int count_ = 0;
    int maximum_;
};

// Blocks holding the areas. Each store writes only the area fields; the rest of the block
// goes back as it was read. A count byte above the block's four areas loads four.
inline constexpr int kBlockAreas = 4;

// Motion block (408 bytes): count at 2, area i at 8 + 32 i; areas carry no colour (red).
void LoadMotionAreas(const std::uint8_t* block, int width, int height, CSnapshotAreaList& list);
void StoreMotionAreas(std::uint8_t* block, const CSnapshotAreaList& list, int width, int height);
// Clear all: count 0 and area 0's x, y and width zero (its height stays).
void ClearMotionAreas(std::uint8_t* block);

// Privacy mask block (168 bytes): byte 0 masking on, count at 1, colour of mask i at 8 + 40 i,
// its rectangle at 16 + 40 i. With masking off no masks load. Returns byte 0 != 0.
bool LoadMaskAreas(const std::uint8_t* block, int width, int height, CSnapshotAreaList& list);
// Writes the count, masking state and the masks; a dome writes only the last `drawnSinceLoad`
// masks, keeping the stored ones.
void StoreMaskAreas(std::uint8_t* block, const CSnapshotAreaList& list, int width, int height,
                    bool enabled, bool dome, int drawnSinceLoad);

}  // namespace ipcpages
