/*
 * Lays out, hit-tests and paints the default frame and caption of a window, and runs the mouse
 * drags that begin there. LayoutNonClient computes the geometry that hit testing and painting
 * share, so a button is hit where it is drawn. BeginNcTracking captures the mouse and fills one
 * tracking record; HandleNcTrackingMouse then consumes that window's mouse events until the
 * release, turning them into a system command or a new window rectangle. Painting reads the same
 * record to decide whether a held button looks pressed.
 */
#include "NonClient.h"

#include "Dispatch.h"
#include "Icons.h"
#include "WindowState.h"
#include "Windows.h"
#include "winui/Font.h"
#include "winui/User32.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace winui::detail {

namespace {

// The drag or button press in progress. A null hwnd means there is none, and assigning a fresh
// Tracking{} ends one.
struct Tracking {
    HWND hwnd = nullptr;
    int hit = HTNOWHERE;
    QPoint startCursor;
    QRect startRect;  // parent client coordinates (screen for top-level)
    // Goes false while the pointer is dragged off the held button and true again when it returns;
    // the release acts only when the pointer is back on it.
    bool overButton = false;
};

// One record serves all windows, so one drag can run at a time and starting another overwrites it.
Tracking& Track() {
    static Tracking tracking;
    return tracking;
}

QColor Sys(int index) {
    return winui::ToQColor(::GetSysColor(index));
}

// Draws a one-pixel bevel inside r. The top and left strips stop a pixel short, so the top-right
// and bottom-left corners take the bottomRight colour: in a 10 by 10 rectangle at 0,0 the top
// strip covers x 0 to 8 and the right strip owns column 9.
void Edge(QPainter& p, QRect r, QColor topLeft, QColor bottomRight) {
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

void PaintCaptionButton(QPainter& p, QRect r, int kind, bool pressed, bool enabled) {
    p.fillRect(r, Sys(COLOR_BTNFACE));
    if (pressed) {
        Edge(p, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    } else {
        Edge(p, r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
        Edge(p, r.adjusted(1, 1, -1, -1), Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW));
    }
    QColor ink = enabled ? Sys(COLOR_BTNTEXT) : Sys(COLOR_GRAYTEXT);
    // The glyph moves one pixel right and down while pressed, along with the sunken bevel.
    QRect g = r.adjusted(4, 3, -4, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    p.setPen(QPen(ink, 2));
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
        case HTCLOSE:
            p.drawLine(g.topLeft(), g.bottomRight());
            p.drawLine(g.topRight(), g.bottomLeft());
            break;
        case HTMAXBUTTON:
            p.setPen(QPen(ink, 1));
            p.drawRect(g.adjusted(0, 0, -1, -1));
            p.fillRect(QRect(g.left(), g.top(), g.width(), 2), ink);
            break;
        case HTMINBUTTON:
            // QRect::bottom() is the last row inside the rectangle, so starting one row above it
            // puts the two-pixel bar on the bottom two rows.
            p.fillRect(QRect(g.left(), g.bottom() - 1, g.width() / 2 + 2, 2), ink);
            break;
        default:
            break;
    }
}

}  // namespace

// Results are in window coordinates. Parts the window lacks keep a default QRect, which is empty
// and contains no point, so callers can test them without looking at the styles again.
NcLayout LayoutNonClient(const WindowState& state) {
    NcLayout layout;
    // WS_CAPTION consists of the WS_BORDER and WS_DLGFRAME bits, so the mask removes both before
    // the insets are asked for. The left inset is then used as the frame width on the other sides
    // too.
    RECT insets = DefaultNcInsets(state.style & ~WS_CAPTION, state.exStyle);
    layout.border = insets.left;
    int width = state.rect.width();
    // Compares against the full mask, because a plain WS_BORDER window shares one bit with
    // WS_CAPTION and would pass a simple non-zero test.
    if ((state.style & WS_CAPTION) == WS_CAPTION) {
        layout.hasCaption = true;
        int captionHeight = (state.exStyle & WS_EX_TOOLWINDOW) ? ::GetSystemMetrics(SM_CYSMCAPTION)
                                                               : ::GetSystemMetrics(SM_CYCAPTION);
        int b = layout.border;
        layout.caption = QRect(b, b, std::max(0, width - 2 * b), captionHeight - 1);
        int buttonWidth = ::GetSystemMetrics(SM_CXSIZE) - 2;
        int buttonHeight = ::GetSystemMetrics(SM_CYSIZE) - 4;
        int top = layout.caption.top() + (layout.caption.height() - buttonHeight) / 2;
        // Buttons are placed from right to left, with right as the last pixel column available.
        // With right = 200 and 16-pixel buttons, close covers 185 to 200, right becomes 183,
        // maximize covers 168 to 183, and minimize touches it at 152 to 167.
        int right = layout.caption.right() - 1;
        if (state.style & WS_SYSMENU) {
            layout.closeButton = QRect(right - buttonWidth + 1, top, buttonWidth, buttonHeight);
            right = layout.closeButton.left() - 2;
            // Either style brings both buttons; painting greys the one whose style is missing, and
            // a release on it sends no command.
            if (state.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                layout.maxButton = QRect(right - buttonWidth + 1, top, buttonWidth, buttonHeight);
                layout.minButton =
                    QRect(layout.maxButton.left() - buttonWidth, top, buttonWidth, buttonHeight);
            }
            if (state.smallIcon != nullptr || state.bigIcon != nullptr) {
                layout.icon =
                    QRect(layout.caption.left() + 2,
                          layout.caption.top() + (layout.caption.height() - 16) / 2, 16, 16);
            }
        }
    }
    return layout;
}

// Takes p in window coordinates. The order of the tests matters: the client area wins over the
// frame, and the sizing edges win over the caption and its buttons.
int DefaultHitTest(const WindowState& state, QPoint p) {
    QRect whole(QPoint(0, 0), state.rect.size());
    if (!whole.contains(p)) {
        return HTNOWHERE;
    }
    if (state.ClientRectInWindow().contains(p)) {
        return HTCLIENT;
    }
    NcLayout layout = LayoutNonClient(state);
    if ((state.style & WS_THICKFRAME) && !state.zoomed) {
        int b = layout.border;
        // A corner reaches further along the edge than the frame is thick, which makes it easier
        // to grab. With b = 4 and corner = 18, both (10, 2) and (2, 10) give HTTOPLEFT, while
        // (100, 2) on a 200-pixel-wide window gives HTTOP.
        int corner = ::GetSystemMetrics(SM_CYSIZE);
        bool left = p.x() < b;
        bool right = p.x() >= whole.width() - b;
        bool top = p.y() < b;
        bool bottom = p.y() >= whole.height() - b;
        bool nearLeft = p.x() < corner;
        bool nearRight = p.x() >= whole.width() - corner;
        bool nearTop = p.y() < corner;
        bool nearBottom = p.y() >= whole.height() - corner;
        if (top) {
            return nearLeft ? HTTOPLEFT : (nearRight ? HTTOPRIGHT : HTTOP);
        }
        if (bottom) {
            return nearLeft ? HTBOTTOMLEFT : (nearRight ? HTBOTTOMRIGHT : HTBOTTOM);
        }
        if (left) {
            return nearTop ? HTTOPLEFT : (nearBottom ? HTBOTTOMLEFT : HTLEFT);
        }
        if (right) {
            return nearTop ? HTTOPRIGHT : (nearBottom ? HTBOTTOMRIGHT : HTRIGHT);
        }
    }
    // The buttons and the icon lie inside the caption rectangle, so they are tested before
    // HTCAPTION is returned.
    if (layout.hasCaption && layout.caption.contains(p)) {
        if (layout.closeButton.contains(p)) {
            return HTCLOSE;
        }
        if (layout.maxButton.contains(p)) {
            return HTMAXBUTTON;
        }
        if (layout.minButton.contains(p)) {
            return HTMINBUTTON;
        }
        if (layout.icon.contains(p)) {
            return HTSYSMENU;
        }
        return HTCAPTION;
    }
    // What remains is frame that neither a sizing edge nor the caption claimed, for instance the
    // border of a window without WS_THICKFRAME.
    return HTBORDER;
}

void PaintDefaultNonClient(const WindowState& state, QPainter& p) {
    QRect whole(QPoint(0, 0), state.rect.size());
    QRegion frame = QRegion(whole).subtracted(QRegion(state.ClientRectInWindow()));
    if (frame.isEmpty()) {
        return;
    }
    p.save();
    // Intersecting keeps a clip the caller has already set, and the frame region keeps the fills
    // below, which span the whole window, off the client area.
    p.setClipRegion(frame, Qt::IntersectClip);
    NcLayout layout = LayoutNonClient(state);
    DWORD style = state.style;
    DWORD ex = state.exStyle;
    p.fillRect(whole, Sys(COLOR_BTNFACE));
    QRect r = whole;
    // A captioned window takes this branch as well, since WS_CAPTION contains WS_DLGFRAME.
    if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
        Edge(p, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
        r.adjust(1, 1, -1, -1);
        Edge(p, r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    } else if (style & WS_BORDER) {
        p.setPen(Sys(COLOR_WINDOWFRAME));
        // A one-pixel pen draws the right and bottom lines just past the rectangle's size, hence
        // the shrink by one.
        p.drawRect(whole.adjusted(0, 0, -1, -1));
    }
    if (ex & WS_EX_CLIENTEDGE) {
        // The sunken edge occupies the two pixels just outside the client rectangle.
        QRect client = state.ClientRectInWindow().adjusted(-2, -2, 2, 2);
        Edge(p, client, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        Edge(p, client.adjusted(1, 1, -1, -1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
    }
    if (layout.hasCaption) {
        bool active = state.ncActive;
        QLinearGradient gradient(layout.caption.topLeft(), layout.caption.topRight());
        gradient.setColorAt(0, Sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        gradient.setColorAt(
            1, Sys(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
        p.fillRect(layout.caption, gradient);
        int textLeft = layout.caption.left() + 4;
        if (!layout.icon.isEmpty()) {
            HICON icon = state.smallIcon ? state.smallIcon : state.bigIcon;
            DrawIconAt(p, icon, layout.icon);
            textLeft = layout.icon.right() + 4;
        }
        int textRight = layout.caption.right() - 2;
        // The text ends before the leftmost button. Minimize is laid out whenever maximize is, so
        // maximize needs no test of its own.
        if (!layout.minButton.isEmpty()) {
            textRight = layout.minButton.left() - 2;
        } else if (!layout.closeButton.isEmpty()) {
            textRight = layout.closeButton.left() - 2;
        }
        QFont font = winui::DefaultGuiFont();
        font.setBold(true);
        p.setFont(font);
        p.setPen(Sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        p.drawText(QRect(textLeft, layout.caption.top(), std::max(0, textRight - textLeft),
                         layout.caption.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromUtf8(state.text.c_str()));
        int pressed = state.pressedNcButton;
        // pressedNcButton names the held button, but it is drawn sunken only while this window is
        // being tracked and the pointer is over that button.
        bool overPressed = Track().hwnd == state.hwnd && Track().overButton;
        if (!layout.closeButton.isEmpty()) {
            bool closeEnabled = !state.disabledSystemCommands.count(SC_CLOSE);
            PaintCaptionButton(p, layout.closeButton, HTCLOSE, pressed == HTCLOSE && overPressed,
                               closeEnabled);
        }
        if (!layout.maxButton.isEmpty()) {
            PaintCaptionButton(p, layout.maxButton, HTMAXBUTTON,
                               pressed == HTMAXBUTTON && overPressed,
                               (style & WS_MAXIMIZEBOX) != 0);
            PaintCaptionButton(p, layout.minButton, HTMINBUTTON,
                               pressed == HTMINBUTTON && overPressed,
                               (style & WS_MINIMIZEBOX) != 0);
        }
    }
    p.restore();
}

// Returns false, changing nothing, when the window is unknown or the hit starts no drag, such as
// HTSYSMENU or the caption of a zoomed window. A disabled button is still accepted here; whether
// it may act is decided at the release.
bool BeginNcTracking(HWND hwnd, int hit, QPoint screen) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return false;
    }
    // The eight sizing hit codes are consecutive, from HTLEFT to HTBOTTOMRIGHT.
    bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (state->style & WS_THICKFRAME);
    bool button = hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON;
    bool moving = hit == HTCAPTION && !state->zoomed;
    if (!sizing && !button && !moving) {
        return false;
    }
    Tracking& t = Track();
    t.hwnd = hwnd;
    t.hit = hit;
    t.startCursor = screen;
    t.startRect = state->rect;
    t.overButton = button;
    ::SetCapture(hwnd);
    if (button) {
        state->pressedNcButton = hit;
        InvalidateWindowArea(*state, LayoutNonClient(*state).caption, false);
    } else {
        CallWindow(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    }
    return true;
}

// The null test keeps a null hwnd from matching the idle record.
bool NcTrackingActive(HWND hwnd) {
    return Track().hwnd != nullptr && Track().hwnd == hwnd;
}

// Clears the record if it belongs to hwnd and leaves another window's drag alone. It does not
// release the capture or send WM_EXITSIZEMOVE.
void CancelNcTracking(HWND hwnd) {
    if (Track().hwnd == hwnd) {
        Track() = Tracking{};
    }
}

// Returns false when hwnd is not the tracked window, leaving the event to the caller. Button
// presses are settled in the first half, moving and sizing in the second.
bool HandleNcTrackingMouse(HWND hwnd, MouseAction action, QPoint screen) {
    Tracking& t = Track();
    if (t.hwnd == nullptr || t.hwnd != hwnd) {
        return false;
    }
    WindowState* state = FindWindowState(hwnd);
    // The window has gone during the drag: the record is dropped and the event still counts as
    // taken.
    if (state == nullptr) {
        t = Tracking{};
        return true;
    }
    // Copied because t refers to the shared record, which is reset below before hit is used to
    // choose the command.
    int hit = t.hit;
    bool button = hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON;
    if (button) {
        QPoint windowPoint = screen - WindowScreenOrigin(*state);
        bool over = DefaultHitTest(*state, windowPoint) == hit;
        if (over != t.overButton) {
            t.overButton = over;
            InvalidateWindowArea(*state, LayoutNonClient(*state).caption, false);
        }
        if (action == MouseAction::Release) {
            state->pressedNcButton = 0;
            InvalidateWindowArea(*state, LayoutNonClient(*state).caption, false);
            // The record is cleared before the capture is released, so code that runs because of
            // the release finds no drag in progress.
            t = Tracking{};
            ::ReleaseCapture();
            if (over) {
                UINT command = hit == HTCLOSE       ? SC_CLOSE
                               : hit == HTMINBUTTON ? SC_MINIMIZE
                                                    : (state->zoomed ? SC_RESTORE : SC_MAXIMIZE);
                bool enabled = hit == HTCLOSE       ? !state->disabledSystemCommands.count(SC_CLOSE)
                               : hit == HTMINBUTTON ? (state->style & WS_MINIMIZEBOX) != 0
                                                    : (state->style & WS_MAXIMIZEBOX) != 0;
                if (enabled) {
                    ::SendMessage(
                        hwnd, WM_SYSCOMMAND, command,
                        MAKELPARAM(static_cast<WORD>(screen.x()), static_cast<WORD>(screen.y())));
                }
            }
        }
        return true;
    }
    // The release applies no position of its own; the rectangle set by the last move event stands.
    if (action == MouseAction::Release) {
        t = Tracking{};
        ::ReleaseCapture();
        CallWindow(hwnd, WM_EXITSIZEMOVE, 0, 0);
        return true;
    }
    // Measured from the start of the drag and applied to the starting rectangle, so limits or
    // handler changes applied to one event do not accumulate in the next.
    QPoint delta = screen - t.startCursor;
    QRect target = t.startRect;
    if (hit == HTCAPTION) {
        target.translate(delta);
    } else {
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) {
            target.setLeft(target.left() + delta.x());
        }
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) {
            target.setRight(target.right() + delta.x());
        }
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) {
            target.setTop(target.top() + delta.y());
        }
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) {
            target.setBottom(target.bottom() + delta.y());
        }
        // The system limits are filled in first, and the window may change them in its
        // WM_GETMINMAXINFO handler.
        MINMAXINFO info{};
        info.ptMinTrackSize =
            POINT{::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
        info.ptMaxTrackSize =
            POINT{::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
        info.ptMaxSize =
            POINT{::GetSystemMetrics(SM_CXMAXIMIZED), ::GetSystemMetrics(SM_CYMAXIMIZED)};
        CallWindow(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // std::clamp requires the lower bound not to exceed the upper, so a maximum below the
        // minimum is raised to it.
        int width = std::clamp<int>(target.width(), info.ptMinTrackSize.x,
                                    std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
        int height = std::clamp<int>(target.height(), info.ptMinTrackSize.y,
                                     std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
        // Clamping must not shift the edge opposite the dragged one. Take a window covering 100 to
        // 299 whose left edge is dragged 50 to the right, with a minimum width of 180: the width
        // of 150 becomes 180 and left becomes 299 + 1 - 180 = 120, so the right edge stays at 299.
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) {
            target.setLeft(target.right() + 1 - width);
        } else {
            target.setWidth(width);
        }
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) {
            target.setTop(target.bottom() + 1 - height);
        } else {
            target.setHeight(height);
        }
    }
    // Looked up again because the WM_GETMINMAXINFO handler may have destroyed the window, leaving
    // the earlier pointer stale.
    state = FindWindowState(hwnd);
    if (state == nullptr) {
        return true;
    }
    // WM_MOVING and WM_SIZING take the rectangle in screen coordinates.
    QPoint toScreen = WindowScreenOrigin(*state) - state->rect.topLeft();
    QRect onScreen = target.translated(toScreen);
    // RECT's right and bottom lie one past the last pixel, unlike QRect's, so they are built from
    // the width and height.
    RECT rect{onScreen.left(), onScreen.top(), onScreen.left() + onScreen.width(),
              onScreen.top() + onScreen.height()};
    // The handler receives a pointer to rect and may edit it; SetWindowPos below uses the result,
    // converted back to parent coordinates. During a move SWP_NOSIZE makes it ignore a changed
    // size.
    if (hit == HTCAPTION) {
        CallWindow(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&rect));
    } else {
        // Listed in the order of the hit codes so that hit - HTLEFT is the index: HTTOPLEFT is 13
        // and HTLEFT is 10, which gives entry 3, WMSZ_TOPLEFT.
        static const UINT kEdges[] = {WMSZ_LEFT,       WMSZ_RIGHT,      WMSZ_TOP,
                                      WMSZ_TOPLEFT,    WMSZ_TOPRIGHT,   WMSZ_BOTTOM,
                                      WMSZ_BOTTOMLEFT, WMSZ_BOTTOMRIGHT};
        CallWindow(hwnd, WM_SIZING, kEdges[hit - HTLEFT], reinterpret_cast<LPARAM>(&rect));
    }
    ::SetWindowPos(hwnd, nullptr, rect.left - toScreen.x(), rect.top - toScreen.y(),
                   rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (hit == HTCAPTION ? SWP_NOSIZE : 0));
    return true;
}

}  // namespace winui::detail
