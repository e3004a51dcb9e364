#pragma once

// CStaticBar: one day of a week schedule as a 384-pixel bar bound to a static control of a
// page's template (256 x 14 dialog units). Dragging with the left button paints (pen) or
// clears (erase) the quarter hours it covers; the page pulls the edited day with
// GetDayPlan. All drawing goes through two bar-sized images.

#include <cstdint>

#include "recorderpages/schedule/WeekSchedule.h"
#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/Static.h"
#include "winui/ToolTipCtrl.h"

class CStaticBar : public CStatic {
public:
    static constexpr COLORREF kStretchColour = RGB(5, 100, 255);
    static constexpr COLORREF kLightColour = RGB(5, 200, 255);
    static constexpr COLORREF kBackgroundColour = RGB(115, 130, 171);
    static constexpr COLORREF kUnloadedColour = RGB(115, 130, 217);
    static constexpr COLORREF kGridColour = RGB(255, 255, 255);

    CStaticBar() = default;
    ~CStaticBar() override;

    // Keeps a copy of the day, rebuilds its ranges and repaints; 1.
    int SetDayPlan(DayPlan plan);
    // Copies the day with every edit since the last SetDayPlan into `out` (192 bytes).
    std::uint8_t* GetDayPlan(std::uint8_t* out) const;
    // Pen (false) or erase (true) for the next drag.
    void SetEraseMode(bool erase) { model_.eraseMode = erase; }
    bool EraseMode() const { return model_.eraseMode; }
    const DayBarModel& Model() const { return model_; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    void RedrawImages();
    void DrawGrid(CDC& dc) const;
    void Preview(int oldEnd, int newEnd);
    void EndDrag(int x);

    DayBarModel model_;
    CDC normal_;
    CDC highlight_;
    CBitmap normalBitmap_;
    CBitmap highlightBitmap_;
    CToolTipCtrl tooltip_;
    int width_ = DayBarModel::kDayWidth;
    int height_ = 0;
    bool imagesReady_ = false;
};
