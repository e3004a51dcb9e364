#pragma once

// What the complex controls (list view, header, tree view, tab, date-time picker, IP address,
// grid) share: their window classes, painting into a given DC or a paint DC, text measuring
// and solid fills.

#include "winui/DC.h"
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

bool PointInRect(const RECT& rect, int x, int y);
bool RectsIntersect(const RECT& a, const RECT& b);

}  // namespace winui::detail
