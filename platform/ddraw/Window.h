#pragma once

// The windows the DirectDraw stand-in draws into. Each window known here has a frame
// buffer of its client size: the primary surface clipped to the window writes into it,
// from any thread, and so do device contexts taken on the window. The window framework
// paints the frame buffer on the GUI thread when the window's presenter is asked to.

#include <QImage>
#include <memory>
#include <type_traits>
#include <utility>

#include "ddraw/DeviceContext.h"
#include "ddraw/Types.h"

namespace ddraw {

// A call of the caller's function object for the length of one call: unlike std::function it
// copies nothing, so a blit into the window allocates nothing.
template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
public:
    template <typename Function>
    requires(!std::is_same_v<std::remove_cvref_t<Function>, FunctionRef> &&
             std::is_invocable_r_v<Result, Function&, Args...>)
        FunctionRef(Function&& function)  // NOLINT: converts as std::function does
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(function)))),
          call_([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<Function>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    Result (*call_)(void*, Args...);
};

// Told when part of a window's frame buffer has changed. Called on the drawing thread,
// which may be any thread; it must only schedule a repaint, never paint or block.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void RequestRepaint(WindowHandle window, const RECT& clientRect) = 0;
};

// Makes the window known, or moves and resizes it: the client area's screen rectangle.
// A new size starts a cleared frame buffer.
void SetWindowGeometry(WindowHandle window, int left, int top, int width, int height);
void ForgetWindow(WindowHandle window);
// The presenter stays registered until replaced or cleared with nullptr; once this
// returns, the previous one is no longer called.
void SetPresenter(WindowHandle window, Presenter* presenter);

// The window's client area in screen coordinates; false for a window not known.
bool GetWindowRect(WindowHandle window, RECT* screenRect);
bool ScreenToClient(WindowHandle window, POINT* point);

// A copy of the frame buffer (a null image for a window not known).
QImage GrabFrameBuffer(WindowHandle window);
// Runs paint with the frame buffer under its lock; for the GUI thread's paint handler.
// paint must only read the buffer: drawing into the window from it would wait forever.
bool PaintFrameBuffer(WindowHandle window, FunctionRef<void(const QImage&)> paint);

// A device context on the window's client area, drawing into its frame buffer; the
// buffer stays locked until ReleaseWindowDC on the same thread, which asks for the
// repaint. nullptr for a window not known.
DeviceContext* GetWindowDC(WindowHandle window);
void ReleaseWindowDC(WindowHandle window, DeviceContext* context);

namespace detail {

// Runs draw on the frame buffer under its lock with the window's screen origin, then asks
// the presenter to repaint the screen rectangle changed (clipped to the window).
bool DrawIntoWindow(WindowHandle window, const RECT& changedScreenRect,
                    FunctionRef<void(QImage& frame, const POINT& origin)> draw);

}  // namespace detail
}  // namespace ddraw
