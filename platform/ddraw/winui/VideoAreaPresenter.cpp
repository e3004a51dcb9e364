#include "ddraw/winui/VideoAreaPresenter.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <set>

#include "ddraw/DirectDraw.h"
#include "winui/DC.h"
#include "winui/User32.h"

namespace {

// Posted to the window itself; the number is private to the video area's own message map.
constexpr UINT kRepaintRequested = WM_APP + 0x3D0;

// New pictures show at most this often: a screen's refresh period.
constexpr auto kDisplayPeriod = std::chrono::milliseconds(16);

// Changed rectangles kept apart before a repaint: more than the ports of the largest split.
constexpr std::size_t kMaxPending = 160;

bool Contains(const ddraw::RECT& outer, const ddraw::RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Adds a changed rectangle to those noted: one already covered adds nothing, one that covers
// noted ones replaces them.
void NoteChanged(std::vector<ddraw::RECT>& pending, const ddraw::RECT& rect) {
    if (ddraw::IsEmpty(rect)) {
        return;
    }
    for (const ddraw::RECT& noted : pending) {
        if (Contains(noted, rect)) {
            return;
        }
    }
    std::erase_if(pending, [&](const ddraw::RECT& noted) { return Contains(rect, noted); });
    if (pending.size() < kMaxPending) {
        pending.push_back(rect);
        return;
    }
    ddraw::RECT all = rect;
    for (const ddraw::RECT& noted : pending) {
        all = ddraw::Union(all, noted);
    }
    pending.assign(1, all);
}

// GUI thread only.
std::set<CVideoAreaPresenter*>& AttachedAreas() {
    static std::set<CVideoAreaPresenter*> areas;
    return areas;
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoAreaPresenter, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_WINDOWPOSCHANGED()
ON_MESSAGE(kRepaintRequested, &CVideoAreaPresenter::OnRepaintRequested)
END_MESSAGE_MAP()

CVideoAreaPresenter::CVideoAreaPresenter() = default;

CVideoAreaPresenter::~CVideoAreaPresenter() {
    // Before the window goes with the base class: no drawing thread may call us after this.
    Unregister();
}

BOOL CVideoAreaPresenter::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    return CWnd::CreateEx(0, "AfxWnd", nullptr, style, rect, parent, id);
}

void CVideoAreaPresenter::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    Register();
}

int CVideoAreaPresenter::OnCreate(LPCREATESTRUCT createStruct) {
    if (CWnd::OnCreate(createStruct) == -1) {
        return -1;
    }
    Register();
    return 0;
}

void CVideoAreaPresenter::OnDestroy() {
    Unregister();
    CWnd::OnDestroy();
}

void CVideoAreaPresenter::Register() {
    if (m_hWnd == nullptr || registered_ == m_hWnd) {
        return;
    }
    Unregister();
    registered_ = m_hWnd;
    synced_ = RECT{0, 0, -1, -1};
    SyncGeometry();  // makes the window known to DirectDraw
    ddraw::SetPresenter(Handle(), this);
    AttachedAreas().insert(this);
    // Every paint covers its whole region, so a repaint of the pictures never repaints the
    // parent under them.
    winui::SetPaintsWholeClient(m_hWnd);
    Invalidate(FALSE);
}

void CVideoAreaPresenter::Unregister() {
    if (registered_ == nullptr) {
        return;
    }
    const ddraw::WindowHandle handle = static_cast<ddraw::WindowHandle>(registered_);
    // Once SetPresenter returns, no drawing thread is inside RequestRepaint any more.
    ddraw::SetPresenter(handle, nullptr);
    ddraw::ForgetWindow(handle);
    AttachedAreas().erase(this);
    registered_ = nullptr;
    pacer_.reset();
    std::lock_guard lock(pendingLock_);
    pending_.clear();
    posted_ = false;
}

void CVideoAreaPresenter::SyncGeometry() {
    if (registered_ == nullptr || registered_ != m_hWnd) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    POINT origin{0, 0};
    ClientToScreen(&origin);
    const RECT screen{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
    if (screen.left == synced_.left && screen.top == synced_.top && screen.right == synced_.right &&
        screen.bottom == synced_.bottom) {
        return;
    }
    synced_ = screen;
    ddraw::SetWindowGeometry(Handle(), screen.left, screen.top, screen.right - screen.left,
                             screen.bottom - screen.top);
}

void CVideoAreaPresenter::RequestRepaint(ddraw::WindowHandle window,
                                         const ddraw::RECT& clientRect) {
    bool post = false;
    {
        std::lock_guard lock(pendingLock_);
        NoteChanged(pending_, clientRect);
        post = !posted_;
        posted_ = true;
    }
    // PostMessage only queues; it never waits for the GUI thread.
    if (post && !::PostMessage(static_cast<HWND>(window), kRepaintRequested, 0, 0)) {
        std::lock_guard lock(pendingLock_);
        posted_ = false;
    }
}

bool CVideoAreaPresenter::InvalidatePending(bool stayPosted) {
    // Swapped with a list kept for it, so that neither side allocates once both have grown.
    taken_.clear();
    {
        std::lock_guard lock(pendingLock_);
        std::swap(taken_, pending_);
        posted_ = stayPosted && !taken_.empty();
    }
    if (taken_.empty() || m_hWnd == nullptr) {
        return false;
    }
    for (const ddraw::RECT& area : taken_) {
        const RECT rect{area.left, area.top, area.right, area.bottom};
        InvalidateRect(&rect, FALSE);
    }
    return true;
}

void CVideoAreaPresenter::StartPacer(std::chrono::steady_clock::duration wait) {
    if (pacer_ == nullptr) {
        pacer_ = std::make_unique<QTimer>();
        pacer_->setSingleShot(true);
        QObject::connect(pacer_.get(), &QTimer::timeout, [this] { OnRepaintRequested(0, 0); });
    }
    if (!pacer_->isActive()) {
        pacer_->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    }
}

LRESULT CVideoAreaPresenter::OnRepaintRequested(WPARAM, LPARAM) {
    const auto now = std::chrono::steady_clock::now();
    if (now < lastShown_ + kDisplayPeriod) {
        // Pictures of every port that arrive meanwhile join this repaint: the message stays
        // taken, so the drawing threads post no other.
        StartPacer(lastShown_ + kDisplayPeriod - now);
        return 0;
    }
    lastShown_ = now;
    // The message stays taken for one more period: pictures drawn meanwhile wait for the
    // pacer, so a steady stream wakes this thread once a period, not twice (message, then
    // pacer). A period without pictures gives the message back.
    if (InvalidatePending(true)) {
        PicturesChanged();
        StartPacer(kDisplayPeriod);
    }
    return 0;
}

void CVideoAreaPresenter::RepaintNow() {
    if (InvalidatePending()) {
        PicturesChanged();
        UpdateWindow();
    }
}

void CVideoAreaPresenter::RepaintAllNow() {
    // A copy: a paint may destroy a window and so change the set.
    const std::set<CVideoAreaPresenter*> areas = AttachedAreas();
    for (CVideoAreaPresenter* area : areas) {
        if (AttachedAreas().count(area) != 0) {
            area->RepaintNow();
        }
    }
}

void CVideoAreaPresenter::OnPaint() {
    // A moved ancestor shows here first.
    SyncGeometry();
    CPaintDC dc(this);
    const QRect dirty(QPoint(dc.m_ps.rcPaint.left, dc.m_ps.rcPaint.top),
                      QPoint(dc.m_ps.rcPaint.right - 1, dc.m_ps.rcPaint.bottom - 1));
    QRect covered;
    ddraw::PaintFrameBuffer(Handle(), [&](const QImage& frame) {
        // Only reads the buffer; drawing threads wait for the lock meanwhile.
        covered = dirty & frame.rect();
        if (covered.isEmpty()) {
            return;
        }
        // The changed part of the buffer as it is: no copy, no conversion.
        const QImage part(frame.constBits() + covered.y() * frame.bytesPerLine() +
                              covered.x() * (frame.depth() / 8),
                          covered.width(), covered.height(), frame.bytesPerLine(), frame.format());
        if (!winui::PaintImage(m_hWnd, covered.topLeft(), part)) {
            const RECT target{covered.left(), covered.top(), covered.left() + covered.width(),
                              covered.top() + covered.height()};
            dc.DrawImage(part, &target);
        }
    });
    // What the buffer does not cover (a window not yet known, a size about to be synced).
    if (covered != dirty) {
        const QRegion rest = QRegion(dirty).subtracted(QRegion(covered));
        for (const QRect& r : rest) {
            dc.FillSolidRect(r.left(), r.top(), r.width(), r.height(), RGB(0, 0, 0));
        }
    }
    PaintOver(dc);
}

BOOL CVideoAreaPresenter::OnEraseBkgnd(CDC*) {
    return TRUE;  // the frame buffer covers the whole client area
}

void CVideoAreaPresenter::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    SyncGeometry();
}

void CVideoAreaPresenter::OnMove(int x, int y) {
    CWnd::OnMove(x, y);
    SyncGeometry();
}

void CVideoAreaPresenter::OnWindowPosChanged(WINDOWPOS* position) {
    CWnd::OnWindowPosChanged(position);
    SyncGeometry();
}

bool SetVideoDisplayModeFromScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return false;
    }
    // Screen coordinates start at the primary screen's top-left corner.
    const QRect desktop = screen->virtualGeometry();
    ddraw::SetDisplayMode(desktop.right() + 1, desktop.bottom() + 1);
    return true;
}
