/*
 * Counts paint events through Qt event filters that return false, so each event still reaches its
 * widget and the painting goes on. One counter filters the whole application and keys by receiver;
 * the other filters a single window's widget and unites the painted regions.
 */
#include "winui/testkit/Paints.h"

#include "winui/testkit/UiTest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

namespace winui::test {

PaintsByWidget::PaintsByWidget() {
    QCoreApplication::instance()->installEventFilter(this);
}

PaintsByWidget::~PaintsByWidget() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PaintsByWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        ++paints[watched];
    }
    return false;
}

WindowPaints::WindowPaints(HWND hwnd) : widget_(WidgetOf(hwnd)) {
    if (widget_ != nullptr) {
        widget_->installEventFilter(this);
    }
}

WindowPaints::~WindowPaints() {
    // The pointer is a QPointer, so it is null by now if the widget was destroyed first.
    if (widget_ != nullptr) {
        widget_->removeEventFilter(this);
    }
}

void WindowPaints::Clear() {
    paints = 0;
    painted = {};
}

bool WindowPaints::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        ++paints;
        painted += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
}

}  // namespace winui::test
