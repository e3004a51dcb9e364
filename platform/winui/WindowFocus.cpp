// The keyboard focus, activation, the foreground window, and mouse capture.

#include "User32.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/WindowInternal.h"
#include "detail/Windows.h"

#include <QApplication>
#include <QPointer>

namespace winui::detail {

HWND& CaptureWindow() {
    static HWND capture = nullptr;
    return capture;
}

void ActivateTopLevel(WindowState& state) {
    WindowState* top = FindWindowState(TopLevelOf(state.hwnd));
    if (top == nullptr || top->widget == nullptr || !top->widget->isVisible()) {
        return;
    }
    PlaceInZOrder(*top, HWND_TOP);
    top->widget->activateWindow();
    QApplication::setActiveWindow(top->widget);
}

bool IsInputBlocked(const WindowState& state) {
    WindowState* top = FindWindowState(TopLevelOf(state.hwnd));
    return top != nullptr && (top->style & WS_DISABLED) != 0;
}

}  // namespace winui::detail

using namespace winui::detail;

namespace {

// A window hidden itself that was given the focus, as Win32 allows: Qt focuses it only once it
// is shown, so until the focus moves on it is the focus GetFocus reports, while no control of
// its window takes the keys meant for it.
struct HiddenFocus {
    HWND hwnd = nullptr;
    QPointer<QWidget> top;  // its top-level window
};

HiddenFocus& ParkedFocus() {
    static HiddenFocus parked;
    return parked;
}

}  // namespace

HWND GetFocus() {
    return OnGui([]() -> HWND {
        QWidget* focus = QApplication::focusWidget();
        HiddenFocus& parked = ParkedFocus();
        if (focus == nullptr && parked.hwnd != nullptr && WindowExists(parked.hwnd) &&
            parked.top != nullptr && parked.top == QApplication::activeWindow()) {
            return parked.hwnd;
        }
        return WindowOfWidget(focus);
    });
}

HWND SetFocus(HWND hWnd) {
    return OnGui([&]() -> HWND {
        HWND previous = WindowOfWidget(QApplication::focusWidget());
        if (hWnd == nullptr) {
            ParkedFocus() = {};
            if (QWidget* focus = QApplication::focusWidget()) {
                focus->clearFocus();
            }
            return previous;
        }
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        HiddenFocus& parked = ParkedFocus();
        if (previous == nullptr && parked.hwnd != nullptr && WindowExists(parked.hwnd) &&
            parked.top != nullptr && parked.top == QApplication::activeWindow()) {
            previous = parked.hwnd;
        }
        if (previous == hWnd) {
            return previous;
        }
        parked = {};
        // Focus moves within its window and never takes activation from another window of ours
        // that takes input: in an inactive window it becomes the control that has the focus
        // once the window is active again. Only while none of ours is active and usable (a box
        // just ended) does the window take the activation, unless it is disabled under a
        // running modal dialog.
        WindowState* top = FindWindowState(TopLevelOf(hWnd));
        QWidget* active = QApplication::activeWindow();
        WindowState* activeState =
            active != nullptr ? FindWindowState(WindowOfWidget(active)) : nullptr;
        const bool activeUsable =
            activeState != nullptr && active->isVisible() && !(activeState->style & WS_DISABLED);
        if (top != nullptr && !activeUsable && !(top->style & WS_DISABLED)) {
            ActivateTopLevel(*state);
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return previous;
            }
        }
        if (state->widget->isHidden() && state->widget->isEnabled()) {
            // A window hidden itself takes the focus as in Win32: the control that had it in
            // its window loses it, and Qt gives it the focus when it is shown.
            QWidget* window = state->widget->window();
            if (QWidget* focus = QApplication::focusWidget();
                focus != nullptr && focus->window() == window) {
                focus->clearFocus();
            }
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return previous;
            }
            parked = {hWnd, window};
        }
        state->widget->setFocus(Qt::OtherFocusReason);
        return previous;
    });
}

HWND GetActiveWindow() {
    return OnGui([]() -> HWND { return WindowOfWidget(QApplication::activeWindow()); });
}

HWND SetActiveWindow(HWND hWnd) {
    return OnGui([&]() -> HWND {
        HWND previous = WindowOfWidget(QApplication::activeWindow());
        if (WindowState* state = FindWindowState(hWnd)) {
            ActivateTopLevel(*state);
        }
        return previous;
    });
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND hWnd) {
    return SetActiveWindow(hWnd) != nullptr || IsWindow(hWnd);
}

BOOL BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND SetCapture(HWND hWnd) {
    return OnGui([&]() -> HWND {
        HWND previous = CaptureWindow();
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return previous;
        }
        if (previous == hWnd) {
            return previous;
        }
        if (WindowState* old = FindWindowState(previous)) {
            old->widget->releaseMouse();
        }
        CaptureWindow() = hWnd;
        if (state->widget->isVisible()) {
            state->widget->grabMouse();
        }
        if (previous != nullptr && WindowExists(previous)) {
            CallWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
        }
        return previous;
    });
}

BOOL ReleaseCapture() {
    return OnGui([]() -> BOOL {
        HWND previous = CaptureWindow();
        if (previous == nullptr) {
            return TRUE;
        }
        CaptureWindow() = nullptr;
        if (WindowState* state = FindWindowState(previous)) {
            state->widget->releaseMouse();
            CallWindow(previous, WM_CAPTURECHANGED, 0, 0);
        }
        return TRUE;
    });
}

HWND GetCapture() {
    return OnGui([]() -> HWND {
        HWND capture = CaptureWindow();
        return WindowExists(capture) ? capture : nullptr;
    });
}
