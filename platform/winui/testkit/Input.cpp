/*
 * Turns window handles, points and virtual keys into Qt events and sends them synchronously, so
 * their handlers have run when a call returns. A client point becomes a window point, then a
 * screen point, which picks the target widget; SendMouse then delivers the event and updates the
 * route that the mouse calls share. Key calls pick a focus widget instead. The dialog helpers at
 * the end find a control by its id and use these calls or plain window messages.
 */
#include "winui/testkit/Input.h"

#include "winui/ComboBox.h"
#include "winui/User32.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"
#include "winui/testkit/UiTest.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

namespace winui::test {

namespace {

using winui::detail::FindWindowState;
using winui::detail::WindowState;

// One route serves the whole process, so a press without its release still steers later calls. The
// QPointers turn null by themselves when a handler destroys the widget.
struct MouseRoute {
    QPointer<QWidget> pressed;  // Qt's implicit grab from a press to the release
    QPointer<QWidget> under;    // for enter and leave
};

MouseRoute& Route() {
    static MouseRoute route;
    return route;
}

// An unknown window gives the screen point (0, 0), not an error.
QPoint ScreenOfWindowPoint(HWND hwnd, POINT window) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return {};
    }
    return winui::detail::WindowScreenOrigin(*state) + QPoint(window.x, window.y);
}

// With insets of 4 at the left and 30 at the top, client (5, 5) becomes window (9, 35).
POINT WindowPointOfClient(HWND hwnd, POINT client) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return client;
    }
    return POINT{client.x + state->ncInsets.left, client.y + state->ncInsets.top};
}

// The widget the window system would give a mouse event at this screen point: the one grabbing
// the mouse, else while a button is down the one it went down on (Qt's implicit grab), else the
// one under the point.
QWidget* TargetAt(HWND hwnd, QPoint screen, bool buttonsDown) {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        return grabber;
    }
    if (buttonsDown && Route().pressed) {
        return Route().pressed;
    }
    // The search starts at the top-level window, so a widget lying over hwnd at this point gets
    // the event, as it would from a real mouse.
    WindowState* state = FindWindowState(winui::detail::TopLevelOf(hwnd));
    if (state == nullptr || state->widget == nullptr) {
        return nullptr;
    }
    QWidget* top = state->widget;
    // childAt gives null where no child lies under the point; the top-level widget then takes the
    // event itself.
    QWidget* child = top->childAt(top->mapFromGlobal(screen));
    return child ? child : top;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint screen, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (target == nullptr) {
        return;
    }
    MouseRoute& route = Route();
    // Leave and enter are made up here because events sent by hand don't pass through the window
    // system, which would otherwise cause them. The old widget hears of the leave before the new
    // one hears of the enter.
    if (route.under != target) {
        if (route.under) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(route.under, &leave);
        }
        // Set before the enter event goes out, so a handler that sends more mouse input to this
        // widget doesn't enter it twice.
        route.under = target;
        QPointF local = target->mapFromGlobal(QPointF(screen));
        QEnterEvent enter(local, local, QPointF(screen));
        QCoreApplication::sendEvent(target, &enter);
    }
    // Worked out after the enter event, whose handler may have moved the widget.
    QPointF local = target->mapFromGlobal(QPointF(screen));
    QPointF scene = target->window()->mapFromGlobal(QPointF(screen));
    QMouseEvent event(type, local, scene, QPointF(screen), button, buttons, modifiers);
    // The handler may destroy the target, for instance by closing its window; the guard then
    // stores null as the pressed widget rather than a dangling pointer.
    QPointer<QWidget> guard(target);
    QCoreApplication::sendEvent(target, &event);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        route.pressed = guard;
    } else if (type == QEvent::MouseButtonRelease && buttons == Qt::NoButton) {
        route.pressed = nullptr;
    }
}

Qt::MouseButtons Held() {
    return Route().pressed ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
}

QWidget* KeyTarget(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->widget == nullptr) {
        return nullptr;
    }
    QWidget* widget = state->widget;
    // For a top-level window the keys go to the application's focus widget if it is inside that
    // window. Failing that, the window's own remembered focus is used, which Qt keeps even while
    // the window is inactive.
    if (!state->IsChild()) {
        if (QWidget* focus = QApplication::focusWidget();
            focus != nullptr && focus->window() == widget) {
            return focus;
        }
        if (QWidget* focus = widget->focusWidget()) {
            return focus;
        }
        return widget;
    }
    // A child window takes the keys itself whether or not it has the focus, unless its widget
    // hands focus to a proxy.
    return widget->focusProxy() ? widget->focusProxy() : widget;
}

struct KeyInfo {
    int key = 0;
    QString text;
};

// A virtual key not handled here gives key 0 and no text, and the callers still send that event.
KeyInfo KeyOf(UINT vk, Qt::KeyboardModifiers modifiers) {
    KeyInfo info;
    bool shift = modifiers & Qt::ShiftModifier;
    if (vk >= 'A' && vk <= 'Z') {
        info.key = Qt::Key_A + static_cast<int>(vk - 'A');
        // Virtual keys for letters are the upper-case codes, so 'A' (65) without Shift gives 65 +
        // 32 = 97, 'a'.
        QChar letter(static_cast<char16_t>(shift ? vk : vk + 32));
        // Control takes precedence over Shift and yields the control character: for 'C', 67 - 65 +
        // 1 = 3.
        info.text = (modifiers & Qt::ControlModifier)
                        ? QString(QChar(static_cast<char16_t>(vk - 'A' + 1)))
                        : QString(letter);
        return info;
    }
    if (vk >= '0' && vk <= '9') {
        info.key = Qt::Key_0 + static_cast<int>(vk - '0');
        info.text = QString(QChar(static_cast<char16_t>(vk)));
        return info;
    }
    // Keypad digits give the same key and text as the top row; no keypad modifier is added.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        info.key = Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
        info.text = QString(QChar(static_cast<char16_t>('0' + (vk - VK_NUMPAD0))));
        return info;
    }
    if (vk >= VK_F1 && vk <= VK_F24) {
        info.key = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
        return info;
    }
    switch (vk) {
        case VK_RETURN:
            info = {Qt::Key_Return, QStringLiteral("\r")};
            break;
        case VK_ESCAPE:
            info = {Qt::Key_Escape, QStringLiteral("\x1b")};
            break;
        case VK_TAB:
            // Qt reports Shift+Tab as a key of its own, so a plain Key_Tab would not move the
            // focus backwards.
            info = {shift ? Qt::Key_Backtab : Qt::Key_Tab, QStringLiteral("\t")};
            break;
        case VK_BACK:
            info = {Qt::Key_Backspace, QStringLiteral("\b")};
            break;
        case VK_SPACE:
            info = {Qt::Key_Space, QStringLiteral(" ")};
            break;
        case VK_DELETE:
            info.key = Qt::Key_Delete;
            break;
        case VK_INSERT:
            info.key = Qt::Key_Insert;
            break;
        case VK_HOME:
            info.key = Qt::Key_Home;
            break;
        case VK_END:
            info.key = Qt::Key_End;
            break;
        case VK_PRIOR:
            info.key = Qt::Key_PageUp;
            break;
        case VK_NEXT:
            info.key = Qt::Key_PageDown;
            break;
        case VK_LEFT:
            info.key = Qt::Key_Left;
            break;
        case VK_RIGHT:
            info.key = Qt::Key_Right;
            break;
        case VK_UP:
            info.key = Qt::Key_Up;
            break;
        case VK_DOWN:
            info.key = Qt::Key_Down;
            break;
        case VK_SHIFT:
            info.key = Qt::Key_Shift;
            break;
        case VK_CONTROL:
            info.key = Qt::Key_Control;
            break;
        case VK_MENU:
            info.key = Qt::Key_Alt;
            break;
        default:
            break;
    }
    return info;
}

void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
             const QString& text) {
    if (target == nullptr) {
        return;
    }
    QKeyEvent event(type, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

POINT CentreOf(HWND control) {
    RECT client{};
    ::GetClientRect(control, &client);
    // A client rectangle starts at (0, 0), so right and bottom are its width and height: 80 by 24
    // gives (40, 12).
    return POINT{client.right / 2, client.bottom / 2};
}

}  // namespace

void MouseMoveWindow(HWND hwnd, POINT window, Qt::MouseButtons held) {
    QPoint screen = ScreenOfWindowPoint(hwnd, window);
    // A press not yet released counts as a held button, so a left drag is MouseDown, MouseMove,
    // MouseUp with no held argument, and the moves stay with the pressed widget.
    Qt::MouseButtons buttons = held | Held();
    SendMouse(TargetAt(hwnd, screen, buttons != Qt::NoButton), QEvent::MouseMove, screen,
              Qt::NoButton, buttons);
}

void MouseDownWindow(HWND hwnd, POINT window, Qt::MouseButton button) {
    QPoint screen = ScreenOfWindowPoint(hwnd, window);
    // The pointer arrives before it presses, so hover handling runs first. The target is looked up
    // again for the press, as the move may have changed the grab or the layout.
    SendMouse(TargetAt(hwnd, screen, false), QEvent::MouseMove, screen, Qt::NoButton, Qt::NoButton);
    SendMouse(TargetAt(hwnd, screen, false), QEvent::MouseButtonPress, screen, button, button);
}

void MouseUpWindow(HWND hwnd, POINT window, Qt::MouseButton button) {
    QPoint screen = ScreenOfWindowPoint(hwnd, window);
    // Passing true sends the release to the widget that was pressed, even when the point is now
    // outside it.
    SendMouse(TargetAt(hwnd, screen, true), QEvent::MouseButtonRelease, screen, button,
              Qt::NoButton);
}

void DoubleClickWindow(HWND hwnd, POINT window) {
    QPoint screen = ScreenOfWindowPoint(hwnd, window);
    // Qt's sequence is press, release, double-click, release: the double-click event stands in for
    // the second press, so a handler sees one ordinary click first.
    MouseDownWindow(hwnd, window, Qt::LeftButton);
    MouseUpWindow(hwnd, window, Qt::LeftButton);
    SendMouse(TargetAt(hwnd, screen, false), QEvent::MouseButtonDblClick, screen, Qt::LeftButton,
              Qt::LeftButton);
    MouseUpWindow(hwnd, window, Qt::LeftButton);
}

void MouseMove(HWND hwnd, POINT client, Qt::MouseButtons held) {
    MouseMoveWindow(hwnd, WindowPointOfClient(hwnd, client), held);
}
void MouseDown(HWND hwnd, POINT client, Qt::MouseButton button) {
    MouseDownWindow(hwnd, WindowPointOfClient(hwnd, client), button);
}
void MouseUp(HWND hwnd, POINT client, Qt::MouseButton button) {
    MouseUpWindow(hwnd, WindowPointOfClient(hwnd, client), button);
}
void ClickAt(HWND hwnd, POINT client, Qt::MouseButton button) {
    MouseDown(hwnd, client, button);
    MouseUp(hwnd, client, button);
}
void DoubleClickAt(HWND hwnd, POINT client) {
    DoubleClickWindow(hwnd, WindowPointOfClient(hwnd, client));
}

void Wheel(HWND hwnd, POINT client, int delta) {
    QPoint screen = ScreenOfWindowPoint(hwnd, WindowPointOfClient(hwnd, client));
    // A mouse grab still wins here, but a pending press doesn't. The event bypasses SendMouse, so
    // it causes no enter or leave and the route stays as it was.
    QWidget* target = TargetAt(hwnd, screen, false);
    if (target == nullptr) {
        return;
    }
    QPointF local = target->mapFromGlobal(QPointF(screen));
    // The delta is the vertical angle in eighths of a degree: 120 is one notch of a usual wheel,
    // and positive turns away from the user. The pixel delta is left null.
    QWheelEvent event(local, QPointF(screen), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

void KeyDown(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers) {
    KeyInfo info = KeyOf(virtualKey, modifiers);
    SendKey(KeyTarget(hwnd), QEvent::KeyPress, info.key, modifiers, info.text);
}

void KeyUp(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers) {
    KeyInfo info = KeyOf(virtualKey, modifiers);
    // The target is looked up afresh, so if KeyDown moved the focus, the release goes to the new
    // focus widget.
    SendKey(KeyTarget(hwnd), QEvent::KeyRelease, info.key, modifiers, info.text);
}

void PressKey(HWND hwnd, UINT virtualKey, Qt::KeyboardModifiers modifiers) {
    // Press and release go to the same widget even if the press moves the focus. If the press
    // destroys it, as Return may by closing a dialog, the release is dropped.
    QPointer<QWidget> target = KeyTarget(hwnd);
    KeyInfo info = KeyOf(virtualKey, modifiers);
    SendKey(target, QEvent::KeyPress, info.key, modifiers, info.text);
    if (target) {
        SendKey(target, QEvent::KeyRelease, info.key, modifiers, info.text);
    }
}

void TypeText(HWND hwnd, const std::string& text) {
    ::SetFocus(hwnd);
    // Going by code point keeps a character outside the basic plane in one event, with both its
    // surrogates in the text. Non-ASCII characters are sent with key 0, so only their text
    // identifies them.
    for (char32_t ch : QString::fromUtf8(text.c_str()).toUcs4()) {
        QString one = QString::fromUcs4(&ch, 1);
        int key = 0;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (ch >= 'a' && ch <= 'z') {
            key = Qt::Key_A + static_cast<int>(ch - 'a');
        } else if (ch >= 'A' && ch <= 'Z') {
            key = Qt::Key_A + static_cast<int>(ch - 'A');
            modifiers = Qt::ShiftModifier;
        } else if (ch >= '0' && ch <= '9') {
            key = Qt::Key_0 + static_cast<int>(ch - '0');
        } else if (ch == ' ') {
            key = Qt::Key_Space;
        } else if (ch < 0x80) {
            key = static_cast<int>(ch);  // Qt's keys for ASCII punctuation are their codes
        }
        // Looked up for each character, since an earlier one may have moved the focus or destroyed
        // the widget.
        QPointer<QWidget> target = KeyTarget(hwnd);
        SendKey(target, QEvent::KeyPress, key, modifiers, one);
        if (target) {
            SendKey(target, QEvent::KeyRelease, key, modifiers, one);
        }
    }
}

bool Click(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return false;
    }
    // The click is routed by screen position, so true means that the control exists, not that it
    // received or acted on the click.
    ClickAt(control, CentreOf(control));
    return true;
}

bool Type(HWND dialog, int id, const std::string& text) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return false;
    }
    TypeText(control, text);
    return true;
}

bool SetText(HWND dialog, int id, const std::string& text) {
    // Sets the text directly: no focus change and no key events, unlike Type.
    return ::SetDlgItemText(dialog, id, text.c_str()) != FALSE;
}

std::string Text(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return {};
    }
    int length = ::GetWindowTextLength(control);
    // One extra byte holds the terminator: a length of 5 needs 6. The string is then cut to what
    // was really copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetWindowText(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

bool Choose(HWND dialog, int id, int index) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return false;
    }
    // Succeeds only if the combo box answers with the index asked for.
    return ::SendMessage(control, winui::kComboUserChoice, static_cast<WPARAM>(index), 0) == index;
}

bool Choose(HWND dialog, int id, const std::string& item) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return false;
    }
    // A start of -1 searches the whole list from its first item. No match gives a negative index,
    // which ends in false without choosing anything.
    int index = static_cast<int>(::SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(item.c_str())));
    return index >= 0 && Choose(dialog, id, index);
}

bool SetChecked(HWND dialog, int id, bool checked) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control == nullptr) {
        return false;
    }
    // Anything but BST_CHECKED counts as unchecked, so asking for false leaves an indeterminate
    // box alone.
    if ((::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) {
        Click(dialog, id);
    }
    // Read again after the click, so a box that didn't reach the wanted state returns false.
    return (::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked;
}

}  // namespace winui::test
