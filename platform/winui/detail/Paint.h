#pragma once

// The paint in progress on a window: WM_NCPAINT, WM_ERASEBKGND and WM_PAINT draw through its
// painter, which device contexts of that window share.

#include "winui/WinDef.h"

#include <QRegion>

#include <memory>

class QPainter;
class QWidget;

namespace winui::detail {

class PaintScope {
public:
    PaintScope(HWND hwnd, QWidget* widget, const QRegion& region);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    HWND hwnd() const { return hwnd_; }
    QWidget* widget() const { return widget_; }
    const QRegion& region() const { return region_; }  // widget (window) coordinates
    // The painter on the widget, begun on first use.
    QPainter* Painter();
    // Ends the painter so that the Qt class can paint with its own (the WM_PAINT default).
    void EndPainter();
    bool erased = false;

    // The innermost paint in progress on a window; nullptr when none.
    static PaintScope* Find(HWND hwnd);

private:
    HWND hwnd_;
    QWidget* widget_;
    QRegion region_;
    std::unique_ptr<QPainter> painter_;
    PaintScope* outer_;
};

// Paint buffers made so far (the DCs of a paint draw into one; an ended paint's buffer is
// kept for the next paint of its size). GUI thread.
int PaintBuffersMade();

}  // namespace winui::detail
