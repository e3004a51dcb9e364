#pragma once

// The framework's record of one window, kept behind its HWND. GUI-thread only, except the
// existence check that PostMessage and IsWindow make from any thread.

#include "winui/WinDef.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CWnd;
class QWidget;

namespace winui::detail {

class WidgetHost;
struct WindowState;

// A window class: how its widget is made and what its default procedure does.
struct WindowClass {
    std::string name;
    UINT classStyle = 0;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    WNDPROC procedure = nullptr;  // the class procedure; nullptr is ::DefWindowProc
    // Makes the widget of a new window; parent is null for top-level windows.
    std::function<QWidget*(WindowState& state, QWidget* parent)> makeWidget;
    // Makes the CWnd that stands for a window created without one (template controls).
    std::function<CWnd*()> makeWrapper;
};

struct TimerEntry {
    int qtTimerId = 0;
    UINT elapseMs = 0;
    TIMERPROC procedure = nullptr;
};

struct WindowState {
    HWND hwnd = nullptr;
    CWnd* wnd = nullptr;      // the CWnd whose message map the window runs
    CWnd* wrapper = nullptr;  // framework-made CWnd, deleted when replaced or destroyed
    QWidget* widget = nullptr;
    WidgetHost* host = nullptr;
    const WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;  // what CWnd::DefWindowProc calls (the class procedure)

    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HWND parent = nullptr;       // child windows
    HWND owner = nullptr;        // top-level windows
    std::vector<HWND> children;  // z-order, topmost first

    std::string text;
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    LONG_PTR userData = 0;

    QRect rect;                 // window rectangle: parent client coordinates, screen for top-level
    RECT ncInsets{0, 0, 0, 0};  // client rectangle = window rectangle less these
    bool iconic = false;
    bool zoomed = false;
    QRect restoreRect;
    bool hasRegion = false;
    QRegion region;  // window coordinates

    std::map<UINT_PTR, TimerEntry> timers;
    std::set<UINT> disabledSystemCommands;
    QRegion pendingUpdate;  // window coordinates, cleared by the next paint
    bool eraseNeeded = true;
    bool redrawOff = false;
    bool destroying = false;
    bool ncActive = false;
    bool inModalLoop = false;

    // Dialogs
    bool isDialog = false;
    UINT templateId = 0;
    UINT defaultId = 0;  // DM_SETDEFID; 0: the button with BS_DEFPUSHBUTTON
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;

    // Mouse tracking (TrackMouseEvent) and hover.
    DWORD trackFlags = 0;
    DWORD hoverTimeMs = 0;
    int hoverTimerId = 0;
    // Caption press on a non-client button.
    int pressedNcButton = 0;

    QPoint ClientOrigin() const { return QPoint(ncInsets.left, ncInsets.top); }
    QRect ClientRectInWindow() const {
        return QRect(ncInsets.left, ncInsets.top,
                     std::max(0, rect.width() - ncInsets.left - ncInsets.right),
                     std::max(0, rect.height() - ncInsets.top - ncInsets.bottom));
    }
    bool IsChild() const { return (style & 0x40000000) != 0; }
};

// The handle table.
WindowState* FindWindowState(HWND hwnd);  // GUI thread
bool WindowExists(HWND hwnd);             // any thread
WindowState& NewWindowState();
void RemoveWindowState(HWND hwnd);
std::vector<HWND> AllWindows();
std::vector<HWND>& TopLevelOrder();  // top-level windows, topmost first

// Window classes, found by name without regard to case.
const WindowClass* FindWindowClass(const char* name);
void RegisterWindowClass(WindowClass windowClass);
// The framework's own classes: AfxWnd, #32770, BUTTON, STATIC, EDIT, COMBOBOX.
void RegisterBuiltInClasses();

}  // namespace winui::detail
