#pragma once

// Counting the paints a test causes: of every widget, or of one window.

#include "winui/WinDef.h"

#include <QObject>
#include <QPointer>
#include <QRegion>

#include <map>

class QEvent;
class QWidget;

namespace winui::test {

// The paint events of every widget while it lives, by widget.
class PaintsByWidget : public QObject {
public:
    PaintsByWidget();
    ~PaintsByWidget() override;
    PaintsByWidget(const PaintsByWidget&) = delete;
    PaintsByWidget& operator=(const PaintsByWidget&) = delete;

    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The paint events of one window's widget while it lives, and the area they were asked to
// paint, in window coordinates.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(HWND hwnd);
    ~WindowPaints() override;
    WindowPaints(const WindowPaints&) = delete;
    WindowPaints& operator=(const WindowPaints&) = delete;

    void Clear();

    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
};

}  // namespace winui::test
