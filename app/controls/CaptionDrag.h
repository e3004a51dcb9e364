#pragma once

// Moving a captionless dialog by the band along its top: the dialog's mouse handlers hand
// their points on to this.

#include "winui/Wnd.h"

class CaptionDrag {
public:
    explicit CaptionDrag(int bandHeight) : bandHeight_(bandHeight) {}

    void ButtonDown(CPoint point) {
        if (point.y < bandHeight_) {
            dragging_ = true;
            from_ = point;
        }
    }
    void Move(CWnd* dialog, UINT flags, CPoint point) const {
        if (dragging_ && (flags & MK_LBUTTON) != 0 && point.y < bandHeight_) {
            CRect window;
            dialog->GetWindowRect(&window);
            dialog->SetWindowPos(nullptr, window.left + point.x - from_.x,
                                 window.top + point.y - from_.y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    void ButtonUp() { dragging_ = false; }

private:
    int bandHeight_;
    bool dragging_ = false;
    CPoint from_;
};
