#pragma once

// A software DirectDraw 7: a display object, surfaces in the display's 32-bit RGB or in
// YUY2, stretching blits with a source colour key, locks, device contexts, lost surfaces,
// and a primary surface that is the frame buffer of the window its clipper names.
//
// Objects are reference counted (AddRef, Release). Every call may come from any thread;
// a surface is used by one drawing call at a time and others wait for it.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ddraw/ComPtr.h"
#include "ddraw/DeviceContext.h"
#include "ddraw/Types.h"

namespace ddraw {

class IDirectDrawClipper {
public:
    DWORD AddRef();
    DWORD Release();
    HRESULT SetHWnd(DWORD flags, WindowHandle window);
    WindowHandle GetWindow() const;

private:
    friend class IDirectDraw7;
    IDirectDrawClipper() = default;
    ~IDirectDrawClipper() = default;

    std::atomic<DWORD> references_{1};
    std::atomic<WindowHandle> window_{nullptr};
};

class IDirectDrawSurface7 {
public:
    DWORD AddRef();
    DWORD Release();

    // Copies srcRect of source onto dstRect of this surface, stretching as needed. With
    // DDBLT_KEYSRC, source pixels equal to the source's colour key are left out; with
    // DDBLT_WAIT the call waits for surfaces in use instead of failing. A null rectangle
    // is the whole surface. On the primary surface dstRect is in screen coordinates.
    HRESULT Blt(const RECT* dstRect, IDirectDrawSurface7* source, const RECT* srcRect, DWORD flags,
                void* effects);
    // Gives the memory of the surface (or of rect) until Unlock, on the same thread.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC2* description, DWORD flags, void* event);
    HRESULT Unlock(const RECT* rect);
    // A device context on a 32-bit RGB surface until ReleaseDC, on the same thread.
    HRESULT GetDC(DeviceContext** context);
    HRESULT ReleaseDC(DeviceContext* context);
    HRESULT IsLost();
    HRESULT Restore();
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* description);
    // A surface made on the caller's memory (DDSD_LPSURFACE at CreateSurface) moves to other
    // memory of the same size and pitch: flags DDSD_LPSURFACE, lpSurface not null. The
    // caller keeps the memory while the surface may use it; waits for a blit in progress.
    HRESULT SetSurfaceDesc(DDSURFACEDESC2* description, DWORD flags);

    // What a display mode change does to every surface.
    void MarkLost() { lost_ = true; }

private:
    friend class IDirectDraw7;
    enum class Kind { Primary, Rgb32, Yuy2 };

    // clientMemory (with its pitch) is the caller's; null: the surface's own, cleared.
    IDirectDrawSurface7(Kind kind, int width, int height, WindowHandle window,
                        std::uint8_t* clientMemory = nullptr, std::int32_t clientPitch = 0);
    ~IDirectDrawSurface7();

    RECT Bounds() const { return RECT{0, 0, width_, height_}; }
    bool HeldByThisThread() const { return holder_.load() == std::this_thread::get_id(); }
    HRESULT BlitLocked(const RECT& dstRect, IDirectDrawSurface7& source, const RECT& srcRect,
                       const DDCOLORKEY* key);

    const Kind kind_;
    const int width_;
    const int height_;
    const std::int32_t pitch_;
    const WindowHandle cooperativeWindow_;  // primary: the window when no clipper names one
    std::vector<std::uint32_t> memory_;     // empty on the caller's memory
    const bool clientMemory_;
    std::uint8_t* bits_;  // memory_ or the caller's; guarded by pixelLock_

    bool hasColorKey_ = false;
    DDCOLORKEY colorKey_;

    std::atomic<DWORD> references_{1};
    std::atomic<bool> lost_{false};
    // True while the memory can hold nothing but the colour key (never written since it
    // was created cleared): keyed blits from it have nothing to copy.
    std::atomic<bool> onlyColorKey_{true};

    std::mutex pixelLock_;  // guards the pixels; held from Lock or GetDC to their release
    std::atomic<std::thread::id> holder_{};
    std::unique_ptr<QImage> contextImage_;
    std::unique_ptr<DeviceContext> context_;

    std::mutex clipperLock_;
    ComPtr<IDirectDrawClipper> clipper_;
};

class IDirectDraw7 {
public:
    DWORD AddRef();
    DWORD Release();
    HRESULT SetCooperativeLevel(WindowHandle window, DWORD flags);
    // Primary (the display mode's size), or off-screen with width and height and
    // optionally a pixel format: FOURCC YUY2 or the display's 32-bit RGB. An off-screen
    // surface with DDSD_LPSURFACE uses the caller's memory (lpSurface, not null; with
    // DDSD_PITCH its pitch, at least a row of the surface and a multiple of 4) instead of
    // its own: a picture the caller holds is blitted without a copy.
    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, void* outer);
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer);
    HRESULT GetDisplayMode(DDSURFACEDESC2* description);

private:
    friend HRESULT DirectDrawCreateEx(const void* deviceGuid, IDirectDraw7** directDraw);
    IDirectDraw7() = default;
    ~IDirectDraw7() = default;

    std::atomic<DWORD> references_{1};
    std::atomic<WindowHandle> window_{nullptr};
};

// The default display device (deviceGuid null); fails for any other.
HRESULT DirectDrawCreateEx(const void* deviceGuid, IDirectDraw7** directDraw);

// The screen's size. A change loses every surface, as it does on a real display; the
// window framework sets it from the screen, 1920 x 1080 until then.
void SetDisplayMode(int width, int height);

// The largest width or height of a surface.
constexpr int kMaxSurfaceSide = 8192;

}  // namespace ddraw

namespace ddraw::detail {
void LoseEverySurface();
// Surfaces alive now (tests: what a path creates).
std::size_t SurfaceCount();
int DisplayWidth();
int DisplayHeight();
}  // namespace ddraw::detail
