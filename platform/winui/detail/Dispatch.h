#pragma once

// How messages reach a window's CWnd, and what "the current message" is for Default().

#include "winui/WinDef.h"

#include <functional>
#include <vector>

namespace winui::detail {

struct WindowState;

// What DefWindowProc does for the message that a Qt event turned into: the Qt widget's own
// handling of that event.
using QtDefault = std::function<LRESULT()>;

struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const QtDefault* qtDefault = nullptr;
    bool defaulted = false;  // the Qt default ran
};

// The innermost message being processed on this thread; nullptr outside any.
CurrentMessage* TopMessage();
// The messages being processed on this thread, outermost first.
std::vector<CurrentMessage> MessagesInProgress();

// Calls the window's WindowProc as the framework does for every message: the message becomes
// the thread's current one for the call. qtDefault (may be null) is the Qt-side default.
LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   const QtDefault* qtDefault = nullptr, bool* defaulted = nullptr);

// PreTranslateMessage of the application (or the walk from the message's window), then dispatch.
void DispatchQueuedMessage(const MSG& msg);
bool PreTranslate(MSG* msg);

// Runs the given dispatch as the one IsDialogMessage may perform itself for input that is being
// pre-translated (returns whether an input dispatch was pending and ran).
bool DispatchPendingInput(const MSG& msg);
class PendingInputScope {
public:
    PendingInputScope(const MSG& msg, std::function<void()> dispatch);
    ~PendingInputScope();
    bool Dispatched() const { return dispatched_; }

private:
    friend bool DispatchPendingInput(const MSG& msg);
    MSG msg_;
    std::function<void()> dispatch_;
    bool dispatched_ = false;
    PendingInputScope* outer_ = nullptr;
};

// Sends a message to a window's parent as a notification (WM_COMMAND with the control id).
LRESULT NotifyParent(HWND control, UINT code);

// What DefWindowProc answers to WM_CTLCOLORxxx: the system colours and brush.
LRESULT DefaultCtlColor(HDC dc, UINT message);

// Whether notifications to this window are locked out (UpdateData in progress).
HWND& LockoutNotifyWindow();

}  // namespace winui::detail
