/*
 * Puts a frame window in the place of an existing window, moves that window inside it and lays
 * skinned scroll bars along its edges. AttachSkinScroll is the way in: it wraps a window once and
 * on later calls fits the existing frame to the window's new size. Changes of scroll information
 * post a message to the frame, whose Layout then decides which bars are needed and shares out the
 * client area. Messages meant for the window's former parent are passed on to it. The frame
 * deletes itself when its window is destroyed, and the map of frames belongs to the GUI thread.
 */
#include "winui/SkinScrollWnd.h"

#include "winui/DC.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ScrollWatch.h"
#include "winui/detail/WindowState.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

// Posted to the frame itself after the wrapped window's scroll information changed.
constexpr UINT kLayoutMessage = WM_APP + 0x3D1;
constexpr int kThickness = CSkinScrollBar::kThickness;

// Shows and hides the frame with the wrapped window, when the owner shows or hides that
// window itself (not when a parent is hidden around it).
class VisibilityFollower final : public QObject {
public:
    // Parented to the watched widget, so Qt deletes the follower along with it.
    VisibilityFollower(HWND frame, QObject* parent) : QObject(parent), frame_(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::HideToParent) {
            ::ShowWindow(frame_, SW_HIDE);
        } else if (event->type() == QEvent::ShowToParent) {
            ::ShowWindow(frame_, SW_SHOWNA);
        }
        // The event is observed and not consumed, so the widget still handles its own showing and
        // hiding.
        return QObject::eventFilter(watched, event);
    }

private:
    HWND frame_;
};

// Holds plain pointers without owning them. Wrap adds an entry and WM_DESTROY removes it, so a
// lookup does not return a deleted frame.
std::map<HWND, CSkinScrollWnd*>& Frames() {
    static std::map<HWND, CSkinScrollWnd*> frames;  // GUI thread; by wrapped window
    return frames;
}

// Whether a bar of the information scrolls at all.
bool Scrolls(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(window, bar, &info)) {
        return false;
    }
    const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
    // Matches the test in the bar's ReadTrack: range 0 to 99 with page 100 has a span of 100 and
    // does not scroll, while page 99 does. With no page, any range of more than one position
    // scrolls.
    return info.nPage == 0 ? info.nMax > info.nMin : span > static_cast<long long>(info.nPage);
}

}  // namespace

CSkinScrollWnd* CSkinScrollWnd::FromWrapped(HWND window) {
    auto found = Frames().find(window);
    return found != Frames().end() ? found->second : nullptr;
}

BOOL CSkinScrollWnd::Wrap(HWND window, HBITMAP skin) {
    // Read before the window is reparented; afterwards GetParent would return this frame.
    owner_ = ::GetParent(window);
    skin_ = skin;
    CRect rect;
    ::GetWindowRect(window, &rect);
    if (owner_ != nullptr) {
        ::ScreenToClient(owner_, reinterpret_cast<POINT*>(&rect.left));
        ::ScreenToClient(owner_, reinterpret_cast<POINT*>(&rect.right));
    }
    // Takes the window's own style bit, so a window inside a hidden parent still gets a frame that
    // appears together with that parent.
    const bool visible = (::GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) != 0;
    // A failure here returns before the window has been reparented or its own bars hidden.
    if (!CreateEx(0, "AfxWnd", nullptr,
                  WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0), rect,
                  CWnd::FromHandle(owner_), 0)) {
        return FALSE;
    }
    // In the window's place in the tab and drawing order.
    ::SetWindowPos(m_hWnd, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Set after creation, so a WM_SIZE sent while the frame is being created finds no wrapped
    // window and Layout returns at once.
    wrapped_ = window;
    Frames()[window] = this;
    // A provisional rectangle; the Layout call at the end places both bars and shows those needed.
    const CRect none(0, 0, kThickness, kThickness);
    vertical_.Create(this, none, window, SB_VERT, skin);
    horizontal_.Create(this, none, window, SB_HORZ, skin);
    ::ShowScrollBar(window, SB_BOTH, FALSE);  // the skinned bars take their place
    ::SetParent(window, m_hWnd);
    ::SetWindowPos(window, nullptr, 0, 0, rect.Width(), rect.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The callback captures this, so it has to be removed before the frame is deleted, which
    // WM_DESTROY does.
    winui::detail::WatchWindowScrollInfo(window, [this](int) { ScheduleLayout(); });
    if (winui::detail::WindowState* state = winui::detail::FindWindowState(window);
        state != nullptr && state->widget != nullptr) {
        follower_ = new VisibilityFollower(m_hWnd, state->widget);
        state->widget->installEventFilter(follower_);
    }
    Layout();
    return TRUE;
}

// Posting lets the code that changed the scroll information finish first, and the flag merges a
// burst of changes into one layout. Layout itself resizes the wrapped window, which can change
// that information again.
void CSkinScrollWnd::ScheduleLayout() {
    if (!layoutPosted_ && m_hWnd != nullptr) {
        layoutPosted_ = true;
        PostMessage(kLayoutMessage, 0, 0);
    }
}

void CSkinScrollWnd::Layout() {
    if (wrapped_ == nullptr || m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // Showing one bar narrows the window and may make the other scroll: decide twice.
    bool vertical = showVertical_;
    // Starts from the bars shown last. Say the client is 200 by 100 and the content needs 200 by
    // 300: without bars the first pass asks for the vertical one, the second tries a width of 184
    // and then asks for the horizontal one too. The limit of two passes prevents endless switching
    // when each answer changes the other.
    bool horizontal = showHorizontal_;
    for (int pass = 0; pass < 2; ++pass) {
        const int width = client.Width() - (vertical ? kThickness : 0);
        const int height = client.Height() - (horizontal ? kThickness : 0);
        CRect now;
        ::GetWindowRect(wrapped_, &now);
        // The window must have the trial size before it is asked, since its page follows its size.
        // An unchanged size is skipped to spare it a needless resize.
        if (now.Width() != width || now.Height() != height) {
            ::SetWindowPos(wrapped_, nullptr, 0, 0, std::max(0, width), std::max(0, height),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const bool wantVertical = Scrolls(wrapped_, SB_VERT);
        const bool wantHorizontal = Scrolls(wrapped_, SB_HORZ);
        if (wantVertical == vertical && wantHorizontal == horizontal) {
            break;
        }
        vertical = wantVertical;
        horizontal = wantHorizontal;
    }
    // The last pass may have changed the decision after its own resize, so the final size is
    // applied here: 184 by 84 in the example.
    const int width = client.Width() - (vertical ? kThickness : 0);
    const int height = client.Height() - (horizontal ? kThickness : 0);
    CRect now;
    ::GetWindowRect(wrapped_, &now);
    if (now.Width() != width || now.Height() != height) {
        ::SetWindowPos(wrapped_, nullptr, 0, 0, std::max(0, width), std::max(0, height),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // AttachSkinScroll compares the window with this size to tell whether its owner has resized it
    // since.
    placed_ = CSize(std::max(0, width), std::max(0, height));
    showVertical_ = vertical;
    showHorizontal_ = horizontal;
    // Each bar stops where the other begins, which leaves a square corner free when both are
    // shown.
    vertical_.SetWindowPos(
        nullptr, width, 0, kThickness, std::max(0, height),
        SWP_NOZORDER | SWP_NOACTIVATE | (vertical ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    horizontal_.SetWindowPos(
        nullptr, 0, height, std::max(0, width), kThickness,
        SWP_NOZORDER | SWP_NOACTIVATE | (horizontal ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    vertical_.Refresh();
    horizontal_.Refresh();
    Invalidate(FALSE);
}

LRESULT CSkinScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kLayoutMessage:
            // Cleared before Layout runs, so a change it causes can post another pass.
            layoutPosted_ = false;
            // The wrapped window has been destroyed, so the frame goes too. DestroyWindow leads to
            // PostNcDestroy, which deletes this object, so no member may be touched afterwards.
            if (wrapped_ != nullptr && !::IsWindow(wrapped_)) {
                DestroyWindow();
                return 0;
            }
            Layout();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(m_hWnd, &paint);
            // With fewer than two bars the wrapped window and the bar fill the client area, and
            // there is no corner to draw.
            if (dc != nullptr && showVertical_ && showHorizontal_) {
                CRect client;
                GetClientRect(&client);
                const RECT corner{client.right - kThickness, client.bottom - kThickness,
                                  client.right, client.bottom};
                if (skin_ != nullptr) {
                    HDC memory = ::CreateCompatibleDC(dc);
                    HGDIOBJ old = ::SelectObject(memory, skin_);
                    ::BitBlt(dc, corner.left, corner.top, kThickness, kThickness, memory,
                             kCornerColumn * kThickness, 0, SRCCOPY);
                    ::SelectObject(memory, old);
                    ::DeleteDC(memory);
                } else {
                    CDC::FromHandle(dc)->FillSolidRect(&corner, RGB(82, 82, 90));
                }
            }
            ::EndPaint(m_hWnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;
        case WM_SIZE:
            CWnd::WindowProc(message, wParam, lParam);
            Layout();
            return 0;
        case WM_NOTIFY:
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_CTLCOLOR:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_CONTEXTMENU:
            // The wrapped window's parent is its owner's concern, as before the wrapping.
            if (owner_ != nullptr && ::IsWindow(owner_)) {
                // The owner's result is returned as it is, because it matters to the sender: for
                // the colour messages it is the background brush.
                return ::SendMessage(owner_, message, wParam, lParam);
            }
            return 0;
        case WM_DESTROY:
            delete follower_.data();  // gone already when the window's widget went first
            if (wrapped_ != nullptr) {
                // An empty callback replaces the one that captured this, so later scroll changes
                // cannot reach a deleted frame.
                winui::detail::WatchWindowScrollInfo(wrapped_, {});
                Frames().erase(wrapped_);
            }
            break;
        default:
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Requires a frame allocated with new, as AttachSkinScroll does. Callers must not delete the
// pointer they were given, nor use it once the window is destroyed.
void CSkinScrollWnd::PostNcDestroy() {
    delete this;
}

// Returns null for a missing or not yet created window. A window that is already wrapped keeps its
// first frame and skin, and the skin passed then is not used.
CSkinScrollWnd* AttachSkinScroll(CWnd* window, HBITMAP skin) {
    if (window == nullptr || window->m_hWnd == nullptr) {
        return nullptr;
    }
    if (CSkinScrollWnd* frame = CSkinScrollWnd::FromWrapped(window->m_hWnd)) {
        CRect rect;
        window->GetWindowRect(&rect);
        if (rect.Size() == frame->placed_) {
            frame->Layout();  // the owner did not resize the window
            return frame;
        }
        // If a 200 by 100 frame shows a vertical bar, the window inside is 184 wide. An owner who
        // sets it to 300 by 100 gets a frame of that size and a window of 284. If the owner sets
        // 200 by 100, the frame's size does not change and no WM_SIZE need follow, so Layout is
        // also called directly.
        frame->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The window was given the whole size; the frame takes the bars' share back.
        frame->Layout();
        return frame;
    }
    auto* frame = new CSkinScrollWnd;
    if (!frame->Wrap(window->m_hWnd, skin)) {
        delete frame;
        return nullptr;
    }
    return frame;
}
