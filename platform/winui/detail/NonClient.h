#pragma once

// The default non-client area of windows: frame and caption geometry, hit testing, painting,
// and the caption drag, frame sizing and caption-button presses of DefWindowProc.

#include "winui/WinDef.h"

#include <QPoint>
#include <QRect>

class QPainter;

namespace winui::detail {

struct WindowState;

struct NcLayout {
    int border = 0;  // frame width
    bool hasCaption = false;
    QRect caption;  // window coordinates
    QRect icon;
    QRect closeButton;
    QRect maxButton;
    QRect minButton;
};

NcLayout LayoutNonClient(const WindowState& state);
int DefaultHitTest(const WindowState& state, QPoint windowPoint);
void PaintDefaultNonClient(const WindowState& state, QPainter& painter);

enum class MouseAction { Move, Release };
bool BeginNcTracking(HWND hwnd, int hit, QPoint screen);
bool NcTrackingActive(HWND hwnd);
// A mouse event during tracking; true when the tracking took it.
bool HandleNcTrackingMouse(HWND hwnd, MouseAction action, QPoint screen);
void CancelNcTracking(HWND hwnd);

}  // namespace winui::detail
