#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "CountingNew.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"

using namespace ddraw;

namespace {

struct Yuv {
    std::uint8_t y, u, v;
};

// Studio-range BT.601, the inverse of what the blit computes.
Yuv YuvOf(int r, int g, int b) {
    // Adding 0.5 before the cut to int rounds to the nearest value. White gives y = 16 + 219.859 *
    // 255 / 256 = 235 and, as the factors of u and of v each sum to zero, u = v = 128.
    auto clamp = [](double value) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5), 0, 255));
    };
    return Yuv{clamp(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256),
               clamp(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256),
               clamp(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256)};
}

ComPtr<IDirectDraw7> CreateDirectDraw() {
    ComPtr<IDirectDraw7> directDraw;
    // EXPECT rather than ASSERT, since googletest's fatal assertions return without a value and do
    // not compile in a function that returns one.
    EXPECT_EQ(DirectDrawCreateEx(nullptr, directDraw.ReleaseAndGetAddressOf()), DD_OK);
    return directDraw;
}

ComPtr<IDirectDrawSurface7> CreatePlain(IDirectDraw7* directDraw, int width, int height,
                                        bool yuy2 = false, bool keyed = false) {
    DDSURFACEDESC2 description;
    // Without a pixel format the surface is expected to get a 32-bit one, which PixelAt relies on.
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    description.dwWidth = static_cast<DWORD>(width);
    description.dwHeight = static_cast<DWORD>(height);
    if (yuy2) {
        description.dwFlags |= DDSD_PIXELFORMAT;
        description.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        description.ddpfPixelFormat.dwFourCC = FOURCC_YUY2;
    }
    if (keyed) {
        // Asks for a source colour key but sets no key colour here; the colour key test expects
        // black to be the one left out.
        description.dwFlags |= DDSD_CKSRCBLT;
    }
    ComPtr<IDirectDrawSurface7> surface;
    EXPECT_EQ(directDraw->CreateSurface(&description, surface.ReleaseAndGetAddressOf(), nullptr),
              DD_OK);
    return surface;
}

// Fills a YUY2 surface with one colour per quadrant: top-left, top-right, bottom-left,
// bottom-right.
void FillQuadrants(IDirectDrawSurface7* surface, int width, int height, const Yuv (&colours)[4]) {
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    auto* bits = static_cast<std::uint8_t*>(locked.lpSurface);
    for (int y = 0; y < height; ++y) {
        // Two pixels share one u and v, so the loop writes pairs. Half the width must be even, or
        // a pair would straddle two quadrants: 64 splits at 32, and 4 at 2.
        for (int x = 0; x < width; x += 2) {
            // The bottom half adds 2 and the right half adds 1: in a 64 x 48 picture (32, 24)
            // gives index 3, the last colour.
            const Yuv& c = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            // Rows are lPitch bytes apart, which may be more than the two bytes per pixel the
            // picture needs.
            std::uint8_t* pair = bits + y * locked.lPitch + x * 2;
            pair[0] = c.y;
            pair[1] = c.u;
            pair[2] = c.y;
            pair[3] = c.v;
        }
    }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

std::uint32_t PixelAt(IDirectDrawSurface7* surface, int x, int y) {
    // Takes the lock itself, so no lock may be open on the surface when this is called.
    DDSURFACEDESC2 locked;
    EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The pitch is in bytes, so the row is found on a byte pointer before the cast to 32-bit
    // pixels.
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch)[x];
    surface->Unlock(nullptr);
    return pixel & 0x00FFFFFFu;
}

void ExpectNear(std::uint32_t pixel, int r, int g, int b, const char* what) {
    const int pr = (pixel >> 16) & 0xFF, pg = (pixel >> 8) & 0xFF, pb = pixel & 0xFF;
    // Rounding to 8-bit YUV and back loses a little, so each channel may be off by up to 3.
    EXPECT_NEAR(pr, r, 3) << what;
    EXPECT_NEAR(pg, g, 3) << what;
    EXPECT_NEAR(pb, b, 3) << what;
}

// Red, green, blue and white, in the order FillQuadrants indexes them.
const Yuv kQuadrants[4] = {YuvOf(255, 0, 0), YuvOf(0, 255, 0), YuvOf(0, 0, 255),
                           YuvOf(255, 255, 255)};

TEST(DirectDrawBlit, Yuy2IsConvertedAndStretchedQuadrantByQuadrant) {
    auto directDraw = CreateDirectDraw();
    auto picture = CreatePlain(directDraw.Get(), 64, 48, true);
    FillQuadrants(picture.Get(), 64, 48, kQuadrants);
    // A new surface is expected to read as black, which is how untouched pixels are recognised
    // below.
    auto target = CreatePlain(directDraw.Get(), 100, 100);
    const RECT dst{10, 20, 31, 41};  // 21 x 21: down and uneven
    ASSERT_EQ(target->Blt(&dst, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectNear(PixelAt(target.Get(), 10, 20), 255, 0, 0, "top-left corner");
    ExpectNear(PixelAt(target.Get(), 30, 20), 0, 255, 0, "top-right corner");
    ExpectNear(PixelAt(target.Get(), 10, 40), 0, 0, 255, "bottom-left corner");
    ExpectNear(PixelAt(target.Get(), 30, 40), 255, 255, 255, "bottom-right corner");
    EXPECT_EQ(PixelAt(target.Get(), 9, 20), 0u) << "left of the rectangle untouched";
    EXPECT_EQ(PixelAt(target.Get(), 31, 40), 0u) << "right of the rectangle untouched";
    EXPECT_EQ(PixelAt(target.Get(), 10, 41), 0u) << "below the rectangle untouched";

    // Sampled at pixel centres, column 49 reads source column 99 * 64 / 200 = 31 and column 50
    // reads 101 * 64 / 200 = 32, so the quadrants meet exactly between them. Rows 49 and 50 read
    // source rows 23 and 24 in the same way.
    const RECT up{0, 0, 100, 100};  // and up again
    ASSERT_EQ(target->Blt(&up, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectNear(PixelAt(target.Get(), 49, 49), 255, 0, 0, "last pixel of the first quadrant");
    ExpectNear(PixelAt(target.Get(), 50, 50), 255, 255, 255, "first pixel of the last");
}

TEST(DirectDrawBlit, TargetOutsideTheSurfaceIsClipped) {
    auto directDraw = CreateDirectDraw();
    auto picture = CreatePlain(directDraw.Get(), 4, 4, true);
    FillQuadrants(picture.Get(), 4, 4, kQuadrants);
    auto target = CreatePlain(directDraw.Get(), 10, 10);
    // Clipping must not change the scale: target pixel (0, 0) is the eleventh of 20 columns and
    // reads source column 21 * 4 / 40 = 2, in the right half. Squeezing the whole picture into the
    // visible part would put red there.
    const RECT dst{-10, -10, 10, 10};  // only the bottom-right quadrant lands
    ASSERT_EQ(target->Blt(&dst, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectNear(PixelAt(target.Get(), 0, 0), 255, 255, 255, "clipped corner");
    ExpectNear(PixelAt(target.Get(), 9, 9), 255, 255, 255, "clipped corner");
}

TEST(DirectDrawBlit, ColourKeyLeavesKeyPixelsOut) {
    auto directDraw = CreateDirectDraw();
    auto overlay = CreatePlain(directDraw.Get(), 4, 4, false, true);
    auto target = CreatePlain(directDraw.Get(), 4, 4);
    DeviceContext* context = nullptr;
    ASSERT_EQ(target->GetDC(&context), DD_OK);
    // A colour close to black but not black, so that a pixel left alone differs from a copied
    // black one.
    for (int i = 0; i < 16; ++i) {
        context->SetPixel(i % 4, i / 4, Rgb(1, 2, 3));
    }
    ASSERT_EQ(target->ReleaseDC(context), DD_OK);

    // Nothing drawn on the overlay yet: a keyed blit changes nothing.
    ASSERT_EQ(target->Blt(nullptr, overlay.Get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr),
              DD_OK);
    EXPECT_EQ(PixelAt(target.Get(), 0, 0), 0x010203u);

    ASSERT_EQ(overlay->GetDC(&context), DD_OK);
    // The only overlay pixel that differs from the key, so the next keyed blit may change (1, 1)
    // and nothing else.
    context->SetPixel(1, 1, Rgb(255, 255, 255));
    ASSERT_EQ(overlay->ReleaseDC(context), DD_OK);
    ASSERT_EQ(target->Blt(nullptr, overlay.Get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr),
              DD_OK);
    EXPECT_EQ(PixelAt(target.Get(), 1, 1), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(target.Get(), 0, 0), 0x010203u) << "black is the key";
    // Without the key the black pixels are copied too.
    ASSERT_EQ(target->Blt(nullptr, overlay.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(PixelAt(target.Get(), 0, 0), 0u);
}

TEST(DirectDrawBlit, BadArgumentsAreRefused) {
    auto directDraw = CreateDirectDraw();
    auto picture = CreatePlain(directDraw.Get(), 8, 8, true);
    auto target = CreatePlain(directDraw.Get(), 8, 8);
    // One column wider than the 8 x 8 source: a source rectangle must lie inside its surface,
    // unlike a target rectangle, which is clipped.
    const RECT outside{0, 0, 9, 8};
    // Left equals right: an empty target is an error, not a blit of nothing.
    const RECT empty{4, 4, 4, 8};
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), &outside, DDBLT_WAIT, nullptr),
              DDERR_INVALIDRECT);
    EXPECT_EQ(target->Blt(&empty, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // A surface is not accepted as its own source.
    EXPECT_EQ(target->Blt(nullptr, target.Get(), nullptr, DDBLT_WAIT, nullptr),
              DDERR_INVALIDPARAMS);
    // YUY2 can be blitted from but not into.
    EXPECT_EQ(picture->Blt(nullptr, target.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
    // The key flag is refused, not ignored, when the source was made without DDSD_CKSRCBLT.
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), nullptr, DDBLT_KEYSRC, nullptr),
              DDERR_INVALIDPARAMS)
        << "no colour key on the source";
}

TEST(DirectDrawSurface, CreationChecksSizeAndFormat) {
    auto directDraw = CreateDirectDraw();
    struct Case {
        DWORD width, height, flags, fourCc, bitCount;
        HRESULT expected;
    };
    // Bad sizes give DDERR_INVALIDPARAMS and bad formats DDERR_INVALIDPIXELFORMAT. Each refused
    // row has a single fault, so the code returned points to it.
    const Case cases[] = {
        {16, 16, DDPF_FOURCC, FOURCC_YUY2, 0, DD_OK},
        {15, 9, DDPF_FOURCC, FOURCC_YUY2, 0, DD_OK},  // odd width
        {16, 16, DDPF_RGB, 0, 32, DD_OK},
        {0, 16, DDPF_RGB, 0, 32, DDERR_INVALIDPARAMS},
        {16, kMaxSurfaceSide + 1, DDPF_RGB, 0, 32, DDERR_INVALIDPARAMS},
        {16, 16, DDPF_FOURCC, MakeFourCC('H', '2', '6', '4'), 0, DDERR_INVALIDPIXELFORMAT},
        {16, 16, DDPF_RGB, 0, 16, DDERR_INVALIDPIXELFORMAT},
    };
    for (const Case& c : cases) {
        DDSURFACEDESC2 description;
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        description.dwWidth = c.width;
        description.dwHeight = c.height;
        // Starts from the display's format and overrides three fields, so those a case does not
        // name keep the display's values.
        description.ddpfPixelFormat = DisplayPixelFormat();
        description.ddpfPixelFormat.dwFlags = c.flags;
        description.ddpfPixelFormat.dwFourCC = c.fourCc;
        description.ddpfPixelFormat.dwRGBBitCount = c.bitCount;
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), c.expected)
            << c.width << "x" << c.height << " " << c.bitCount;
        // A raw pointer, so a surface that was made has to be released by hand; a refused one
        // leaves it null.
        if (surface != nullptr) {
            surface->Release();
        }
    }
}

// A YUY2 surface on memory the test holds, rows `pitch` bytes apart.
ComPtr<IDirectDrawSurface7> CreateOnMemory(IDirectDraw7* directDraw, int width, int height,
                                           std::uint8_t* memory, std::int32_t pitch,
                                           HRESULT* result = nullptr) {
    DDSURFACEDESC2 description;
    // The flags name the fields that count; DDSD_LPSURFACE and DDSD_PITCH make the surface use the
    // memory passed in.
    description.dwFlags =
        DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_LPSURFACE | DDSD_PITCH;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    description.dwWidth = static_cast<DWORD>(width);
    description.dwHeight = static_cast<DWORD>(height);
    description.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    description.ddpfPixelFormat.dwFourCC = FOURCC_YUY2;
    // The surface works on this memory without copying it, so the caller must keep pitch * height
    // bytes alive until the surface is gone or moved elsewhere.
    description.lpSurface = memory;
    description.lPitch = pitch;
    ComPtr<IDirectDrawSurface7> surface;
    const HRESULT created =
        directDraw->CreateSurface(&description, surface.ReleaseAndGetAddressOf(), nullptr);
    // A caller that passes result checks the code itself, as creation may be meant to fail;
    // otherwise a failure fails the test here.
    if (result != nullptr) {
        *result = created;
    } else {
        EXPECT_EQ(created, DD_OK);
    }
    return surface;
}

// The surface's rows as the stretch writes them, for an exact comparison.
std::vector<std::uint32_t> PixelsOf(IDirectDrawSurface7* surface, int width, int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel (x, y) ends up at y * width + x. PixelAt drops the top byte, so only colours
            // are compared.
            pixels.push_back(PixelAt(surface, x, y));
        }
    }
    return pixels;
}

TEST(DirectDrawSurface, ASurfaceOnTheCallersMemoryBlitsFromItWithoutACopy) {
    auto directDraw = CreateDirectDraw();
    // 64 pixels take 128 bytes, so each row ends with 32 bytes of padding that a wrong pitch would
    // show as picture.
    constexpr int kWidth = 64, kHeight = 48, kPitch = 160;  // rows wider than the picture's
    // The same picture in a surface of its own and in memory the test holds.
    auto own = CreatePlain(directDraw.Get(), kWidth, kHeight, true);
    FillQuadrants(own.Get(), kWidth, kHeight, kQuadrants);
    std::vector<std::uint8_t> held(static_cast<std::size_t>(kPitch * kHeight), 0x5A);
    {
        DDSURFACEDESC2 locked;
        ASSERT_EQ(own->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        // Copied row by row, since the two pitches may differ; the padding keeps its 0x5A.
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(&held[static_cast<std::size_t>(y * kPitch)],
                        static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch,
                        kWidth * 2);
        }
        own->Unlock(nullptr);
    }
    // Taken before the blits, to show afterwards that picture and padding were only read.
    const std::vector<std::uint8_t> heldBefore = held;
    auto view = CreateOnMemory(directDraw.Get(), kWidth, kHeight, held.data(), kPitch);
    ASSERT_TRUE(view);

    // It locks onto the caller's memory with the caller's pitch.
    DDSURFACEDESC2 locked;
    ASSERT_EQ(view->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(locked.lpSurface, held.data());
    EXPECT_EQ(locked.lPitch, kPitch);
    view->Unlock(nullptr);

    // Blits from it give the pixels a blit from the picture's own surface gives, and leave
    // the caller's memory as it was.
    const RECT sizes[] = {{0, 0, 21, 21}, {3, 5, 67, 53}, {0, 0, 130, 97}};
    // Smaller, the same 64 x 48 size away from the corner, and larger up to the whole target, so
    // that shrinking, copying and enlarging are each compared.
    for (const RECT& dst : sizes) {
        // New targets for each size, so no pixel left from the last round can hide a difference.
        auto fromOwn = CreatePlain(directDraw.Get(), 130, 97);
        auto fromView = CreatePlain(directDraw.Get(), 130, 97);
        ASSERT_EQ(fromOwn->Blt(&dst, own.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        ASSERT_EQ(fromView->Blt(&dst, view.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(PixelsOf(fromView.Get(), 130, 97), PixelsOf(fromOwn.Get(), 130, 97))
            << "into " << dst.right - dst.left << "x" << dst.bottom - dst.top;
    }
    EXPECT_EQ(held, heldBefore);

    // Moved to other memory, it shows what that memory holds.
    std::vector<std::uint8_t> other(held.size());
    const Yuv white = YuvOf(255, 255, 255);
    for (std::size_t i = 0; i + 4 <= other.size(); i += 4) {
        other[i] = white.y;
        other[i + 1] = white.u;
        other[i + 2] = white.y;
        other[i + 3] = white.v;
    }
    DDSURFACEDESC2 moved;
    // Only the pointer is named, so size and pitch stay as they were: the new block has to be as
    // large as the old one, 160 * 48 = 7680 bytes.
    moved.dwFlags = DDSD_LPSURFACE;
    moved.lpSurface = other.data();
    ASSERT_EQ(view->SetSurfaceDesc(&moved, 0), DD_OK);
    auto target = CreatePlain(directDraw.Get(), 8, 8);
    // Null rectangles stand for the whole of each surface.
    ASSERT_EQ(target->Blt(nullptr, view.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectNear(PixelAt(target.Get(), 0, 0), 255, 255, 255, "after the move");
}

TEST(DirectDrawSurface, TheCallersMemoryIsCheckedAndOnlySuchASurfaceMoves) {
    auto directDraw = CreateDirectDraw();
    std::vector<std::uint8_t> memory(64 * 16);
    struct Case {
        int width;
        std::uint8_t* memory;
        std::int32_t pitch;
        HRESULT expected;
        const char* what;
    };
    // A pair of pixels takes 4 bytes: width 16 needs 32, and 15 is rounded up to 8 pairs and needs
    // 32 too, so 30 is too short. 34 is long enough but not a multiple of 4.
    const Case cases[] = {
        {16, memory.data(), 32, DD_OK, "rows of exactly the picture"},
        {15, memory.data(), 32, DD_OK, "an odd width's last pair"},
        {15, memory.data(), 30, DDERR_INVALIDPARAMS, "no room for the last pair"},
        {16, memory.data(), 34, DDERR_INVALIDPARAMS, "a pitch not of whole words"},
        {16, nullptr, 32, DDERR_INVALIDPARAMS, "no memory"},
    };
    for (const Case& c : cases) {
        HRESULT result = DD_OK;
        // The surface returned is dropped at once; only the result code matters.
        CreateOnMemory(directDraw.Get(), c.width, 16, c.memory, c.pitch, &result);
        EXPECT_EQ(result, c.expected) << c.what;
    }

    auto view = CreateOnMemory(directDraw.Get(), 16, 16, memory.data(), 32);
    DDSURFACEDESC2 moved;
    moved.dwFlags = DDSD_LPSURFACE;
    moved.lpSurface = nullptr;
    EXPECT_EQ(view->SetSurfaceDesc(&moved, 0), DDERR_INVALIDPARAMS) << "no memory";
    moved.lpSurface = memory.data();
    // The pointer is valid by now, so the refusal comes from the pitch flag.
    moved.dwFlags = DDSD_LPSURFACE | DDSD_PITCH;
    EXPECT_EQ(view->SetSurfaceDesc(&moved, 0), DDERR_INVALIDPARAMS) << "the pitch stays";
    // Back to a description that a movable surface would accept, so that the refusal by own below
    // is down to the surface itself.
    moved.dwFlags = DDSD_LPSURFACE;
    EXPECT_EQ(view->SetSurfaceDesc(nullptr, 0), DDERR_INVALIDPARAMS);
    // A surface of its own memory keeps it.
    auto own = CreatePlain(directDraw.Get(), 16, 16, true);
    EXPECT_EQ(own->SetSurfaceDesc(&moved, 0), DDERR_UNSUPPORTED);
    // Nor is the screen made on the caller's memory.
    DDSURFACEDESC2 primary;
    primary.dwFlags = DDSD_CAPS | DDSD_LPSURFACE;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    primary.lpSurface = memory.data();
    // Starts as null, so the last check shows that a refused creation hands out no surface.
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw->CreateSurface(&primary, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface, nullptr);
}

TEST(DirectDrawSurface, LockIsExclusive) {
    auto directDraw = CreateDirectDraw();
    auto picture = CreatePlain(directDraw.Get(), 8, 8, true);
    auto target = CreatePlain(directDraw.Get(), 8, 8);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(picture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(locked.lPitch, 16);
    // The flag asks to wait, but this same thread holds the lock and could never give it back
    // while waiting, so the call reports busy instead.
    EXPECT_EQ(picture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);

    std::atomic<HRESULT> withoutWait{DD_OK};
    std::thread([&] {
        // Another thread that does not ask to wait gets an answer at once, with a code other than
        // the one the owning thread gets.
        withoutWait = target->Blt(nullptr, picture.Get(), nullptr, 0, nullptr);
    }).join();
    EXPECT_EQ(withoutWait.load(), DDERR_WASSTILLDRAWING);

    // A waiting blit on another thread goes ahead once the lock is given back.
    std::atomic<HRESULT> waited{DDERR_GENERIC};
    // The blit may start before or after the unlock below, and both orders must end in DD_OK. As
    // waited starts out as DDERR_GENERIC, that value can only come from the blit.
    std::thread blitter(
        [&] { waited = target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr); });
    EXPECT_EQ(picture->Unlock(nullptr), DD_OK);
    blitter.join();
    EXPECT_EQ(waited.load(), DD_OK);
    // No lock is left, and one Unlock too many is reported rather than ignored.
    EXPECT_EQ(picture->Unlock(nullptr), DDERR_NOTLOCKED);

    DeviceContext* context = nullptr;
    EXPECT_EQ(picture->GetDC(&context), DDERR_CANTCREATEDC) << "no device context on YUY2";
}

TEST(DirectDrawSurface, DisplayModeChangeLosesSurfacesUntilRestored) {
    auto directDraw = CreateDirectDraw();
    auto picture = CreatePlain(directDraw.Get(), 8, 8, true);
    auto target = CreatePlain(directDraw.Get(), 8, 8);
    // One change loses both surfaces, but each has to be restored on its own before a blit between
    // them works.
    SetDisplayMode(1920, 1080);
    EXPECT_EQ(picture->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(target->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC2 locked;
    EXPECT_EQ(picture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(target->Restore(), DD_OK);
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST)
        << "the source is still lost";
    EXPECT_EQ(picture->Restore(), DD_OK);
    // Only the result is checked; the test expects nothing of the pixels after a restore.
    EXPECT_EQ(target->Blt(nullptr, picture.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

class RecordingPresenter : public Presenter {
public:
    // Records and returns, as a presenter may neither paint nor block. Plain fields are enough
    // because these tests draw on their own thread.
    void RequestRepaint(WindowHandle window, const RECT& rect) override {
        lastWindow = window;
        lastRect = rect;
        ++calls;
    }
    WindowHandle lastWindow = nullptr;
    RECT lastRect;
    int calls = 0;
};

TEST(DirectDrawPrimary, BlitLandsInTheWindowFrameBufferClippedToIt) {
    // Only the address matters, as a handle; a static object of its own keeps it apart from the
    // windows of the other tests.
    static int windowObject = 0;
    WindowHandle window = &windowObject;
    SetWindowGeometry(window, 100, 50, 40, 30);
    RecordingPresenter presenter;
    // Registered after the geometry: SetPresenter does nothing for an unknown window, and this way
    // the repaint that SetWindowGeometry asks for goes uncounted, so calls is still zero before
    // the blit.
    SetPresenter(window, &presenter);

    auto directDraw = CreateDirectDraw();
    ASSERT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 description;
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ComPtr<IDirectDrawSurface7> primary;
    ASSERT_EQ(directDraw->CreateSurface(&description, primary.ReleaseAndGetAddressOf(), nullptr),
              DD_OK);
    ComPtr<IDirectDrawClipper> clipper;
    ASSERT_EQ(directDraw->CreateClipper(0, clipper.ReleaseAndGetAddressOf(), nullptr), DD_OK);
    // Ties the primary surface to the window, so that blits in screen coordinates land in this
    // window's frame buffer.
    clipper->SetHWnd(0, window);
    primary->SetClipper(clipper.Get());

    auto source = CreatePlain(directDraw.Get(), 20, 20);
    DeviceContext* context = nullptr;
    ASSERT_EQ(source->GetDC(&context), DD_OK);
    for (int i = 0; i < 400; ++i) {
        context->SetPixel(i % 20, i / 20, Rgb(10, 200, 30));
    }
    source->ReleaseDC(context);

    // Screen (130, 40) to (150, 60) reaches past the window's top and right edges.
    const RECT onScreen{130, 40, 150, 60};
    // The window covers (100, 50) to (140, 80), which leaves (130, 50) to (140, 60); taking off
    // the origin gives (30, 0) to (40, 10) in the frame. The 20 x 20 source is not scaled.
    ASSERT_EQ(primary->Blt(&onScreen, source.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const QImage frame = GrabFrameBuffer(window);
    ASSERT_EQ(frame.size(), QSize(40, 30));
    EXPECT_EQ(frame.pixel(30, 0) & 0xFFFFFF, 0x0AC81Eu);
    EXPECT_EQ(frame.pixel(39, 9) & 0xFFFFFF, 0x0AC81Eu);
    // One column left of the area and, in the next check, one row below it: both stay black.
    EXPECT_EQ(frame.pixel(29, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(frame.pixel(30, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.lastWindow, window);
    EXPECT_EQ(presenter.lastRect.left, 30);
    EXPECT_EQ(presenter.lastRect.top, 0);
    EXPECT_EQ(presenter.lastRect.right, 40);
    EXPECT_EQ(presenter.lastRect.bottom, 10);

    // Entirely beside the window: nothing lands, no repaint.
    const RECT beside{0, 0, 20, 20};
    // Missing the window is still DD_OK, not an error.
    ASSERT_EQ(primary->Blt(&beside, source.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(presenter.calls, 1);

    // Pictures into the window, from a surface of its own and from the caller's memory,
    // allocate nothing once the first of their size was drawn.
    std::vector<std::uint8_t> held(64 * 48 * 2, 0x80);
    // 48 rows of 128 bytes, exactly the size of held, with no padding.
    auto view = CreateOnMemory(directDraw.Get(), 64, 48, held.data(), 128);
    const RECT area{100, 50, 140, 80};
    for (IDirectDrawSurface7* picture : {source.Get(), view.Get()}) {
        // Left out of the count, since the first blit of a size may set up work memory.
        ASSERT_EQ(primary->Blt(&area, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(counting_new::AllocationsOf([&] {
                      // The presenter is called inside the count too, so recording a repaint must
                      // not allocate either.
                      for (int i = 0; i < 3; ++i) {
                          primary->Blt(&area, picture, nullptr, DDBLT_WAIT, nullptr);
                      }
                  }),
                  0);
    }

    // The presenter is a local of this test and has to be cleared first: once the window is
    // forgotten, SetPresenter can no longer reach its record.
    SetPresenter(window, nullptr);
    ForgetWindow(window);
    EXPECT_TRUE(GrabFrameBuffer(window).isNull());
}

TEST(DirectDrawWindow, ScreenToClientUsesTheWindowOrigin) {
    static int windowObject = 0;
    WindowHandle window = &windowObject;
    POINT point{120, 70};
    EXPECT_FALSE(ScreenToClient(window, &point)) << "not known yet";
    SetWindowGeometry(window, 100, 50, 40, 30);
    // The refused call left the point alone, so (120, 70) less the origin (100, 50) gives (20,
    // 20).
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 20);
    EXPECT_EQ(point.y, 20);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right, 140);
    EXPECT_EQ(rect.bottom, 80);
    // The registry lasts as long as the process, so the window is taken out again.
    ForgetWindow(window);
}

TEST(DirectDrawWindow, WindowContextDrawsIntoTheFrameBufferAndAsksForItsRepaint) {
    static int windowObject = 0;
    WindowHandle window = &windowObject;
    SetWindowGeometry(window, 0, 0, 20, 20);
    RecordingPresenter presenter;
    SetPresenter(window, &presenter);
    // Read here, so that only the repaint for the drawing below is measured.
    const int before = presenter.calls;
    // From here to ReleaseWindowDC this thread holds the frame lock; calling GrabFrameBuffer in
    // between would wait for itself.
    DeviceContext* context = GetWindowDC(window);
    ASSERT_NE(context, nullptr);
    context->SelectPen(Pen{Rgb(220, 110, 0), 1});
    context->MoveTo(2, 3);
    // Stops before x = 8, so pixel 7 is the last one drawn and the touched rectangle is (2, 3) to
    // (8, 4).
    context->LineTo(8, 3);
    ReleaseWindowDC(window, context);
    EXPECT_EQ(GrabFrameBuffer(window).pixel(7, 3) & 0xFFFFFF, 0xDC6E00u);
    EXPECT_EQ(presenter.calls, before + 1);
    EXPECT_EQ(presenter.lastRect.left, 2);
    EXPECT_EQ(presenter.lastRect.right, 8);
    EXPECT_EQ(presenter.lastRect.bottom, 4);

    // A window forgotten while a context is open: the context stays usable until released.
    context = GetWindowDC(window);
    ASSERT_NE(context, nullptr);
    // Neither this call nor ForgetWindow takes the frame lock, so both go through while the
    // context holds it.
    SetPresenter(window, nullptr);
    ForgetWindow(window);
    // Draws into the frame of the record that the open context keeps alive.
    context->SetPixel(1, 1, Rgb(1, 1, 1));
    // The context is found by its own address, so the forgotten window does not matter, and with
    // the presenter cleared no repaint is asked for.
    ReleaseWindowDC(window, context);
    ReleaseWindowDC(window, context);  // a second release is ignored
    EXPECT_EQ(GetWindowDC(window), nullptr);
}

}  // namespace
