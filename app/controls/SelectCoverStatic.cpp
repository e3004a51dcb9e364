/*
 * Lets the user draw, mark and delete rectangles over a still picture, and converts them between
 * control pixels and the percents of a CoverAreaBlock. The owner fills the incoming block before
 * LoadAreas and reads the outgoing one after StoreAreas; both measure the client rectangle, so the
 * window must exist and have its size by then. A press, its moves and its release form one
 * gesture: the press records the start, the moves build the drag rectangle, and the release
 * toggles marks or appends an area. Areas in use fill the front of the array, and the marks share
 * their indexes.
 */
#include "controls/SelectCoverStatic.h"

#include "controls/AreaPicture.h"
#include "winui/DC.h"
#include "winui/Dib.h"
#include "winui/Gdi.h"
#include "winui/User32.h"

namespace {

constexpr COLORREF kFrame = RGB(0, 0, 255);
constexpr COLORREF kMarkedFrame = RGB(255, 255, 128);
constexpr BYTE kAreaAlpha = 150;
constexpr int kMinimumDragPixels = 10;

// The area as painted: one pixel wider and higher than its corners.
CRect Painted(const CRect& area) {
    // CRect's right and bottom are exclusive, so the extra pixel includes the far corner: an area
    // from 10 to 20 paints and hits 11 pixels.
    return CRect(area.left, area.top, area.right + 1, area.bottom + 1);
}

// Measures from the corner of the window rectangle, not of the client area; the two agree for a
// window without a border.
CPoint ToControl(CPoint screen, const CRect& window) {
    return CPoint(screen.x - window.left, screen.y - window.top);
}

}  // namespace

// Strict and signed: a drag from (100, 100) to (110, 130) fails on its width of 10, one to (111,
// 111) passes.
bool CoverDragMakesArea(CPoint start, CPoint end) {
    return end.x - start.x > kMinimumDragPixels && end.y - start.y > kMinimumDragPixels;
}

// clang-format off
BEGIN_MESSAGE_MAP(CSelectCoverStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()
// clang-format on

bool CSelectCoverStatic::SetGrid(int mode, int columns, int rows) {
    return SetAreaGrid(*this, grid_, mode, columns, rows);
}

// Empties the incoming block too, so LoadAreas finds no areas until the owner has filled it again.
void CSelectCoverStatic::ClearAreas() {
    areaCount_ = 0;
    addedCount_ = 0;
    pressed_ = false;
    moved_ = false;
    marked_.fill(false);
    incoming_ = CoverAreaBlock{};
    outgoing_ = CoverAreaBlock{};
    areas_.fill(CRect(0, 0, 0, 0));
    dragStart_ = dragEnd_ = CPoint(0, 0);
    dragRect_ = CRect(0, 0, 0, 0);
}

void CSelectCoverStatic::LoadAreas() {
    areaCount_ = 0;
    addedCount_ = 0;
    pressed_ = false;
    moved_ = false;
    marked_.fill(false);
    areas_.fill(CRect(0, 0, 0, 0));
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    for (const CoverArea& slot : incoming_.areas) {
        // Only the value 1 counts as enabled. A skipped slot uses up no area index: with slots 0
        // and 2 enabled, slot 2 becomes area 1, and StoreAreas later writes it to slot 1.
        if (slot.enabled != 1) {
            continue;
        }
        CRect& area = areas_[static_cast<std::size_t>(areaCount_++)];
        area.left = CoverPixelsOfPercent(slot.left, width);
        area.top = CoverPixelsOfPercent(slot.top, height);
        // Position and size are converted separately, mirroring StoreAreas, which stores the width
        // and height and not the far corner.
        area.right = area.left + CoverPixelsOfPercent(slot.width, width);
        area.bottom = area.top + CoverPixelsOfPercent(slot.height, height);
    }
}

void CSelectCoverStatic::StoreAreas() {
    // Starting from a new block leaves the slots past the last area at their defaults, with
    // nothing left over from an earlier call.
    outgoing_ = CoverAreaBlock{};
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    for (int k = 0; k < areaCount_; ++k) {
        const CRect& area = areas_[static_cast<std::size_t>(k)];
        CoverArea& slot = outgoing_.areas[static_cast<std::size_t>(k)];
        slot.enabled = 1;
        slot.reserved = 0;
        slot.left = static_cast<std::uint16_t>(CoverPercentOfPixels(area.left, width));
        slot.top = static_cast<std::uint16_t>(CoverPercentOfPixels(area.top, height));
        slot.width = static_cast<std::uint16_t>(CoverPercentOfPixels(area.Width(), width));
        slot.height = static_cast<std::uint16_t>(CoverPercentOfPixels(area.Height(), height));
    }
}

// Compacts in place: kept never passes k, so no area is overwritten before it is read. With area 1
// of four marked, areas 0, 2 and 3 end up at 0, 1 and 2, and index 3 is zeroed.
void CSelectCoverStatic::RemoveMarkedAreas() {
    int kept = 0;
    for (int k = 0; k < areaCount_; ++k) {
        if (!marked_[static_cast<std::size_t>(k)]) {
            areas_[static_cast<std::size_t>(kept++)] = areas_[static_cast<std::size_t>(k)];
        }
    }
    for (int k = kept; k < kCoverAreaCount; ++k) {
        areas_[static_cast<std::size_t>(k)] = CRect(0, 0, 0, 0);
    }
    areaCount_ = kept;
    // The indexes have shifted, so an old mark would now point at a different rectangle.
    marked_.fill(false);
}

bool CSelectCoverStatic::SetPicture(const BITMAPINFOHEADER* dib, std::size_t size) {
    std::vector<std::uint8_t> bmp = BuildAreaPictureBmp(dib, size);
    if (bmp.empty()) {
        return false;
    }
    pictureBmp_ = std::move(bmp);
    picture_ = winui::ImageFromPictureBytes(pictureBmp_.data(), pictureBmp_.size());
    // Without a window the picture is only stored, and the first paint shows it.
    if (m_hWnd != nullptr) {
        Invalidate();
        UpdateWindow();
    }
    return true;
}

CRect CSelectCoverStatic::Area(int index) const {
    return index >= 0 && index < areaCount_ ? areas_[static_cast<std::size_t>(index)]
                                            : CRect(0, 0, 0, 0);
}

bool CSelectCoverStatic::IsMarked(int index) const {
    return index >= 0 && index < areaCount_ && marked_[static_cast<std::size_t>(index)];
}

// Does no range check of its own; the callers pass indexes below areaCount_.
bool CSelectCoverStatic::Contains(int index, CPoint control) const {
    return Painted(areas_[static_cast<std::size_t>(index)]).PtInRect(control) != FALSE;
}

// Counts the hits first, because the action depends on them: a single hit toggles its mark, while
// a point in several areas only sets marks. Overlapping areas are therefore unmarked by clicking
// where just one of them lies.
void CSelectCoverStatic::ToggleMarksAt(CPoint control) {
    int hits = 0;
    int hit = -1;
    for (int k = 0; k < areaCount_; ++k) {
        if (Contains(k, control)) {
            ++hits;
            hit = k;
        }
    }
    if (hits == 1) {
        marked_[static_cast<std::size_t>(hit)] = !marked_[static_cast<std::size_t>(hit)];
    } else if (hits > 1) {
        for (int k = 0; k < areaCount_; ++k) {
            if (Contains(k, control)) {
                marked_[static_cast<std::size_t>(k)] = true;
            }
        }
    }
}

// Claims the background is erased, which avoids flicker, since OnPaint covers the client area
// itself.
BOOL CSelectCoverStatic::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;
}

void CSelectCoverStatic::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paint, &client);
    PaintAreaPicture(dc, picture_, client);
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    CBrush frame(kFrame);
    dc.FrameRect(&window, &frame);

    CBrush areaFrame(areaColour_);
    CBrush markedFrame(kMarkedFrame);
    for (int k = 0; k < areaCount_; ++k) {
        const CRect area = Painted(areas_[static_cast<std::size_t>(k)]);
        BlendSolidRect(dc, area, areaColour_, kAreaAlpha);
        const bool marked = marked_[static_cast<std::size_t>(k)];
        // Drawn areas are appended, so the test takes the last addedCount_ indexes. With 3 areas
        // and 1 added, only k = 2 is framed in either state; the others get a frame only when
        // marked.
        if (k >= areaCount_ - addedCount_) {
            dc.FrameRect(&area, marked ? &markedFrame : &areaFrame);
        } else if (marked) {
            dc.FrameRect(&area, &markedFrame);
        }
    }
}

// No mouse capture is taken; confining the cursor to the window is what brings the release back to
// this control. The drag points are kept in screen coordinates and turned into control ones when
// used.
void CSelectCoverStatic::OnLButtonDown(UINT nFlags, CPoint point) {
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    ClientToScreen(&screen);
    if (!window.PtInRect(screen)) {
        return;
    }
    dragStart_ = screen;
    dragEnd_ = screen;
    // With every slot taken nothing more can be drawn, so a press counts only as a click on an
    // existing area. Elsewhere it ends here, before the cursor is confined.
    if (areaCount_ == kCoverAreaCount) {
        const CPoint control = ToControl(screen, window);
        bool inside = false;
        for (int k = 0; k < areaCount_; ++k) {
            inside = inside || Contains(k, control);
        }
        if (!inside) {
            return;
        }
    }
    ::ClipCursor(&window);
    // Set only once the press is accepted, so the move and release handlers ignore a refused one.
    pressed_ = true;
    CStatic::OnLButtonDown(nFlags, point);
}

void CSelectCoverStatic::OnMouseMove(UINT nFlags, CPoint point) {
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    ClientToScreen(&screen);
    // With all slots taken, moves are not tracked and moved_ stays false, so the release still
    // acts as a click even if the mouse slid.
    if (pressed_ && window.PtInRect(screen) && areaCount_ < kCoverAreaCount) {
        dragEnd_ = screen;
        const CPoint from = ToControl(dragStart_, window);
        const CPoint to = ToControl(dragEnd_, window);
        dragRect_ = CRect(from.x, from.y, to.x, to.y);
        // Straight onto the control, without erasing; the next paint clears it.
        CClientDC dc(this);
        const CRect shown = Painted(dragRect_);
        // A leftward or upward drag gives a reversed rectangle, which counts as empty and is not
        // shown: from x 50 to 40, left is 50 and right 41.
        if (!shown.IsRectEmpty()) {
            BlendSolidRect(dc, shown, areaColour_, kAreaAlpha);
            CBrush frame(areaColour_);
            dc.FrameRect(&shown, &frame);
        }
        // A move message can arrive without any movement; the comparison keeps such a press a
        // click.
        if (dragEnd_ != dragStart_) {
            moved_ = true;
        }
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CSelectCoverStatic::OnLButtonUp(UINT nFlags, CPoint point) {
    ::ClipCursor(nullptr);
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    ClientToScreen(&screen);
    const bool inWindow = window.PtInRect(screen) != FALSE;
    if (pressed_ && !moved_ && inWindow) {
        ToggleMarksAt(ToControl(screen, window));
    }
    // A drag that fails one of these tests is dropped, and having moved it toggles no marks
    // either. The rectangle and both points come from the last tracked move, not from the release
    // point.
    if (dragRect_.TopLeft() != dragRect_.BottomRight() && inWindow && moved_ && pressed_ &&
        CoverDragMakesArea(dragStart_, dragEnd_) && areaCount_ < kCoverAreaCount &&
        !(singleArea_ == 1 && areaCount_ >= 1)) {
        areas_[static_cast<std::size_t>(areaCount_++)] = dragRect_;
        ++addedCount_;
    }
    pressed_ = false;
    moved_ = false;
    CStatic::OnLButtonUp(nFlags, point);
}
