// Window device contexts: the paint in progress on a window, its paint buffer, and the
// overlay that drawing outside painting lands in. The drawing calls are in the Drawing*.cpp
// files.

#include "DC.h"

#include "UiProbe.h"
#include "User32.h"
#include "Wnd.h"
#include "detail/DeviceContext.h"
#include "detail/Overlay.h"
#include "detail/Paint.h"
#include "detail/Windows.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace winui::detail {

namespace {

thread_local PaintScope* innermostPaint = nullptr;

// The buffer each paint's DCs draw into (GUI thread): transparent until drawn on, put on the
// widget over whatever the paint drew itself when a DC is released.
std::map<const PaintScope*, QImage>& PaintBuffers() {
    static std::map<const PaintScope*, QImage> buffers;
    return buffers;
}

// Buffers of ended paints, transparent again, for the next paints of their size: a window
// that paints a display period after another draws into the same memory (GUI thread).
constexpr std::size_t kSpareBuffers = 2;
std::vector<QImage>& SpareBuffers() {
    static std::vector<QImage> spares;
    return spares;
}
int g_paintBuffersMade = 0;

QImage TakePaintBuffer(const QSize& size) {
    std::vector<QImage>& spares = SpareBuffers();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->size() == size) {
            QImage buffer = std::move(*it);
            spares.erase(it);
            return buffer;
        }
    }
    ++g_paintBuffersMade;
    QImage buffer(size, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    return buffer;
}

// Keeps an ended paint's buffer, cleared where the paint could draw (its region: every DC of
// a paint is clipped to it), so that the whole buffer is transparent again.
void KeepPaintBuffer(QImage buffer, const QRegion& drawable) {
    if (buffer.isNull() || buffer.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    const QRegion cleared = drawable & buffer.rect();
    for (const QRect& part : cleared) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(buffer.scanLine(y)) + part.left();
            std::fill(row, row + part.width(), QRgb{0});
        }
    }
    std::vector<QImage>& spares = SpareBuffers();
    if (spares.size() >= kSpareBuffers) {
        spares.erase(spares.begin());
    }
    spares.push_back(std::move(buffer));
}

struct Overlay {
    std::mutex lock;  // guards image, live and stale: worker threads draw on window DCs too
    QImage image;     // window coordinates
    QRegion live;     // where the overlay shows
    QRegion stale;    // repainted since the copy was taken
};

struct OverlayTable {
    std::mutex lock;  // guards overlays (not their contents)
    std::map<HWND, std::shared_ptr<Overlay>> overlays;
};

OverlayTable& Overlays() {
    static OverlayTable* table = new OverlayTable;
    return *table;
}

std::shared_ptr<Overlay> FindOverlay(HWND hwnd) {
    OverlayTable& table = Overlays();
    std::lock_guard guard(table.lock);
    auto found = table.overlays.find(hwnd);
    return found != table.overlays.end() ? found->second : nullptr;
}

// The window's overlay: a copy of what the window shows now (GUI thread). The copy is taken
// again when parts of the window were repainted since, so that drawing that reads the screen
// (XOR, AND, GetPixel) reads what is there.
std::shared_ptr<Overlay> MakeOverlay(WindowState& state) {
    std::shared_ptr<Overlay> overlay = FindOverlay(state.hwnd);
    const QSize size = state.widget->size();
    if (overlay != nullptr) {
        std::lock_guard guard(overlay->lock);
        if (overlay->image.size() == size && overlay->stale.isEmpty()) {
            return overlay;
        }
    }
    // The copy includes the live overlay: a paint shows it over the window.
    QImage image = state.widget->grab(QRect(QPoint(0, 0), size))
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    if (image.size() != size) {
        image = image.scaled(size);
    }
    if (overlay != nullptr) {
        std::lock_guard guard(overlay->lock);
        overlay->image = image;
        overlay->stale = QRegion();
        return overlay;
    }
    auto made = std::make_shared<Overlay>();
    made->image = image;
    OverlayTable& table = Overlays();
    std::lock_guard guard(table.lock);
    table.overlays[state.hwnd] = made;
    return made;
}

// Asks the window to show its overlay again, without invalidating anything.
void Flush(HWND hwnd, const QRect& area) {
    auto update = [hwnd, area] {
        if (WindowState* state = FindWindowState(hwnd); state && state->widget) {
            state->widget->update(area);
        }
    };
    if (IsGuiThread()) {
        update();
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, update, Qt::QueuedConnection);
    }
}

class WindowTarget final : public DcTarget {
public:
    WindowTarget(HWND hwnd, PaintScope* scope, std::shared_ptr<Overlay> overlay, QRegion bounds)
        : hwnd_(hwnd), scope_(scope), overlay_(std::move(overlay)), bounds_(std::move(bounds)) {}

    ~WindowTarget() override {
        // Put what this DC drew during the paint on the widget.
        if (scope_ == nullptr || pending_.isEmpty() || PaintScope::Find(hwnd_) != scope_) {
            return;
        }
        auto found = PaintBuffers().find(scope_);
        if (found == PaintBuffers().end()) {
            return;
        }
        QPainter* painter = scope_->Painter();
        painter->save();
        painter->resetTransform();
        painter->setClipRegion(pending_);
        painter->drawImage(0, 0, found->second);
        painter->restore();
    }

    QImage* Pixels() override {
        if (scope_ != nullptr) {
            if (PaintScope::Find(hwnd_) != scope_) {
                return nullptr;  // the paint is over
            }
            QImage& buffer = PaintBuffers()[scope_];
            const QSize size = scope_->widget()->size();
            if (buffer.size() != size) {
                buffer = TakePaintBuffer(size);
            }
            return &buffer;
        }
        return overlay_ != nullptr ? &overlay_->image : nullptr;
    }
    QRegion Bounds() override { return bounds_; }
    void Begin() override {
        if (overlay_ != nullptr) {
            overlay_->lock.lock();
        }
    }
    void End() override {
        if (overlay_ != nullptr) {
            overlay_->lock.unlock();
        }
    }
    void Touched(const QRect& rect) override {
        const QRect area = rect & bounds_.boundingRect();
        if (area.isEmpty()) {
            return;
        }
        if (scope_ != nullptr) {
            pending_ += area;
            return;
        }
        if (overlay_ != nullptr) {
            overlay_->live += area;  // the caller holds the overlay's lock
            Flush(hwnd_, area);
        }
    }

private:
    HWND hwnd_;
    PaintScope* scope_;
    std::shared_ptr<Overlay> overlay_;
    QRegion bounds_;
    QRegion pending_;
};

// A window DC: client or whole window, drawing into the paint in progress on the window or,
// outside painting, into its overlay (GUI thread).
HDC MakeWindowDC(HWND hwnd, bool client) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->widget == nullptr) {
        return nullptr;
    }
    const QRect area =
        client ? state->ClientRectInWindow() : QRect(QPoint(0, 0), state->widget->size());
    PaintScope* scope = PaintScope::Find(hwnd);
    QRegion bounds(area);
    std::shared_ptr<Overlay> overlay;
    if (scope != nullptr) {
        bounds &= scope->region();
    } else {
        overlay = MakeOverlay(*state);
    }
    auto* target = new WindowTarget(hwnd, scope, std::move(overlay), bounds);
    HDC dc = CreateDcForTarget(target, client ? state->ClientOrigin() : QPoint());
    dc->hwnd = hwnd;
    dc->state.font = ::GetStockObject(DEFAULT_GUI_FONT);
    return dc;
}

}  // namespace

PaintScope::PaintScope(HWND hwnd, QWidget* widget, const QRegion& region)
    : hwnd_(hwnd), widget_(widget), region_(region), outer_(innermostPaint) {
    innermostPaint = this;
}

PaintScope::~PaintScope() {
    EndPainter();
    if (auto found = PaintBuffers().find(this); found != PaintBuffers().end()) {
        KeepPaintBuffer(std::move(found->second), region_);
        PaintBuffers().erase(found);
    }
    innermostPaint = outer_;
}

int PaintBuffersMade() {
    return g_paintBuffersMade;
}

QPainter* PaintScope::Painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(widget_);
    }
    return painter_.get();
}

void PaintScope::EndPainter() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

PaintScope* PaintScope::Find(HWND hwnd) {
    for (PaintScope* scope = innermostPaint; scope != nullptr; scope = scope->outer_) {
        if (scope->hwnd_ == hwnd) {
            return scope;
        }
    }
    return nullptr;
}

void PaintOverlay(PaintScope& scope) {
    std::shared_ptr<Overlay> overlay = FindOverlay(scope.hwnd());
    if (overlay == nullptr) {
        return;
    }
    std::lock_guard guard(overlay->lock);
    if (overlay->live.isEmpty()) {
        return;
    }
    QPainter& painter = *scope.Painter();
    painter.save();
    painter.resetTransform();
    painter.setClipRegion(overlay->live);
    painter.drawImage(0, 0, overlay->image);
    painter.restore();
}

void DropOverlay(HWND hwnd, const QRect& windowArea) {
    std::shared_ptr<Overlay> overlay = FindOverlay(hwnd);
    if (overlay == nullptr) {
        return;
    }
    std::lock_guard guard(overlay->lock);
    overlay->live -= windowArea;
    overlay->stale += windowArea;
}

void ForgetOverlay(HWND hwnd) {
    OverlayTable& table = Overlays();
    std::lock_guard guard(table.lock);
    table.overlays.erase(hwnd);
}

}  // namespace winui::detail

using namespace winui::detail;

void winui::SetPaintsWholeClient(HWND hwnd) {
    OnGui([&] {
        if (WindowState* state = FindWindowState(hwnd); state && state->widget) {
            state->widget->setAttribute(Qt::WA_OpaquePaintEvent);
            state->widget->setAttribute(Qt::WA_NoSystemBackground);
        }
    });
}

bool winui::PaintImage(HWND hwnd, QPoint at, const QImage& image) {
    PaintScope* scope = PaintScope::Find(hwnd);
    WindowState* state = FindWindowState(hwnd);
    if (scope == nullptr || state == nullptr || image.isNull()) {
        return false;
    }
    QPainter& painter = *scope->Painter();
    painter.save();
    painter.resetTransform();
    // Rectangle by rectangle of the paint's region: each is a plain copy of its rows, where
    // the region as one clip would blend the image span by span.
    const QPoint origin = at + state->ClientOrigin();
    const QRegion parts =
        scope->region() & state->ClientRectInWindow() & QRect(origin, image.size());
    for (const QRect& part : parts) {
        painter.setClipRect(part);
        painter.drawImage(part.topLeft(), image, part.translated(-origin));
    }
    painter.restore();
    return true;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
    return OnGui([&]() -> HDC {
        HDC dc = MakeWindowDC(hWnd, true);
        WindowState* state = FindWindowState(hWnd);
        // A paint of the whole client area draws anew what the window shows.
        if (NotingDrawnTexts() && state != nullptr) {
            NotePaintBegins(hWnd);
            const PaintScope* scope = PaintScope::Find(hWnd);
            if (scope == nullptr ||
                (QRegion(state->ClientRectInWindow()) - scope->region()).isEmpty()) {
                ForgetDrawnTexts(hWnd);
            }
        }
        if (lpPaint != nullptr) {
            *lpPaint = PAINTSTRUCT{};
            lpPaint->hdc = dc;
            PaintScope* scope = PaintScope::Find(hWnd);
            if (scope != nullptr && state != nullptr) {
                QRect box = scope->region()
                                .intersected(state->ClientRectInWindow())
                                .boundingRect()
                                .translated(-state->ClientOrigin());
                lpPaint->rcPaint =
                    RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
                lpPaint->fErase = scope->erased ? FALSE : TRUE;
            }
        }
        return dc;
    });
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (lpPaint != nullptr && IsLiveDC(lpPaint->hdc)) {
        OnGui([&] {
            ::DeleteDC(lpPaint->hdc);
            NotePaintEnds(hWnd);
        });
    }
    return TRUE;
}

HDC GetDC(HWND hWnd) {
    return OnGui([&]() -> HDC { return MakeWindowDC(hWnd, true); });
}

HDC GetWindowDC(HWND hWnd) {
    return OnGui([&]() -> HDC { return MakeWindowDC(hWnd, false); });
}

int ReleaseDC(HWND, HDC hDC) {
    if (!IsLiveDC(hDC)) {
        return 0;
    }
    return OnGui([&] { return ::DeleteDC(hDC) ? 1 : 0; });
}

CWnd* CDC::GetWindow() const {
    return IsLiveDC(m_hDC) && m_hDC->hwnd != nullptr ? CWnd::FromHandle(m_hDC->hwnd) : nullptr;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
