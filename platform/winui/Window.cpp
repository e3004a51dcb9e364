// Window creation and destruction, showing, enabling, window state and longs, window classes.

#include "User32.h"
#include "WinApp.h"
#include "Wnd.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/MessageQueue.h"
#include "detail/ScrollWatch.h"
#include "detail/WindowInternal.h"
#include "detail/Windows.h"

#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

namespace winui::detail {

// Drops every entry equal to hwnd and keeps the order of the rest, so a z-ordered child list stays
// in order. A handle that is not in the list changes nothing.
void RemoveFromList(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Ties an owned top-level window to its owner at the QWindow level. Children and windows without a
// living owner return untouched. ShowWindow calls it on each change from hidden to visible, before
// the widget is shown, not just the first time.
void FirstShowSetup(WindowState& state) {
    if (state.IsChild() || state.owner == nullptr) {
        return;
    }
    WindowState* owner = FindWindowState(state.owner);
    if (owner == nullptr) {
        return;
    }
    // winId() forces Qt to create the native window. Until then windowHandle() returns null and
    // there would be nothing to link.
    state.widget->winId();
    owner->widget->winId();
    if (state.widget->windowHandle() && owner->widget->windowHandle()) {
        state.widget->windowHandle()->setTransientParent(owner->widget->windowHandle());
    }
}

namespace {

// Sends WM_SIZE and then WM_MOVE straight to the window, for callers whose change did not go
// through SetWindowPos. The size handler may destroy the window, so the state is looked up again
// before the move is sent.
void SendClientGeometry(HWND hwnd, bool sized, bool moved) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    if (sized) {
        QRect client = state->ClientRectInWindow();
        // The minimized flag wins. A window minimized from the maximized state has both flags set
        // and reports SIZE_MINIMIZED.
        WPARAM kind =
            state->iconic ? SIZE_MINIMIZED : (state->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
        // Width goes in the low word and height in the high word: a 300 by 200 client area gives
        // 0x00C8012C.
        CallWindow(
            hwnd, WM_SIZE, kind,
            MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
    }
    state = FindWindowState(hwnd);
    if (moved && state != nullptr) {
        // WM_MOVE carries the corner of the client area, not of the window. A window at (100, 50)
        // whose client area starts at (4, 24) reports (104, 74). A negative coordinate survives
        // only as a 16-bit pattern, so the receiver has to sign-extend it.
        QPoint origin = state->rect.topLeft() + state->ClientOrigin();
        CallWindow(hwnd, WM_MOVE, 0,
                   MAKELPARAM(static_cast<WORD>(origin.x()), static_cast<WORD>(origin.y())));
    }
}

// Only children are listed in another window's state. An owner keeps no list of its owned windows,
// which is why DestroyTree searches all windows for them.
void UnlinkFromParent(HWND hwnd, const WindowState& state) {
    if (state.IsChild()) {
        if (WindowState* parent = FindWindowState(state.parent)) {
            RemoveFromList(parent->children, hwnd);
        }
    }
}

void DestroyTree(HWND hwnd, bool root);

// Last stage of destruction, run after WM_NCDESTROY. It cuts every link to the window, removes its
// state, and only then lets the CWnd react, so PostNcDestroy runs when the handle is already dead.
void FinishDestroy(HWND hwnd, bool root) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    UnlinkFromParent(hwnd, *state);
    DropPostedFor(hwnd);
    ForgetWindowScrollBars(hwnd);
    // These pointers are copied out because the state must not be touched after RemoveWindowState.
    CWnd* wnd = state->wnd;
    CWnd* wrapper = state->wrapper;
    QWidget* widget = state->widget;
    if (state->host != nullptr) {
        // The widget outlives the state until Qt deletes it, so its host must stop naming a handle
        // that no longer exists.
        state->host->hwnd = nullptr;
    }
    RemoveWindowState(hwnd);
    // Only the root of the destroyed tree deletes its widget. The widgets of its children have it
    // as their Qt ancestor and go with it.
    if (root && widget != nullptr) {
        widget->hide();
        widget->deleteLater();  // the widget may be inside its own event handler
    }
    if (wnd != nullptr) {
        wnd->m_hWnd = nullptr;
        // Losing the main window ends the application: the pointer is cleared and a quit message
        // with exit code 0 is posted. This comes before PostNcDestroy because wnd may be gone
        // afterwards.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        wnd->PostNcDestroy();  // may delete wnd
    }
    delete wrapper;  // framework-made CWnds never delete themselves in PostNcDestroy
}

// Takes down a window with everything it owns and contains. For a parent P with a child C the
// messages run P WM_DESTROY, C WM_DESTROY, C WM_NCDESTROY, P WM_NCDESTROY, so a parent's
// WM_DESTROY handler still finds its children alive. The root flag is true for the window the
// destruction starts from and for owned windows, and false for children reached through their
// parent.
void DestroyTree(HWND hwnd, bool root) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->destroying) {
        return;
    }
    // Set before any handler runs. A handler that calls DestroyWindow on the same window again
    // then gets FALSE instead of starting a second teardown.
    state->destroying = true;
    // Owned windows go first, as in Win32.
    for (HWND other : AllWindows()) {
        // Each handle is looked up afresh, since destroying one owned window can take others in
        // the list with it.
        WindowState* candidate = FindWindowState(other);
        if (candidate != nullptr && !candidate->IsChild() && candidate->owner == hwnd) {
            DestroyTree(other, true);
        }
    }
    if (CaptureWindow() == hwnd) {
        ::ReleaseCapture();
    }
    StopAllTimers(hwnd);
    // Releasing the capture sends WM_CAPTURECHANGED, whose handler may have removed the window, so
    // the earlier pointer is not reused.
    state = FindWindowState(hwnd);
    if (state != nullptr && root && state->widget->isVisible()) {
        state->widget->hide();
    }
    CallWindow(hwnd, WM_DESTROY, 0, 0);
    state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    // The loop needs a copy: each child removes itself from state->children in FinishDestroy,
    // which would invalidate the iterators.
    std::vector<HWND> children = state->children;
    for (HWND child : children) {
        DestroyTree(child, false);
    }
    CallWindow(hwnd, WM_NCDESTROY, 0, 0);
    FinishDestroy(hwnd, root);
}

}  // namespace

// Creates the window behind both CreateWindowEx and CWnd-based creation. With a null wnd it makes
// a wrapper that the window owns. The handlers see WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE,
// then WM_SHOWWINDOW if the style asks for a visible window. Any of them may destroy the window,
// so the handle is checked again after each stage and null is returned if it is gone.
HWND CreateWindowFor(CWnd* wnd, CREATESTRUCT& cs) {
    return OnGui([&]() -> HWND {
        if (!EnsureGuiThread()) {
            return nullptr;
        }
        const char* className = cs.lpszClass;
        // IS_INTRESOURCE is tested before the dereference, because such a value is a small number
        // and not a readable string.
        if (className == nullptr || IS_INTRESOURCE(className) || *className == '\0') {
            className = "AfxWnd";
        }
        const WindowClass* windowClass = FindWindowClass(className);
        if (windowClass == nullptr) {
            qWarning("winui: no window class \"%s\"", className);
            return nullptr;
        }
        DWORD style = static_cast<DWORD>(cs.style);
        bool child = (style & WS_CHILD) != 0;
        WindowState* parentState = FindWindowState(cs.hwndParent);
        // A child cannot exist without a living parent. A top-level window may go without an
        // owner.
        if (child && parentState == nullptr) {
            return nullptr;
        }
        WindowState& state = NewWindowState();
        HWND hwnd = state.hwnd;
        state.windowClass = windowClass;
        state.procedure = windowClass->procedure;
        // Both bits are held back because they record the current state. If WS_VISIBLE were stored
        // here, the ShowWindow call at the end would take the window for visible already and never
        // show the widget.
        state.style = style & ~(WS_VISIBLE | WS_DISABLED);
        state.exStyle = cs.dwExStyle;
        if (child) {
            state.parent = cs.hwndParent;
            // For a child the hMenu argument carries the control id, not a menu.
            state.id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu));
        } else {
            // The owner is raised to its top-level window: passing a button inside a dialog makes
            // the dialog the owner.
            state.owner = cs.hwndParent ? TopLevelOf(cs.hwndParent) : nullptr;
        }
        state.text = cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "";
        CWnd* target = wnd;
        if (target == nullptr) {
            target = windowClass->makeWrapper ? windowClass->makeWrapper() : new CWnd;
            // Recording the wrapper marks it as owned by the window, so it is deleted with it. A
            // CWnd supplied by the caller is not recorded here.
            state.wrapper = target;
        }
        // Handle and object are joined before the first message, so that handlers already find
        // m_hWnd set.
        target->m_hWnd = hwnd;
        state.wnd = target;

        QWidget* parentWidget = child ? parentState->widget : nullptr;
        QWidget* widget = windowClass->makeWidget ? windowClass->makeWidget(state, parentWidget)
                                                  : new WindowWidget(parentWidget);
        state.widget = widget;
        state.host = HostOf(widget);
        state.host->hwnd = hwnd;
        if (!child) {
            // An owned window is a dialog to the window system: only then does Qt name its
            // owner as the window it is transient for, which keeps it above that owner under
            // a window manager (and stops one from mapping it beneath the active window).
            Qt::WindowFlags flags =
                (state.owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
            if (cs.dwExStyle & WS_EX_TOPMOST) {
                flags |= Qt::WindowStaysOnTopHint;
            }
            widget->setWindowFlags(flags);
            widget->setWindowTitle(QString::fromUtf8(state.text.c_str()));
        }
        // An explicit hide keeps Qt from showing a child along with its parent. It appears only
        // when ShowWindow asks for it.
        widget->hide();

        // Both creation messages get this one copy. Changes made by a WM_NCCREATE handler
        // therefore reach WM_CREATE, but not the position and size, which are read from cs.
        CREATESTRUCT createStruct = cs;
        createStruct.hwndParent = cs.hwndParent;
        // A zero result refuses the window. It is still torn down through DestroyTree, so
        // WM_DESTROY and WM_NCDESTROY follow.
        if (!CallWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&createStruct))) {
            DestroyTree(hwnd, true);
            return nullptr;
        }
        WindowState* live = FindWindowState(hwnd);
        if (live == nullptr) {
            return nullptr;
        }
        int x = cs.x;
        int y = cs.y;
        int width = cs.cx;
        int height = cs.cy;
        // A default x overrides y as well: a top-level window lands at (32, 32), a child at (0,
        // 0).
        if (x == CW_USEDEFAULT) {
            x = y = child ? 0 : 32;
        }
        // A default width replaces the height too. On a 1920 by 1080 screen the window becomes
        // 1440 by 810.
        if (width == CW_USEDEFAULT) {
            QRect screen = ScreenGeometry();
            width = screen.width() * 3 / 4;
            height = screen.height() * 3 / 4;
        }
        live->rect = QRect(x, y, std::max(width, 0), std::max(height, 0));
        RecalcNonClient(*live);
        live = FindWindowState(hwnd);
        if (live == nullptr) {
            return nullptr;
        }
        ApplyGeometry(*live);
        if (child) {
            parentState = FindWindowState(live->parent);
            if (parentState != nullptr) {
                // The front of the list is the top of the z-order, so it has to match the raise()
                // that follows.
                parentState->children.insert(parentState->children.begin(), hwnd);
                widget->raise();
            }
        } else {
            PlaceInZOrder(*live, HWND_TOP);
        }
        if (style & WS_DISABLED) {
            live->style |= WS_DISABLED;
            if (child) {
                widget->setEnabled(false);
            }
        }
        live->host->StyleChanged();

        LRESULT created = CallWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&createStruct));
        // Only -1 refuses creation here; any other result, zero included, lets it go on.
        if (created == -1) {
            DestroyTree(hwnd, true);
            return nullptr;
        }
        if (!WindowExists(hwnd)) {
            return nullptr;
        }
        // Sent once even though nothing has moved, so that handlers can lay out their contents
        // before the window is shown.
        SendClientGeometry(hwnd, true, true);
        if ((style & WS_VISIBLE) && WindowExists(hwnd)) {
            ::ShowWindow(hwnd, child ? SW_SHOW : SW_SHOWNORMAL);
        }
        return WindowExists(hwnd) ? hwnd : nullptr;
    });
}

// Hands an existing window to another CWnd. It refuses an unknown handle, a null object and an
// object that is already attached to a window. The previous object loses its handle and is deleted
// only if it was the window's own wrapper.
bool BindWindow(HWND hwnd, CWnd* wnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || wnd == nullptr || wnd->m_hWnd != nullptr) {
        return false;
    }
    if (state->wnd == wnd) {
        return true;
    }
    CWnd* previous = state->wnd;
    if (previous != nullptr) {
        previous->m_hWnd = nullptr;
    }
    if (state->wrapper != nullptr && state->wrapper == previous) {
        delete state->wrapper;
        state->wrapper = nullptr;
    }
    state->wnd = wnd;
    wnd->m_hWnd = hwnd;
    return true;
}

// Drops a window's records without sending any message, calling PostNcDestroy or touching the
// widget. The capture is cleared directly because ReleaseCapture would send WM_CAPTURECHANGED.
void ForgetWindow(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    UnlinkFromParent(hwnd, *state);
    if (CaptureWindow() == hwnd) {
        CaptureWindow() = nullptr;
    }
    StopAllTimers(hwnd);
    DropPostedFor(hwnd);
    CWnd* wnd = state->wnd;
    CWnd* wrapper = state->wrapper;
    RemoveWindowState(hwnd);
    if (wnd != nullptr) {
        wnd->m_hWnd = nullptr;
    }
    delete wrapper;
}

// Detaches the current CWnd while the window lives on. A new wrapper owned by the window takes its
// place, so the state keeps an object to work with.
void UnbindWindow(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->wnd == nullptr) {
        return;
    }
    state->wnd->m_hWnd = nullptr;
    const WindowClass* windowClass = state->windowClass;
    CWnd* wrapper = windowClass && windowClass->makeWrapper ? windowClass->makeWrapper() : new CWnd;
    wrapper->m_hWnd = hwnd;
    state->wnd = wrapper;
    state->wrapper = wrapper;
}

// The name pointers are stored as given, not copied, so the strings must outlive the creation call
// that uses the structure.
CREATESTRUCT CreateStructOf(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    CREATESTRUCT cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menu;
    cs.hInstance = instance;
    cs.lpCreateParams = param;
    return cs;
}

}  // namespace winui::detail

using namespace winui::detail;

HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam) {
    CREATESTRUCT cs = CreateStructOf(dwExStyle, lpClassName, lpWindowName, dwStyle, x, y, nWidth,
                                     nHeight, hWndParent, hMenu, hInstance, lpParam);
    return CreateWindowFor(nullptr, cs);
}

// Returns FALSE for an unknown handle or one already being destroyed. TRUE does not prove the
// window is gone: a deferred destruction returns it while the window still exists.
BOOL DestroyWindow(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || state->destroying) {
            return FALSE;
        }
        if (DeferDestroyWhileWaiting(hWnd)) {
            return TRUE;  // a wait on its handler's stack ends first
        }
        DestroyTree(hWnd, true);
        return TRUE;
    });
}

BOOL IsWindow(HWND hWnd) {
    return WindowExists(hWnd) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked. Every command except
// SW_HIDE first makes a hidden window visible, the minimizing ones included, and then applies its
// own change to top-level windows.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        BOOL wasVisible = (state->style & WS_VISIBLE) ? TRUE : FALSE;
        if (nCmdShow == SW_HIDE) {
            if (!wasVisible) {
                return FALSE;
            }
            CallWindow(hWnd, WM_SHOWWINDOW, FALSE, 0);
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return wasVisible;
            }
            // The bit changes only after WM_SHOWWINDOW has been handled, so the handler still sees
            // the old visibility.
            state->style &= ~WS_VISIBLE;
            state->widget->hide();
            InvalidateVacatedArea(*state);
            if (!state->IsChild()) {
                // Activation passes to the owner, as in Win32.
                if (WindowState* owner = FindWindowState(state->owner)) {
                    // A disabled owner is passed over. Code that disabled it for a dialog must
                    // enable it before hiding the dialog if the activation is to return there.
                    if (!(owner->style & WS_DISABLED)) {
                        ActivateTopLevel(*owner);
                    }
                }
            }
            return wasVisible;
        }
        if (!wasVisible) {
            CallWindow(hWnd, WM_SHOWWINDOW, TRUE, 0);
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return wasVisible;
            }
            state->style |= WS_VISIBLE;
            FirstShowSetup(*state);
            state->widget->show();
            state->eraseNeeded = true;
        }
        if (!state->IsChild()) {
            switch (nCmdShow) {
                case SW_MAXIMIZE:
                    if (!state->zoomed) {
                        if (!state->iconic) {
                            // Saved before SetWindowPos replaces rect with the work area. A window
                            // at (32, 32) sized 800 by 600 gets exactly that back on SW_RESTORE.
                            state->restoreRect = state->rect;
                        }
                        state->zoomed = true;
                        state->iconic = false;
                        state->style = (state->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
                        // Qt is kept in its normal state, because maximizing is done here by
                        // giving the window the work area as its rectangle.
                        state->widget->showNormal();
                        QRect work = WorkArea();
                        ::SetWindowPos(hWnd, nullptr, work.x(), work.y(), work.width(),
                                       work.height(), SWP_NOZORDER | SWP_NOACTIVATE);
                    }
                    break;
                case SW_MINIMIZE:
                case SW_SHOWMINIMIZED:
                case SW_SHOWMINNOACTIVE:
                case SW_FORCEMINIMIZE:
                    if (!state->iconic) {
                        // The zoomed flag and rect stay as they are, so a maximized window can
                        // come back maximized.
                        state->iconic = true;
                        state->style |= WS_MINIMIZE;
                        state->widget->showMinimized();
                        SendClientGeometry(hWnd, true, false);
                    }
                    break;
                case SW_RESTORE:
                case SW_SHOWNORMAL:
                    // Minimized is undone first. A window minimized from maximized needs two
                    // SW_RESTORE calls: one to become maximized again, one to return to
                    // restoreRect.
                    if (state->iconic) {
                        state->iconic = false;
                        state->style &= ~WS_MINIMIZE;
                        state->widget->showNormal();
                        SendClientGeometry(hWnd, true, false);
                    } else if (state->zoomed) {
                        state->zoomed = false;
                        state->style &= ~WS_MAXIMIZE;
                        QRect back = state->restoreRect;
                        ::SetWindowPos(hWnd, nullptr, back.x(), back.y(), back.width(),
                                       back.height(), SWP_NOZORDER | SWP_NOACTIVATE);
                    }
                    break;
                default:
                    break;
            }
            // The size and position handlers above may have destroyed the window.
            state = FindWindowState(hWnd);
            bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                            nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_MINIMIZE &&
                            nCmdShow != SW_FORCEMINIMIZE;
            if (state != nullptr && activate && !(state->exStyle & WS_EX_NOACTIVATE)) {
                ActivateTopLevel(*state);
            }
        }
        return wasVisible;
    });
}

// Walks up the parents and needs WS_VISIBLE on each window up to the top-level one. The owner
// plays no part, and a minimized window still counts as visible.
BOOL IsWindowVisible(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        while (state != nullptr) {
            if (!(state->style & WS_VISIBLE)) {
                return FALSE;
            }
            if (!state->IsChild()) {
                return TRUE;
            }
            state = FindWindowState(state->parent);
        }
        return FALSE;
    });
}

// Returns whether the window was disabled before the call, so FALSE can mean either that it was
// enabled or that the handle is unknown.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        BOOL wasDisabled = (state->style & WS_DISABLED) ? TRUE : FALSE;
        // True when the window is already in the requested state. With a disabled window and
        // bEnable FALSE both sides are true, and the call ends without WM_ENABLE.
        if ((wasDisabled != 0) == (bEnable == FALSE)) {
            return wasDisabled;
        }
        if (bEnable) {
            state->style &= ~WS_DISABLED;
        } else {
            state->style |= WS_DISABLED;
        }
        // A disabled top-level window only stops taking input; its children keep their look.
        if (state->IsChild()) {
            state->widget->setEnabled(bEnable != FALSE);
        }
        // A disabled window must not go on holding the mouse.
        if (!bEnable && CaptureWindow() == hWnd) {
            ::ReleaseCapture();
        }
        CallWindow(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
        return wasDisabled;
    });
}

// Looks only at the window's own bit: a child inside a disabled parent still counts as enabled. An
// unknown handle gives FALSE.
BOOL IsWindowEnabled(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && !(state->style & WS_DISABLED);
    });
}

BOOL IsIconic(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && state->iconic;
    });
}

// Independent of IsIconic: a window minimized from maximized answers TRUE to both.
BOOL IsZoomed(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && state->zoomed;
    });
}

// Zero is ambiguous: it can be the stored value, an unsupported index or an unknown handle.
// GWL_HWNDPARENT gives the parent of a child and the owner of any other window.
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
    return OnGui([&]() -> LONG_PTR {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return 0;
        }
        switch (nIndex) {
            case GWL_STYLE:
                return static_cast<LONG_PTR>(state->style);
            case GWL_EXSTYLE:
                return static_cast<LONG_PTR>(state->exStyle);
            case GWL_ID:
                return static_cast<LONG_PTR>(state->id);
            case GWL_USERDATA:
                return state->userData;
            case GWL_HWNDPARENT:
                return reinterpret_cast<LONG_PTR>(state->IsChild() ? state->parent : state->owner);
            default:
                return 0;
        }
    });
}

// Returns the previous value. GWL_HWNDPARENT can be read but not set here; it falls to the default
// and gives 0.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return OnGui([&]() -> LONG_PTR {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return 0;
        }
        switch (nIndex) {
            case GWL_STYLE:
            case GWL_EXSTYLE: {
                DWORD& field = nIndex == GWL_STYLE ? state->style : state->exStyle;
                DWORD old = field;
                // Showing and enabling go through ShowWindow and EnableWindow.
                DWORD kept = nIndex == GWL_STYLE ? (WS_VISIBLE | WS_DISABLED) : 0;
                // Bits in kept come from the old style whatever the caller passes. If the old
                // style has WS_VISIBLE (0x10000000) and the caller passes 0x00C00000, styleNew
                // becomes 0x10C00000.
                STYLESTRUCT change{old, (static_cast<DWORD>(dwNewLong) & ~kept) | (old & kept)};
                CallWindow(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                           reinterpret_cast<LPARAM>(&change));
                state = FindWindowState(hWnd);
                if (state == nullptr) {
                    return static_cast<LONG_PTR>(old);
                }
                // A new reference is needed because field points into a state that the handler may
                // have removed.
                DWORD& target = nIndex == GWL_STYLE ? state->style : state->exStyle;
                // The handler may have edited styleNew, so it is read back and masked again. That
                // way WM_STYLECHANGING cannot flip visibility or enabling either.
                target = (change.styleNew & ~kept) | (old & kept);
                state->host->StyleChanged();
                CallWindow(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex),
                           reinterpret_cast<LPARAM>(&change));
                return static_cast<LONG_PTR>(old);
            }
            case GWL_ID: {
                LONG_PTR old = state->id;
                state->id = static_cast<UINT>(dwNewLong);
                return old;
            }
            case GWL_USERDATA: {
                LONG_PTR old = state->userData;
                state->userData = dwNewLong;
                return old;
            }
            default:
                return 0;
        }
    });
}

// The value is cut to a LONG, so a pointer kept in GWL_USERDATA that is wider needs
// GetWindowLongPtr.
LONG GetWindowLong(HWND hWnd, int nIndex) {
    return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    // Styles are bit patterns and widen without a sign: 0x80000000 stays that value and does not
    // fill the upper half with ones. Other values keep their sign, so -1 stays -1.
    LONG_PTR value = nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE
                         ? static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))
                         : dwNewLong;
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, value));
}

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpClassName == nullptr || nMaxCount <= 0) {
            return 0;
        }
        const std::string& name = state->windowClass->name;
        // One place is reserved for the terminator. "Button" with nMaxCount 4 yields "But" and
        // returns 3.
        int count = std::min(static_cast<int>(name.size()), nMaxCount - 1);
        std::memcpy(lpClassName, name.data(), static_cast<size_t>(count));
        lpClassName[count] = '\0';
        return count;
    });
}

// Every successful registration returns 1, so the result only signals success and cannot identify
// the class.
ATOM RegisterClass(const WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr) {
        return 0;
    }
    WindowClass windowClass;
    windowClass.name = lpWndClass->lpszClassName;
    windowClass.classStyle = lpWndClass->style;
    windowClass.cursor = lpWndClass->hCursor;
    windowClass.background = lpWndClass->hbrBackground;
    // DefWindowProc is stored as null, meaning no procedure of its own; GetClassInfo turns null
    // back into DefWindowProc.
    windowClass.procedure =
        lpWndClass->lpfnWndProc == &::DefWindowProc ? nullptr : lpWndClass->lpfnWndProc;
    RegisterWindowClass(std::move(windowClass));
    return 1;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR lpClassName, WNDCLASS* lpWndClass) {
    const WindowClass* windowClass = FindWindowClass(lpClassName);
    if (windowClass == nullptr || lpWndClass == nullptr) {
        return FALSE;
    }
    *lpWndClass = WNDCLASS{};
    lpWndClass->style = windowClass->classStyle;
    lpWndClass->lpfnWndProc = windowClass->procedure ? windowClass->procedure : &::DefWindowProc;
    lpWndClass->hCursor = windowClass->cursor;
    lpWndClass->hbrBackground = windowClass->background;
    // The name points into the registered class's own string, so the caller must neither free nor
    // change it.
    lpWndClass->lpszClassName = windowClass->name.c_str();
    return TRUE;
}

// There is nothing to load here. Both functions report success so that startup code checking the
// result carries on.
BOOL InitCommonControls() {
    return TRUE;
}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    return TRUE;
}
