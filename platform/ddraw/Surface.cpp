/*
 * Keeps a surface's pixels, guards them between threads and blits them into other surfaces or a
 * window. Pixels live in the surface's own zeroed memory or in the caller's; the primary surface
 * stands for the screen and is reached only through Blt. Lock and GetDC take pixelLock_ and record
 * the thread in holder_ until the matching Unlock or ReleaseDC, while Blt holds the locks it needs
 * just for the copy and leaves the drawing to BlitLocked. Surfaces also sit in one shared list
 * from constructor to destructor, so that all can be marked lost together.
 */
#include <set>

#include "ddraw/DirectDraw.h"
#include "ddraw/PixelConvert.h"
#include "ddraw/Window.h"

namespace ddraw {
namespace {

// Never destroyed: surfaces held by other libraries' globals may go at exit after us.
std::mutex& SurfaceListLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Holds plain pointers without references; hold SurfaceListLock() while using it.
std::set<IDirectDrawSurface7*>& SurfaceList() {
    static auto* surfaces = new std::set<IDirectDrawSurface7*>;
    return *surfaces;
}

// Right and bottom are exclusive, so right == width still fits. Empty rectangles fail, as the
// stretch functions need.
bool InsideBounds(const RECT& rect, int width, int height) {
    return !IsEmpty(rect) && rect.left >= 0 && rect.top >= 0 && rect.right <= width &&
           rect.bottom <= height;
}

}  // namespace

namespace detail {
// The list stays locked throughout, so no surface can finish its destructor while it is being
// marked. MarkLost must not create or destroy surfaces, which would take the same lock again.
void LoseEverySurface() {
    std::lock_guard lock(SurfaceListLock());
    for (IDirectDrawSurface7* surface : SurfaceList()) {
        surface->MarkLost();
    }
}
std::size_t SurfaceCount() {
    std::lock_guard lock(SurfaceListLock());
    return SurfaceList().size();
}
}  // namespace detail

// The caller's pitch is used as given. Otherwise a YUY2 row is rounded up to whole pairs: width 5
// gives (5 + 1) / 2 * 4 = 12 bytes, against 20 for RGB.
IDirectDrawSurface7::IDirectDrawSurface7(Kind kind, int width, int height, WindowHandle window,
                                         std::uint8_t* clientMemory, std::int32_t clientPitch)
    : kind_(kind),
      width_(width),
      height_(height),
      // YUY2 keeps each pair of pixels in four bytes.
      pitch_(clientMemory != nullptr ? clientPitch
                                     : (kind == Kind::Yuy2 ? (width + 1) / 2 * 4 : width * 4)),
      cooperativeWindow_(window),
      clientMemory_(clientMemory != nullptr),
      bits_(clientMemory) {
    if (kind != Kind::Primary && !clientMemory_) {
        // The pitch computed above is a multiple of four, so the division loses nothing.
        memory_.assign(static_cast<std::size_t>(pitch_ / 4) * static_cast<std::size_t>(height), 0);
        bits_ = reinterpret_cast<std::uint8_t*>(memory_.data());
    }
    // The caller's memory may hold anything.
    onlyColorKey_ = !clientMemory_;
    // Registered last, so that a thread walking the list finds the fields already set.
    std::lock_guard lock(SurfaceListLock());
    SurfaceList().insert(this);
}

IDirectDrawSurface7::~IDirectDrawSurface7() {
    std::lock_guard lock(SurfaceListLock());
    SurfaceList().erase(this);
}

DWORD IDirectDrawSurface7::AddRef() {
    return ++references_;
}

DWORD IDirectDrawSurface7::Release() {
    // Kept in a local because no member may be read after the delete.
    const DWORD left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT IDirectDrawSurface7::IsLost() {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

// Only clears the mark; the pixels are left for the caller to redraw.
HRESULT IDirectDrawSurface7::Restore() {
    lost_ = false;
    return DD_OK;
}

// Null removes the clipper, and blits to the primary surface then go to cooperativeWindow_.
HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper* clipper) {
    std::lock_guard lock(clipperLock_);
    if (clipper != nullptr) {
        clipper->AddRef();
    }
    clipper_ = ComPtr<IDirectDrawClipper>::Adopt(clipper);
    return DD_OK;
}

// Overwrites the whole description and leaves lpSurface null. It takes no pixel lock, so Lock can
// call it while holding one.
HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* description) {
    if (description == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *description = DDSURFACEDESC2{};
    description->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    description->dwWidth = static_cast<DWORD>(width_);
    description->dwHeight = static_cast<DWORD>(height_);
    description->lPitch = pitch_;
    if (kind_ == Kind::Yuy2) {
        description->ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        description->ddpfPixelFormat.dwFourCC = FOURCC_YUY2;
        description->ddpfPixelFormat.dwRGBBitCount = 16;
    } else {
        description->ddpfPixelFormat = DisplayPixelFormat();
    }
    description->ddsCaps.dwCaps =
        kind_ == Kind::Primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
    if (hasColorKey_) {
        description->dwFlags |= DDSD_CKSRCBLT;
        description->ddckCKSrcBlt = colorKey_;
    }
    return DD_OK;
}

// Points the surface at another buffer of the caller's. Size, pitch and format cannot change with
// it, so the new buffer must cover the same pitch and height.
HRESULT IDirectDrawSurface7::SetSurfaceDesc(DDSURFACEDESC2* description, DWORD flags) {
    if (description == nullptr || flags != 0 || description->dwFlags != DDSD_LPSURFACE ||
        description->lpSurface == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (!clientMemory_) {
        return DDERR_UNSUPPORTED;  // the surface's own memory stays its own
    }
    if (HeldByThisThread()) {
        return DDERR_SURFACEBUSY;
    }
    // Waits for a lock or blit on another thread to end, so bits_ does not change under it.
    std::lock_guard lock(pixelLock_);
    bits_ = static_cast<std::uint8_t*>(description->lpSurface);
    return DD_OK;
}

// On success pixelLock_ stays held until this same thread calls Unlock. The rectangle only moves
// the returned pointer; the whole surface is locked.
HRESULT IDirectDrawSurface7::Lock(const RECT* rect, DDSURFACEDESC2* description, DWORD flags,
                                  void* /*event*/) {
    if (description == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (kind_ == Kind::Primary) {
        return DDERR_UNSUPPORTED;  // the screen is reached by blits only
    }
    const RECT area = rect != nullptr ? *rect : Bounds();
    if (!InsideBounds(area, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (HeldByThisThread()) {
        return DDERR_SURFACEBUSY;
    }
    if (flags & DDLOCK_WAIT) {
        pixelLock_.lock();
    } else if (!pixelLock_.try_lock()) {
        return DDERR_WASSTILLDRAWING;
    }
    holder_ = std::this_thread::get_id();
    // The caller may now write anything, so Blt can no longer assume zeroed pixels.
    onlyColorKey_ = false;
    GetSurfaceDesc(description);
    description->dwFlags |= DDSD_LPSURFACE;
    const int bytesPerPixel = kind_ == Kind::Yuy2 ? 2 : 4;
    // With pitch 40, an RGB area at left 3, top 2 starts at 2 * 40 + 3 * 4 = 92 bytes. An odd left
    // in YUY2 points into the middle of a four-byte pair.
    description->lpSurface = bits_ + static_cast<std::ptrdiff_t>(area.top) * pitch_ +
                             static_cast<std::ptrdiff_t>(area.left) * bytesPerPixel;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Unlock(const RECT* /*rect*/) {
    // Pixels taken through GetDC are given back by ReleaseDC only, since the context still draws
    // on them.
    if (!HeldByThisThread() || context_ != nullptr) {
        return DDERR_NOTLOCKED;
    }
    // Cleared before unlocking; afterwards it could wipe the id of the next holder.
    holder_ = std::thread::id{};
    pixelLock_.unlock();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetDC(DeviceContext** context) {
    if (context == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *context = nullptr;
    if (kind_ != Kind::Rgb32) {
        return DDERR_CANTCREATEDC;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (HeldByThisThread()) {
        return DDERR_SURFACEBUSY;
    }
    // Always waits for other threads, as there is no flag to ask otherwise.
    pixelLock_.lock();
    holder_ = std::this_thread::get_id();
    onlyColorKey_ = false;
    // The image wraps bits_ without copying, so drawing lands directly in the surface.
    contextImage_ = std::make_unique<QImage>(reinterpret_cast<uchar*>(bits_), width_, height_,
                                             pitch_, QImage::Format_RGB32);
    context_ = std::make_unique<DeviceContext>(contextImage_.get());
    *context = context_.get();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(DeviceContext* context) {
    if (context == nullptr || !HeldByThisThread() || context_.get() != context) {
        return DDERR_NODC;
    }
    // The context goes first because it was built on the image.
    context_.reset();
    contextImage_.reset();
    holder_ = std::thread::id{};
    pixelLock_.unlock();
    return DD_OK;
}

// The source rectangle must lie inside its surface, but the target may reach beyond its own and is
// clipped later.
HRESULT IDirectDrawSurface7::Blt(const RECT* dstRectIn, IDirectDrawSurface7* source,
                                 const RECT* srcRectIn, DWORD flags, void* /*effects*/) {
    if (source == nullptr || source == this) {
        return DDERR_INVALIDPARAMS;
    }
    // The screen cannot be read back, and the stretch functions write only RGB.
    if (source->kind_ == Kind::Primary || kind_ == Kind::Yuy2) {
        return DDERR_UNSUPPORTED;
    }
    if (lost_ || source->lost_) {
        return DDERR_SURFACELOST;
    }
    const RECT srcRect = srcRectIn != nullptr ? *srcRectIn : source->Bounds();
    if (!InsideBounds(srcRect, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    const RECT dstRect = dstRectIn != nullptr ? *dstRectIn : Bounds();
    if (IsEmpty(dstRect)) {
        return DDERR_INVALIDRECT;
    }
    const DDCOLORKEY* key = nullptr;
    if (flags & DDBLT_KEYSRC) {
        if (!source->hasColorKey_ || source->kind_ != Kind::Rgb32) {
            return DDERR_INVALIDPARAMS;
        }
        key = &source->colorKey_;
        // Memory untouched since creation is all zero, so a key whose low colour is 0 matches
        // every pixel and there is nothing to copy.
        if (source->onlyColorKey_ && (key->dwColorSpaceLowValue & 0x00FFFFFFu) == 0) {
            return DD_OK;  // nothing but transparent pixels
        }
    }
    if (HeldByThisThread() || source->HeldByThisThread()) {
        return DDERR_SURFACEBUSY;
    }
    const bool wait = (flags & DDBLT_WAIT) != 0;
    std::unique_lock sourceLock(source->pixelLock_, std::defer_lock);
    std::unique_lock targetLock(pixelLock_, std::defer_lock);
    // The primary surface has no pixels of its own to guard, so only the source is locked.
    if (kind_ == Kind::Primary) {
        if (wait) {
            sourceLock.lock();
        } else if (!sourceLock.try_lock()) {
            return DDERR_WASSTILLDRAWING;
        }
    } else if (wait) {
        // Takes both without deadlock, even when another thread blits the opposite way between the
        // same two surfaces.
        std::lock(sourceLock, targetLock);
    } else if (std::try_lock(sourceLock, targetLock) != -1) {
        // On failure std::try_lock has already released whatever it took.
        return DDERR_WASSTILLDRAWING;
    }
    return BlitLocked(dstRect, *source, srcRect, key);
}

// The caller holds the pixel locks and has checked the rectangles. The key applies to RGB sources
// only; Blt refuses one for YUY2.
HRESULT IDirectDrawSurface7::BlitLocked(const RECT& dstRect, IDirectDrawSurface7& source,
                                        const RECT& srcRect, const DDCOLORKEY* key) {
    const PixelView from{source.bits_, source.pitch_, source.width_, source.height_};
    auto stretch = [&](const PixelView& to, const RECT& target, const RECT& clip) {
        if (source.kind_ == Kind::Yuy2) {
            StretchYuy2ToRgb32(from, srcRect, to, target, clip);
        } else {
            StretchRgb32(from, srcRect, to, target, clip, key);
        }
    };
    if (kind_ != Kind::Primary) {
        stretch(PixelView{bits_, pitch_, width_, height_}, dstRect, Bounds());
        onlyColorKey_ = false;
        return DD_OK;
    }
    WindowHandle window = cooperativeWindow_;
    {
        // The window is picked under the lock, which is released before drawing starts.
        std::lock_guard lock(clipperLock_);
        if (clipper_ && clipper_->GetWindow() != nullptr) {
            window = clipper_->GetWindow();
        }
    }
    // The screen beyond the window is not ours to draw on; only the window's part lands.
    const RECT onScreen = Intersect(dstRect, Bounds());
    detail::DrawIntoWindow(window, onScreen, [&](QImage& frame, const POINT& origin) {
        const PixelView to{frame.bits(), static_cast<std::int32_t>(frame.bytesPerLine()),
                           frame.width(), frame.height()};
        // Moves screen coordinates into the frame. The target stays uncut so the scale is kept,
        // and only the clip shrinks: columns 90 to 110 on a 100-wide screen with origin 40 give
        // target 50 to 70 and clip 50 to 60.
        const RECT target{dstRect.left - origin.x, dstRect.top - origin.y, dstRect.right - origin.x,
                          dstRect.bottom - origin.y};
        const RECT clip{onScreen.left - origin.x, onScreen.top - origin.y,
                        onScreen.right - origin.x, onScreen.bottom - origin.y};
        stretch(to, target, clip);
    });
    return DD_OK;
}

}  // namespace ddraw
