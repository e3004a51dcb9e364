// The "ScrollBar" window class, CScrollBar and the scroll information of windows.

#include "winui/ScrollBar.h"

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/Dispatch.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/ScrollWatch.h"
#include "winui/detail/Windows.h"

#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace winui::detail {

namespace {

// What a bar knows, in Win32 terms. This record, not the Qt bar, is the authority: Qt bars are set
// from it, and a click that moves one is undone until the owner stores a new position.
struct BarInfo {
    int minimum = 0;
    int maximum = 100;
    UINT page = 0;
    int position = 0;
    // The last place the thumb was dragged to; position stays behind until the owner sets it.
    int trackPosition = 0;
    // The wish from ShowScrollBar, kept apart from whether the range scrolls; UpdateWindowBar
    // combines the two.
    bool shown = true;
};

// Keyed by window and bar (SB_CTL, SB_HORZ, SB_VERT). Lookups use operator[], so asking about a
// bar nobody has set creates its record with the default range 0 to 100.
std::map<std::pair<HWND, int>, BarInfo>& Bars() {
    static std::map<std::pair<HWND, int>, BarInfo> bars;  // GUI thread
    return bars;
}

QScrollBar* Bar(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state != nullptr ? dynamic_cast<QScrollBar*>(state->widget) : nullptr;
}

// The highest position that still shows a full page. Range 0..99 with page 10 gives 99 - 9 = 90;
// page 0 or 1 gives the maximum. A page larger than the range gives the minimum.
int Limit(const BarInfo& info) {
    const int page = static_cast<int>(info.page);
    return std::max(info.minimum, info.maximum - std::max(page - 1, 0));
}

// Shows the stored information on the Qt bar without reporting anything.
void Show(HWND hwnd, const BarInfo& info) {
    QScrollBar* bar = Bar(hwnd);
    if (bar == nullptr) {
        return;
    }
    const QSignalBlocker blocker(bar);
    bar->setRange(info.minimum, Limit(info));
    bar->setPageStep(std::max<int>(1, static_cast<int>(info.page)));
    bar->setValue(info.position);
    bar->setSliderPosition(info.position);
}

// The scroll bars of a window (SB_HORZ, SB_VERT): Qt bars along the right and bottom edges
// of its client area that report to the window itself, as Win32 window scroll bars do.
struct WindowBars {
    QScrollBar* horizontal = nullptr;
    QScrollBar* vertical = nullptr;
};

std::map<HWND, WindowBars>& WindowBarTable() {
    static std::map<HWND, WindowBars> table;  // GUI thread
    return table;
}

void LayoutWindowBars(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    auto found = WindowBarTable().find(hwnd);
    if (state == nullptr || found == WindowBarTable().end()) {
        return;
    }
    const QRect client = state->ClientRectInWindow();
    const int thickness = ::GetSystemMetrics(SM_CXVSCROLL);
    WindowBars& bars = found->second;
    // isHidden() tells whether the bar itself was hidden, even while the window is not on screen
    // yet; isVisible() would be false then and the shared corner would be missed.
    const bool both = bars.horizontal != nullptr && !bars.horizontal->isHidden() &&
                      bars.vertical != nullptr && !bars.vertical->isHidden();
    if (bars.vertical != nullptr) {
        // QRect::right() is the last column inside, hence the + 1: a client area from 0, 200 wide,
        // with bars 16 thick puts this bar at 199 + 1 - 16 = 184. When both bars show, each stops
        // 16 short so that they do not overlap in the corner.
        bars.vertical->setGeometry(client.right() + 1 - thickness, client.top(), thickness,
                                   client.height() - (both ? thickness : 0));
        bars.vertical->raise();
    }
    if (bars.horizontal != nullptr) {
        bars.horizontal->setGeometry(client.left(), client.bottom() + 1 - thickness,
                                     client.width() - (both ? thickness : 0), thickness);
        bars.horizontal->raise();
    }
}

// Keeps the bars at the edges while the window is resized. It is a child of the widget it filters,
// so it goes with it, and it only watches: the event passes on to the widget.
class BarLayout final : public QObject {
public:
    explicit BarLayout(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            LayoutWindowBars(hwnd_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND hwnd_;
};

void WindowAction(HWND hwnd, int which, QScrollBar* bar, int action);

// Finds the window's bar and makes it on demand. The result is null when the window is not a
// generic one, or when there is no bar yet and create is false.
QScrollBar* WindowBar(HWND hwnd, int which, bool create) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->widget == nullptr || state->host == nullptr ||
        !state->host->IsGenericWindow()) {
        return nullptr;  // Qt controls scroll with bars of their own
    }
    WindowBars& bars = WindowBarTable()[hwnd];
    QScrollBar*& slot = which == SB_VERT ? bars.vertical : bars.horizontal;
    if (slot == nullptr && create) {
        // One filter lays out both bars, so it is installed with the first bar only.
        if (bars.vertical == nullptr && bars.horizontal == nullptr) {
            state->widget->installEventFilter(new BarLayout(hwnd, state->widget));
        }
        slot = new QScrollBar(which == SB_VERT ? Qt::Vertical : Qt::Horizontal, state->widget);
        QScrollBar* bar = slot;
        QObject::connect(
            bar, &QAbstractSlider::actionTriggered, bar,
            [hwnd, which, bar](int action) { WindowAction(hwnd, which, bar, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [hwnd, which] {
            // Qt reports the release without a position, so the one saved by the last SliderMove
            // is sent. The message holds only 16 bits of it: 70000 arrives as 4464, and the owner
            // gets the full value with SIF_TRACKPOS.
            const BarInfo& info = Bars()[{hwnd, which}];
            const UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
            ::SendMessage(hwnd, message,
                          MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION),
                                     static_cast<WORD>(info.trackPosition)),
                          0);
            ::SendMessage(hwnd, message, SB_ENDSCROLL, 0);
        });
        // The bars are children of the window's widget and are destroyed with it; the entry has to
        // go then, or it would keep dangling pointers. For the second bar the erase finds nothing.
        QObject::connect(bar, &QObject::destroyed, [hwnd] { WindowBarTable().erase(hwnd); });
    }
    return slot;
}

// Shows, hides or disables a window's bar for its information.
void UpdateWindowBar(HWND hwnd, int which, const BarInfo& info, bool disableNoScroll) {
    // Both ends count: 0..99 spans 100 positions, so a page of 100 shows everything and does not
    // scroll, while a page of 99 does.
    const int span = info.maximum - info.minimum + 1;
    const bool scrollable =
        info.page == 0 ? info.maximum > info.minimum : span > static_cast<int>(info.page);
    const bool wanted = info.shown && (scrollable || disableNoScroll);
    // Created only when wanted, so a window that never scrolls gets no Qt bar. One made earlier is
    // still returned and gets hidden below.
    QScrollBar* bar = WindowBar(hwnd, which, wanted);
    if (bar == nullptr) {
        return;
    }
    {
        const QSignalBlocker blocker(bar);
        bar->setRange(info.minimum, Limit(info));
        bar->setPageStep(std::max<int>(1, static_cast<int>(info.page)));
        bar->setValue(info.position);
        bar->setSliderPosition(info.position);
    }
    bar->setEnabled(scrollable);
    bar->setVisible(wanted);
    LayoutWindowBars(hwnd);
}

std::map<HWND, std::function<void(int)>>& Watchers() {
    static std::map<HWND, std::function<void(int)>> watchers;  // GUI thread
    return watchers;
}

// Merges the fields named in fMask into the record and returns the resulting position. The range
// comes first because it limits the page, and the position last because both limit it. The clamp
// also runs when no position is passed: a bar at 95 that gets range 0..99 and page 10 moves to 90.
int Apply(HWND hwnd, int which, const SCROLLINFO& in, BOOL redraw) {
    BarInfo& info = Bars()[{hwnd, which}];
    if ((in.fMask & SIF_RANGE) != 0) {
        info.minimum = in.nMin;
        info.maximum = std::max(in.nMin, in.nMax);
    }
    if ((in.fMask & SIF_PAGE) != 0) {
        info.page = std::min<UINT>(in.nPage, static_cast<UINT>(info.maximum - info.minimum + 1));
    }
    if ((in.fMask & SIF_POS) != 0) {
        info.position = in.nPos;
    }
    info.position = std::clamp(info.position, info.minimum, Limit(info));
    // For a control without redraw only the record changes, and the Qt bar catches up at the next
    // redraw. Window bars are updated either way.
    if (which == SB_CTL && redraw) {
        Show(hwnd, info);
    } else if (which == SB_HORZ || which == SB_VERT) {
        UpdateWindowBar(hwnd, which, info, (in.fMask & SIF_DISABLENOSCROLL) != 0);
        auto watcher = Watchers().find(hwnd);
        if (watcher != Watchers().end()) {
            // A copy, because the callback may replace or remove its own watcher, which would
            // destroy the function while it runs.
            const std::function<void(int)> changed = watcher->second;
            changed(which);
        }
        // Looked up anew: the callback may have changed or dropped the record behind info.
        return Bars()[{hwnd, which}].position;
    }
    return info.position;
}

void Read(HWND hwnd, int which, SCROLLINFO* out) {
    const BarInfo& info = Bars()[{hwnd, which}];
    if ((out->fMask & SIF_RANGE) != 0) {
        out->nMin = info.minimum;
        out->nMax = info.maximum;
    }
    if ((out->fMask & SIF_PAGE) != 0) {
        out->nPage = info.page;
    }
    if ((out->fMask & SIF_POS) != 0) {
        out->nPos = info.position;
    }
    if ((out->fMask & SIF_TRACKPOS) != 0) {
        out->nTrackPos = info.trackPosition;
    }
}

// Turns a Qt action of the control into the SB_* code for its parent. Qt calls this after it has
// moved the slider position but before it takes over the value, so the move can still be undone
// here.
void Action(HWND hwnd, QScrollBar* bar, int action) {
    BarInfo& info = Bars()[{hwnd, SB_CTL}];
    const bool vertical = bar->orientation() == Qt::Vertical;
    UINT code = SB_ENDSCROLL;
    switch (action) {
        // The down codes have the same values as the right ones (SB_LINEDOWN is SB_LINERIGHT), so
        // a single mapping serves both orientations.
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            // Saved before the report, so that the owner can already read it with SIF_TRACKPOS. A
            // drag is not undone: the thumb stays under the mouse while position keeps the owner's
            // value.
            info.trackPosition = bar->sliderPosition();
            ScrollToParent(hwnd, vertical, SB_THUMBTRACK, info.trackPosition);
            return;
        default:
            return;
    }
    // The owner moves the bar (SetScrollPos) if it wants to.
    bar->setSliderPosition(info.position);
    // Sent after the thumb went back: the owner may set a new position while handling it, and
    // resetting the thumb later would overwrite that.
    ScrollToParent(hwnd, vertical, code, 0);
    ScrollToParent(hwnd, vertical, SB_ENDSCROLL, 0);
}

// The counterpart of Action for SB_HORZ and SB_VERT: the same codes, sent to the window itself
// instead of its parent.
void WindowAction(HWND hwnd, int which, QScrollBar* bar, int action) {
    BarInfo& info = Bars()[{hwnd, which}];
    const UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    UINT code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            info.trackPosition = bar->sliderPosition();
            ::SendMessage(
                hwnd, message,
                MAKEWPARAM(static_cast<WORD>(SB_THUMBTRACK), static_cast<WORD>(info.trackPosition)),
                0);
            return;
        default:
            return;
    }
    // The window moves its bar (SetScrollPos) when it scrolls.
    bar->setSliderPosition(info.position);
    ::SendMessage(hwnd, message, code, 0);
    ::SendMessage(hwnd, message, SB_ENDSCROLL, 0);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case SBM_SETSCROLLINFO:
            return Apply(hwnd, SB_CTL, *reinterpret_cast<const SCROLLINFO*>(lParam),
                         static_cast<BOOL>(wParam));
        case SBM_GETSCROLLINFO:
            Read(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
            return TRUE;
        case SBM_SETPOS: {
            const int old = Bars()[{hwnd, SB_CTL}].position;
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
            Apply(hwnd, SB_CTL, info, static_cast<BOOL>(lParam));
            return old;
        }
        case SBM_GETPOS:
            return Bars()[{hwnd, SB_CTL}].position;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            SCROLLINFO info{sizeof(SCROLLINFO),
                            SIF_RANGE,
                            static_cast<int>(wParam),
                            static_cast<int>(lParam),
                            0,
                            0,
                            0};
            Apply(hwnd, SB_CTL, info, message == SBM_SETRANGEREDRAW);
            return Bars()[{hwnd, SB_CTL}].position;
        }
        case SBM_GETRANGE: {
            const BarInfo& info = Bars()[{hwnd, SB_CTL}];
            if (wParam != 0) {
                *reinterpret_cast<int*>(wParam) = info.minimum;
            }
            if (lParam != 0) {
                *reinterpret_cast<int*>(lParam) = info.maximum;
            }
            return 0;
        }
        // A Qt bar has no arrows that can be disabled one by one, so only ESB_DISABLE_BOTH
        // disables the control; any other value enables it.
        case SBM_ENABLE_ARROWS:
            ::EnableWindow(hwnd, wParam != ESB_DISABLE_BOTH);
            return TRUE;
        case WM_NCDESTROY:
            Bars().erase({hwnd, SB_CTL});
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

QWidget* MakeBarWidget(WindowState& state, QWidget* parent) {
    const HWND hwnd = state.hwnd;
    auto* bar = new HostedWidget<QScrollBar>(parent);
    bar->setOrientation((state.style & SBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal);
    Show(hwnd, Bars()[{hwnd, SB_CTL}]);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [hwnd, bar](int action) { Action(hwnd, bar, action); });
    // Reports the end of the drag and then shows the record again: if the owner stored no new
    // position, the thumb jumps back to the old one.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [hwnd, bar] {
        BarInfo& info = Bars()[{hwnd, SB_CTL}];
        const bool vertical = bar->orientation() == Qt::Vertical;
        ScrollToParent(hwnd, vertical, SB_THUMBPOSITION, info.trackPosition);
        ScrollToParent(hwnd, vertical, SB_ENDSCROLL, 0);
        Show(hwnd, Bars()[{hwnd, SB_CTL}]);
    });
    return bar;
}

}  // namespace

void RegisterScrollBarClass() {
    WindowClass windowClass;
    windowClass.name = "ScrollBar";
    windowClass.classStyle = CS_DBLCLKS | CS_PARENTDC;
    windowClass.procedure = &ScrollBarProc;
    windowClass.makeWidget = &MakeBarWidget;
    windowClass.makeWrapper = [] { return new CScrollBar; };
    RegisterWindowClass(std::move(windowClass));
}

// A window has one watcher: a new one replaces the old, and an empty function removes it.
void WatchWindowScrollInfo(HWND hwnd, std::function<void(int bar)> changed) {
    if (changed) {
        Watchers()[hwnd] = std::move(changed);
    } else {
        Watchers().erase(hwnd);
    }
}

void SetWindowScrollTrackPosition(HWND hwnd, int bar, int position) {
    OnGui([&] { Bars()[{hwnd, bar}].trackPosition = position; });
}

void ForgetWindowScrollBars(HWND hwnd) {
    Bars().erase({hwnd, SB_HORZ});
    Bars().erase({hwnd, SB_VERT});
    auto watcher = Watchers().find(hwnd);
    if (watcher != Watchers().end()) {
        const std::function<void(int)> changed = watcher->second;
        // Removed before the call, so that a watcher registered from inside the callback is not
        // erased afterwards.
        Watchers().erase(watcher);
        changed(kScrollInfoGone);
    }
}

}  // namespace winui::detail

using namespace winui::detail;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (info == nullptr) {
        return 0;
    }
    if (bar == SB_CTL) {
        // A control is asked by message, so that its own window procedure answers. Window bars
        // have no window of their own and go to Apply directly, on the GUI thread that owns the
        // records.
        return static_cast<int>(::SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                              reinterpret_cast<LPARAM>(info)));
    }
    return OnGui([&] { return Apply(hwnd, bar, *info, redraw); });
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (info == nullptr) {
        return FALSE;
    }
    if (bar == SB_CTL) {
        return static_cast<BOOL>(
            ::SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    }
    OnGui([&] { Read(hwnd, bar, info); });
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &old);
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &info);
    return info.nPos;
}

// Page and position are not passed, but Apply still clamps: a bar without a page at 80 in 0..100,
// narrowed to 0..50, ends at 50.
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &info);
    if (minimum != nullptr) {
        *minimum = info.nMin;
    }
    if (maximum != nullptr) {
        *maximum = info.nMax;
    }
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) {
        return ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    }
    OnGui([&] {
        for (int which : {SB_HORZ, SB_VERT}) {
            if (bar == SB_BOTH || bar == which) {
                BarInfo& info = Bars()[{hwnd, which}];
                info.shown = show != FALSE;
                // Showing a bar whose range does not scroll only records the wish; the bar appears
                // once a later SetScrollInfo gives it something to scroll.
                UpdateWindowBar(hwnd, which, info, false);
            }
        }
    });
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) {
        return static_cast<BOOL>(::SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    }
    return TRUE;
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SCROLLBAR", nullptr, style, rect, parent, id);
}
int CScrollBar::GetScrollPos() const {
    return ::GetScrollPos(m_hWnd, SB_CTL);
}
int CScrollBar::SetScrollPos(int position, BOOL redraw) {
    return ::SetScrollPos(m_hWnd, SB_CTL, position, redraw);
}
void CScrollBar::GetScrollRange(int* minimum, int* maximum) const {
    ::GetScrollRange(m_hWnd, SB_CTL, minimum, maximum);
}
void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL redraw) {
    ::SetScrollRange(m_hWnd, SB_CTL, minimum, maximum, redraw);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    return ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw) >= 0;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
    if (info == nullptr) {
        return FALSE;
    }
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
int CScrollBar::GetScrollLimit() {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_CTL, &info);
    // The same rule as Limit, worked out from the control's answer: 0..99 with page 10 gives 90.
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}
void CScrollBar::ShowScrollBar(BOOL show) {
    ::ShowScrollBar(m_hWnd, SB_CTL, show);
}
BOOL CScrollBar::EnableScrollBar(UINT arrows) {
    return ::EnableScrollBar(m_hWnd, SB_CTL, arrows);
}
