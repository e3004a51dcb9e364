#pragma once

// The colours of the live view's panes: the main window's background, white text.

#include "winui/DC.h"
#include "winui/GdiObject.h"
#include "winui/Wnd.h"

inline constexpr COLORREF kLivePaneBackground = RGB(50, 58, 81);

// The pane's WM_CTLCOLOR: the background brush for the pane and its labels, white text.
inline HBRUSH LivePaneColour(CDC* dc, UINT controlType) {
    static CBrush brush(kLivePaneBackground);
    if (controlType == CTLCOLOR_DLG || controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return brush;
    }
    return nullptr;
}
