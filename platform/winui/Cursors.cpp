// Cursors and icons: the system's by IDC_/IDI_ id, the program's by resource id.

#include "Gdi.h"
#include "Raster.h"
#include "Resources.h"
#include "User32.h"
#include "detail/HostWidget.h"
#include "detail/Icons.h"
#include "detail/Windows.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <map>
#include <mutex>
#include <unordered_set>

namespace winui::detail {

namespace {

// Hands out cursor and icon handles and turns them into Qt cursors, pictures and bitmaps.
// LoadCursor and LoadIcon look in a cache for the id first; on a miss they build a handle, and
// MakeShared enters it in the cache and in the live set. Functions that receive a handle test it
// against that set before reading through it, so an unknown pointer is not dereferenced. The one
// mutex is not recursive: code that calls IsLiveIcon, directly or through CursorOf or IconImage,
// must not hold it.
struct IconTable {
    std::mutex lock;  // guards everything below
    std::unordered_set<const HICON__*> live;
    std::map<UINT, HICON> standardCursors;
    std::map<UINT, HICON> standardIcons;
    std::map<UINT, HICON> resourceCursors;
    std::map<UINT, HICON> resourceIcons;
    HCURSOR current = nullptr;
};

IconTable& Icons() {
    // Allocated once and not deleted, so the table outlives static destruction at exit.
    static IconTable* table = new IconTable;
    return *table;
}

// The caller must hold table.lock. The shared mark makes DestroyIcon leave the handle alone, which
// keeps the cached pointer valid for later loads.
HICON MakeShared(IconTable& table, std::map<UINT, HICON>& cache, UINT id, HICON icon) {
    icon->shared = true;
    table.live.insert(icon);
    cache[id] = icon;
    return icon;
}

// Ids without a case, 32512 among them, give the arrow.
Qt::CursorShape ShapeOf(UINT id) {
    switch (id) {
        case 32513:
            return Qt::IBeamCursor;
        case 32514:
            return Qt::WaitCursor;
        case 32515:
            return Qt::CrossCursor;
        case 32516:
            return Qt::UpArrowCursor;
        case 32640:
        case 32646:
            return Qt::SizeAllCursor;
        case 32642:
            return Qt::SizeFDiagCursor;
        case 32643:
            return Qt::SizeBDiagCursor;
        case 32644:
            return Qt::SizeHorCursor;
        case 32645:
            return Qt::SizeVerCursor;
        case 32648:
            return Qt::ForbiddenCursor;
        case 32649:
            return Qt::PointingHandCursor;
        case 32650:
            return Qt::BusyCursor;
        case 32651:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The same numbers mean other things for icons than for cursors: 32513 is the I-beam in ShapeOf
// and the critical sign here. That is why the two kinds have separate caches.
QStyle::StandardPixmap StandardPixmapOf(UINT id) {
    switch (id) {
        case 32513:
            return QStyle::SP_MessageBoxCritical;
        case 32514:
            return QStyle::SP_MessageBoxQuestion;
        case 32515:
            return QStyle::SP_MessageBoxWarning;
        case 32516:
            return QStyle::SP_MessageBoxInformation;
        default:
            return QStyle::SP_ComputerIcon;
    }
}

}  // namespace

// Compares the pointer only. The lock is released on return, so the answer holds for the moment of
// the call.
bool IsLiveIcon(HICON icon) {
    if (icon == nullptr) {
        return false;
    }
    std::lock_guard guard(Icons().lock);
    return Icons().live.count(icon) != 0;
}

void DrawIconAt(QPainter& painter, HICON icon, const QRect& rect) {
    if (IsLiveIcon(icon) && !icon->icon.isNull()) {
        // The icon may supply a pixmap smaller than asked for; drawing into rect stretches it to
        // fit.
        painter.drawPixmap(rect, icon->icon.pixmap(rect.size()));
    }
}

// A null or unknown handle gives the blank cursor, so SetCursor(nullptr) hides the pointer.
QCursor CursorOf(HCURSOR cursor) {
    if (!IsLiveIcon(cursor)) {
        return QCursor(Qt::BlankCursor);
    }
    return cursor->cursor;
}

// Search and insertion happen under one lock, so threads asking for the same id get the same
// handle. The handle gets no icon picture: DrawIconAt draws nothing for it and GetIconInfo returns
// FALSE.
HCURSOR StandardCursor(UINT id) {
    IconTable& table = Icons();
    std::lock_guard guard(table.lock);
    auto found = table.standardCursors.find(id);
    if (found != table.standardCursors.end()) {
        return found->second;
    }
    auto* cursor = new HICON__;
    cursor->cursor = QCursor(ShapeOf(id));
    cursor->size = QSize(32, 32);
    return MakeShared(table, table.standardCursors, id, cursor);
}

}  // namespace winui::detail

using namespace winui::detail;

QImage winui::IconImage(HICON icon) {
    if (!IsLiveIcon(icon)) {
        return {};
    }
    QSize size = icon->size.isValid() ? icon->size : QSize(32, 32);
    return icon->icon.pixmap(size).toImage();
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName) {
    if (!IS_INTRESOURCE(lpCursorName)) {
        return nullptr;
    }
    // The id travels in the pointer value itself, so the name must not be read as a string.
    UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpCursorName));
    // Ids from 32512 up are the system's even when an instance is given: 32649 yields the pointing
    // hand either way.
    if (hInstance == nullptr || id >= 32512) {
        return StandardCursor(id);
    }
    IconTable& table = Icons();
    {
        std::lock_guard guard(table.lock);
        auto found = table.resourceCursors.find(id);
        if (found != table.resourceCursors.end()) {
            return found->second;
        }
    }
    std::optional<winui::CursorResource> resource = winui::LoadCursorResource(id);
    // A failure is not cached, so the next call tries to load again.
    if (!resource) {
        return nullptr;
    }
    auto* cursor = new HICON__;
    cursor->cursor =
        QCursor(QPixmap::fromImage(resource->image), resource->hotSpot.x(), resource->hotSpot.y());
    cursor->hotSpot = resource->hotSpot;
    cursor->size = resource->image.size();
    // The picture is kept as an icon too, so that DrawIconAt and IconImage work on cursor handles.
    cursor->icon = QIcon(QPixmap::fromImage(resource->image));
    std::lock_guard guard(table.lock);
    return MakeShared(table, table.resourceCursors, id, cursor);
}

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName) {
    if (!IS_INTRESOURCE(lpIconName)) {
        return nullptr;
    }
    UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpIconName));
    IconTable& table = Icons();
    bool standard = hInstance == nullptr || id >= 32512;
    {
        std::lock_guard guard(table.lock);
        auto& cache = standard ? table.standardIcons : table.resourceIcons;
        auto found = cache.find(id);
        if (found != cache.end()) {
            return found->second;
        }
    }
    QIcon icon;
    if (standard) {
        // The style belongs to the GUI thread. The table lock is not held here, since waiting for
        // that thread with it could deadlock against GUI code that needs the lock.
        icon = OnGui([&] { return QApplication::style()->standardIcon(StandardPixmapOf(id)); });
    } else {
        icon = winui::LoadIconResource(id);
    }
    if (icon.isNull()) {
        return nullptr;
    }
    auto* handle = new HICON__;
    handle->icon = icon;
    QList<QSize> sizes = icon.availableSizes();
    // Takes the last size listed: with 16x16 and 32x32 in that order, the size is 32x32 and the
    // hot spot (16, 16).
    handle->size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
    handle->hotSpot = QPoint(handle->size.width() / 2, handle->size.height() / 2);
    handle->cursor = QCursor(icon.pixmap(handle->size));
    std::lock_guard guard(table.lock);
    return MakeShared(table, standard ? table.standardIcons : table.resourceIcons, id, handle);
}

// Shared handles report TRUE but stay live; only an unshared one is removed from the set and
// deleted.
BOOL DestroyIcon(HICON hIcon) {
    IconTable& table = Icons();
    std::lock_guard guard(table.lock);
    if (hIcon == nullptr || table.live.count(hIcon) == 0) {
        return FALSE;
    }
    if (!hIcon->shared) {
        table.live.erase(hIcon);
        delete hIcon;
    }
    return TRUE;
}

BOOL DestroyCursor(HCURSOR hCursor) {
    return DestroyIcon(hCursor);
}

HCURSOR GetCursor() {
    std::lock_guard guard(Icons().lock);
    return Icons().current;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    HCURSOR previous = nullptr;
    {
        // The lock ends with this block because CursorOf takes it again below, possibly on another
        // thread.
        std::lock_guard guard(Icons().lock);
        previous = Icons().current;
        Icons().current = hCursor;
    }
    OnGui([&] {
        // The system cursor shows over the window under the mouse, or the one capturing it.
        HWND target = CaptureWindow() ? CaptureWindow() : CurrentHoverWindow();
        WindowState* state = FindWindowState(target);
        // With no known window capturing or under the mouse, the active window gets the cursor.
        if (state == nullptr) {
            state = FindWindowState(WindowOfWidget(QApplication::activeWindow()));
        }
        if (state != nullptr && state->widget != nullptr) {
            state->widget->setCursor(CursorOf(hCursor));
        }
    });
    return previous;
}

// On failure piconinfo is left untouched.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    if (piconinfo == nullptr || !IsLiveIcon(hIcon)) {
        return FALSE;
    }
    QPoint hotSpot;
    bool isIcon = true;
    {
        std::lock_guard guard(Icons().lock);
        hotSpot = hIcon->hotSpot;
        for (const auto& cursors : {Icons().standardCursors, Icons().resourceCursors}) {
            for (const auto& entry : cursors) {
                // A handle found in either cursor cache is reported as a cursor, any other as an
                // icon.
                isIcon = isIcon && entry.second != hIcon;
            }
        }
    }
    const QImage picture =
        winui::IconImage(hIcon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return FALSE;
    }
    QImage colour(picture.size(), QImage::Format_RGB32);
    QImage mask = winui::raster::NewMonoImage(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(colour.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool transparent = qAlpha(line[x]) == 0;
            // Only alpha 0 counts as transparent: black in the colour bitmap, 1 in the mask.
            // Partly transparent pixels keep their premultiplied colour and become opaque, so
            // white at alpha 0x80 ends as 0xFF808080.
            out[x] = transparent ? qRgb(0, 0, 0) : (line[x] | 0xFF000000u);
            mask.setPixel(x, y, transparent ? 1 : 0);
        }
    }
    // Both bitmaps are made anew on each call and, as in Win32, are the caller's to delete.
    auto* maskBitmap = new winui::BitmapObject;
    maskBitmap->image = mask;
    maskBitmap->bitsPixel = 1;
    piconinfo->fIcon = isIcon ? TRUE : FALSE;
    piconinfo->xHotspot = static_cast<DWORD>(hotSpot.x());
    piconinfo->yHotspot = static_cast<DWORD>(hotSpot.y());
    piconinfo->hbmMask = maskBitmap;
    piconinfo->hbmColor = winui::NewBitmapFromImage(colour);
    return TRUE;
}
