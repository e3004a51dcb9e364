// ::DefWindowProc: what a window does with a message nobody handled.

#include "DC.h"
#include "User32.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Icons.h"
#include "detail/NonClient.h"
#include "detail/Paint.h"
#include "detail/Windows.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace winui::detail {

namespace {

// Takes virtual-key codes, not characters. Letters, digits and function keys run in sequence in
// both sets, so the offset from the first one carries over: 'C' is 'A' + 2 and becomes Qt::Key_A +
// 2. A lower-case character must not be passed in, because 'p' has the same value as VK_F1. Codes
// without a mapping give Key_unknown.
Qt::Key QtKeyOf(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(vk - 'A'));
    }
    if (vk >= '0' && vk <= '9') {
        return static_cast<Qt::Key>(Qt::Key_0 + static_cast<int>(vk - '0'));
    }
    if (vk >= VK_F1 && vk <= VK_F24) {
        return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(vk - VK_F1));
    }
    switch (vk) {
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_BACK:
            return Qt::Key_Backspace;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_UP:
            return Qt::Key_Up;
        case VK_DOWN:
            return Qt::Key_Down;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_END:
            return Qt::Key_End;
        case VK_PRIOR:
            return Qt::Key_PageUp;
        case VK_NEXT:
            return Qt::Key_PageDown;
        case VK_DELETE:
            return Qt::Key_Delete;
        case VK_INSERT:
            return Qt::Key_Insert;
        case VK_SHIFT:
            return Qt::Key_Shift;
        case VK_CONTROL:
            return Qt::Key_Control;
        case VK_MENU:
            return Qt::Key_Alt;
        default:
            return Qt::Key_unknown;
    }
}

// A message sent by code to a Qt control, not coming from a Qt event: make the Qt event for it.
LRESULT SynthesizeInput(WindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    WidgetHost* host = state.host;
    // Only a window hosted by a Qt control has a Qt handler to feed. A missing host or a generic
    // window answers 0 for every message.
    if (host == nullptr || host->IsGenericWindow()) {
        return 0;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
        // The point in lParam is signed and relative to the client area, while Qt wants it
        // relative to the widget, frame included. With a client origin of (2, 20), client point
        // (5, 7) becomes local (7, 27).
        QPoint local = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) + state.ClientOrigin();
        QPoint global = host->widget()->mapToGlobal(local);
        // These starting values describe a plain move, for which Qt expects no button. The press,
        // release and double-click cases below replace both.
        Qt::MouseButton button = Qt::NoButton;
        QEvent::Type type = QEvent::MouseMove;
        switch (message) {
            case WM_LBUTTONDOWN:
                button = Qt::LeftButton;
                type = QEvent::MouseButtonPress;
                break;
            case WM_LBUTTONUP:
                button = Qt::LeftButton;
                type = QEvent::MouseButtonRelease;
                break;
            case WM_LBUTTONDBLCLK:
                button = Qt::LeftButton;
                type = QEvent::MouseButtonDblClick;
                break;
            case WM_RBUTTONDOWN:
                button = Qt::RightButton;
                type = QEvent::MouseButtonPress;
                break;
            case WM_RBUTTONUP:
                button = Qt::RightButton;
                type = QEvent::MouseButtonRelease;
                break;
            case WM_RBUTTONDBLCLK:
                button = Qt::RightButton;
                type = QEvent::MouseButtonDblClick;
                break;
            case WM_MBUTTONDOWN:
                button = Qt::MiddleButton;
                type = QEvent::MouseButtonPress;
                break;
            case WM_MBUTTONUP:
                button = Qt::MiddleButton;
                type = QEvent::MouseButtonRelease;
                break;
            default:
                break;
        }
        // Held buttons and modifiers come only from the MK_ flags in wParam, not from the real
        // mouse or keyboard, so the sender decides what the control sees.
        Qt::MouseButtons buttons;
        if (wParam & MK_LBUTTON)
            buttons |= Qt::LeftButton;
        if (wParam & MK_RBUTTON)
            buttons |= Qt::RightButton;
        if (wParam & MK_MBUTTON)
            buttons |= Qt::MiddleButton;
        Qt::KeyboardModifiers modifiers;
        if (wParam & MK_SHIFT)
            modifiers |= Qt::ShiftModifier;
        if (wParam & MK_CONTROL)
            modifiers |= Qt::ControlModifier;
        QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                          modifiers);
        // The event is on the stack, so it is handed over by a direct call and is finished with on
        // return; it must not be posted.
        host->BaseEvent(&event);
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
        message == WM_SYSKEYUP) {
        bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // The key event carries no text and no modifiers. Typed text arrives through the WM_CHAR
        // branch instead, so a sent key-down alone inserts no letter.
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease,
                        QtKeyOf(static_cast<UINT>(wParam)), Qt::NoModifier);
        host->BaseEvent(&event);
        return 0;
    }
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        char32_t ch = static_cast<char32_t>(wParam);
        // Backspace arrives as a character in Win32, but here it is sent as a key press without
        // text, so that the control sees an editing key and not a control character to insert.
        if (ch == '\b') {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            host->BaseEvent(&event);
        } else {
            // Key code 0 marks an event that matters only for its text. wParam is taken as one
            // whole code point, so 0xE9 gives a one-letter string.
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&ch, 1));
            host->BaseEvent(&event);
        }
        return 0;
    }
    // Reached by messages in the caller's range with no event made for them, such as WM_DEADCHAR.
    return 0;
}

// Opposite edges and opposite corners share a cursor, since they resize along the same line. Any
// other hit code, the caption included, gets the arrow.
HCURSOR SizingCursor(int hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return ::LoadCursor(nullptr, IDC_SIZEWE);
        case HTTOP:
        case HTBOTTOM:
            return ::LoadCursor(nullptr, IDC_SIZENS);
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return ::LoadCursor(nullptr, IDC_SIZENWSE);
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return ::LoadCursor(nullptr, IDC_SIZENESW);
        default:
            return ::LoadCursor(nullptr, IDC_ARROW);
    }
}

// Returns the number of bytes copied without the terminator. With no buffer or no room it returns
// 0 and writes nothing; otherwise the result is terminated even when the text is cut.
int CopyText(const std::string& text, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    // One byte is kept for the terminator; the zero check above stops this subtraction from
    // wrapping. For the bytes 61 C3 A9 and a capacity of 3, count starts at 2, text[2] is a
    // continuation byte, so count drops to 1 and only 61 is copied.
    size_t count = std::min(text.size(), capacity - 1);
    // Cut at a character boundary, never inside a UTF-8 sequence.
    while (count > 0 && count < text.size() &&
           (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) {
        --count;
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

}  // namespace

// Sets the text and background colours on the DC and returns the brush that matches them, so that
// text drawn by the control blends with its fill. Message boxes, edits and list boxes use the
// window colours, the other messages the button face colours.
LRESULT DefaultCtlColor(HDC dc, UINT message) {
    bool window =
        message == WM_CTLCOLORMSGBOX || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    ::SetBkColor(dc, ::GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    ::SetTextColor(dc, ::GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

}  // namespace winui::detail

using namespace winui::detail;

// Tries three things in order: the pending Qt default of the message being handled, the window
// default in the switch, and last a made-up Qt event for mouse and key messages. An unknown handle
// answers 0.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return OnGui([&]() -> LRESULT {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return 0;
        }
        // The message a Qt event turned into goes back to the Qt widget.
        CurrentMessage* top = TopMessage();
        // All four values must match, so that another message sent from inside a handler does not
        // set off the Qt default of the outer one.
        if (top != nullptr && top->hwnd == hWnd && top->message == Msg && top->wParam == wParam &&
            top->lParam == lParam && top->qtDefault != nullptr && !top->defaulted) {
            // Marked before the call, so the Qt default runs at most once per message, even if it
            // leads back here. A repeated call goes on to the switch below.
            top->defaulted = true;
            return (*top->qtDefault)();
        }
        switch (Msg) {
            case WM_NCCREATE:
                return TRUE;
            case WM_NCCALCSIZE: {
                // With a nonzero wParam, lParam points to the larger record, whose first rectangle
                // is the one to shrink; otherwise it points to the rectangle itself.
                RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                    : reinterpret_cast<RECT*>(lParam);
                if (rect != nullptr) {
                    RECT insets = DefaultNcInsets(state->style, state->exStyle);
                    rect->left += insets.left;
                    rect->top += insets.top;
                    // Left has already moved, so the limit is the new left edge. A window from 0
                    // to 5 with insets of 4 on both sides ends as 4 to 4: empty, never inverted.
                    rect->right = std::max(rect->left, rect->right - insets.right);
                    rect->bottom = std::max(rect->top, rect->bottom - insets.bottom);
                }
                return 0;
            }
            case WM_NCHITTEST: {
                // lParam holds screen coordinates, whereas the hit test works from the window's
                // top left corner.
                QPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return DefaultHitTest(*state, screen - WindowScreenOrigin(*state));
            }
            case WM_NCPAINT: {
                // Inside a paint pass the frame is drawn at once with that pass's painter. Outside
                // one there is nothing to draw with, so the frame area is only marked for a later
                // repaint.
                if (PaintScope* scope = PaintScope::Find(hWnd)) {
                    QPainter* painter = scope->Painter();
                    // The frame is drawn in window coordinates, so any offset left on the painter
                    // must go first. The clip is set afterwards because Qt reads it in the current
                    // transform.
                    painter->resetTransform();
                    painter->setClipRegion(scope->region());
                    PaintDefaultNonClient(*state, *painter);
                } else {
                    QRegion frame = QRegion(QRect(QPoint(0, 0), state->rect.size()))
                                        .subtracted(state->ClientRectInWindow());
                    state->widget->update(frame);
                }
                return 0;
            }
            case WM_NCACTIVATE: {
                state->ncActive = wParam != 0;
                QRegion frame = QRegion(QRect(QPoint(0, 0), state->rect.size()))
                                    .subtracted(state->ClientRectInWindow());
                state->widget->update(frame);
                return TRUE;
            }
            case WM_NCLBUTTONDOWN:
                BeginNcTracking(hWnd, static_cast<int>(wParam),
                                QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
                return 0;
            case WM_NCLBUTTONDBLCLK:
                // The change goes out as WM_SYSCOMMAND and not as a direct call, so the window's
                // own procedure can still step in.
                if (wParam == HTCAPTION && (state->style & WS_MAXIMIZEBOX)) {
                    ::SendMessage(hWnd, WM_SYSCOMMAND, state->zoomed ? SC_RESTORE : SC_MAXIMIZE,
                                  lParam);
                } else if (wParam == HTSYSMENU) {
                    ::SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
                }
                return 0;
            case WM_SETCURSOR: {
                // The parent is asked first, and a nonzero answer ends the matter. A parent that
                // also defaults asks its own parent in turn, so the outermost window decides
                // first.
                if (state->IsChild()) {
                    if (::SendMessage(state->parent, WM_SETCURSOR, wParam, lParam)) {
                        return TRUE;
                    }
                }
                // The hit code is a signed 16-bit value: 0xFFFF must read as -1, not 65535.
                int hit = static_cast<SHORT>(LOWORD(lParam));
                if (hit == HTCLIENT) {
                    // A class without a cursor leaves the current one alone, which suits windows
                    // that set their own.
                    if (state->windowClass->cursor != nullptr) {
                        ::SetCursor(state->windowClass->cursor);
                        return TRUE;
                    }
                    return FALSE;
                }
                ::SetCursor(SizingCursor(hit));
                return FALSE;
            }
            case WM_MOUSEWHEEL:
                // The wheel climbs from parent to parent until a window handles it or a top-level
                // window answers 0. WM_CONTEXTMENU below climbs the same way.
                if (state->IsChild()) {
                    return ::SendMessage(state->parent, WM_MOUSEWHEEL, wParam, lParam);
                }
                return 0;
            case WM_CONTEXTMENU:
                if (state->IsChild()) {
                    return ::SendMessage(state->parent, WM_CONTEXTMENU, wParam, lParam);
                }
                return 0;
            case WM_CANCELMODE:
                // Capture held by another window is left alone.
                if (CaptureWindow() == hWnd) {
                    ::ReleaseCapture();
                }
                CancelNcTracking(hWnd);
                return 0;
            case WM_CLOSE:
                ::DestroyWindow(hWnd);
                return 0;
            case WM_SYSCOMMAND: {
                // Win32 keeps the low four bits of the command for its own use, so they are masked
                // off before comparing: 0xF062 is still 0xF060, SC_CLOSE.
                UINT command = static_cast<UINT>(wParam) & 0xFFF0;
                switch (command) {
                    case SC_CLOSE:
                        // Closing can be barred for this window or for its whole class. When it is
                        // allowed, WM_CLOSE is sent instead of destroying the window here, so the
                        // window can still decline.
                        if (!state->disabledSystemCommands.count(SC_CLOSE) &&
                            !(state->windowClass->classStyle & CS_NOCLOSE)) {
                            ::SendMessage(hWnd, WM_CLOSE, 0, 0);
                        }
                        return 0;
                    case SC_MINIMIZE:
                        ::ShowWindow(hWnd, SW_MINIMIZE);
                        return 0;
                    case SC_MAXIMIZE:
                        ::ShowWindow(hWnd, SW_MAXIMIZE);
                        return 0;
                    case SC_RESTORE:
                        ::ShowWindow(hWnd, SW_RESTORE);
                        return 0;
                    default:
                        return 0;
                }
            }
            case WM_SETTEXT: {
                const char* text = reinterpret_cast<const char*>(lParam);
                state->text = text ? text : "";
                if (!state->IsChild()) {
                    state->widget->setWindowTitle(QString::fromUtf8(state->text.c_str()));
                }
                // WS_CAPTION is made of two bits, one of them WS_BORDER. The whole mask is
                // compared so that a window with only a border does not count as having a caption.
                if ((state->style & WS_CAPTION) == WS_CAPTION) {
                    state->widget->update(LayoutNonClient(*state).caption);
                }
                return TRUE;
            }
            case WM_GETTEXT:
                return CopyText(state->text, reinterpret_cast<char*>(lParam),
                                static_cast<size_t>(wParam));
            case WM_GETTEXTLENGTH:
                // Counts UTF-8 bytes without the terminator, so a caller needs a buffer of one
                // more for WM_GETTEXT.
                return static_cast<LRESULT>(state->text.size());
            case WM_SETFONT:
                state->font = reinterpret_cast<HFONT>(wParam);
                state->widget->setFont(winui::QtFontOf(state->font));
                if (LOWORD(lParam)) {
                    state->widget->update();
                }
                return 0;
            case WM_GETFONT:
                // The window only remembers the font handle, which may have been deleted since; a
                // dead one is reported as no font.
                return winui::IsLiveGdiObject(state->font) ? reinterpret_cast<LRESULT>(state->font)
                                                           : 0;
            case WM_SETICON: {
                HICON icon = reinterpret_cast<HICON>(lParam);
                // A reference, so the old handle can be read and replaced in one place; the old
                // one goes back to the sender. A handle that is not live is still stored, but Qt's
                // window icon then stays as it was.
                HICON& slot = wParam == ICON_BIG ? state->bigIcon : state->smallIcon;
                HICON old = slot;
                slot = icon;
                if (!state->IsChild() && IsLiveIcon(icon)) {
                    state->widget->setWindowIcon(icon->icon);
                }
                state->widget->update(LayoutNonClient(*state).caption);
                return reinterpret_cast<LRESULT>(old);
            }
            case WM_GETICON:
                return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? state->bigIcon
                                                                    : state->smallIcon);
            case WM_ERASEBKGND: {
                HBRUSH brush = state->windowClass->background;
                // FALSE tells the sender that the background has not been erased.
                if (brush == nullptr) {
                    return FALSE;
                }
                QRect client = state->ClientRectInWindow();
                RECT rect{0, 0, client.width(), client.height()};
                ::FillRect(reinterpret_cast<HDC>(wParam), &rect, brush);
                return TRUE;
            }
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
                return DefaultCtlColor(reinterpret_cast<HDC>(wParam), Msg);
            case WM_WINDOWPOSCHANGED: {
                const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
                // A missing record counts as no flags, so both WM_SIZE and WM_MOVE are sent. They
                // are sent from here, so a window that handles this message without passing it on
                // gets neither from this code.
                UINT flags = pos ? pos->flags : 0;
                WindowState* live = state;
                if (!(flags & kNoClientSize)) {
                    QRect client = live->ClientRectInWindow();
                    WPARAM kind = live->iconic ? SIZE_MINIMIZED
                                               : (live->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
                    CallWindow(hWnd, WM_SIZE, kind,
                               MAKELPARAM(static_cast<WORD>(client.width()),
                                          static_cast<WORD>(client.height())));
                }
                // The WM_SIZE handler may have destroyed the window, so the old state pointer must
                // not be used past this point.
                live = FindWindowState(hWnd);
                if (live != nullptr && !(flags & kNoClientMove)) {
                    // Reports the corner of the client area, not of the window: a window at (100,
                    // 50) with a client origin of (4, 24) gives (104, 74). Casting to WORD keeps
                    // the low 16 bits, so -8 travels as 0xFFF8 and reads back as -8.
                    QPoint origin = live->rect.topLeft() + live->ClientOrigin();
                    CallWindow(
                        hWnd, WM_MOVE, 0,
                        MAKELPARAM(static_cast<WORD>(origin.x()), static_cast<WORD>(origin.y())));
                }
                return 0;
            }
            case WM_PRINTCLIENT: {
                // The client area as it paints itself, into the given DC at its origin; child
                // windows only with PRF_CHILDREN (a control copying what lies under it must
                // not find itself there).
                HDC dc = reinterpret_cast<HDC>(wParam);
                const QRect client = state->ClientRectInWindow();
                if (dc == nullptr || client.isEmpty() || !(lParam & PRF_CLIENT)) {
                    return 0;
                }
                // The background goes straight into the target DC, before the picture is laid over
                // it.
                if (lParam & PRF_ERASEBKGND) {
                    ::SendMessage(hWnd, WM_ERASEBKGND, wParam, 0);
                }
                QImage picture(client.size(), QImage::Format_ARGB32_Premultiplied);
                // Pixels the window does not paint stay clear, so the erased background or earlier
                // content of the DC can show through.
                picture.fill(Qt::transparent);
                // The pending erase is set aside while rendering and put back after it, so
                // printing does not use up the erase still due on screen.
                const bool eraseNeeded = state->eraseNeeded;
                state->eraseNeeded = false;
                // Starts empty on purpose: Qt's default flags for render would draw the children
                // and the widget background as well.
                QWidget::RenderFlags flags;
                if (lParam & PRF_CHILDREN) {
                    flags |= QWidget::DrawChildren;
                }
                state->widget->render(&picture, QPoint(), QRegion(client), flags);
                // Rendering can run the window's own paint code, so the state is looked up again
                // before it is written to.
                if (WindowState* live = FindWindowState(hWnd)) {
                    live->eraseNeeded = eraseNeeded;
                }
                const RECT area{0, 0, client.width(), client.height()};
                CDC::FromHandle(dc)->DrawImage(picture, &area);
                return 0;
            }
            case WM_SETREDRAW:
                // The flag and Qt's update switch change together. Turning updates back on makes
                // Qt schedule a repaint by itself.
                state->redrawOff = wParam == FALSE;
                state->widget->setUpdatesEnabled(wParam != FALSE);
                return 0;
            default:
                break;
        }
        // Only messages that the switch did not answer get here. The wheel lies outside the mouse
        // range and has already returned.
        if ((Msg >= WM_MOUSEFIRST && Msg <= WM_MBUTTONDBLCLK) ||
            (Msg >= WM_KEYFIRST && Msg <= WM_SYSCHAR)) {
            return SynthesizeInput(*state, Msg, wParam, lParam);
        }
        return 0;
    });
}
