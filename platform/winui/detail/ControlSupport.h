#pragma once

// What the simple controls share: their window classes, the colours their parent gives them
// through WM_CTLCOLORxxx, owner draw, custom draw and notifications.

#include <QEvent>

#include "winui/CommCtrl.h"
#include "winui/DC.h"
#include "winui/TextLayout.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/WindowState.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

namespace winui::detail {

// Window classes of the simple controls. RegisterBuiltInClasses (detail/Classes.cpp) calls
// these for "Button", "Edit" and "ComboBox", and RegisterCommonControlClasses for "ListBox",
// "ScrollBar", "msctls_trackbar32", "msctls_updown32" and "msctls_progress32".
void RegisterButtonClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterCommonControlClasses();
void RegisterListBoxClass();
void RegisterScrollBarClass();
void RegisterTrackbarClass();
void RegisterUpDownClass();
void RegisterProgressClass();

// The colours a control's parent chose in WM_CTLCOLORxxx.
struct ControlColours {
    HBRUSH brush = nullptr;  // what the parent returned
    bool hollow = false;     // a null brush: the parent's background shows through
    QColor background;       // the brush colour (solid brushes)
    QColor text;
    QColor textBackground;
    bool transparentText = false;  // SetBkMode(TRANSPARENT)
};
ControlColours AskControlColours(HWND control, UINT ctlColorMessage);
// Gives a Qt control the colours: background role and text role of its palette.
void ApplyControlColours(QWidget* widget, const ControlColours& colours,
                         QPalette::ColorRole backgroundRole, QPalette::ColorRole textRole);

// Sends WM_CTLCOLORxxx for a paint DC and returns the brush to fill with (nullptr: none).
HBRUSH PrepareControlDc(HWND control, HDC dc, UINT ctlColorMessage);

// Paints a control through WM_DRAWITEM to its parent: a DC over an image of the widget's
// size, shown on the widget afterwards. Returns false when the window is gone.
bool PaintOwnerDrawn(QWidget* widget, HWND control, UINT ctlType, UINT itemId, UINT itemAction,
                     UINT itemState, ULONG_PTR itemData);

// WM_NOTIFY to the control's parent with the header filled in.
LRESULT NotifyParentOf(HWND control, UINT code, NMHDR* header);
// WM_COMMAND notification unless notifications to the parent are locked out.
LRESULT CommandToParent(HWND control, UINT code);
// WM_HSCROLL or WM_VSCROLL to the parent with the control as the scroll bar.
void ScrollToParent(HWND control, bool vertical, UINT code, int position);

// The window's state, its style, its id, its parent (nullptr for a gone window).
WindowState* ControlState(HWND control);
DWORD ControlStyle(HWND control);
HWND ControlParent(HWND control);

// Text of a window as UTF-8 and as Qt text.
QString WindowQText(HWND control);

// The window's font as a handle for DCs: the font set with WM_SETFONT, else the GUI font.
HFONT ControlFont(HWND control);

// The text face a hosted control's own painting draws a text with when its font draws
// ideographs apart from its Latin and the text has some; none when Qt draws the text as it is.
std::optional<TextFace> IdeographFaceFor(const QWidget* widget, const QString& text);
// The pixel of a line's top-left corner, one line of face vertically centred in area at x.
QPoint LineTopLeft(const TextFace& face, const QRect& area, int x);

// The message's window as a plain rectangle of its client area.
RECT ClientRectOf(HWND control);

}  // namespace winui::detail

namespace winui {
// The search of CB_FINDSTRING (prefix) and CB_FINDSTRINGEXACT over a list of items: starts
// after startAfter (-1 or out of range: from the first item), wraps, case-insensitive.
int FindListString(const QStringList& items, int startAfter, const QString& text, bool exact);
}  // namespace winui
