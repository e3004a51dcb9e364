// Window creation, destruction, relatives, geometry, state, focus and capture.

#include "GdiObject.h"
#include "User32.h"
#include "WinApp.h"
#include "Wnd.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/MessageQueue.h"
#include "detail/Overlay.h"
#include "detail/ScrollWatch.h"
#include "detail/Windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace winui::detail {

namespace {

QRect ScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QRect WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Top-level stacking is the window system's; the headless one has none to ask.
void RaiseTopLevel(QWidget* widget) {
    static const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                                 QGuiApplication::platformName() == QLatin1String("minimal");
    if (!headless) {
        widget->raise();
    }
}

void RemoveFromList(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Puts the window at the given place of its siblings' z-order (0 is the top) and makes Qt stack
// its widget the same way.
void PlaceInZOrder(WindowState& state, HWND insertAfter) {
    std::vector<HWND>* list = nullptr;
    if (state.IsChild()) {
        WindowState* parent = FindWindowState(state.parent);
        if (parent == nullptr) {
            return;
        }
        list = &parent->children;
    } else {
        list = &TopLevelOrder();
    }
    RemoveFromList(*list, state.hwnd);
    size_t index = 0;
    if (insertAfter == HWND_BOTTOM) {
        index = list->size();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
               insertAfter == HWND_NOTOPMOST) {
        index = 0;
    } else {
        auto found = std::find(list->begin(), list->end(), insertAfter);
        index = found == list->end() ? 0 : static_cast<size_t>(found - list->begin()) + 1;
    }
    if (!state.IsChild() && !(state.exStyle & WS_EX_TOPMOST)) {
        // Ordinary windows stay below the topmost ones.
        size_t firstOrdinary = 0;
        while (firstOrdinary < list->size()) {
            WindowState* other = FindWindowState((*list)[firstOrdinary]);
            if (other == nullptr || !(other->exStyle & WS_EX_TOPMOST)) {
                break;
            }
            ++firstOrdinary;
        }
        index = std::max(index, firstOrdinary);
    }
    index = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), state.hwnd);
    if (state.IsChild()) {
        if (index == 0) {
            state.widget->raise();
        } else if (WindowState* above = FindWindowState((*list)[index - 1])) {
            state.widget->stackUnder(above->widget);
        }
    } else if (index == 0 && state.widget->isVisible()) {
        RaiseTopLevel(state.widget);
    }
}

void SetTopmost(WindowState& state, bool topmost) {
    bool was = (state.exStyle & WS_EX_TOPMOST) != 0;
    if (was == topmost) {
        return;
    }
    state.exStyle = topmost ? (state.exStyle | WS_EX_TOPMOST) : (state.exStyle & ~WS_EX_TOPMOST);
    if (!state.IsChild()) {
        bool visible = state.widget->isVisible();
        state.widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (visible) {
            state.widget->show();  // changing window flags hides a window
        }
    }
}

void FirstShowSetup(WindowState& state) {
    if (state.IsChild() || state.owner == nullptr) {
        return;
    }
    WindowState* owner = FindWindowState(state.owner);
    if (owner == nullptr) {
        return;
    }
    state.widget->winId();
    owner->widget->winId();
    if (state.widget->windowHandle() && owner->widget->windowHandle()) {
        state.widget->windowHandle()->setTransientParent(owner->widget->windowHandle());
    }
}

void SendClientGeometry(HWND hwnd, bool sized, bool moved) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    if (sized) {
        QRect client = state->ClientRectInWindow();
        WPARAM kind =
            state->iconic ? SIZE_MINIMIZED : (state->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
        CallWindow(
            hwnd, WM_SIZE, kind,
            MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
    }
    state = FindWindowState(hwnd);
    if (moved && state != nullptr) {
        QPoint origin = state->rect.topLeft() + state->ClientOrigin();
        CallWindow(hwnd, WM_MOVE, 0,
                   MAKELPARAM(static_cast<WORD>(origin.x()), static_cast<WORD>(origin.y())));
    }
}

void DestroyTree(HWND hwnd, bool root);

void FinishDestroy(HWND hwnd, bool root) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    if (state->IsChild()) {
        if (WindowState* parent = FindWindowState(state->parent)) {
            RemoveFromList(parent->children, hwnd);
        }
    }
    DropPostedFor(hwnd);
    ForgetWindowScrollBars(hwnd);
    CWnd* wnd = state->wnd;
    CWnd* wrapper = state->wrapper;
    QWidget* widget = state->widget;
    if (state->host != nullptr) {
        state->host->hwnd = nullptr;
    }
    RemoveWindowState(hwnd);
    if (root && widget != nullptr) {
        widget->hide();
        widget->deleteLater();  // the widget may be inside its own event handler
    }
    if (wnd != nullptr) {
        wnd->m_hWnd = nullptr;
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        wnd->PostNcDestroy();  // may delete wnd
    }
    delete wrapper;  // framework-made CWnds never delete themselves in PostNcDestroy
}

void DestroyTree(HWND hwnd, bool root) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->destroying) {
        return;
    }
    state->destroying = true;
    // Owned windows go first, as in Win32.
    for (HWND other : AllWindows()) {
        WindowState* candidate = FindWindowState(other);
        if (candidate != nullptr && !candidate->IsChild() && candidate->owner == hwnd) {
            DestroyTree(other, true);
        }
    }
    if (CaptureWindow() == hwnd) {
        ::ReleaseCapture();
    }
    StopAllTimers(hwnd);
    state = FindWindowState(hwnd);
    if (state != nullptr && root && state->widget->isVisible()) {
        state->widget->hide();
    }
    CallWindow(hwnd, WM_DESTROY, 0, 0);
    state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    std::vector<HWND> children = state->children;
    for (HWND child : children) {
        DestroyTree(child, false);
    }
    CallWindow(hwnd, WM_NCDESTROY, 0, 0);
    FinishDestroy(hwnd, root);
}

}  // namespace

HWND& CaptureWindow() {
    static HWND capture = nullptr;
    return capture;
}

HWND TopLevelOf(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    while (state != nullptr && state->IsChild()) {
        WindowState* parent = FindWindowState(state->parent);
        if (parent == nullptr) {
            break;
        }
        state = parent;
    }
    return state ? state->hwnd : nullptr;
}

QPoint WindowScreenOrigin(const WindowState& state) {
    if (!state.IsChild()) {
        return state.rect.topLeft();
    }
    WindowState* parent = FindWindowState(state.parent);
    QPoint base = parent ? ClientScreenOrigin(*parent) : QPoint();
    return base + state.rect.topLeft();
}

QPoint ClientScreenOrigin(const WindowState& state) {
    return WindowScreenOrigin(state) + state.ClientOrigin();
}

QRect WindowScreenRect(const WindowState& state) {
    return QRect(WindowScreenOrigin(state), state.rect.size());
}

RECT DefaultNcInsets(DWORD style, DWORD exStyle) {
    int border = 0;
    if (style & WS_THICKFRAME) {
        border = ::GetSystemMetrics(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        border = ::GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        border = ::GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        border += ::GetSystemMetrics(SM_CXEDGE);
    }
    if (exStyle & WS_EX_STATICEDGE) {
        border += ::GetSystemMetrics(SM_CXBORDER);
    }
    RECT insets{border, border, border, border};
    if ((style & WS_CAPTION) == WS_CAPTION) {
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? ::GetSystemMetrics(SM_CYSMCAPTION)
                                                   : ::GetSystemMetrics(SM_CYCAPTION);
    }
    return insets;
}

void ApplyGeometry(WindowState& state) {
    QRect target = state.rect;
    if (state.IsChild()) {
        if (WindowState* parent = FindWindowState(state.parent)) {
            target.translate(parent->ClientOrigin());
        }
    }
    if (state.widget != nullptr && state.widget->geometry() != target) {
        state.widget->setGeometry(target);
    }
}

void RecalcNonClient(WindowState& stateIn) {
    HWND hwnd = stateIn.hwnd;
    QRect r = stateIn.rect;
    RECT rc{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    CallWindow(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    RECT insets{std::max<LONG>(0, rc.left - r.left()), std::max<LONG>(0, rc.top - r.top()),
                std::max<LONG>(0, r.left() + r.width() - rc.right),
                std::max<LONG>(0, r.top() + r.height() - rc.bottom)};
    bool changed = insets.left != state->ncInsets.left || insets.top != state->ncInsets.top ||
                   insets.right != state->ncInsets.right || insets.bottom != state->ncInsets.bottom;
    state->ncInsets = insets;
    if (changed) {
        for (HWND child : state->children) {
            if (WindowState* childState = FindWindowState(child)) {
                ApplyGeometry(*childState);
            }
        }
        if (state->widget) {
            state->widget->update();
        }
    }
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

void InvalidateWindowArea(WindowState& state, const QRect& windowRect, bool erase) {
    if (state.redrawOff || state.widget == nullptr) {
        return;
    }
    QRect area = windowRect.intersected(QRect(QPoint(0, 0), state.rect.size()));
    if (area.isEmpty()) {
        return;
    }
    if (erase) {
        state.eraseNeeded = true;
    }
    state.pendingUpdate += area;
    DropOverlay(state.hwnd, area);
    state.widget->update(area);
}

// A child that hides leaves its area invalid and to be erased on its parent and on the
// siblings it covered, as on Win32: nothing of it stays on screen, whatever those windows paint
// in WM_PAINT alone. Their overlays stay: a window DC made while a parent repaints would
// otherwise build a new overlay from inside that paint.
void InvalidateVacatedArea(WindowState& child) {
    if (!child.IsChild() || child.widget == nullptr) {
        return;
    }
    WindowState* parent = FindWindowState(child.parent);
    if (parent == nullptr || parent->widget == nullptr) {
        return;
    }
    auto invalidate = [](WindowState& state, const QRect& windowRect) {
        if (state.redrawOff || state.widget == nullptr) {
            return;
        }
        const QRect area = windowRect.intersected(QRect(QPoint(0, 0), state.rect.size()));
        if (area.isEmpty()) {
            return;
        }
        state.eraseNeeded = true;
        state.pendingUpdate += area;
        state.widget->update(area);
    };
    const QRect area = child.widget->geometry();  // in the parent's window coordinates
    invalidate(*parent, area);
    for (HWND siblingHwnd : parent->children) {
        WindowState* sibling = FindWindowState(siblingHwnd);
        if (siblingHwnd == child.hwnd || sibling == nullptr || sibling->widget == nullptr ||
            !(sibling->style & WS_VISIBLE)) {
            continue;
        }
        const QRect place = sibling->widget->geometry();
        const QRect covered = area.intersected(place);
        if (!covered.isEmpty()) {
            invalidate(*sibling, covered.translated(-place.topLeft()));
        }
    }
}

void InvalidateClientArea(WindowState& state, const QRect* clientRect, bool erase) {
    QRect client = state.ClientRectInWindow();
    QRect area =
        clientRect ? clientRect->translated(state.ClientOrigin()).intersected(client) : client;
    InvalidateWindowArea(state, area, erase);
}

HWND CreateWindowFor(CWnd* wnd, CREATESTRUCT& cs) {
    return OnGui([&]() -> HWND {
        if (!EnsureGuiThread()) {
            return nullptr;
        }
        const char* className = cs.lpszClass;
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
        if (child && parentState == nullptr) {
            return nullptr;
        }
        WindowState& state = NewWindowState();
        HWND hwnd = state.hwnd;
        state.windowClass = windowClass;
        state.procedure = windowClass->procedure;
        state.style = style & ~(WS_VISIBLE | WS_DISABLED);
        state.exStyle = cs.dwExStyle;
        if (child) {
            state.parent = cs.hwndParent;
            state.id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu));
        } else {
            state.owner = cs.hwndParent ? TopLevelOf(cs.hwndParent) : nullptr;
        }
        state.text = cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "";
        CWnd* target = wnd;
        if (target == nullptr) {
            target = windowClass->makeWrapper ? windowClass->makeWrapper() : new CWnd;
            state.wrapper = target;
        }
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
        widget->hide();

        CREATESTRUCT createStruct = cs;
        createStruct.hwndParent = cs.hwndParent;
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
        if (x == CW_USEDEFAULT) {
            x = y = child ? 0 : 32;
        }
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
        if (created == -1) {
            DestroyTree(hwnd, true);
            return nullptr;
        }
        if (!WindowExists(hwnd)) {
            return nullptr;
        }
        SendClientGeometry(hwnd, true, true);
        if ((style & WS_VISIBLE) && WindowExists(hwnd)) {
            ::ShowWindow(hwnd, child ? SW_SHOW : SW_SHOWNORMAL);
        }
        return WindowExists(hwnd) ? hwnd : nullptr;
    });
}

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

void ForgetWindow(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    if (state->IsChild()) {
        if (WindowState* parent = FindWindowState(state->parent)) {
            RemoveFromList(parent->children, hwnd);
        }
    }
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

}  // namespace winui::detail

using namespace winui::detail;

HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam) {
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpClassName;
    cs.lpszName = lpWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = hMenu;
    cs.hInstance = hInstance;
    cs.lpCreateParams = lpParam;
    return CreateWindowFor(nullptr, cs);
}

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
            state->style &= ~WS_VISIBLE;
            state->widget->hide();
            InvalidateVacatedArea(*state);
            if (!state->IsChild()) {
                // Activation passes to the owner, as in Win32.
                if (WindowState* owner = FindWindowState(state->owner)) {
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
                            state->restoreRect = state->rect;
                        }
                        state->zoomed = true;
                        state->iconic = false;
                        state->style = (state->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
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
                        state->iconic = true;
                        state->style |= WS_MINIMIZE;
                        state->widget->showMinimized();
                        SendClientGeometry(hWnd, true, false);
                    }
                    break;
                case SW_RESTORE:
                case SW_SHOWNORMAL:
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

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        BOOL wasDisabled = (state->style & WS_DISABLED) ? TRUE : FALSE;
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
        if (!bEnable && CaptureWindow() == hWnd) {
            ::ReleaseCapture();
        }
        CallWindow(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
        return wasDisabled;
    });
}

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

BOOL IsZoomed(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && state->zoomed;
    });
}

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
                STYLESTRUCT change{old, (static_cast<DWORD>(dwNewLong) & ~kept) | (old & kept)};
                CallWindow(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                           reinterpret_cast<LPARAM>(&change));
                state = FindWindowState(hWnd);
                if (state == nullptr) {
                    return static_cast<LONG_PTR>(old);
                }
                DWORD& target = nIndex == GWL_STYLE ? state->style : state->exStyle;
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

LONG GetWindowLong(HWND hWnd, int nIndex) {
    return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    LONG_PTR value = nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE
                         ? static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))
                         : dwNewLong;
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, value));
}

HWND GetParent(HWND hWnd) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        return state->IsChild() ? state->parent : state->owner;
    });
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWndChild);
        WindowState* newParent = FindWindowState(hWndNewParent);
        if (state == nullptr || !state->IsChild() || newParent == nullptr) {
            return nullptr;
        }
        HWND old = state->parent;
        if (WindowState* oldParent = FindWindowState(old)) {
            RemoveFromList(oldParent->children, hWndChild);
        }
        bool visible = (state->style & WS_VISIBLE) != 0;
        state->parent = hWndNewParent;
        state->widget->setParent(newParent->widget);
        newParent->children.insert(newParent->children.begin(), hWndChild);
        ApplyGeometry(*state);
        state->widget->raise();
        state->widget->setVisible(visible);
        return old;
    });
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return nullptr;
        }
        if (uCmd == GW_CHILD) {
            return state->children.empty() ? nullptr : state->children.front();
        }
        if (uCmd == GW_OWNER) {
            return state->IsChild() ? nullptr : state->owner;
        }
        const std::vector<HWND>* siblings = &TopLevelOrder();
        if (state->IsChild()) {
            WindowState* parent = FindWindowState(state->parent);
            if (parent == nullptr) {
                return nullptr;
            }
            siblings = &parent->children;
        }
        auto at = std::find(siblings->begin(), siblings->end(), hWnd);
        switch (uCmd) {
            case GW_HWNDFIRST:
                return siblings->empty() ? nullptr : siblings->front();
            case GW_HWNDLAST:
                return siblings->empty() ? nullptr : siblings->back();
            case GW_HWNDNEXT:
                return (at == siblings->end() || at + 1 == siblings->end()) ? nullptr : *(at + 1);
            case GW_HWNDPREV:
                return (at == siblings->end() || at == siblings->begin()) ? nullptr : *(at - 1);
            default:
                return nullptr;
        }
    });
}

HWND GetTopWindow(HWND hWnd) {
    if (hWnd == nullptr) {
        return OnGui([]() -> HWND {
            auto& order = TopLevelOrder();
            return order.empty() ? nullptr : order.front();
        });
    }
    return GetWindow(hWnd, GW_CHILD);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hDlg);
        if (state == nullptr) {
            return nullptr;
        }
        for (HWND child : state->children) {
            WindowState* childState = FindWindowState(child);
            if (childState != nullptr && childState->id == static_cast<UINT>(nIDDlgItem)) {
                return child;
            }
        }
        return nullptr;
    });
}

int GetDlgCtrlID(HWND hWnd) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        return state != nullptr && state->IsChild() ? static_cast<int>(state->id) : 0;
    });
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        while (state != nullptr && state->IsChild()) {
            if (state->parent == hWndParent) {
                return TRUE;
            }
            state = FindWindowState(state->parent);
        }
        return FALSE;
    });
}

namespace {

bool ContainsWindowPoint(const WindowState& state, QPoint windowPoint) {
    if (!QRect(QPoint(0, 0), state.rect.size()).contains(windowPoint)) {
        return false;
    }
    return !state.hasRegion || state.region.contains(windowPoint);
}

HWND DeepestChildAt(HWND hwnd, QPoint screen) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return nullptr;
    }
    for (HWND child : state->children) {
        WindowState* childState = FindWindowState(child);
        if (childState == nullptr || !(childState->style & WS_VISIBLE) ||
            (childState->style & WS_DISABLED)) {
            continue;
        }
        if (ContainsWindowPoint(*childState, screen - WindowScreenOrigin(*childState))) {
            return DeepestChildAt(child, screen);
        }
    }
    return hwnd;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
    return OnGui([&]() -> HWND {
        QPoint screen(point.x, point.y);
        for (HWND top : TopLevelOrder()) {
            WindowState* state = FindWindowState(top);
            if (state == nullptr || !(state->style & WS_VISIBLE) || state->iconic) {
                continue;
            }
            if (ContainsWindowPoint(*state, screen - state->rect.topLeft())) {
                return DeepestChildAt(top, screen);
            }
        }
        return nullptr;
    });
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT point) {
    return OnGui([&]() -> HWND {
        WindowState* state = FindWindowState(hWndParent);
        if (state == nullptr) {
            return nullptr;
        }
        QPoint client(point.x, point.y);
        if (!QRect(QPoint(0, 0), state->ClientRectInWindow().size()).contains(client)) {
            return nullptr;
        }
        for (HWND child : state->children) {
            WindowState* childState = FindWindowState(child);
            if (childState != nullptr && childState->rect.contains(client)) {
                return child;
            }
        }
        return hWndParent;
    });
}

HWND GetDesktopWindow() {
    return nullptr;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    return OnGui([&]() -> BOOL {
        std::vector<HWND> all;
        std::function<void(HWND)> collect = [&](HWND hwnd) {
            if (WindowState* state = FindWindowState(hwnd)) {
                for (HWND child : state->children) {
                    all.push_back(child);
                    collect(child);
                }
            }
        };
        collect(hWndParent);
        for (HWND child : all) {
            if (WindowExists(child) && !lpEnumFunc(child, lParam)) {
                break;
            }
        }
        return TRUE;
    });
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, x, y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        WINDOWPOS pos{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags};
        if (uFlags & SWP_NOMOVE) {
            pos.x = state->rect.x();
            pos.y = state->rect.y();
        }
        if (uFlags & SWP_NOSIZE) {
            pos.cx = state->rect.width();
            pos.cy = state->rect.height();
        }
        if (!(uFlags & SWP_NOSENDCHANGING)) {
            CallWindow(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return FALSE;
            }
        }
        QRect before = state->rect;
        RECT insetsBefore = state->ncInsets;
        QRect after(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
        if (pos.flags & SWP_NOMOVE) {
            after.moveTopLeft(before.topLeft());
        }
        if (pos.flags & SWP_NOSIZE) {
            after.setSize(before.size());
        }
        state->rect = after;
        if ((pos.flags & SWP_FRAMECHANGED) || after.size() != before.size()) {
            RecalcNonClient(*state);
            state = FindWindowState(hWnd);
            if (state == nullptr) {
                return FALSE;
            }
        }
        ApplyGeometry(*state);
        if (!(pos.flags & SWP_NOZORDER)) {
            if (pos.hwndInsertAfter == HWND_TOPMOST) {
                SetTopmost(*state, true);
            } else if (pos.hwndInsertAfter == HWND_NOTOPMOST) {
                SetTopmost(*state, false);
            }
            PlaceInZOrder(*state, pos.hwndInsertAfter);
        }
        if (pos.flags & SWP_SHOWWINDOW) {
            if (!(state->style & WS_VISIBLE)) {
                state->style |= WS_VISIBLE;
                FirstShowSetup(*state);
                state->widget->show();
            }
        } else if (pos.flags & SWP_HIDEWINDOW) {
            if (state->style & WS_VISIBLE) {
                state->style &= ~WS_VISIBLE;
                state->widget->hide();
                InvalidateVacatedArea(*state);
            }
        }
        if (!state->IsChild() && !(pos.flags & SWP_NOACTIVATE) && (state->style & WS_VISIBLE)) {
            ActivateTopLevel(*state);
        }
        bool sized = after.size() != before.size() || insetsBefore.left != state->ncInsets.left ||
                     insetsBefore.top != state->ncInsets.top ||
                     insetsBefore.right != state->ncInsets.right ||
                     insetsBefore.bottom != state->ncInsets.bottom;
        bool moved = after.topLeft() != before.topLeft() ||
                     insetsBefore.left != state->ncInsets.left ||
                     insetsBefore.top != state->ncInsets.top;
        if (!(pos.flags & SWP_NOREDRAW) && (sized || (pos.flags & SWP_FRAMECHANGED))) {
            InvalidateWindowArea(*state, QRect(QPoint(0, 0), after.size()), true);
        }
        WINDOWPOS done = pos;
        done.x = after.x();
        done.y = after.y();
        done.cx = after.width();
        done.cy = after.height();
        if (!sized) {
            done.flags |= kNoClientSize;
        }
        if (!moved) {
            done.flags |= kNoClientMove;
        }
        CallWindow(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
        return TRUE;
    });
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpRect == nullptr) {
            return FALSE;
        }
        QRect r = WindowScreenRect(*state);
        *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    });
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpRect == nullptr) {
            return FALSE;
        }
        QRect client = state->ClientRectInWindow();
        *lpRect = RECT{0, 0, client.width(), client.height()};
        return TRUE;
    });
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpPoint == nullptr) {
            return FALSE;
        }
        QPoint origin = ClientScreenOrigin(*state);
        lpPoint->x += origin.x();
        lpPoint->y += origin.y();
        return TRUE;
    });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpPoint == nullptr) {
            return FALSE;
        }
        QPoint origin = ClientScreenOrigin(*state);
        lpPoint->x -= origin.x();
        lpPoint->y -= origin.y();
        return TRUE;
    });
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    return OnGui([&]() -> int {
        QPoint from;
        QPoint to;
        if (WindowState* state = FindWindowState(hWndFrom)) {
            from = ClientScreenOrigin(*state);
        }
        if (WindowState* state = FindWindowState(hWndTo)) {
            to = ClientScreenOrigin(*state);
        }
        int dx = from.x() - to.x();
        int dy = from.y() - to.y();
        for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
            lpPoints[i].x += dx;
            lpPoints[i].y += dy;
        }
        return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
    });
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
    if (lpRect == nullptr) {
        return FALSE;
    }
    RECT insets = DefaultNcInsets(dwStyle, dwExStyle);
    lpRect->left -= insets.left;
    lpRect->top -= insets.top;
    lpRect->right += insets.right;
    lpRect->bottom += insets.bottom;
    return TRUE;
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return 0;
        }
        if (winui::RegionObject* region = winui::AsRegion(hRgn)) {
            state->hasRegion = true;
            state->region = region->region;
            state->widget->setMask(state->region);
            ::DeleteObject(hRgn);  // the window owns the region from now on
        } else {
            state->hasRegion = false;
            state->region = QRegion();
            state->widget->clearMask();
        }
        if (bRedraw) {
            InvalidateWindowArea(*state, QRect(QPoint(0, 0), state->rect.size()), true);
        }
        return 1;
    });
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        winui::RegionObject* region = winui::AsRegion(hRgn);
        if (state == nullptr || region == nullptr || !state->hasRegion) {
            return RGN_ERROR;
        }
        region->region = state->region;
        if (region->region.isEmpty()) {
            return NULLREGION;
        }
        return region->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
    });
}

namespace {
std::atomic<int> g_screenWidthOverride{0};
std::atomic<int> g_screenHeightOverride{0};
}  // namespace

void winui::SetScreenMetricsOverride(int width, int height) {
    g_screenWidthOverride = width;
    g_screenHeightOverride = height;
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
            if (const int width = g_screenWidthOverride.load(); width > 0) {
                return width;
            }
            return OnGui([] { return ScreenGeometry().width(); });
        case SM_CXVIRTUALSCREEN:
            return OnGui([] { return ScreenGeometry().width(); });
        case SM_CYSCREEN:
            if (const int height = g_screenHeightOverride.load(); height > 0) {
                return height;
            }
            return OnGui([] { return ScreenGeometry().height(); });
        case SM_CYVIRTUALSCREEN:
            return OnGui([] { return ScreenGeometry().height(); });
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
            return OnGui([] { return WorkArea().width(); });
        case SM_CYFULLSCREEN:
        case SM_CYMAXIMIZED:
            return OnGui([] { return WorkArea().height(); });
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 16;
        case SM_CYCAPTION:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 19;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return 18;
        case SM_CYSMCAPTION:
            return 15;
        case SM_CXSMSIZE:
        case SM_CYSMSIZE:
            return 12;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXMINTRACK:
            return 112;
        case SM_CYMINTRACK:
            return 27;
        case SM_CXMAXTRACK:
            return OnGui([] { return ScreenGeometry().width() + 12; });
        case SM_CYMAXTRACK:
            return OnGui([] { return ScreenGeometry().height() + 12; });
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_MOUSEPRESENT:
            return 1;
        case SM_CMOUSEBUTTONS:
            return 3;
        case SM_CMONITORS:
            return 1;
        default:
            return 0;
    }
}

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

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount) {
    return OnGui([&]() -> int {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr || lpClassName == nullptr || nMaxCount <= 0) {
            return 0;
        }
        const std::string& name = state->windowClass->name;
        int count = std::min(static_cast<int>(name.size()), nMaxCount - 1);
        std::memcpy(lpClassName, name.data(), static_cast<size_t>(count));
        lpClassName[count] = '\0';
        return count;
    });
}

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr) {
        return 0;
    }
    WindowClass windowClass;
    windowClass.name = lpWndClass->lpszClassName;
    windowClass.classStyle = lpWndClass->style;
    windowClass.cursor = lpWndClass->hCursor;
    windowClass.background = lpWndClass->hbrBackground;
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
    lpWndClass->lpszClassName = windowClass->name.c_str();
    return TRUE;
}

BOOL InitCommonControls() {
    return TRUE;
}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        if (lpRect != nullptr) {
            QRect rect(QPoint(lpRect->left, lpRect->top),
                       QPoint(lpRect->right - 1, lpRect->bottom - 1));
            InvalidateClientArea(*state, &rect, bErase != FALSE);
        } else {
            InvalidateClientArea(*state, nullptr, bErase != FALSE);
        }
        return TRUE;
    });
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        winui::RegionObject* region = winui::AsRegion(hRgn);
        if (region == nullptr) {
            InvalidateClientArea(*state, nullptr, bErase != FALSE);
            return TRUE;
        }
        for (const QRect& rect : region->region) {
            InvalidateClientArea(*state, &rect, bErase != FALSE);
        }
        return TRUE;
    });
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    return IsWindow(hWnd);
}

BOOL UpdateWindow(HWND hWnd) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        if (!state->pendingUpdate.isEmpty() && state->widget->isVisible() && !state->redrawOff) {
            QRegion pending = state->pendingUpdate;
            state->widget->repaint(pending);
        }
        return TRUE;
    });
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    return OnGui([&]() -> BOOL {
        WindowState* state = FindWindowState(hWnd);
        if (state == nullptr) {
            return FALSE;
        }
        bool erase = (flags & RDW_ERASE) != 0;
        if (flags & RDW_INVALIDATE) {
            if (winui::RegionObject* region = winui::AsRegion(hrgnUpdate)) {
                for (const QRect& rect : region->region) {
                    InvalidateClientArea(*state, &rect, erase);
                }
            } else if (lprcUpdate != nullptr) {
                QRect rect(QPoint(lprcUpdate->left, lprcUpdate->top),
                           QPoint(lprcUpdate->right - 1, lprcUpdate->bottom - 1));
                InvalidateClientArea(*state, &rect, erase);
            } else if (flags & RDW_FRAME) {
                InvalidateWindowArea(*state, QRect(QPoint(0, 0), state->rect.size()), erase);
            } else {
                InvalidateClientArea(*state, nullptr, erase);
            }
        }
        if (flags & RDW_ALLCHILDREN) {
            for (HWND child : std::vector<HWND>(state->children)) {
                ::RedrawWindow(child, nullptr, nullptr,
                               (flags & ~RDW_UPDATENOW & ~RDW_ERASENOW) | RDW_FRAME);
            }
        }
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
            ::UpdateWindow(hWnd);
            if (flags & RDW_ALLCHILDREN) {
                if (WindowState* live = FindWindowState(hWnd)) {
                    for (HWND child : std::vector<HWND>(live->children)) {
                        ::UpdateWindow(child);
                    }
                }
            }
        }
        return TRUE;
    });
}
