#pragma once

// The Qt side of a window: every window's widget is a HostedWidget<QtClass>, which turns its Qt
// events into WM_* messages for the window and keeps the Qt class's own handling as the default.

#include "winui/WinDef.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace winui::detail {

struct WindowState;

class WidgetHost {
public:
    explicit WidgetHost(QWidget* widget) : widget_(widget) {}
    virtual ~WidgetHost() = default;
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    HWND hwnd = nullptr;  // null once the window is destroyed
    QWidget* widget() const { return widget_; }

    // The Qt class's own handling of an event.
    virtual bool BaseEvent(QEvent* event) = 0;
    // Generic windows paint frame and client through WM_NCPAINT, WM_ERASEBKGND and WM_PAINT;
    // Qt controls paint themselves, their WM_PAINT default being the Qt painting.
    virtual bool IsGenericWindow() const { return false; }
    // Told after the window's style changed.
    virtual void StyleChanged() {}

private:
    QWidget* widget_;
};

bool HandleWidgetEvent(WidgetHost& host, QEvent* event);
void PrepareHostedWidget(QWidget* widget);
void HostedWidgetGone(WidgetHost& host);

template <class Base>
class HostedWidget : public Base, public WidgetHost {
public:
    template <class... Args>
    explicit HostedWidget(Args&&... args) : Base(std::forward<Args>(args)...), WidgetHost(this) {
        PrepareHostedWidget(this);
    }
    ~HostedWidget() override { HostedWidgetGone(*this); }
    bool BaseEvent(QEvent* event) override { return Base::event(event); }

protected:
    bool event(QEvent* event) override { return HandleWidgetEvent(*this, event); }
    bool focusNextPrevChild(bool) override { return false; }
};

// Scroll areas (multi-line edits, lists, trees): the viewport gets the mouse, so its events are
// translated as the widget's own, with the viewport's handling as the Qt default.
bool IsPointerEvent(QEvent* event);
QEvent* MapViewportEvent(QEvent* event, QWidget* viewport, QWidget* widget);  // caller deletes

template <class Base>
class HostedScrollArea : public HostedWidget<Base> {
public:
    using HostedWidget<Base>::HostedWidget;
    bool BaseEvent(QEvent* event) override {
        if (fromViewport_ != nullptr && event == mapped_) {
            return Base::viewportEvent(fromViewport_);
        }
        return Base::event(event);
    }

protected:
    bool viewportEvent(QEvent* event) override {
        if (!IsPointerEvent(event) || fromViewport_ != nullptr) {
            return Base::viewportEvent(event);
        }
        QEvent* mapped = MapViewportEvent(event, this->viewport(), this);
        fromViewport_ = event;
        mapped_ = mapped;
        bool result = HandleWidgetEvent(*this, mapped);
        event->setAccepted(mapped->isAccepted());
        fromViewport_ = nullptr;
        mapped_ = nullptr;
        delete mapped;
        return result;
    }

private:
    QEvent* fromViewport_ = nullptr;
    QEvent* mapped_ = nullptr;
};

// The widget of generic windows: dialogs, frames, AfxWnd and registered classes, statics.
class WindowWidget : public HostedWidget<QWidget> {
public:
    using HostedWidget::HostedWidget;
    bool IsGenericWindow() const override { return true; }
};

WidgetHost* HostOf(QWidget* widget);
// The window whose widget is this one or the nearest ancestor that is a window.
HWND WindowOfWidget(QWidget* widget);

}  // namespace winui::detail
