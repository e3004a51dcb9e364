#pragma once

// Helpers the framework's files share about windows.

#include "MessageQueue.h"
#include "WindowState.h"
#include "winui/GuiThread.h"

#include <type_traits>

class CWnd;

namespace winui::detail {

// Runs f on the GUI thread and returns its result; the default value when that is impossible.
template <class F>
auto OnGui(F&& f) -> decltype(f()) {
    using Result = decltype(f());
    if (IsGuiThread()) {
        return f();
    }
    if constexpr (std::is_void_v<Result>) {
        RunOnGui([&] { f(); });
    } else {
        Result result{};
        RunOnGui([&] { result = f(); });
        return result;
    }
}

// The CREATESTRUCT of CreateWindowEx's arguments.
CREATESTRUCT CreateStructOf(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
HWND CreateWindowFor(CWnd* wnd, CREATESTRUCT& cs);
// Makes wnd the CWnd of an existing window (subclassing); the framework-made one goes.
bool BindWindow(HWND hwnd, CWnd* wnd);
void UnbindWindow(HWND hwnd);
// Drops the record of a window whose widget Qt destroyed, sending nothing.
void ForgetWindow(HWND hwnd);
// The window the mouse was last seen over (for TrackMouseEvent).
HWND CurrentHoverWindow();
// Where the pointer is: the platform's cursor, or on a headless platform (which has none to
// read) the screen point of the last mouse event.
QPoint PointerPosition();
void NotePointer(QPoint screen);
// A screen point kept inside the ClipCursor rectangle, when there is one.
QPoint ClipPointer(QPoint screen);
// The keyboard modifiers of the input being handled (GetKeyState reads them).
Qt::KeyboardModifiers& InputModifiers();
void ArmHoverNow(HWND hwnd);

HWND TopLevelOf(HWND hwnd);
QPoint WindowScreenOrigin(const WindowState& state);
QPoint ClientScreenOrigin(const WindowState& state);
QRect WindowScreenRect(const WindowState& state);
void ApplyGeometry(WindowState& state);
void RecalcNonClient(WindowState& state);
RECT DefaultNcInsets(DWORD style, DWORD exStyle);
void ActivateTopLevel(WindowState& state);
bool IsInputBlocked(const WindowState& state);  // a disabled top-level window takes no input
HWND& CaptureWindow();
void InvalidateWindowArea(WindowState& state, const QRect& windowRect, bool erase);
// After a child hid: its area invalid and to be erased on its parent and the siblings beneath.
void InvalidateVacatedArea(WindowState& child);
void InvalidateClientArea(WindowState& state, const QRect* clientRect, bool erase);

// The internal WINDOWPOS flags Win32 uses for WM_WINDOWPOSCHANGED's WM_SIZE/WM_MOVE decision.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

}  // namespace winui::detail
