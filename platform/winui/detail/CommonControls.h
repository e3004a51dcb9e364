#pragma once

// What the complex controls (list view, header, tree view, tab, date-time picker, IP address,
// grid) share: their window classes, painting into a given DC or a paint DC, text measuring
// and solid fills.

#include "winui/DC.h"
#include "winui/ImageList.h"
#include "winui/WinDef.h"

#include <string>

namespace winui::detail {

// Registers "SysListView32", "SysHeader32", "SysTreeView32", "SysTabControl32",
// "SysDateTimePick32", "SysIPAddress32" and "MFCGridCtrl" once.
void RegisterCommonControls();
void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterTabClass();
void RegisterDateTimeClass();
void RegisterIpAddressClass();
void RegisterGridClass();

// WM_PAINT of a control: into the DC in wParam when there is one (a parent painting the
// control into its memory DC), else between BeginPaint and EndPaint.
class ControlPaint {
public:
    ControlPaint(HWND hwnd, WPARAM wParam);
    ~ControlPaint();
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    HDC dc() const { return dc_; }
    // Painting its own window (not into a DC it was given): the control paints its background
    // too, since what was on the screen before is not kept.
    bool OwnWindow() const { return own_; }
    // What needs painting, in client coordinates.
    const RECT& update() const { return update_; }

private:
    HWND hwnd_;
    HDC dc_ = nullptr;
    bool own_ = false;
    PAINTSTRUCT paint_{};
    RECT update_{0, 0, 0, 0};
};

// Text height (tmHeight) and width of a text in a font.
int FontHeight(HFONT font);
int TextWidth(HFONT font, const std::string& text);

void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
// A 1-pixel line from (x1, y1) to (x2, y2), the last point excluded as LineTo does.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);

// The window's text colour choices resolved: CLR_DEFAULT and the like become real colours.
COLORREF ResolveColour(COLORREF colour, int sysColourIndex);

// The icon size of an image list, 0 x 0 without one.
SIZE ImageSize(HIMAGELIST images);

// What the row views (list view, tree view) share about scrolling: rows vertically, pixels
// across.
struct RowScroll {
    int rows = 0;          // rows that can be shown
    int rowsPerPage = 0;   // whole rows in the client area
    int top = 0;           // first shown row
    int contentWidth = 0;  // pixels across the content
    int xOffset = 0;       // first shown pixel column
};
// Keeps `top` and `xOffset` inside what the rows and the client width allow.
void ClampRowScroll(RowScroll& scroll, int clientWidth);
// The vertical bar: a range of the rows, a page of whole rows; an empty bar with no rows.
void SetRowScrollBar(HWND hwnd, const RowScroll& scroll);
// The horizontal bar: a range of the content width, a page of the client width.
void SetColumnScrollBar(HWND hwnd, const RowScroll& scroll, int clientWidth);
// The position a WM_VSCROLL or WM_HSCROLL asks for (thumb moves read the track position),
// or false for codes that do not scroll. `end` is the position SB_BOTTOM goes to.
bool ScrollRequest(HWND hwnd, bool vertical, WPARAM wParam, int position, int line, int page,
                   int end, int* result);
// WM_VSCROLL or WM_HSCROLL of a row view: a line is a row down and `lineWidth` pixels across, a
// page is `rowsPerPage` rows down and the client width across. Moves `top` or `xOffset` (not
// clamped); false for codes that do not scroll.
bool RowViewScrollRequest(HWND hwnd, bool vertical, WPARAM wParam, int rowsPerPage, int lineWidth,
                          int lastRow, int lastX, int& top, int& xOffset);

// Puts a row view's first row and first pixel column at (top, xOffset), then lets `clamp` keep
// them inside what its rows allow; true when that moved the view.
template <class Data, class Clamp>
bool MoveRowScroll(Data& data, int top, int xOffset, Clamp clamp) {
    const int oldTop = data.top;
    const int oldX = data.xOffset;
    data.top = top;
    data.xOffset = xOffset;
    clamp(data);
    return data.top != oldTop || data.xOffset != oldX;
}

// The first row after a WM_MOUSEWHEEL: three rows a notch.
inline int WheelTop(int top, WPARAM wParam) {
    return top - GET_WHEEL_DELTA_WPARAM(wParam) * 3 / 120;
}

// WM_SETFOCUS or WM_KILLFOCUS of a row view: the focus shows, so all is painted again, and the
// parent hears NM_SETFOCUS or NM_KILLFOCUS.
void RowViewFocusChanged(HWND hwnd, bool gained);

// A mouse press on a row view, from the button going down to its going up or a drag starting.
struct RowPress {
    bool pressed = false;       // left button
    bool rightPressed = false;  // right button
    bool dragged = false;       // became a drag
    POINT point{0, 0};          // where the button went down, client coordinates

    void Start(POINT at, bool right);
    bool Active() const { return pressed || rightPressed; }
    // Capture lost to another window: no button up will end it.
    void Cancel();
    // The button going up: ends the press and releases the capture. True when it ends a press
    // of that button that did not become a drag (a click).
    bool End(HWND hwnd, bool right);
    // A move from the press point far enough to start a drag (SM_CXDRAG by SM_CYDRAG).
    bool DragsAt(POINT at) const;
};

bool PointInRect(const RECT& rect, int x, int y);
bool RectsIntersect(const RECT& a, const RECT& b);

}  // namespace winui::detail
