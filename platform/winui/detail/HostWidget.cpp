// Qt events into window messages.

#include "HostWidget.h"

#include "DialogSupport.h"
#include "Dispatch.h"
#include "Icons.h"
#include "NonClient.h"
#include "Overlay.h"
#include "Paint.h"
#include "Windows.h"
#include "winui/DC.h"
#include "winui/User32.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace winui::detail {

namespace {

// Turns the Qt events of a hosted widget into window messages and runs them through the window's
// procedure. HandleWidgetEvent is the entry: it finds the window state and picks a handler by
// event type; the handler builds the message and passes CallWindow a lambda that runs the widget's
// own Qt handling as the default. Mouse, wheel and key messages go through PreTranslate first.
// Message handlers may destroy the window, so the code keeps the HWND and looks the state up again
// after such calls. Hover, focus, activation, pointer and modifier memory lives in function-local
// statics shared by all windows.
HWND& HoverWindow() {
    static HWND hover = nullptr;
    return hover;
}

// The window that last got FocusOut, which FocusEvent names as the previous one in the next
// WM_SETFOCUS. It may be gone by then, so readers check WindowExists first.
HWND& LastFocusOut() {
    static HWND last = nullptr;
    return last;
}

// The window activated last. Only an activation replaces it; a deactivation leaves it, so the next
// window to become active can name it in WM_ACTIVATE.
HWND& LastActive() {
    static HWND last = nullptr;
    return last;
}

// Builds the MK_ bits of mouse messages from the state after the event: on a release, Qt's
// buttons() no longer holds the button that went up. A drag with the left button and Shift gives
// MK_LBUTTON | MK_SHIFT, 1 + 4 = 5.
UINT KeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) {
        flags |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        flags |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        flags |= MK_MBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// Packs x into the low word and y into the high word. Going through SHORT keeps negative
// coordinates as 16-bit two's complement: (-5, 10) becomes 0x000AFFFB, and the receiver must
// sign-extend each half.
LPARAM PointParam(QPoint p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())),
                      static_cast<WORD>(static_cast<SHORT>(p.y())));
}

// Runs an input message through PreTranslateMessage, then dispatches it unless it was taken.
void DispatchInput(MSG& msg, const std::function<void()>& dispatch) {
    // The scope has to exist before PreTranslate runs, because IsDialogMessage may perform the
    // dispatch itself from in there. Dispatched() then stops the message from being delivered a
    // second time.
    PendingInputScope scope(msg, dispatch);
    if (!PreTranslate(&msg) && !scope.Dispatched()) {
        dispatch();
    }
}

// Moves the hover to another window, or to none with nullptr, and tells the previous one if it
// asked for WM_MOUSELEAVE. Repeated calls for the same window do nothing.
void SetHover(HWND hwnd) {
    HWND previous = HoverWindow();
    if (previous == hwnd) {
        return;
    }
    HoverWindow() = hwnd;
    if (WindowState* old = FindWindowState(previous)) {
        // Leave tracking is one-shot: the flags are cleared, so the window must ask again for the
        // next leave. The message is posted, so its handler runs after the current event is
        // finished.
        if (old->trackFlags & TME_LEAVE) {
            old->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            ::PostMessage(previous, WM_MOUSELEAVE, 0, 0);
        }
    }
}

// Restarts the wait for WM_MOUSEHOVER. Each client-area move calls this, so the message comes only
// once the pointer has rested for the whole delay.
void ArmHover(WindowState& state, QPoint client, UINT keys) {
    if (!(state.trackFlags & TME_HOVER)) {
        return;
    }
    // Older timers are not stopped; they find a newer generation and do nothing. With a delay of
    // 400 ms and moves at 0, 100 and 250 ms, only the timer due at 650 ms can post.
    int generation = ++state.hoverTimerId;
    HWND hwnd = state.hwnd;
    DWORD delay = state.hoverTimeMs == HOVER_DEFAULT ? 400 : state.hoverTimeMs;
    // The widget is the timer's context, so Qt drops the callback when the widget is deleted. The
    // lambda holds the HWND and not the state, which may be gone when it fires.
    QTimer::singleShot(static_cast<int>(delay), state.widget, [hwnd, generation, client, keys] {
        WindowState* live = FindWindowState(hwnd);
        if (live != nullptr && live->hoverTimerId == generation && (live->trackFlags & TME_HOVER) &&
            HoverWindow() == hwnd) {
            // Hover tracking is also one-shot: without a new request, later moves arm nothing.
            live->trackFlags &= ~TME_HOVER;
            ::PostMessage(hwnd, WM_MOUSEHOVER, keys, PointParam(client));
        }
    });
}

// The window a hit-transparent one (a group box, a static without SS_NOTIFY) hands the mouse
// to: the topmost visible sibling beneath it at that point, or none (then its parent has it).
// Dialogs stack their first controls on top, so a group box covers the controls listed after
// it and must let their clicks through.
QWidget* WidgetBeneath(QWidget* widget, QPoint screen) {
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr || widget->isWindow()) {
        return nullptr;
    }
    const QObjectList& siblings = parent->children();  // bottom first
    const QPoint point = parent->mapFromGlobal(screen);
    // Starts just below the widget and goes down the stacking order, so the first sibling that
    // contains the point is the topmost one there. A widget at index 5 tries 4, then 3, and so on.
    for (qsizetype index = siblings.indexOf(widget) - 1; index >= 0; --index) {
        auto* sibling = qobject_cast<QWidget*>(siblings[index]);
        if (sibling == nullptr || sibling->isWindow() || !sibling->isVisible() ||
            !sibling->geometry().contains(point)) {
            continue;
        }
        // childAt gives the innermost visible child at the point, or null when the point lies on
        // the sibling itself.
        QWidget* inner = sibling->childAt(sibling->mapFromGlobal(screen));
        return inner != nullptr ? inner : sibling;
    }
    return nullptr;
}

// Handles moves and buttons in a fixed order: blocked input, non-client tracking, hit test,
// cursor, then the message itself. It returns false only when a hit-transparent window leaves the
// event to others or the Qt handling does so.
bool MouseEvent(WidgetHost& host, WindowState& state, QMouseEvent* event) {
    HWND hwnd = state.hwnd;
    event->accept();
    // A blocked window swallows the event. It stays accepted, so Qt does not offer it to the
    // parent widget.
    if (IsInputBlocked(state)) {
        return true;
    }
    QPoint global = event->globalPosition().toPoint();
    QPoint screen = ClipPointer(global);
    // The window-relative point is shifted by as much as the clipping moved the pointer, so both
    // name the same pixel: a global x of 105 clipped to 100 turns a local x of 25 into 20.
    QPoint windowPoint = event->position().toPoint() + (screen - global);
    NotePointer(screen);
    InputModifiers() = event->modifiers();
    QEvent::Type type = event->type();
    // While the frame is being tracked, it takes all mouse events of the window. Only moves and
    // the left button's release have an effect; no hit test or mouse message follows.
    if (NcTrackingActive(hwnd)) {
        if (type == QEvent::MouseMove) {
            HandleNcTrackingMouse(hwnd, MouseAction::Move, screen);
        } else if (type == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
            HandleNcTrackingMouse(hwnd, MouseAction::Release, screen);
        }
        return true;
    }
    // A window with the capture skips the hit test and keeps HTCLIENT, so it gets client messages
    // even when the pointer is outside its client area.
    bool captured = CaptureWindow() == hwnd;
    int hit = HTCLIENT;
    if (!captured) {
        hit = static_cast<int>(CallWindow(hwnd, WM_NCHITTEST, 0, PointParam(screen)));
        if (hit == HTTRANSPARENT) {
            QWidget* beneath = state.widget ? WidgetBeneath(state.widget, screen) : nullptr;
            if (beneath == nullptr) {
                event->ignore();  // Qt hands it to the parent widget, the window below
                return false;
            }
            // The event is rebuilt in the coordinates of the widget beneath, using the clipped
            // pointer. Its acceptance is copied back, so if that widget ignores it, Qt goes on to
            // the parent.
            QMouseEvent passed(event->type(), beneath->mapFromGlobal(QPointF(screen)),
                               beneath->window()->mapFromGlobal(QPointF(screen)), QPointF(screen),
                               event->button(), event->buttons(), event->modifiers());
            QCoreApplication::sendEvent(beneath, &passed);
            event->setAccepted(passed.isAccepted());
            return passed.isAccepted();
        }
    }
    // The WM_NCHITTEST handler may have destroyed the window, so the state passed in can no longer
    // be relied on.
    WindowState* live = FindWindowState(hwnd);
    if (live == nullptr) {
        return true;
    }
    bool client = captured || hit == HTCLIENT;
    UINT message = 0;
    Qt::MouseButton button = event->button();
    int base = -1;  // offset of the button's DOWN message from WM_LBUTTONDOWN
    if (button == Qt::LeftButton) {
        base = 0;
    } else if (button == Qt::RightButton) {
        base = 3;
    } else if (button == Qt::MiddleButton) {
        base = 6;
    }
    bool doubleClicks = (live->windowClass->classStyle & CS_DBLCLKS) != 0;
    switch (type) {
        case QEvent::MouseMove:
            message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            // Buttons other than left, right and middle have no message here and get just the Qt
            // handling.
            if (base < 0) {
                return host.BaseEvent(event);
            }
            // Each button's messages follow in the order down, up, double click. A right double
            // click is 3 + 2 = 5, and WM_LBUTTONDOWN + 5 is WM_RBUTTONDBLCLK. Without CS_DBLCLKS
            // the offset is 0, so the second press arrives as an ordinary WM_RBUTTONDOWN.
            int offset = type == QEvent::MouseButtonRelease                      ? 1
                         : (type == QEvent::MouseButtonDblClick && doubleClicks) ? 2
                                                                                 : 0;
            message =
                (client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN) + static_cast<UINT>(base + offset);
            break;
        }
        default:
            return host.BaseEvent(event);
    }
    // As on Win32, the window may set the cursor before it sees a move or press. The low word
    // carries the hit code and the high word the mouse message. A release asks for no cursor.
    if (type != QEvent::MouseButtonRelease) {
        if (type == QEvent::MouseMove) {
            SetHover(hwnd);
        }
        CallWindow(
            hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
            MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(hit)),
                       static_cast<WORD>(message == WM_NCMOUSEMOVE ? WM_MOUSEMOVE : message)));
        // The WM_SETCURSOR handler can destroy the window too, and the code below needs its client
        // origin.
        live = FindWindowState(hwnd);
        if (live == nullptr) {
            return true;
        }
    }
    UINT keys = KeyFlags(event->modifiers(), event->buttons());
    QPoint clientPoint = windowPoint - live->ClientOrigin();
    if (type == QEvent::MouseMove && client) {
        ArmHover(*live, clientPoint, keys);
    }
    // Client messages carry the key flags and a point relative to the client area; non-client ones
    // carry the hit code and a screen point.
    MSG msg{hwnd,
            message,
            client ? keys : static_cast<WPARAM>(static_cast<UINT>(hit)),
            client ? PointParam(clientPoint) : PointParam(screen),
            ::GetTickCount(),
            POINT{screen.x(), screen.y()}};
    // The widget's own handler may ignore the event, which would make Qt offer it to the parent as
    // well. Accepting it again ends it here.
    QtDefault qtDefault = [&]() -> LRESULT {
        host.BaseEvent(event);
        event->accept();
        return 0;
    };
    // The lambda reads the fields of msg when it runs, so changes made to msg during PreTranslate
    // take effect. Only client messages have a Qt default.
    DispatchInput(msg, [&] {
        CallWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, client ? &qtDefault : nullptr);
    });
    event->accept();
    return true;
}

bool WheelEvent(WidgetHost& host, WindowState& state, QWheelEvent* event) {
    HWND hwnd = state.hwnd;
    event->accept();
    if (IsInputBlocked(state)) {
        return true;
    }
    QPoint screen = event->globalPosition().toPoint();
    NotePointer(screen);
    int delta = event->angleDelta().y();
    // When there is no vertical turn, the horizontal one is used, so a sideways wheel also arrives
    // as WM_MOUSEWHEEL.
    if (delta == 0) {
        delta = event->angleDelta().x();
    }
    UINT keys = KeyFlags(event->modifiers(), event->buttons());
    // The delta is signed in the high word: one notch towards the user is -120, stored as 0xFF88.
    // The point is in screen coordinates, unlike that of the client button messages.
    MSG msg{hwnd,
            WM_MOUSEWHEEL,
            MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(delta))),
            PointParam(screen),
            ::GetTickCount(),
            POINT{screen.x(), screen.y()}};
    bool forwardToParent = false;
    QtDefault qtDefault = [&]() -> LRESULT {
        // The event is ignored before the Qt handling, so it ends up accepted only if the widget
        // really used the wheel, for example by scrolling.
        event->ignore();
        host.BaseEvent(event);
        if (!event->isAccepted()) {
            forwardToParent = true;  // DefWindowProc passes the wheel to the parent
        }
        event->accept();
        return 0;
    };
    DispatchInput(msg,
                  [&] { CallWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, &qtDefault); });
    // The flag is set only in the default, so a window that handles the wheel without calling its
    // default keeps it from the parent. The parent gets a message and not the Qt event, which is
    // accepted below.
    if (forwardToParent) {
        if (WindowState* live = FindWindowState(hwnd); live != nullptr && live->IsChild()) {
            ::SendMessage(live->parent, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
        }
    }
    event->accept();
    return true;
}

// Maps a Qt key to a virtual key, or to 0 when there is none. KeyEvent still sends a key with code
// 0 if it carries text.
UINT VirtualKeyOf(const QKeyEvent* event) {
    int key = event->key();
    bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    // Keypad keys go first because they share Qt key values with the main keys: 5 on the keypad is
    // VK_NUMPAD5, on the main row '5'. Keypad keys not listed here, such as Home or Enter, fall
    // through to the general table.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
        }
        switch (key) {
            case Qt::Key_Asterisk:
                return VK_MULTIPLY;
            case Qt::Key_Plus:
                return VK_ADD;
            case Qt::Key_Minus:
                return VK_SUBTRACT;
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return VK_DECIMAL;
            case Qt::Key_Slash:
                return VK_DIVIDE;
            default:
                break;
        }
    }
    // Qt gives the same key value with and without Shift, and virtual keys for letters are the
    // capital letters, so an offset is enough.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Print:
            return VK_SNAPSHOT;
        case Qt::Key_Clear:
            return VK_CLEAR;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Meta:
            return VK_LWIN;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_Help:
            return VK_HELP;
        case Qt::Key_Space:
            return VK_SPACE;
        // Qt reports the shifted symbol and not the key under it, so symbols are mapped back by
        // the US layout: Shift+1 arrives as Key_Exclam and gives '1'.
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        // The star of the main row, Shift+8. The keypad's star has already returned VK_MULTIPLY
        // above.
        case Qt::Key_Asterisk:
            return '8';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return VK_OEM_1;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return VK_OEM_PLUS;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return VK_OEM_2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return VK_OEM_3;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return VK_OEM_4;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return VK_OEM_5;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return VK_OEM_7;
        default:
            return 0;
    }
}

// Decides bit 24 of a key message's lParam. Enter is the one key that depends on the event: only
// the keypad's is extended.
bool IsExtendedKey(UINT vk, const QKeyEvent* event) {
    switch (vk) {
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_DIVIDE:
        case VK_NUMLOCK:
        case VK_SNAPSHOT:
        case VK_APPS:
        case VK_LWIN:
            return true;
        case VK_RETURN:
            return (event->modifiers() & Qt::KeypadModifier) != 0;
        default:
            return false;
    }
}

// Builds the lParam of key messages: repeat count in bits 0-15, scan code in 16-23, then the flag
// bits. With a native code of 38, pressing A gives 0x001E0001 and releasing it 0xC01E0001.
LPARAM KeyParam(const QKeyEvent* event, UINT vk, bool press) {
    DWORD repeat = static_cast<DWORD>(std::max(event->count(), 1)) & 0xFFFF;
    // XKB key codes are the keyboard's scan codes plus 8, so 38 becomes 30, or 0x1E. Codes up to
    // 8, including the 0 of an event made in the program, give 0.
    DWORD scan = (event->nativeScanCode() > 8 ? event->nativeScanCode() - 8 : 0) & 0xFF;
    DWORD value = repeat | (scan << 16);
    if (IsExtendedKey(vk, event)) {
        value |= 1u << 24;
    }
    if (event->modifiers() & Qt::AltModifier) {
        value |= 1u << 29;
    }
    // Bit 30 says the key was down before this message, which holds for a repeat and for any
    // release.
    if (!press || event->isAutoRepeat()) {
        value |= 1u << 30;
    }
    if (!press) {
        value |= 1u << 31;
    }
    return static_cast<LPARAM>(value);
}

// A key that reaches a window disabled under a running modal dialog: the window manager left
// the keyboard there (a box opened by a key press loses the activation to that key's release).
// On Win32 the dialog has the focus, so the dialog takes the activation and the key.
void HandKeyToModal(const WindowState& state, QKeyEvent* event) {
    HWND modal = InnermostModalDialog();
    WindowState* dialog = modal != nullptr ? FindWindowState(modal) : nullptr;
    // Nothing is handed over when the dialog is hidden or disabled, or when it is the very window
    // the key came to.
    if (dialog == nullptr || dialog->widget == nullptr || !dialog->widget->isVisible() ||
        modal == TopLevelOf(state.hwnd) || (dialog->style & WS_DISABLED) != 0) {
        return;
    }
    dialog->widget->activateWindow();
    if (event->type() != QEvent::KeyPress) {
        return;  // a release alone does nothing there
    }
    // The key goes to the widget that has, or would get, the focus within the dialog. Without one,
    // or if it belongs to another top-level widget, the dialog takes the key itself.
    QWidget* target = dialog->widget->focusWidget();
    if (target == nullptr || target->window() != dialog->widget) {
        target = dialog->widget;
    }
    // The copy has no native codes, so the lParam built from it has scan code 0.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(target, &copy);
}

// Sends the key message and, for a press with text, one character message per code point. The
// modifiers are noted before any handler runs, so handlers can read them through InputModifiers.
bool KeyEvent(WidgetHost& host, WindowState& state, QKeyEvent* event) {
    HWND hwnd = state.hwnd;
    event->accept();
    if (IsInputBlocked(state)) {
        HandKeyToModal(state, event);
        return true;
    }
    bool press = event->type() == QEvent::KeyPress;
    InputModifiers() = event->modifiers();
    UINT vk = VirtualKeyOf(event);
    QString text = event->text();
    // With neither a virtual key nor text there is nothing to put in a message, so only Qt handles
    // the key.
    if (vk == 0 && text.isEmpty()) {
        return host.BaseEvent(event);
    }
    bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    UINT message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = KeyParam(event, vk, press);
    bool backspace = event->key() == Qt::Key_Backspace;
    // The key-down default is the Qt handling without the text: the text arrives as WM_CHAR,
    // whose default inserts it, so a WM_CHAR handler can filter what an edit takes.
    QtDefault keyDefault = [&]() -> LRESULT {
        if (!press) {
            host.BaseEvent(event);
        } else if (!backspace) {
            QKeyEvent stripped(event->type(), event->key(), event->modifiers(),
                               event->nativeScanCode(), event->nativeVirtualKey(),
                               event->nativeModifiers(), QString(), event->isAutoRepeat(),
                               static_cast<quint16>(event->count()));
            host.BaseEvent(&stripped);
        }
        return 0;
    };
    MSG msg{hwnd, message, vk, lParam, ::GetTickCount(), POINT{0, 0}};
    // The characters are sent from inside the key-down's dispatch. If PreTranslateMessage takes
    // the key-down, no WM_CHAR follows, as when TranslateMessage is never reached on Win32.
    DispatchInput(msg, [&] {
        CallWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, &keyDefault);
        if (!press || text.isEmpty() || !WindowExists(hwnd)) {
            return;
        }
        // Text is split into whole code points, so a character beyond 16 bits arrives as one
        // message with its full value and not as two surrogates.
        for (char32_t ch : text.toUcs4()) {
            QString one = QString::fromUcs4(&ch, 1);
            QtDefault charDefault = [&]() -> LRESULT {
                if (backspace) {
                    host.BaseEvent(event);
                } else {
                    // The event carries key 0 and this one character, so the widget inserts just
                    // the text whose WM_CHAR reached the default.
                    QKeyEvent typed(QEvent::KeyPress, 0, event->modifiers() & ~Qt::KeypadModifier,
                                    one, event->isAutoRepeat());
                    host.BaseEvent(&typed);
                }
                return 0;
            };
            MSG charMsg{hwnd,   alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch),
                        lParam, ::GetTickCount(),           POINT{0, 0}};
            // Each character passes through PreTranslate on its own, so it can be taken even when
            // its key-down was not.
            DispatchInput(charMsg, [&] {
                CallWindow(charMsg.hwnd, charMsg.message, charMsg.wParam, charMsg.lParam,
                           &charDefault);
            });
            // A character's handler may close the window; the rest of the text is then dropped.
            if (!WindowExists(hwnd)) {
                return;
            }
        }
    });
    event->accept();
    return true;
}

bool FocusEvent(WidgetHost& host, WindowState& state, QFocusEvent* event) {
    HWND hwnd = state.hwnd;
    QtDefault qtDefault = [&]() -> LRESULT {
        host.BaseEvent(event);
        return 0;
    };
    if (event->type() == QEvent::FocusIn) {
        // Qt sends FocusOut to the old widget before FocusIn to the new one, so the window stored
        // there is the one that lost the focus.
        HWND previous = LastFocusOut();
        CallWindow(hwnd, WM_SETFOCUS,
                   reinterpret_cast<WPARAM>(WindowExists(previous) ? previous : nullptr), 0,
                   &qtDefault);
    } else {
        LastFocusOut() = hwnd;
        // Inner widgets count as their hosting window. If the focus widget still maps to this same
        // window, the message names no successor.
        HWND next = WindowOfWidget(QApplication::focusWidget());
        CallWindow(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next == hwnd ? nullptr : next), 0,
                   &qtDefault);
    }
    return true;
}

bool PaintEvent(WidgetHost& host, WindowState& state, QPaintEvent* event) {
    HWND hwnd = state.hwnd;
    // An area the program did not invalidate is one the window system gave back (a child
    // moved, shrank, went away or repainted over it, the window was resized or shown): as on
    // Win32 it is erased first, so that nothing of what lay there stays.
    if (!(event->region() - state.pendingUpdate).isEmpty()) {
        state.eraseNeeded = true;
    }
    // Taken off before any handler runs, so what the handlers invalidate while painting stays
    // pending for the next event.
    state.pendingUpdate -= event->region();
    // A control drawn by Qt gets a single WM_PAINT whose default is the Qt painting. Other windows
    // go through the frame, erase and paint messages below.
    if (!host.IsGenericWindow()) {
        PaintScope scope(hwnd, host.widget(), event->region());
        QtDefault qtDefault = [&]() -> LRESULT {
            // Qt allows one active painter on a widget at a time, so the scope's painter has to
            // end before the widget paints itself.
            scope.EndPainter();
            host.BaseEvent(event);
            return 0;
        };
        CallWindow(hwnd, WM_PAINT, 0, 0, &qtDefault);
        PaintOverlay(scope);
        return true;
    }
    PaintScope scope(hwnd, host.widget(), event->region());
    QRect client = state.ClientRectInWindow();
    // The frame is the window's rectangle without its client area. A 100 x 80 window with a 96 x
    // 76 client area at (2, 2) has a border 2 pixels wide. WM_NCPAINT is sent only if the event
    // touches it.
    QRegion frame = QRegion(QRect(QPoint(0, 0), state.rect.size())).subtracted(client);
    if (!frame.intersected(event->region()).isEmpty()) {
        CallWindow(hwnd, WM_NCPAINT, 1, 0);
    }
    // The WM_NCPAINT handler may have destroyed the window. An event that touches only the frame
    // also ends here, leaving eraseNeeded set for a later one.
    WindowState* live = FindWindowState(hwnd);
    if (live == nullptr || client.isEmpty() || event->region().intersected(client).isEmpty()) {
        return true;
    }
    if (live->eraseNeeded) {
        // Cleared before the call, so a new erase request made by the handler is not lost.
        live->eraseNeeded = false;
        HDC dc = ::GetDC(hwnd);
        // A zero answer means the handler did not erase. The scope keeps that for the WM_PAINT
        // that follows.
        scope.erased = CallWindow(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
        ::ReleaseDC(hwnd, dc);
    } else {
        scope.erased = true;
    }
    if (WindowExists(hwnd)) {
        CallWindow(hwnd, WM_PAINT, 0, 0);
        PaintOverlay(scope);
    }
    return true;
}

// Only top-level windows get activation messages. As on Win32, WM_NCACTIVATE comes before
// WM_ACTIVATE, and the second is skipped if the first destroyed the window.
bool ActivationEvent(WindowState& state, bool active) {
    HWND hwnd = state.hwnd;
    if (state.IsChild()) {
        return true;
    }
    HWND other = nullptr;
    if (active) {
        other = LastActive();
        LastActive() = hwnd;
    } else {
        other = WindowOfWidget(QApplication::activeWindow());
    }
    CallWindow(hwnd, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
    if (WindowState* live = FindWindowState(hwnd)) {
        // The low word tells activation from deactivation and the high word whether the window is
        // minimized. The other window is null when it is gone or is this one.
        CallWindow(
            hwnd, WM_ACTIVATE,
            MAKEWPARAM(static_cast<WORD>(active ? WA_ACTIVE : WA_INACTIVE),
                       static_cast<WORD>(live->iconic ? 1 : 0)),
            reinterpret_cast<LPARAM>(WindowExists(other) && other != hwnd ? other : nullptr));
    }
    return true;
}

void GeometryEvent(WindowState& state) {
    // Only windows moved from outside (a window manager) need telling; our own moves told them.
    if (state.IsChild() || state.iconic || !state.widget->isVisible()) {
        return;
    }
    QRect now = state.widget->geometry();
    // SetWindowPos is called only when Qt's geometry differs from the recorded rectangle, so a
    // move the framework made and recorded itself is not reported again.
    if (now != state.rect && !now.isEmpty()) {
        ::SetWindowPos(state.hwnd, nullptr, now.x(), now.y(), now.width(), now.height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

WidgetHost* HostOf(QWidget* widget) {
    return dynamic_cast<WidgetHost*>(widget);
}

// Tells which events may be given to MapViewportEvent, which casts whatever is not a wheel event
// to a mouse event.
bool IsPointerEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

// Makes a copy of a viewport's event in the coordinates of the outer widget, at whole pixels. The
// caller owns the new event; the original is neither changed nor accepted.
QEvent* MapViewportEvent(QEvent* event, QWidget* viewport, QWidget* widget) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPointF local = viewport->mapTo(widget, wheel->position().toPoint());
        return new QWheelEvent(local, wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted());
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    QPointF local = viewport->mapTo(widget, mouse->position().toPoint());
    return new QMouseEvent(mouse->type(), local, local, mouse->globalPosition(), mouse->button(),
                           mouse->buttons(), mouse->modifiers());
}

// Finds the nearest hosted window at or above a widget, so an inner part such as a viewport counts
// as its control. The walk stops at a top-level widget, so a popup does not count as its owner.
// Null gives null.
HWND WindowOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (WidgetHost* host = HostOf(w); host != nullptr && host->hwnd != nullptr) {
            return host->hwnd;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

void PrepareHostedWidget(QWidget* widget) {
    // Without tracking, Qt reports moves only while a button is down, and WM_MOUSEMOVE and hover
    // need them all.
    widget->setMouseTracking(true);
    widget->setAutoFillBackground(false);
}

void HostedWidgetGone(WidgetHost& host) {
    // The handle is cleared once the window is forgotten, so a second call does nothing and late
    // events no longer find a window.
    if (host.hwnd != nullptr) {
        ForgetWindow(host.hwnd);
        host.hwnd = nullptr;
    }
}

bool HandleWidgetEvent(WidgetHost& host, QEvent* event) {
    WindowState* state = FindWindowState(host.hwnd);
    QEvent::Type type = event->type();
    // A window that is gone or being destroyed gets no messages. Its input is swallowed so that it
    // does not reach the parent, and Qt handles the rest.
    if (state == nullptr || state->destroying) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                event->accept();
                return true;
            default:
                return host.BaseEvent(event);
        }
    }
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return MouseEvent(host, *state, static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
            return WheelEvent(host, *state, static_cast<QWheelEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return KeyEvent(host, *state, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            return FocusEvent(host, *state, static_cast<QFocusEvent*>(event));
        case QEvent::Leave:
            // Another window may already have taken over the hover through its own move; its
            // tracking must not be ended by this late leave.
            if (HoverWindow() == state->hwnd) {
                SetHover(nullptr);
            }
            return host.BaseEvent(event);
        case QEvent::Paint:
            return PaintEvent(host, *state, static_cast<QPaintEvent*>(event));
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // Qt updates its own activation state before the window's handlers see the messages.
            host.BaseEvent(event);
            return ActivationEvent(*state, type == QEvent::WindowActivate);
        case QEvent::Resize:
        case QEvent::Move:
            host.BaseEvent(event);
            GeometryEvent(*state);
            return true;
        // Ignoring the event keeps the widget open, so the window's handlers decide whether it
        // closes.
        case QEvent::Close:
            // The window system's close request is the system menu's Close.
            event->ignore();
            ::PostMessage(state->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            QPoint screen = menuEvent->globalPos();
            QtDefault qtDefault = [&]() -> LRESULT {
                host.BaseEvent(event);
                return 0;
            };
            // A menu asked for by keyboard has no pointer position, which the message shows with
            // an lParam of -1.
            CallWindow(state->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(state->hwnd),
                       menuEvent->reason() == QContextMenuEvent::Keyboard ? -1 : PointParam(screen),
                       &qtDefault);
            event->accept();
            return true;
        }
        default:
            return host.BaseEvent(event);
    }
}

HWND CurrentHoverWindow() {
    return HoverWindow();
}

namespace {
QPoint& LastPointer() {
    static QPoint last;
    return last;
}
// The offscreen and minimal platforms have no real pointer to ask. The answer is kept from the
// first call, so the application object must exist by then.
bool Headless() {
    static const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                                 QGuiApplication::platformName() == QLatin1String("minimal");
    return headless;
}
}  // namespace

// Without a display, the position is the one last given to NotePointer, so events sent by a
// program still move the pointer.
QPoint PointerPosition() {
    return Headless() ? LastPointer() : QCursor::pos();
}

void NotePointer(QPoint screen) {
    LastPointer() = screen;
}

// The modifiers of the latest mouse or key event, written by MouseEvent and KeyEvent before they
// dispatch. Wheel events leave them as they are.
Qt::KeyboardModifiers& InputModifiers() {
    static Qt::KeyboardModifiers modifiers;
    return modifiers;
}

// Starts the hover wait from the present pointer position, for a window whose pointer may already
// be at rest. It has no effect unless TME_HOVER is set.
void ArmHoverNow(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    QPoint client = state->widget->mapFromGlobal(PointerPosition()) - state->ClientOrigin();
    ArmHover(*state, client,
             KeyFlags(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons()));
}

}  // namespace winui::detail
