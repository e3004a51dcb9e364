// The dialog class (#32770) and the dialog manager: DefDlgProc, IsDialogMessage, tab order.

#include "DC.h"
#include "Dialog.h"
#include "User32.h"
#include "detail/DialogSupport.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Windows.h"

#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <mutex>
#include <vector>

namespace winui::detail {

namespace {

// Guards Observer(). Being a function-local static, it is built on first use and so is ready even
// when another static initializer calls in.
std::mutex& ObserverLock() {
    static std::mutex lock;
    return lock;
}

// The caller must hold ObserverLock() for as long as it uses the returned reference. An empty
// function means that nobody is observing.
winui::ModalObserver& Observer() {
    static winui::ModalObserver observer;
    return observer;
}

// Tests the window's own style bits and not its ancestors', so controls of a dialog that is still
// hidden count as usable, which IsWindowVisible would deny.
bool Usable(HWND hwnd) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(hwnd, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls of a dialog in tab order, entering children that are control parents.
void Flatten(HWND parent, std::vector<HWND>* out) {
    // Sibling order is the tab order, so changing the z-order of the controls also changes where
    // Tab goes.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtr(child, GWL_EXSTYLE));
        // A control parent is replaced by its children. When it is hidden or disabled it goes into
        // the list as itself, which keeps its children out of reach, and the Usable test of the
        // callers then passes over it.
        if ((exStyle & WS_EX_CONTROLPARENT) && Usable(child)) {
            Flatten(child, out);
        } else {
            out->push_back(child);
        }
    }
}

// With a message the control can answer for that one key, which is passed in wParam. With null it
// describes itself in general, for example as a default button.
UINT DlgCode(HWND hwnd, const MSG* msg) {
    return static_cast<UINT>(
        ::SendMessage(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// Does nothing for a null target, so the result of a search that found no control can be passed
// straight in.
void SetDialogFocus(HWND dialog, HWND target) {
    if (target == nullptr) {
        return;
    }
    ::SetFocus(target);
    // Tabbing into an edit selects its text.
    if (DlgCode(target, nullptr) & DLGC_HASSETSEL) {
        ::SendMessage(target, EM_SETSEL, 0, -1);
    }
    (void)dialog;
}

// Asks the controls what they are instead of reading their styles, and takes the first in tab
// order that answers as a default button, even if it is hidden or disabled.
HWND FindDefaultButton(HWND dialog) {
    std::vector<HWND> controls;
    Flatten(dialog, &controls);
    for (HWND control : controls) {
        if (DlgCode(control, nullptr) & DLGC_DEFPUSHBUTTON) {
            return control;
        }
    }
    return nullptr;
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Maps a dialog to the font that DefDlgProc deletes on WM_NCDESTROY. The map is allocated once and
// not freed, so no destructor at exit can remove it while windows are still going away.
std::map<HWND, HFONT>& DialogFonts() {
    static auto* fonts = new std::map<HWND, HFONT>;
    return *fonts;
}

// Queues the call to the observer instead of making it here, so it runs once the event loop of the
// widget's thread gets to it. With the widget as context object, Qt drops the call if the widget
// is destroyed first.
void AnnounceModalRun(const winui::ModalRun& run) {
    WindowState* state = FindWindowState(run.hwnd);
    if (state == nullptr) {
        return;
    }
    HWND hwnd = run.hwnd;
    QMetaObject::invokeMethod(
        state->widget,
        [run, hwnd] {
            // The observer is copied under the lock and called after the lock is released. The
            // mutex is not recursive, so an observer that calls SetModalObserver would otherwise
            // deadlock.
            winui::ModalObserver observer;
            {
                std::lock_guard guard(ObserverLock());
                observer = Observer();
            }
            // The dialog may have been closed between queueing and running, so the handle is
            // checked again.
            if (observer && ::IsWindow(hwnd)) {
                observer(run);
            }
        },
        Qt::QueuedConnection);
}

void RegisterDialogClass() {
    WindowClass dialogs;
    dialogs.name = "#32770";
    dialogs.classStyle = CS_DBLCLKS | CS_SAVEBITS;
    dialogs.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    dialogs.procedure = &DialogProc;
    dialogs.makeWidget = [](WindowState&, QWidget* parent) -> QWidget* {
        auto* widget = new WindowWidget(parent);
        // Tells Qt that the widget paints all its pixels itself, so Qt need not erase it first.
        // The background comes from WM_ERASEBKGND in DefDlgProc.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        return widget;
    };
    RegisterWindowClass(std::move(dialogs));
}

}  // namespace winui::detail

using namespace winui::detail;

// Returns the observer that was set before, so a caller can put it back later. Passing an empty
// function stops the reports.
winui::ModalObserver winui::SetModalObserver(ModalObserver observer) {
    std::lock_guard guard(ObserverLock());
    ModalObserver previous = std::move(Observer());
    Observer() = std::move(observer);
    return previous;
}

// Default handling for dialog windows, also used as the procedure of the dialog class. Cases that
// break out of the switch, and messages not listed, go on to DefWindowProc. An unknown handle
// gives 0.
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return OnGui([&]() -> LRESULT {
        WindowState* state = FindWindowState(hDlg);
        if (state == nullptr) {
            return 0;
        }
        switch (Msg) {
            case WM_ERASEBKGND: {
                HDC dc = reinterpret_cast<HDC>(wParam);
                // The dialog is asked for its own background brush first, so a WM_CTLCOLORDLG
                // handler can recolour it. A null answer falls back to the default colour.
                auto brush = reinterpret_cast<HBRUSH>(
                    ::SendMessage(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
                if (brush == nullptr) {
                    brush = reinterpret_cast<HBRUSH>(DefaultCtlColor(dc, WM_CTLCOLORDLG));
                }
                RECT client{};
                ::GetClientRect(hDlg, &client);
                ::FillRect(dc, &client, brush);
                return TRUE;
            }
            case WM_CLOSE: {
                // A disabled Cancel button blocks closing with a beep, while a dialog without one
                // still gets IDCANCEL. The command is posted, so WM_CLOSE has returned before the
                // dialog reacts.
                HWND cancel = ::GetDlgItem(hDlg, IDCANCEL);
                if (cancel != nullptr && !::IsWindowEnabled(cancel)) {
                    ::MessageBeep(0);
                } else {
                    ::PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(cancel));
                }
                return 0;
            }
            case WM_NCDESTROY: {
                auto& fonts = DialogFonts();
                auto found = fonts.find(hDlg);
                if (found != fonts.end()) {
                    ::DeleteObject(found->second);
                    fonts.erase(found);
                }
                break;
            }
            case DM_GETDEFID:
                // An id set by DM_SETDEFID wins over what the buttons report. DC_HASDEFID in the
                // high word marks a real answer: for IDOK the low word is 1, while a plain 0 means
                // there is no default.
                if (state->defaultId != 0) {
                    return MAKELONG(static_cast<WORD>(state->defaultId), DC_HASDEFID);
                }
                if (HWND button = FindDefaultButton(hDlg)) {
                    return MAKELONG(static_cast<WORD>(::GetDlgCtrlID(button)), DC_HASDEFID);
                }
                return 0;
            case DM_SETDEFID: {
                // The old id must be read before the new one is stored, or DM_GETDEFID would
                // already return the new one and the old button would keep its default look.
                UINT old = LOWORD(::SendMessage(hDlg, DM_GETDEFID, 0, 0));
                // Storing 0 makes DM_GETDEFID search the controls again.
                state->defaultId = static_cast<UINT>(wParam);
                // The button is asked what it is before its style changes, so a control that is
                // not a default push button does not receive BM_SETSTYLE.
                if (HWND oldButton = ::GetDlgItem(hDlg, static_cast<int>(old));
                    oldButton != nullptr && old != wParam &&
                    (DlgCode(oldButton, nullptr) & DLGC_DEFPUSHBUTTON)) {
                    ::SendMessage(oldButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
                }
                if (HWND newButton = ::GetDlgItem(hDlg, static_cast<int>(wParam));
                    newButton != nullptr && (DlgCode(newButton, nullptr) & DLGC_UNDEFPUSHBUTTON)) {
                    ::SendMessage(newButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
                }
                return TRUE;
            }
            case DM_REPOSITION:
                return 0;
            case WM_NEXTDLGCTL: {
                HWND target = nullptr;
                // The message has two forms: with a nonzero low word in lParam, wParam is the
                // window to focus; otherwise wParam gives the direction, nonzero meaning
                // backwards.
                if (LOWORD(lParam)) {
                    target = reinterpret_cast<HWND>(wParam);
                } else {
                    HWND focus = ::GetFocus();
                    // Focus outside this dialog counts as none, so the search begins at an end of
                    // the tab order.
                    if (!::IsChild(hDlg, focus)) {
                        focus = nullptr;
                    }
                    target = ::GetNextDlgTabItem(hDlg, focus, wParam != 0);
                }
                SetDialogFocus(hDlg, target);
                return 0;
            }
            case WM_GETDLGCODE:
                return 0;
            case WM_INITDIALOG:
                return TRUE;
            default:
                break;
        }
        return ::DefWindowProc(hDlg, Msg, wParam, lParam);
    });
}

// TRUE means the message has been dealt with, which includes ordinary dispatching, so the caller
// must not dispatch it again. FALSE leaves it to the caller.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
    if (lpMsg == nullptr) {
        return FALSE;
    }
    return OnGui([&]() -> BOOL {
        if (lpMsg->hwnd != hDlg && !::IsChild(hDlg, lpMsg->hwnd)) {
            return FALSE;
        }
        if (lpMsg->message == WM_KEYDOWN) {
            // The window that receives the key can claim it: DLGC_WANTMESSAGE skips the whole
            // switch, while DLGC_WANTTAB and DLGC_WANTARROWS keep just those keys. A claimed key
            // is dispatched normally below.
            UINT code = DlgCode(lpMsg->hwnd, lpMsg);
            if (!(code & DLGC_WANTMESSAGE)) {
                switch (lpMsg->wParam) {
                    case VK_TAB:
                        if (!(code & DLGC_WANTTAB)) {
                            ::SendMessage(hDlg, WM_NEXTDLGCTL,
                                          (::GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                            return TRUE;
                        }
                        break;
                    case VK_LEFT:
                    case VK_UP:
                    case VK_RIGHT:
                    case VK_DOWN:
                        if (!(code & DLGC_WANTARROWS)) {
                            bool previous = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                            HWND next = ::GetNextDlgGroupItem(hDlg, lpMsg->hwnd, previous);
                            // The search returns its starting control when the group has no other
                            // usable one. Nothing moves then, but the key is still consumed.
                            if (next != nullptr && next != lpMsg->hwnd) {
                                ::SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next),
                                              TRUE);
                                // In a radio group the selection follows the focus, so the newly
                                // focused button is clicked as well.
                                if (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) {
                                    ::SendMessage(next, BM_CLICK, 0, 0);
                                }
                            }
                            return TRUE;
                        }
                        break;
                    case VK_ESCAPE:
                    case VK_CANCEL: {
                        HWND cancel = ::GetDlgItem(hDlg, IDCANCEL);
                        // A missing Cancel button does not block the command; a disabled one does,
                        // and the key is consumed either way.
                        if (cancel == nullptr || ::IsWindowEnabled(cancel)) {
                            ::SendMessage(hDlg, WM_COMMAND, IDCANCEL,
                                          reinterpret_cast<LPARAM>(cancel));
                        }
                        return TRUE;
                    }
                    case VK_EXECUTE:
                    case VK_RETURN: {
                        HWND focus = ::GetFocus();
                        UINT focusCode = ::IsChild(hDlg, focus) ? DlgCode(focus, nullptr) : 0;
                        // A focused push button takes precedence over the dialog's default, so
                        // Enter presses the button the user has tabbed to.
                        if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                            if (::IsWindowEnabled(focus)) {
                                ::SendMessage(hDlg, WM_COMMAND,
                                              MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(focus)),
                                                         BN_CLICKED),
                                              reinterpret_cast<LPARAM>(focus));
                            }
                            return TRUE;
                        }
                        DWORD defId = static_cast<DWORD>(::SendMessage(hDlg, DM_GETDEFID, 0, 0));
                        if (HIWORD(defId) == DC_HASDEFID) {
                            HWND button = ::GetDlgItem(hDlg, LOWORD(defId));
                            // The default id may belong to no control; the command is then sent
                            // with a null handle.
                            if (button == nullptr || ::IsWindowEnabled(button)) {
                                ::SendMessage(hDlg, WM_COMMAND,
                                              MAKEWPARAM(LOWORD(defId), BN_CLICKED),
                                              reinterpret_cast<LPARAM>(button));
                            }
                        } else {
                            ::SendMessage(hDlg, WM_COMMAND, IDOK,
                                          reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDOK)));
                        }
                        return TRUE;
                    }
                    default:
                        break;
                }
            }
        }
        // Everything else of the dialog's windows is dispatched here, as Win32 does.
        if (!DispatchPendingInput(*lpMsg)) {
            ::DispatchMessage(lpMsg);
        }
        return TRUE;
    });
}

// Walks the flattened controls in a circle from hCtl to the next usable one with WS_TABSTOP.
// Returns null for a dialog without controls.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    return OnGui([&]() -> HWND {
        std::vector<HWND> controls;
        Flatten(hDlg, &controls);
        if (controls.empty()) {
            return nullptr;
        }
        auto tabStop = [](HWND hwnd) {
            return Usable(hwnd) && (::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_TABSTOP);
        };
        int count = static_cast<int>(controls.size());
        int at = -1;
        for (int i = 0; i < count; ++i) {
            if (controls[static_cast<size_t>(i)] == hCtl) {
                at = i;
            }
        }
        int step = bPrevious ? -1 : 1;
        int start = at;
        if (at < 0) {
            start = bPrevious ? 0 : count - 1;  // so that the first step lands on an end
        }
        // Counting up to and including count brings the walk back to the start, so a sole tab stop
        // finds itself.
        for (int n = 1; n <= count; ++n) {
            // The second "+ count" handles negative remainders. With 4 controls and no start,
            // backwards gives start 0, then -1, which becomes index 3; forwards gives start 3,
            // then 4, which becomes 0.
            int index = ((start + step * n) % count + count) % count;
            HWND candidate = controls[static_cast<size_t>(index)];
            if (tabStop(candidate)) {
                return candidate;
            }
        }
        return hCtl;
    });
}

// Moves within the group around hCtl, which runs from the nearest WS_GROUP control at or before it
// up to the one before the next WS_GROUP. WS_TABSTOP plays no part here.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    return OnGui([&]() -> HWND {
        std::vector<HWND> controls;
        Flatten(hDlg, &controls);
        int count = static_cast<int>(controls.size());
        int at = -1;
        for (int i = 0; i < count; ++i) {
            if (controls[static_cast<size_t>(i)] == hCtl) {
                at = i;
            }
        }
        if (at < 0) {
            return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
        }
        auto groupStart = [&](int i) {
            return (::GetWindowLongPtr(controls[static_cast<size_t>(i)], GWL_STYLE) & WS_GROUP) !=
                   0;
        };
        int first = at;
        // Stopping at index 0 makes the controls ahead of the first WS_GROUP a group of their own.
        while (first > 0 && !groupStart(first)) {
            --first;
        }
        int last = at;
        while (last + 1 < count && !groupStart(last + 1)) {
            ++last;
        }
        int size = last - first + 1;
        for (int n = 1; n < size; ++n) {
            // Offsets count from the start of the group and wrap inside it. For a group at 2 to 4,
            // going forward from 4 gives offset 3, which wraps to 0 and index 2; going back from 2
            // gives -1, then 2 and index 4.
            int offset = bPrevious ? (at - first - n) : (at - first + n);
            int index = first + ((offset % size) + size) % size;
            if (Usable(controls[static_cast<size_t>(index)])) {
                return controls[static_cast<size_t>(index)];
            }
        }
        return hCtl;
    });
}

// Records the result and hides the window without destroying it. Fails for windows that are not
// dialogs.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hDlg);
        if (state == nullptr || !state->isDialog) {
            return FALSE;
        }
        // Set before the window is hidden, so code that runs during the hiding already finds the
        // dialog ended and its result in place.
        state->dialogEnded = true;
        state->dialogResult = nResult;
        // The owner is enabled again by the modal run that disabled it (CDialog::DoModal),
        // never here: an owner that an outer modal dialog keeps disabled stays so.
        ::SetWindowPos(hDlg, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return TRUE;
    });
}

// Converts in place with fixed factors that do not depend on the dialog's font: 4 units across
// become 6 pixels, 8 units down become 13.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (lpRect == nullptr || !::IsWindow(hDlg)) {
        return FALSE;
    }
    lpRect->left = winui::DialogUnitsToPixelsX(lpRect->left);
    lpRect->right = winui::DialogUnitsToPixelsX(lpRect->right);
    lpRect->top = winui::DialogUnitsToPixelsY(lpRect->top);
    lpRect->bottom = winui::DialogUnitsToPixelsY(lpRect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Must agree with the factors 6/4 and 13/8 in DialogUnitsToPixelsX and DialogUnitsToPixelsY,
    // since callers may compute pixels from these numbers themselves.
    return MAKELONG(6, 13);
}
