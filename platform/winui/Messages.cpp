// Sending, posting and dispatching messages; timers; window text; mouse and keyboard state.

#include "User32.h"
#include "WinApp.h"
#include "Wnd.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Windows.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace winui::detail {

namespace {

// Holds pointers to frames that live in running CallWindow calls, innermost last. An entry is
// valid only until its call returns, so keep copies, as MessagesInProgress does, and not the
// pointers.
thread_local std::vector<CurrentMessage*> messageStack;
// Head of a chain of nested scopes linked through outer_; null while no input is being delivered
// under a scope.
thread_local PendingInputScope* innermostInput = nullptr;

// Input that a PeekMessage flush took out of Qt's queues, handed out one by one.
std::deque<MSG>& PeekedInput() {
    static std::deque<MSG> peeked;
    return peeked;
}

// Both limits 0 means no filter, following the PeekMessage convention; otherwise both ends are
// included.
bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Two closed ranges overlap when each starts no later than the other ends. A filter of 0x100 to
// 0x200 thus touches the mouse range through WM_MOUSEMOVE, 0x200, alone.
bool Overlaps(UINT min, UINT max, UINT first, UINT last) {
    return (min == 0 && max == 0) || (min <= last && max >= first);
}

// Drops keyboard and mouse events while installed, keeping a message for each.
class InputDropFilter : public QObject {
public:
    InputDropFilter(UINT min, UINT max) : min_(min), max_(max) {}
    int dropped = 0;

protected:
    // Returning true swallows the event, false lets Qt deliver it. Objects that are not widgets
    // are passed over, so input sent to a native window first reaches its widget and is caught
    // there once.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        MSG msg{};
        msg.hwnd = WindowOfWidget(widget);
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                msg.message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
                msg.wParam = static_cast<WPARAM>(key->key() & 0xFFFF);
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // The button messages come in threes of down, up and double-click, starting at
                // WM_LBUTTONDOWN, 0x201. The right button adds 3 and the middle one 6, so
                // releasing the right button gives 0x201 + 3 + 1 = 0x205, WM_RBUTTONUP.
                int base = mouse->button() == Qt::RightButton
                               ? 3
                               : (mouse->button() == Qt::MiddleButton ? 6 : 0);
                msg.message = event->type() == QEvent::MouseMove ? WM_MOUSEMOVE
                              : event->type() == QEvent::MouseButtonRelease
                                  ? WM_LBUTTONDOWN + static_cast<UINT>(base + 1)
                              : event->type() == QEvent::MouseButtonDblClick
                                  ? WM_LBUTTONDOWN + static_cast<UINT>(base + 2)
                                  : WM_LBUTTONDOWN + static_cast<UINT>(base);
                QPoint p = mouse->position().toPoint();
                msg.lParam = MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
                break;
            }
            case QEvent::Wheel:
                msg.message = WM_MOUSEWHEEL;
                break;
            default:
                return false;
        }
        // Input outside the requested range is not taken: it goes on to its widget as usual.
        if (!InRange(msg.message, min_, max_)) {
            return false;
        }
        msg.time = ::GetTickCount();
        PeekedInput().push_back(msg);
        ++dropped;
        return true;
    }

private:
    UINT min_;
    UINT max_;
};

// Finds the oldest kept message that fits the window and range; a null window accepts any. Without
// remove it stays in place and the next peek finds it again.
bool TakePeekedInput(MSG* out, HWND hwnd, UINT min, UINT max, bool remove) {
    auto& peeked = PeekedInput();
    for (auto it = peeked.begin(); it != peeked.end(); ++it) {
        if ((hwnd == nullptr || it->hwnd == hwnd) && InRange(it->message, min, max)) {
            if (out != nullptr) {
                *out = *it;
            }
            if (remove) {
                // Erasing invalidates the iterator, which is why the message is copied first and
                // the loop is left right after.
                peeked.erase(it);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

CurrentMessage* TopMessage() {
    return messageStack.empty() ? nullptr : messageStack.back();
}

// Copies the frames, outermost first, so the result stays usable after the calls it describes have
// returned.
std::vector<CurrentMessage> MessagesInProgress() {
    std::vector<CurrentMessage> messages;
    messages.reserve(messageStack.size());
    for (const CurrentMessage* frame : messageStack) {
        messages.push_back(*frame);
    }
    return messages;
}

// Central path of a message into a window: a CWnd gets it through WindowProc, a window without one
// through DefWindowProc. An unknown handle yields 0 and leaves the defaulted flag untouched.
LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   const QtDefault* qtDefault, bool* defaulted) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return 0;
    }
    CWnd* wnd = state->wnd;
    // The last field starts as false. Code running inside the handler reaches this frame through
    // TopMessage, and the flag is read back once the handler has returned.
    CurrentMessage frame{hwnd, message, wParam, lParam, qtDefault, false};
    messageStack.push_back(&frame);
    // The handler may destroy the window, so nothing below touches state or wnd again.
    LRESULT result = wnd != nullptr ? wnd->WindowProc(message, wParam, lParam)
                                    : ::DefWindowProc(hwnd, message, wParam, lParam);
    messageStack.pop_back();
    if (defaulted != nullptr) {
        *defaulted = frame.defaulted;
    }
    return result;
}

// True means that the message was consumed and must not be dispatched. Without an application
// object the window tree is walked directly.
bool PreTranslate(MSG* msg) {
    if (CWinApp* app = AfxGetApp()) {
        return app->PreTranslateMessage(msg) != FALSE;
    }
    return CWnd::WalkPreTranslateTree(nullptr, msg) != FALSE;
}

void DispatchQueuedMessage(const MSG& msg) {
    // Pretranslation takes a modifiable message, so it works on a copy, and that copy, with any
    // changes, is what gets dispatched.
    MSG copy = msg;
    // The window may have been destroyed while the message waited in the queue. Messages with no
    // window are let through, as pretranslation can still act on them.
    if (copy.hwnd != nullptr && !WindowExists(copy.hwnd)) {
        return;
    }
    if (!PreTranslate(&copy)) {
        ::DispatchMessage(&copy);
    }
}

// Puts itself in front of the scope that was innermost so far, and the destructor puts that one
// back. Scopes therefore have to end in the reverse order of their creation, as local variables
// do.
PendingInputScope::PendingInputScope(const MSG& msg, std::function<void()> dispatch)
    : msg_(msg), dispatch_(std::move(dispatch)), outer_(innermostInput) {
    innermostInput = this;
}

PendingInputScope::~PendingInputScope() {
    innermostInput = outer_;
}

// Lets code that already holds the input message deliver it early. It works once per scope, and
// just for the innermost one when window and message number agree; otherwise it returns false.
bool DispatchPendingInput(const MSG& msg) {
    PendingInputScope* scope = innermostInput;
    if (scope == nullptr || scope->dispatched_ || scope->msg_.hwnd != msg.hwnd ||
        scope->msg_.message != msg.message) {
        return false;
    }
    // Set before the call, so a handler that dispatches the same message again gets false instead
    // of recursing.
    scope->dispatched_ = true;
    scope->dispatch_();
    return true;
}

// Tells the parent in the form that the ON_CONTROL entries match: id 1001 (0x3E9) with code 1
// gives a wParam of 0x000103E9. Windows that are not children have nobody to tell and get 0.
LRESULT NotifyParent(HWND control, UINT code) {
    WindowState* state = FindWindowState(control);
    if (state == nullptr || !state->IsChild()) {
        return 0;
    }
    return ::SendMessage(state->parent, WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(state->id), static_cast<WORD>(code)),
                         reinterpret_cast<LPARAM>(control));
}

// Returns a reference, so callers both read and set the window through it.
HWND& LockoutNotifyWindow() {
    static HWND lockout = nullptr;
    return lockout;
}

}  // namespace winui::detail

using namespace winui::detail;

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return OnGui([&]() -> LRESULT { return CallWindow(hWnd, Msg, wParam, lParam); });
}

// Queues the message and returns without waiting for a handler. A null or unknown window is
// refused with FALSE, so this cannot be used for messages without a window.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == nullptr || !WindowExists(hWnd)) {
        return FALSE;
    }
    MSG msg{hWnd, Msg, wParam, lParam, ::GetTickCount(), POINT{0, 0}};
    return Post(msg) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) {
        return 0;
    }
    return OnGui([&]() -> LRESULT {
        // A timer started with a callback carries its address in lParam. The callback is run in
        // place of the window's handler, and the result is 0.
        if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
            auto procedure = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
            procedure(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
            return 0;
        }
        return CallWindow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    });
}

BOOL TranslateMessage(const MSG*) {
    return TRUE;
}

void PostQuitMessage(int nExitCode) {
    OnGui([&] { RequestQuit(nExitCode); });
}

// Looks in a fixed order: a requested quit, then posted messages, then keyboard and mouse input.
// Each source is consulted only when the ones before it had nothing that fits.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    return OnGui([&]() -> BOOL {
        bool remove = (wRemoveMsg & PM_REMOVE) != 0;
        ServeSentCalls();
        // The quit request is not cleared here, so later peeks report WM_QUIT again. A filter that
        // leaves it out, such as one for mouse messages, goes on to the queues.
        if (QuitRequested() && InRange(WM_QUIT, wMsgFilterMin, wMsgFilterMax)) {
            if (lpMsg != nullptr) {
                *lpMsg =
                    MSG{nullptr, WM_QUIT, static_cast<WPARAM>(QuitCode()), 0, ::GetTickCount(), {}};
            }
            return TRUE;
        }
        if (TakePosted(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) {
            return TRUE;
        }
        bool wantsInput = Overlaps(wMsgFilterMin, wMsgFilterMax, WM_KEYFIRST, WM_KEYLAST) ||
                          Overlaps(wMsgFilterMin, wMsgFilterMax, WM_MOUSEFIRST, WM_MOUSELAST);
        if (!wantsInput) {
            return FALSE;
        }
        // Input set aside by an earlier flush is older than what Qt still holds, so it is handed
        // out first.
        if (TakePeekedInput(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) {
            return TRUE;
        }
        if (!remove) {
            return FALSE;  // queued Qt input cannot be looked at without taking it
        }
        // Take the input that queued up: let Qt read it in, dropping it on the way, while posted
        // messages and timers wait.
        InputDropFilter filter(
            wMsgFilterMin == 0 && wMsgFilterMax == 0 ? WM_KEYFIRST : wMsgFilterMin,
            wMsgFilterMin == 0 && wMsgFilterMax == 0 ? WM_MOUSELAST : wMsgFilterMax);
        // Installed on the application, the filter sees events before their receivers do. Paint
        // and other events it does not take are still delivered, so handlers can run inside this
        // peek.
        qApp->installEventFilter(&filter);
        HoldDispatch(true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        // The hold has to be lifted and the filter removed before the lambda returns, since the
        // filter is a local object.
        HoldDispatch(false);
        qApp->removeEventFilter(&filter);
        // One flush can catch several messages. The first match is returned, and the others wait
        // in the kept queue for the next peeks.
        return TakePeekedInput(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true) ? TRUE : FALSE;
    });
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) {
        return ::DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

DWORD GetMessagePos() {
    QPoint p = OnGui([] { return PointerPosition(); });
    // Each coordinate is cut to 16 bits, so a negative one has to be read back with GET_X_LPARAM
    // or GET_Y_LPARAM, not LOWORD.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

LONG GetMessageTime() {
    return static_cast<LONG>(::GetTickCount());
}

BOOL InSendMessage() {
    return FALSE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    return OnGui([&]() -> UINT_PTR {
        if (!EnsureGuiThread()) {
            return 0;
        }
        if (hWnd != nullptr && !WindowExists(hWnd)) {
            return 0;
        }
        UINT_PTR id = nIDEvent;
        if (hWnd == nullptr) {
            // Timers without a window get an id of their own when the caller passes 0: the first
            // one is 0x7F01, as the counter is raised before use.
            static UINT_PTR nextThreadTimer = 0x7F00;
            id = nIDEvent != 0 ? nIDEvent : ++nextThreadTimer;
        }
        StartTimer(hWnd, id, uElapse, lpTimerFunc);
        // 0 would read as failure, so a window timer with id 0 reports 1.
        return hWnd == nullptr ? id : (id != 0 ? id : 1);
    });
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    return OnGui([&]() -> BOOL { return StopTimer(hWnd, uIDEvent) ? TRUE : FALSE; });
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    if (!IsWindow(hWnd)) {
        return FALSE;
    }
    ::SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""));
    return TRUE;
}

// The buffer is emptied before the message goes out, so an unknown window leaves a valid empty
// string and a length of 0.
int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    lpString[0] = '\0';
    return static_cast<int>(::SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                          reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
    return static_cast<int>(::SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCTSTR lpString) {
    HWND item = ::GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr && ::SetWindowText(item, lpString);
}

// A missing control also empties the buffer, so the caller does not go on with old text.
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPTSTR lpString, int cchMax) {
    HWND item = ::GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(::GetWindowText(item, lpString, cchMax));
}

// The same bits are printed either way: 0xFFFFFFFF gives -1 when signed and 4294967295 when not.
// 32 characters hold the longest of these with room to spare.
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    char text[32];
    if (bSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    } else {
        std::snprintf(text, sizeof text, "%u", uValue);
    }
    return SetDlgItemText(hDlg, nIDDlgItem, text);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Set to FALSE at the start so that each early return reports failure. This flag is the way to
    // tell a typed 0 from text that is no number.
    if (lpTranslated != nullptr) {
        *lpTranslated = FALSE;
    }
    HWND item = ::GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) {
        return 0;
    }
    int length = ::GetWindowTextLength(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowText(item, text.data(), length + 1);
    // Cuts the string at the first terminator, because the text fetched may be shorter than the
    // length asked for beforehand.
    text.resize(std::strlen(text.c_str()));
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    // A sign is accepted for signed reads alone; in an unsigned read "-5" fails at the digit test
    // below.
    if (bSigned && i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        return 0;
    }
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after each digit, so the value never exceeds 32 bits before the next
        // multiplication and the 64-bit arithmetic cannot overflow, however long the text is.
        if (value > 0xFFFFFFFFull) {
            return 0;
        }
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    // Only blanks may follow the digits: "12 " gives 12, while "12a" fails as a whole.
    if (i != text.size()) {
        return 0;
    }
    if (bSigned) {
        long long signedValue =
            negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not.
        if (signedValue < INT_MIN || signedValue > INT_MAX) {
            return 0;
        }
        if (lpTranslated != nullptr) {
            *lpTranslated = TRUE;
        }
        return static_cast<UINT>(static_cast<int>(signedValue));
    }
    if (lpTranslated != nullptr) {
        *lpTranslated = TRUE;
    }
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = ::GetDlgItem(hDlg, nIDButton);
    if (item == nullptr) {
        return FALSE;
    }
    ::SendMessage(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// A missing control gives 0, the same value as an unchecked button.
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND item = ::GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(::SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

// Goes through every id in the range, ends included, and skips ids without a control. If
// nIDCheckButton lies outside the range, all the buttons end up unchecked.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (HWND item = ::GetDlgItem(hDlg, id)) {
            ::SendMessage(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (lpEventTrack == nullptr) {
        return FALSE;
    }
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(lpEventTrack->hwndTrack);
        // A query overwrites the caller's structure with the tracking of the window under the
        // pointer. It comes before the check of the given window, since it does not use that one.
        if (lpEventTrack->dwFlags & TME_QUERY) {
            HWND hover = CurrentHoverWindow();
            WindowState* tracked = FindWindowState(hover);
            lpEventTrack->dwFlags = tracked ? tracked->trackFlags : 0;
            lpEventTrack->hwndTrack = tracked ? hover : nullptr;
            lpEventTrack->dwHoverTime = tracked ? tracked->hoverTimeMs : 0;
            return TRUE;
        }
        if (state == nullptr) {
            return FALSE;
        }
        DWORD kinds = lpEventTrack->dwFlags & (TME_HOVER | TME_LEAVE);
        if (lpEventTrack->dwFlags & TME_CANCEL) {
            state->trackFlags &= ~kinds;
            return TRUE;
        }
        state->trackFlags |= kinds;
        if (kinds & TME_HOVER) {
            state->hoverTimeMs = lpEventTrack->dwHoverTime;
        }
        if (CurrentHoverWindow() != lpEventTrack->hwndTrack) {
            // Not over the window: the leave is due at once.
            if (kinds & TME_LEAVE) {
                // Both requests are used up here, and the message is posted, so it arrives after
                // this call has returned.
                state->trackFlags &= ~(TME_LEAVE | TME_HOVER);
                ::PostMessage(lpEventTrack->hwndTrack, WM_MOUSELEAVE, 0, 0);
            }
        } else if (kinds & TME_HOVER) {
            ArmHoverNow(lpEventTrack->hwndTrack);
        }
        return TRUE;
    });
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) {
        return FALSE;
    }
    QPoint p = OnGui([] { return ClipPointer(PointerPosition()); });
    *lpPoint = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    OnGui([&] {
        NotePointer(QPoint(x, y));
        QCursor::setPos(x, y);
    });
    return TRUE;
}

namespace {
struct CursorClipping {
    bool on = false;
    RECT rect{0, 0, 0, 0};
};
CursorClipping& Clipping() {
    static CursorClipping clipping;
    return clipping;
}
}  // namespace

// The right and bottom edges are exclusive: with a rectangle from 0 to 100, x = 150 becomes 99. An
// empty or inverted rectangle is treated as no clipping, because std::clamp requires its lower
// limit not to exceed the upper one.
QPoint winui::detail::ClipPointer(QPoint screen) {
    const CursorClipping& clip = Clipping();
    if (!clip.on || clip.rect.right <= clip.rect.left || clip.rect.bottom <= clip.rect.top) {
        return screen;
    }
    return QPoint(std::clamp<int>(screen.x(), clip.rect.left, clip.rect.right - 1),
                  std::clamp<int>(screen.y(), clip.rect.top, clip.rect.bottom - 1));
}

BOOL ClipCursor(const RECT* lpRect) {
    // The desktop's pointer is not ours to confine: the mouse positions the windows see are kept
    // inside the rectangle instead, which is what a program confining the cursor relies on.
    OnGui([&] {
        // Null just switches the clipping off; the old rectangle stays stored but is not used.
        Clipping().on = lpRect != nullptr;
        if (lpRect != nullptr) {
            Clipping().rect = *lpRect;
        }
    });
    return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
    if (lpRect == nullptr) {
        return FALSE;
    }
    OnGui([&] {
        // While nothing is clipped, the rectangle reported is the whole screen, from 0,0 to its
        // width and height.
        if (Clipping().on) {
            *lpRect = Clipping().rect;
        } else {
            *lpRect = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        }
    });
    return TRUE;
}

int ShowCursor(BOOL bShow) {
    static int counter = 0;
    counter += bShow ? 1 : -1;
    return counter;
}

// Knows the modifier keys and three mouse buttons and reports every other key as up. Left and
// right variants of a modifier give the same answer, as Qt's modifier flags do not separate them.
SHORT GetKeyState(int nVirtKey) {
    return OnGui([&]() -> SHORT {
        Qt::KeyboardModifiers modifiers =
            QGuiApplication::queryKeyboardModifiers() | InputModifiers();
        Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        bool down = false;
        switch (nVirtKey) {
            case VK_SHIFT:
            case VK_LSHIFT:
            case VK_RSHIFT:
                down = modifiers & Qt::ShiftModifier;
                break;
            case VK_CONTROL:
            case VK_LCONTROL:
            case VK_RCONTROL:
                down = modifiers & Qt::ControlModifier;
                break;
            case VK_MENU:
            case VK_LMENU:
            case VK_RMENU:
                down = modifiers & Qt::AltModifier;
                break;
            case VK_LBUTTON:
                down = buttons & Qt::LeftButton;
                break;
            case VK_RBUTTON:
                down = buttons & Qt::RightButton;
                break;
            case VK_MBUTTON:
                down = buttons & Qt::MiddleButton;
                break;
            default:
                break;
        }
        // The high bit marks a pressed key, which makes the SHORT negative, so tests for less than
        // 0 and for the 0x8000 bit both work.
        return static_cast<SHORT>(down ? 0x8000 : 0);
    });
}

SHORT GetAsyncKeyState(int vKey) {
    return GetKeyState(vKey);
}

UINT GetDoubleClickTime() {
    return 500;
}

BOOL MessageBeep(UINT) {
    OnGui([] { QApplication::beep(); });
    return TRUE;
}

// Counts milliseconds on the steady clock, so changes of the system time do not affect it. The cut
// to 32 bits wraps about every 49.7 days; subtracting two values as DWORD still gives the right
// interval across one wrap.
DWORD GetTickCount() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
