/*
 * Hands out the library's objects: DirectDrawCreateEx makes the display object, which in turn
 * makes clippers and surfaces, each owned by its caller through a reference count that starts at
 * one. CreateSurface settles a surface's kind, size and memory from the description before it
 * constructs anything. The screen size is shared by the whole process: it sizes new primary
 * surfaces and is what GetDisplayMode reports. SetCooperativeLevel has to come before
 * CreateSurface for a surface to receive the window.
 */
#include "ddraw/DirectDraw.h"

#include <new>

namespace ddraw {
namespace {

std::atomic<int> displayWidth{1920};
std::atomic<int> displayHeight{1080};

// Compares only depth and colour masks; the format's flags are left to the caller, which tests
// DDPF_RGB itself.
bool IsDisplayFormat(const DDPIXELFORMAT& format) {
    const DDPIXELFORMAT display = DisplayPixelFormat();
    return format.dwRGBBitCount == display.dwRGBBitCount &&
           format.dwRBitMask == display.dwRBitMask && format.dwGBitMask == display.dwGBitMask &&
           format.dwBBitMask == display.dwBBitMask;
}

}  // namespace

namespace detail {
int DisplayWidth() {
    return displayWidth;
}
int DisplayHeight() {
    return displayHeight;
}
}  // namespace detail

// A size out of range is ignored and the old mode stays. Setting the current size again still
// loses the surfaces.
void SetDisplayMode(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        return;
    }
    displayWidth = width;
    displayHeight = height;
    // Comes after both stores, so that code reacting to a lost surface reads the new size.
    detail::LoseEverySurface();
}

DWORD IDirectDrawClipper::AddRef() {
    return ++references_;
}

DWORD IDirectDrawClipper::Release() {
    // The result is kept in a local because the member is gone after the delete; the atomic
    // decrement lets just one thread see zero.
    const DWORD left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT IDirectDrawClipper::SetHWnd(DWORD /*flags*/, WindowHandle window) {
    window_ = window;
    return DD_OK;
}

WindowHandle IDirectDrawClipper::GetWindow() const {
    return window_;
}

HRESULT DirectDrawCreateEx(const void* deviceGuid, IDirectDraw7** directDraw) {
    if (directDraw == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = nullptr;
    // The output is already null here, so a refused device leaves no stale pointer behind.
    if (deviceGuid != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = new (std::nothrow) IDirectDraw7();
    return *directDraw != nullptr ? DD_OK : DDERR_OUTOFMEMORY;
}

DWORD IDirectDraw7::AddRef() {
    return ++references_;
}

DWORD IDirectDraw7::Release() {
    const DWORD left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT IDirectDraw7::SetCooperativeLevel(WindowHandle window, DWORD flags) {
    if (flags != DDSCL_NORMAL) {
        return DDERR_UNSUPPORTED;
    }
    // Read when a surface is created; existing surfaces keep the window they were built with.
    window_ = window;
    return DD_OK;
}

HRESULT IDirectDraw7::CreateClipper(DWORD /*flags*/, IDirectDrawClipper** clipper,
                                    void* /*outer*/) {
    if (clipper == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *clipper = new (std::nothrow) IDirectDrawClipper();
    return *clipper != nullptr ? DD_OK : DDERR_OUTOFMEMORY;
}

HRESULT IDirectDraw7::GetDisplayMode(DDSURFACEDESC2* description) {
    if (description == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *description = DDSURFACEDESC2{};
    description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    description->dwWidth = static_cast<DWORD>(detail::DisplayWidth());
    description->dwHeight = static_cast<DWORD>(detail::DisplayHeight());
    // Four bytes per pixel with no padding: 1920 pixels give a pitch of 7680.
    description->lPitch = detail::DisplayWidth() * 4;
    description->ddpfPixelFormat = DisplayPixelFormat();
    return DD_OK;
}

HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                    void* /*outer*/) {
    if (description == nullptr || surface == nullptr || (description->dwFlags & DDSD_CAPS) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    *surface = nullptr;
    using Kind = IDirectDrawSurface7::Kind;
    Kind kind = Kind::Rgb32;
    int width = 0, height = 0;
    // A primary surface takes the screen's size; any width, height or pixel format in the
    // description is ignored.
    if (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        kind = Kind::Primary;
        width = detail::DisplayWidth();
        height = detail::DisplayHeight();
    } else {
        // Both size flags must be set. The sizes are unsigned, so a negative one arrives as a huge
        // value and fails the upper bound before the casts to int.
        if ((description->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
            description->dwWidth == 0 || description->dwHeight == 0 ||
            description->dwWidth > kMaxSurfaceSide || description->dwHeight > kMaxSurfaceSide) {
            return DDERR_INVALIDPARAMS;
        }
        width = static_cast<int>(description->dwWidth);
        height = static_cast<int>(description->dwHeight);
        if (description->dwFlags & DDSD_PIXELFORMAT) {
            const DDPIXELFORMAT& format = description->ddpfPixelFormat;
            if (format.dwFlags & DDPF_FOURCC) {
                if (format.dwFourCC != FOURCC_YUY2) {
                    return DDERR_INVALIDPIXELFORMAT;
                }
                kind = Kind::Yuy2;
            } else if (!(format.dwFlags & DDPF_RGB) || !IsDisplayFormat(format)) {
                return DDERR_INVALIDPIXELFORMAT;
            }
        }
    }
    std::uint8_t* clientMemory = nullptr;
    std::int32_t clientPitch = 0;
    if (description->dwFlags & DDSD_LPSURFACE) {
        // The caller's rows must hold a whole row of the surface.
        const std::int64_t rowBytes =
            kind == Kind::Yuy2 ? (static_cast<std::int64_t>(width) + 1) / 2 * 4 : width * 4LL;
        // YUY2 rows count whole four-byte pairs: width 5 needs (5 + 1) / 2 * 4 = 12 bytes, against
        // 20 in RGB. Without DDSD_PITCH the rows are taken as packed at that size.
        clientPitch = (description->dwFlags & DDSD_PITCH) ? description->lPitch
                                                          : static_cast<std::int32_t>(rowBytes);
        // The comparison with the row size also turns away zero and negative pitches.
        if (kind == Kind::Primary || description->lpSurface == nullptr || clientPitch < rowBytes ||
            clientPitch % 4 != 0) {
            return DDERR_INVALIDPARAMS;
        }
        clientMemory = static_cast<std::uint8_t*>(description->lpSurface);
    }
    IDirectDrawSurface7* created = nullptr;
    // The surface's own pixels live in a std::vector, which reports lack of memory by throwing, so
    // a nothrow new would not be enough here.
    try {
        created = new IDirectDrawSurface7(kind, width, height, window_, clientMemory, clientPitch);
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    // The key is set before the caller gets the pointer, while no other thread can use the
    // surface.
    if (description->dwFlags & DDSD_CKSRCBLT) {
        created->hasColorKey_ = true;
        created->colorKey_ = description->ddckCKSrcBlt;
    }
    *surface = created;
    return DD_OK;
}

}  // namespace ddraw
