#pragma once

// The privacy-mask editor: up to four rectangles drawn with the left button over a still
// picture of a camera; a click marks or unmarks the rectangles under it for removal. The
// rectangles live in control pixels and cross to owners as a CoverAreaBlock in percents.

#include "controls/AreaPicture.h"
#include "controls/CoverAreaBlock.h"
#include "winui/GdiTypes.h"
#include "winui/Rect.h"
#include "winui/Static.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Whether a drag from start to end (as they are, so leftward or upward drags are refused)
// is large enough to become an area: more than 10 pixels each way.
bool CoverDragMakesArea(CPoint start, CPoint end);

class CSelectCoverStatic : public CStatic {
public:
    // Sizes the control as CSelectStatic::SetGrid does; no grid is drawn.
    bool SetGrid(int mode, int columns, int rows);
    // No areas, no marks, both blocks and the drag zeroed; no repaint.
    void ClearAreas();
    // Rebuilds the rectangles from the incoming block (enabled slots, in slot order, become
    // areas 0, 1, ...); no repaint.
    void LoadAreas();
    // Builds the outgoing block from the drawn rectangles.
    void StoreAreas();
    // Drops the marked rectangles, keeping the others in order; no repaint.
    void RemoveMarkedAreas();
    // 1: only one area may exist (the device type of IP cameras that allow one).
    void SetOwnerValue(int value) { singleArea_ = value; }
    // As CSelectStatic::SetPicture, then repaints.
    bool SetPicture(const BITMAPINFOHEADER* dib, std::size_t size);

    // The block the owner loads before LoadAreas, and the block StoreAreas made.
    CoverAreaBlock& IncomingBlock() { return incoming_; }
    const CoverAreaBlock& OutgoingBlock() const { return outgoing_; }

    int AreaCount() const { return areaCount_; }
    int AddedCount() const { return addedCount_; }
    CRect Area(int index) const;
    bool IsMarked(int index) const;
    const std::vector<std::uint8_t>& PictureBmp() const { return pictureBmp_; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool Contains(int index, CPoint control) const;
    void ToggleMarksAt(CPoint control);

    CoverAreaBlock incoming_;
    CoverAreaBlock outgoing_;
    int areaCount_ = 0;
    int addedCount_ = 0;
    std::array<CRect, kCoverAreaCount> areas_{};
    std::array<bool, kCoverAreaCount> marked_{};
    CPoint dragStart_{0, 0};  // screen coordinates
    CPoint dragEnd_{0, 0};
    CRect dragRect_{0, 0, 0, 0};  // control coordinates, from the start to the end as they are
    bool pressed_ = false;
    bool moved_ = false;
    int singleArea_ = 0;
    COLORREF areaColour_ = RGB(0, 0, 0);
    AreaGrid grid_;
    std::vector<std::uint8_t> pictureBmp_;
    QImage picture_;
};
