/*
 * Keeps one shared record per window handle in a map: its screen rectangle, its frame buffer and
 * its presenter. A draw or a query copies the record's pointer out under the registry lock, drops
 * that lock, and then works under the record's own locks, so a long draw in one window does not
 * hold up calls on another. Drawing ends by asking the presenter for a repaint once the frame is
 * unlocked. An open device context holds the frame lock from GetWindowDC to ReleaseWindowDC, so
 * other frame calls on that window wait in between.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "ddraw/Window.h"

namespace ddraw {
namespace {

struct WindowRecord {
    std::mutex frameLock;  // guards geometry and frame
    RECT screenRect;
    QImage frame;

    std::mutex presenterLock;  // held while the presenter is called or replaced
    Presenter* presenter = nullptr;
};

// Never destroyed, so that other libraries' globals may still draw while the process ends.
std::mutex& RegistryLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<WindowHandle, std::shared_ptr<WindowRecord>>& Registry() {
    static auto* windows = new std::map<WindowHandle, std::shared_ptr<WindowRecord>>;
    return *windows;
}

// A device context open on a window keeps the window's record, and its frame locked,
// until it is released, even when the window is forgotten meanwhile.
struct OpenContext {
    // Members are destroyed in reverse order: the context goes before the lock on the frame it
    // draws into, and the lock before the record that holds its mutex.
    std::shared_ptr<WindowRecord> record;
    std::unique_lock<std::mutex> frameHold;
    std::unique_ptr<DeviceContext> context;
};

std::map<DeviceContext*, OpenContext>& OpenContexts() {
    static auto* contexts = new std::map<DeviceContext*, OpenContext>;
    return *contexts;
}

std::shared_ptr<WindowRecord> Find(WindowHandle window) {
    std::lock_guard lock(RegistryLock());
    const auto found = Registry().find(window);
    return found == Registry().end() ? nullptr : found->second;
}

void Present(WindowHandle window, WindowRecord& record, const RECT& clientRect) {
    if (IsEmpty(clientRect)) {
        return;
    }
    // Held through the call, so SetPresenter waits for a running RequestRepaint before it swaps
    // the pointer. A presenter must therefore not call SetPresenter for the same window from
    // RequestRepaint: the mutex is not recursive.
    std::lock_guard lock(record.presenterLock);
    if (record.presenter != nullptr) {
        record.presenter->RequestRepaint(window, clientRect);
    }
}

}  // namespace

void SetWindowGeometry(WindowHandle window, int left, int top, int width, int height) {
    if (window == nullptr) {
        return;
    }
    std::shared_ptr<WindowRecord> record;
    {
        std::lock_guard lock(RegistryLock());
        auto& slot = Registry()[window];
        if (slot == nullptr) {
            slot = std::make_shared<WindowRecord>();
        }
        record = slot;
    }
    // Negative sizes count as zero, which leaves a null image and, in Present, an empty rectangle
    // and no repaint request.
    width = std::max(width, 0);
    height = std::max(height, 0);
    {
        std::lock_guard lock(record->frameLock);
        record->screenRect = RECT{left, top, left + width, top + height};
        // A pure move keeps the pixels: going from 40 x 30 at (100, 50) to 40 x 30 at (0, 0)
        // changes only screenRect.
        if (record->frame.width() != width || record->frame.height() != height) {
            record->frame = QImage(width, height, QImage::Format_RGB32);
            record->frame.fill(0xFF000000u);
        }
    }
    Present(window, *record, RECT{0, 0, width, height});
}

void ForgetWindow(WindowHandle window) {
    std::lock_guard lock(RegistryLock());
    // Drops only the registry's reference. Clear the presenter first: SetPresenter cannot find the
    // window afterwards, while a context still open would call the presenter on release.
    Registry().erase(window);
}

void SetPresenter(WindowHandle window, Presenter* presenter) {
    const std::shared_ptr<WindowRecord> record = Find(window);
    if (record != nullptr) {
        std::lock_guard lock(record->presenterLock);
        record->presenter = presenter;
    }
}

bool GetWindowRect(WindowHandle window, RECT* screenRect) {
    const std::shared_ptr<WindowRecord> record = Find(window);
    if (record == nullptr || screenRect == nullptr) {
        return false;
    }
    std::lock_guard lock(record->frameLock);
    *screenRect = record->screenRect;
    return true;
}

bool ScreenToClient(WindowHandle window, POINT* point) {
    RECT screenRect;
    if (point == nullptr || !GetWindowRect(window, &screenRect)) {
        return false;
    }
    point->x -= screenRect.left;
    point->y -= screenRect.top;
    return true;
}

QImage GrabFrameBuffer(WindowHandle window) {
    const std::shared_ptr<WindowRecord> record = Find(window);
    if (record == nullptr) {
        return QImage();
    }
    std::lock_guard lock(record->frameLock);
    // A deep copy made under the lock; a plain QImage copy would share its pixels with the frame.
    return record->frame.copy();
}

bool PaintFrameBuffer(WindowHandle window, FunctionRef<void(const QImage&)> paint) {
    const std::shared_ptr<WindowRecord> record = Find(window);
    if (record == nullptr) {
        return false;
    }
    std::lock_guard lock(record->frameLock);
    paint(record->frame);
    return true;
}

DeviceContext* GetWindowDC(WindowHandle window) {
    std::shared_ptr<WindowRecord> record = Find(window);
    if (record == nullptr) {
        return nullptr;
    }
    OpenContext open;
    open.frameHold = std::unique_lock(record->frameLock);
    open.context = std::make_unique<DeviceContext>(&record->frame);
    open.record = std::move(record);
    DeviceContext* context = open.context.get();
    // Taken while the frame lock is held, so code holding the registry lock must not wait for a
    // frame lock, or two threads could each wait for the other.
    std::lock_guard lock(RegistryLock());
    OpenContexts().emplace(context, std::move(open));
    return context;
}

void ReleaseWindowDC(WindowHandle window, DeviceContext* context) {
    OpenContext open;
    {
        std::lock_guard lock(RegistryLock());
        const auto found = OpenContexts().find(context);
        if (found == OpenContexts().end()) {
            return;
        }
        open = std::move(found->second);
        OpenContexts().erase(found);
    }
    const RECT touched = open.context->TouchedRect();
    open.context.reset();
    // Unlocked before Present, so that a paint the request leads to does not find the frame still
    // locked here.
    open.frameHold.unlock();
    Present(window, *open.record, touched);
}

namespace detail {

bool DrawIntoWindow(WindowHandle window, const RECT& changedScreenRect,
                    FunctionRef<void(QImage& frame, const POINT& origin)> draw) {
    const std::shared_ptr<WindowRecord> record = Find(window);
    if (record == nullptr) {
        return false;
    }
    RECT changedClient;
    {
        std::lock_guard lock(record->frameLock);
        const RECT& screen = record->screenRect;
        const RECT changed = Intersect(changedScreenRect, screen);
        // A known window that the change misses is a success, with nothing drawn and no repaint.
        if (IsEmpty(changed)) {
            return true;
        }
        draw(record->frame, POINT{screen.left, screen.top});
        changedClient = RECT{changed.left - screen.left, changed.top - screen.top,
                             changed.right - screen.left, changed.bottom - screen.top};
    }
    Present(window, *record, changedClient);
    return true;
}

}  // namespace detail
}  // namespace ddraw
