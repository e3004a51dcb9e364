/*
 * Shows the pictures and texts of many video sources in the ports of one window through
 * DirectDraw. The calls for a source follow an order: Init builds the shared surfaces,
 * SetDisplayPort assigns sources to ports, Start opens a port, SetVideoInfo builds its surface,
 * and VideoOut then draws each picture and keeps a copy. An uncovered port without texts is
 * blitted straight to the primary surface; otherwise picture, texts and higher layers are put
 * together in the back buffer and presented. Refresh rebuilds the whole window from the kept
 * copies. Public methods take displayLock_, and the private helpers rely on their caller holding
 * it.
 */
#include "DirectDrawDisplay.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "ddraw/PixelConvert.h"
#include "ddraw/Window.h"

using namespace ddraw;

namespace {

constexpr int kStripHeight = 16;  // top of a base port, above its picture
constexpr COLORREF kBackgroundColor = Rgb(34, 39, 59);
constexpr COLORREF kBorderColor = Rgb(180, 180, 180);
constexpr COLORREF kHighlightColor = Rgb(220, 110, 0);
constexpr int kFontHeight = 50;
constexpr int kFontWeight = 700;
constexpr int kInitialTextWidth = 400;
constexpr int kInitialTextHeight = 300;
// Compression values 0 to 3 are the plain bitmap kinds, from BI_RGB to BI_BITFIELDS. A larger
// value is read as a FourCC.
constexpr std::uint32_t kCompressionFourCcAbove = 3;

RECT WholeRect(const _display_port& p) {
    return RECT{p.left, p.top, p.left + p.width, p.top + p.height};
}

// The port's area less the strip at its top. A port no taller than 16 leaves nothing here, and the
// drawing code skips it.
RECT VideoRect(const _display_port& p) {
    return RECT{p.left, p.top + kStripHeight, p.left + p.width, p.top + p.height};
}

bool Meets(const RECT& a, const RECT& b) {
    return !IsEmpty(Intersect(a, b));
}

// Source rectangle for blits from the port's surfaces. Without a format it is 0 by 0, which Blit
// refuses, so a stopped port needs no check of its own.
RECT PictureRect(const DisplayPortState& port) {
    return RECT{0, 0, port.format.biWidth, port.format.biHeight};
}

// Bytes of one row of a device-independent bitmap.
long long DibStride(long long width, int bitCount) {
    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which become 4
    // units or 16 bytes. The arithmetic is 64 bits wide so that a large width cannot overflow it.
    return (width * bitCount + 31) / 32 * 4;
}

// Copies text into the fixed field, cut at a character boundary.
void CopyText(char (&field)[260], const char* text) {
    std::size_t length = std::strlen(text);
    if (length > sizeof(field) - 1) {
        length = sizeof(field) - 1;
        // A UTF-8 continuation byte has the top bits 10. If the first byte to be dropped is one,
        // its character began before the cut, so the cut moves back to that character's first
        // byte. A three-byte character at 257 to 259 is dropped whole and 257 bytes remain.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Locks the whole surface for a new picture, restoring it once when it was lost.
bool LockForWriting(IDirectDrawSurface7* surface, DDSURFACEDESC2* locked) {
    if (!Failed(surface->Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        return true;
    }
    surface->Restore();
    return !Failed(surface->Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
}

}  // namespace

CDirectDrawDisplay::~CDirectDrawDisplay() {
    std::lock_guard lock(displayLock_);
    ReleaseAll();
}

// The device number is compared in 32 bits, the width kept in the layout, so a wider value from a
// caller is cut down first.
bool CDirectDrawDisplay::Matches(const DisplayPortState& port, long long deviceId,
                                 long long channel, long long stream) const {
    // A port without a source (stream 0) shows nothing and matches nothing.
    return port.layout.stream != 0 && port.layout.stream == stream &&
           port.layout.channel == channel &&
           port.layout.deviceId == static_cast<std::uint32_t>(deviceId);
}

// Gives the first matching port or -1. Start, SetVideoInfo and VideoOut act on this one alone,
// while Stop and TextOut go through all ports of the source.
int CDirectDrawDisplay::FindPort(long long deviceId, long long channel, long long stream) const {
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        if (Matches(ports_[i], deviceId, channel, stream)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// An empty pointer stands for any failure, including a call before Init. The size is passed on
// unchecked, so callers must give a positive one. With colorKeyed the surface carries colorKey_ as
// its source key, which blits with DDBLT_KEYSRC leave out.
CDirectDrawDisplay::SurfacePtr CDirectDrawDisplay::CreateSurface(int width, int height, DWORD caps,
                                                                 const DDPIXELFORMAT* format,
                                                                 bool colorKeyed) {
    if (!directDraw_) {
        return {};
    }
    DDSURFACEDESC2 description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.ddsCaps.dwCaps = caps;
    description.dwWidth = static_cast<DWORD>(width);
    description.dwHeight = static_cast<DWORD>(height);
    if (format != nullptr) {
        description.dwFlags |= DDSD_PIXELFORMAT;
        description.ddpfPixelFormat = *format;
    }
    if (colorKeyed) {
        description.dwFlags |= DDSD_CKSRCBLT;
        description.ddckCKSrcBlt = DDCOLORKEY{colorKey_, colorKey_};
    }
    SurfacePtr surface;
    if (Failed(
            directDraw_->CreateSurface(&description, surface.ReleaseAndGetAddressOf(), nullptr))) {
        return {};
    }
    return surface;
}

// Starts from nothing: whatever an earlier Init built is released even when the new arguments are
// then refused. The result is 1 when ready and 0 otherwise, and a failure leaves no half-built
// state behind.
int CDirectDrawDisplay::Init(WindowHandle window, long portCount) {
    std::lock_guard lock(displayLock_);
    ReleaseAll();
    if (window == nullptr || portCount <= 0 || portCount > kMaxPorts) {
        return 0;
    }
    window_ = window;
    windowRect_ = RECT{};
    ddraw::GetWindowRect(window, &windowRect_);

    if (Failed(DirectDrawCreateEx(nullptr, directDraw_.ReleaseAndGetAddressOf()))) {
        ReleaseAll();
        return 0;
    }
    bool ready = !Failed(directDraw_->SetCooperativeLevel(window, DDSCL_NORMAL));
    if (ready) {
        DDSURFACEDESC2 description;
        description.dwFlags = DDSD_CAPS;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ready = !Failed(
            directDraw_->CreateSurface(&description, primary_.ReleaseAndGetAddressOf(), nullptr));
    }
    // The clipper ties blits on the primary surface to the visible part of the window. Without it
    // the pictures would be drawn over other windows lying on top.
    ready = ready &&
            !Failed(directDraw_->CreateClipper(0, clipper_.ReleaseAndGetAddressOf(), nullptr)) &&
            !Failed(clipper_->SetHWnd(0, window)) && !Failed(primary_->SetClipper(clipper_.Get()));
    DDSURFACEDESC2 mode;
    ready = ready && !Failed(directDraw_->GetDisplayMode(&mode));
    if (ready) {
        // The back buffer is as large as the screen because everything is laid out in screen
        // coordinates. Present can then use one rectangle for both source and target.
        backBuffer_ = CreateSurface(static_cast<int>(mode.dwWidth), static_cast<int>(mode.dwHeight),
                                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, nullptr, false);
        background_ = CreateSurface(2, 2, DDSCAPS_OFFSCREENPLAIN, nullptr, false);
        ready = backBuffer_ && background_;
    }
    if (!ready) {
        ReleaseAll();
        return 0;
    }
    DeviceContext* context = nullptr;
    // Only the colour is at stake here, so a failure does not undo Init. Recompose stretches one
    // of these pixels over the whole window.
    if (!Failed(background_->GetDC(&context))) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                context->SetPixel(x, y, kBackgroundColor);
            }
        }
        background_->ReleaseDC(context);
    }
    font_ = std::make_unique<Font>(kFontHeight, kFontWeight, "黑体");
    // Both tables have portCount entries from here on. SetDisplayPort swaps them, so their sizes
    // must stay equal.
    ports_.assign(static_cast<std::size_t>(portCount), DisplayPortState{});
    installing_.assign(static_cast<std::size_t>(portCount), DisplayPortState{});
    portCount_ = portCount;
    return 1;
}

// Expects displayLock_ to be held. The ports go first and the DirectDraw object after the surfaces
// and the clipper, so what was created from it is let go before it. Calling it again on an empty
// object does nothing more.
void CDirectDrawDisplay::ReleaseAll() {
    ports_.clear();
    installing_.clear();
    portCount_ = 0;
    background_.Reset();
    clipper_.Reset();
    backBuffer_.Reset();
    primary_.Reset();
    directDraw_.Reset();
    font_.reset();
    window_ = nullptr;
    windowRect_ = RECT{};
    highlighted_ = -1;
}

void CDirectDrawDisplay::Quit() {
    std::lock_guard lock(displayLock_);
    ReleaseAll();
}

// Replaces the whole layout while the state of sources that stay is carried over, even to another
// index: a source moving from port 0 to port 3 keeps its surfaces, format and texts. A source that
// was not shown before begins stopped and needs Start and SetVideoInfo. A null table or negative
// count leaves the layout as it is; a count of 0 empties all ports.
void CDirectDrawDisplay::SetDisplayPort(const _display_port* ports, long count) {
    std::lock_guard lock(displayLock_);
    if (ports == nullptr || count < 0) {
        return;
    }
    // Records beyond the table are refused.
    const std::size_t n = static_cast<std::size_t>(std::min(count, portCount_));
    // The old table moves aside whole so that it can be read while the new one is filled. Copying
    // in place would overwrite an old port before a later record had taken it.
    std::swap(ports_, installing_);
    ports_.assign(static_cast<std::size_t>(portCount_), DisplayPortState{});
    // A new record takes the first old record of its source, the one the exports acted
    // on; a later record of the same source (a second window of it) must not overwrite it.
    std::vector<bool> taken(n, false);
    for (const DisplayPortState& old : installing_) {
        if (old.layout.stream == 0) {
            continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (!taken[j] && ports[j].channel == old.layout.channel &&
                ports[j].deviceId == old.layout.deviceId && ports[j].stream == old.layout.stream) {
                ports_[j] = old;
                taken[j] = true;
            }
        }
    }
    // A carried-over state still holds its old rectangle and layer, so the new layout is written
    // last.
    for (std::size_t j = 0; j < n; ++j) {
        ports_[j].layout = ports[j];
    }
    // A source the new layout drops loses its surfaces now.
    installing_.assign(static_cast<std::size_t>(portCount_), DisplayPortState{});
    ddraw::GetWindowRect(window_, &windowRect_);
}

// Without a started port SetVideoInfo and VideoOut do nothing. Starting again keeps the texts and
// sizes already there; a source that no port shows is ignored.
void CDirectDrawDisplay::Start(long deviceId, long channel, long stream) {
    std::lock_guard lock(displayLock_);
    const int index = FindPort(deviceId, channel, stream);
    if (index < 0) {
        return;
    }
    DisplayPortState& port = ports_[static_cast<std::size_t>(index)];
    if (port.texts == nullptr) {
        port.texts = std::make_shared<std::vector<PortText>>();
    }
    // The text surface is built with the first text: most ports never show one.
    if (port.textWidth <= 0 || port.textHeight <= 0) {
        port.textWidth = kInitialTextWidth;
        port.textHeight = kInitialTextHeight;
    }
    port.started = 1;
}

// Every port of the source is emptied, duplicates included. Clearing the format makes later
// redraws skip the port and forces the next SetVideoInfo to build its surfaces anew.
void CDirectDrawDisplay::Stop(long deviceId, long channel, long stream) {
    std::lock_guard lock(displayLock_);
    for (DisplayPortState& port : ports_) {
        if (Matches(port, deviceId, channel, stream)) {
            port.textSurface.Reset();
            port.videoSurface.Reset();
            port.pictureView.Reset();
            port.texts.reset();
            port.textWidth = 0;
            port.textHeight = 0;
            port.started = 0;
            port.format = BITMAPINFOHEADER{};
        }
    }
}

// Gives 0 both for a stopped port and for a source that no port shows.
int CDirectDrawDisplay::ChkChannelStart(long deviceId, long channel, long stream) {
    std::lock_guard lock(displayLock_);
    const int index = FindPort(deviceId, channel, stream);
    return index < 0 ? 0 : ports_[static_cast<std::size_t>(index)].started;
}

// Prepares the first port of the source for pictures of this format: text surface first, then the
// video surface. The result is 1 when the port can take pictures and 0 when the source is not
// shown or not started, the format is unsuitable or a surface could not be built.
int CDirectDrawDisplay::SetVideoInfo(unsigned long deviceId, unsigned short channel,
                                     unsigned short stream, const BITMAPINFOHEADER& format) {
    std::lock_guard lock(displayLock_);
    const int index = FindPort(static_cast<long long>(deviceId), channel, stream);
    if (index < 0) {
        return 0;
    }
    DisplayPortState& port = ports_[static_cast<std::size_t>(index)];
    if (!port.started) {
        return 0;
    }
    // Surfaces are built top-down from a positive size only.
    if (format.biWidth <= 0 || format.biHeight <= 0 || format.biWidth > kMaxSurfaceSide ||
        format.biHeight > kMaxSurfaceSide) {
        return 0;
    }
    // Unchanged only when the surfaces were built for this size: after a failed build
    // the same size is built again rather than left without a fitting surface.
    DDSURFACEDESC2 current;
    if (format.biWidth == port.format.biWidth && format.biHeight == port.format.biHeight &&
        port.videoSurface && !Failed(port.videoSurface->GetSurfaceDesc(&current)) &&
        current.dwWidth == static_cast<DWORD>(format.biWidth) &&
        current.dwHeight == static_cast<DWORD>(format.biHeight)) {
        return 1;
    }
    // The format is stored before the surfaces exist. If a step below fails, VideoOut finds a
    // surface that does not fit it and draws nothing, and the next call with this size tries
    // again.
    port.format = format;
    port.textSurface.Reset();
    // Texts are placed in percent, so they are drawn again on a surface of the new picture size.
    // At 50 percent a text moves from column 176 at width 352 to column 352 at width 704.
    port.textWidth = format.biWidth;
    port.textHeight = format.biHeight;
    if (port.texts != nullptr && !port.texts->empty()) {
        port.textSurface =
            CreateSurface(format.biWidth, format.biHeight,
                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, nullptr, true);
        if (!port.textSurface) {
            return 0;
        }
        RedrawTexts(port);
    }

    DDPIXELFORMAT pixelFormat;
    if (format.biCompression > kCompressionFourCcAbove) {
        pixelFormat.dwFlags = DDPF_FOURCC;
        pixelFormat.dwFourCC = format.biCompression;
    } else if (format.biCompression == BI_RGB &&
               (format.biBitCount == 8 || format.biBitCount == 16 || format.biBitCount == 24 ||
                format.biBitCount == 32)) {
        // An RGB surface takes the pixel format of the screen, not of the picture. CopyPicture
        // converts each picture into it through a device context.
        DDSURFACEDESC2 mode;
        directDraw_->GetDisplayMode(&mode);
        pixelFormat = mode.ddpfPixelFormat;
    } else {
        return 0;
    }
    port.videoSurface.Reset();
    // The view was made for the old size, and moving it to other memory does not change its size,
    // so it has to go together with the surface.
    port.pictureView.Reset();
    port.videoSurface =
        CreateSurface(format.biWidth, format.biHeight, DDSCAPS_OFFSCREENPLAIN, &pixelFormat, false);
    if (!port.videoSurface) {
        return 0;
    }
    // Until its first picture (a playback in a gap of the recordings may bring none for a
    // while) the window shows black, not the surface's zeros, which YUY2 reads as green.
    if ((pixelFormat.dwFlags & DDPF_FOURCC) != 0 && pixelFormat.dwFourCC == FOURCC_YUY2) {
        FillYuy2Black(port.videoSurface.Get(), format.biWidth, format.biHeight);
    }
    return 1;
}

void CDirectDrawDisplay::FillYuy2Black(IDirectDrawSurface7* surface, int width, int height) {
    DDSURFACEDESC2 locked;
    if (Failed(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        return;
    }
    // Y0 U Y1 V of a black pixel pair: luma 16, no chroma.
    static constexpr unsigned char kBlackPair[4] = {0x10, 0x80, 0x10, 0x80};
    auto* target = static_cast<unsigned char*>(locked.lpSurface);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
    for (int row = 0; row < height; ++row) {
        // Rows are lPitch bytes apart, which can be more than the width x 2 bytes of pixels.
        unsigned char* line = target + static_cast<std::ptrdiff_t>(row) * locked.lPitch;
        for (std::size_t i = 0; i + 4 <= rowBytes; i += 4) {
            std::memcpy(line + i, kBlackPair, 4);
        }
    }
    surface->Unlock(nullptr);
}

// Draws one picture of a source and keeps it for redraws. Anything that does not match the port's
// format and surface is dropped without a result. The data is read only during the call, so the
// caller may reuse its buffer afterwards.
void CDirectDrawDisplay::VideoOut(unsigned long deviceId, unsigned short channel,
                                  unsigned short stream, const unsigned char* data, long length) {
    std::lock_guard lock(displayLock_);
    const int index = FindPort(static_cast<long long>(deviceId), channel, stream);
    if (index < 0) {
        return;
    }
    DisplayPortState& port = ports_[static_cast<std::size_t>(index)];
    const BITMAPINFOHEADER& format = port.format;
    if (!port.started || format.biWidth <= 0 || format.biHeight <= 0 || data == nullptr) {
        return;
    }
    if (format.biCompression >= 1 && format.biCompression <= kCompressionFourCcAbove) {
        return;
    }
    // The picture must be the one the surface was built for: a picture of another size
    // (a format change not yet seen) would be read past its end or shown as garbage.
    DDSURFACEDESC2 surface;
    if (!port.videoSurface || Failed(port.videoSurface->GetSurfaceDesc(&surface)) ||
        surface.dwWidth != static_cast<DWORD>(format.biWidth) ||
        surface.dwHeight != static_cast<DWORD>(format.biHeight)) {
        return;
    }
    const long long pixels = static_cast<long long>(format.biWidth) * format.biHeight;
    // The length must fit exactly. A YUY2 picture of 352 by 288 has 202752 bytes; an RGB picture
    // counts its rows with the padding of DibStride.
    if (format.biCompression > kCompressionFourCcAbove) {
        const bool yuy2 = (surface.ddpfPixelFormat.dwFlags & DDPF_FOURCC) &&
                          surface.ddpfPixelFormat.dwFourCC == FOURCC_YUY2 &&
                          format.biCompression == FOURCC_YUY2;
        // The copy reads width x 2 bytes of each row: a shorter picture would be read past
        // its end.
        if (!yuy2 || length != pixels * 2) {
            return;
        }
    } else {
        const long long bytes = DibStride(format.biWidth, format.biBitCount) * format.biHeight;
        if ((surface.ddpfPixelFormat.dwFlags & DDPF_FOURCC) || length != bytes) {
            return;
        }
    }
    // A YUY2 picture is stretched from the caller's memory, where it is still in the
    // processor's caches, and then kept in the port's surface for later redraws.
    IDirectDrawSurface7* view =
        format.biCompression > kCompressionFourCcAbove ? PictureView(port, data) : nullptr;
    // The view keeps the caller's address after this call returns, when that memory may be gone.
    // Nothing may blit from it until PictureView has moved it to a new picture, which is why
    // redraws use videoSurface.
    if (view != nullptr) {
        DrawPort(index, view);
        CopyPicture(port, data);
        return;
    }
    CopyPicture(port, data);
    DrawPort(index, port.videoSurface.Get());
}

// Wraps the caller's picture in a system memory surface so that it can be blitted without a copy.
// One surface per port is kept and moved from picture to picture. Null tells VideoOut to copy
// first and draw from the copy.
IDirectDrawSurface7* CDirectDrawDisplay::PictureView(DisplayPortState& port,
                                                     const unsigned char* data) {
    // Only read by blits from it: the caller's memory is not written.
    void* memory = const_cast<unsigned char*>(data);
    // Moving the surface changes its address alone. If that is refused, it is dropped and built
    // again below.
    if (port.pictureView) {
        DDSURFACEDESC2 moved;
        moved.dwFlags = DDSD_LPSURFACE;
        moved.lpSurface = memory;
        if (!Failed(port.pictureView->SetSurfaceDesc(&moved, 0))) {
            return port.pictureView.Get();
        }
        port.pictureView.Reset();
    }
    // The caller's rows are width x 2 bytes: a surface row of an odd width holds one byte
    // pair more, which the caller's picture does not have, and is drawn from the copy.
    if (!directDraw_ || port.format.biWidth % 2 != 0) {
        return nullptr;
    }
    DDSURFACEDESC2 description;
    description.dwFlags =
        DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    description.dwWidth = static_cast<DWORD>(port.format.biWidth);
    description.dwHeight = static_cast<DWORD>(port.format.biHeight);
    description.lPitch = port.format.biWidth * 2;
    description.lpSurface = memory;
    description.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    description.ddpfPixelFormat.dwFourCC = FOURCC_YUY2;
    if (Failed(directDraw_->CreateSurface(&description, port.pictureView.ReleaseAndGetAddressOf(),
                                          nullptr))) {
        port.pictureView.Reset();
        return nullptr;
    }
    return port.pictureView.Get();
}

// VideoOut has already checked that the length and the surface fit the format; nothing here checks
// them again. When the surface cannot be locked or gives no device context, the earlier copy
// stays.
void CDirectDrawDisplay::CopyPicture(DisplayPortState& port, const unsigned char* data) {
    const BITMAPINFOHEADER& format = port.format;
    IDirectDrawSurface7* surface = port.videoSurface.Get();
    if (format.biCompression > kCompressionFourCcAbove) {
        DDSURFACEDESC2 locked;
        if (!LockForWriting(surface, &locked)) {
            return;
        }
        // The copy is read only by a later redraw: it goes past the caches, which keep the
        // decoder's pictures.
        const std::size_t rowBytes = static_cast<std::size_t>(format.biWidth) * 2;
        auto* target = static_cast<unsigned char*>(locked.lpSurface);
        // Without padding between the rows the picture is one block and is copied in a single
        // call. Otherwise each row goes to its own pitch offset.
        if (static_cast<std::size_t>(locked.lPitch) == rowBytes) {
            CopyPastCaches(target, data, rowBytes * static_cast<std::size_t>(format.biHeight));
        } else {
            for (int row = 0; row < format.biHeight; ++row) {
                CopyPastCaches(
                    target + static_cast<std::ptrdiff_t>(row) * locked.lPitch,
                    data + static_cast<std::ptrdiff_t>(row) * static_cast<std::ptrdiff_t>(rowBytes),
                    rowBytes);
            }
        }
        surface->Unlock(nullptr);
        return;
    }
    DeviceContext* context = nullptr;
    // A lost surface is restored and tried once more. If that fails too, this picture is left out.
    if (Failed(surface->GetDC(&context))) {
        surface->Restore();
        if (Failed(surface->GetDC(&context))) {
            return;
        }
    }
    BITMAPINFOHEADER header = format;
    header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    context->StretchDIBits(0, 0, format.biWidth, format.biHeight, 0, 0, format.biWidth,
                           format.biHeight, data, header, masks);
    surface->ReleaseDC(context);
}

// Returns whether anything was drawn. Absent surfaces and empty rectangles give false, so callers
// can pass a port's surfaces without asking whether they were built.
bool CDirectDrawDisplay::Blit(IDirectDrawSurface7* target, const RECT& targetRect,
                              IDirectDrawSurface7* source, const RECT& sourceRect, DWORD flags) {
    if (target == nullptr || source == nullptr || IsEmpty(targetRect) || IsEmpty(sourceRect)) {
        return false;
    }
    for (;;) {
        HRESULT result = target->Blt(&targetRect, source, &sourceRect, flags, nullptr);
        if (result == DDERR_SURFACELOST) {
            // Either surface may be the lost one, so both are asked. A restored surface has its
            // memory back but not its picture. A second loss right after the restore ends the call
            // with false instead of trying forever.
            if (target->IsLost() == DDERR_SURFACELOST && Failed(target->Restore())) {
                return false;
            }
            if (source->IsLost() == DDERR_SURFACELOST && Failed(source->Restore())) {
                return false;
            }
            result = target->Blt(&targetRect, source, &sourceRect, flags, nullptr);
        }
        // A busy surface is expected to come free, so the blit is repeated until it is accepted,
        // with the processor offered to other threads in between. displayLock_ stays held
        // meanwhile.
        if (result == DDERR_WASSTILLDRAWING || result == DDERR_SURFACEBUSY) {
            std::this_thread::yield();
            continue;
        }
        return result == DD_OK;
    }
}

bool CDirectDrawDisplay::RestoreBackBuffer() {
    if (!backBuffer_) {
        return false;
    }
    return backBuffer_->IsLost() != DDERR_SURFACELOST || !Failed(backBuffer_->Restore());
}

void CDirectDrawDisplay::Present(const RECT& screenArea) {
    DDSURFACEDESC2 description;
    if (Failed(backBuffer_->GetSurfaceDesc(&description))) {
        return;
    }
    // A window may hang over the edge of the screen, and DirectDraw refuses a rectangle outside
    // its surface. An area from -10 to 342 becomes 0 to 342, and the visible part is still shown.
    const RECT area =
        Intersect(screenArea, RECT{0, 0, static_cast<std::int32_t>(description.dwWidth),
                                   static_cast<std::int32_t>(description.dwHeight)});
    Blit(primary_.Get(), area, backBuffer_.Get(), area, DDBLT_WAIT);
}

// Draws one port from the given surface, which is either the caller's picture or the port's copy.
// Only this port and the higher ones that meet it are drawn, so a new picture does not cost a
// redraw of the window.
void CDirectDrawDisplay::DrawPort(int index, IDirectDrawSurface7* picture) {
    if (!RestoreBackBuffer()) {
        return;
    }
    const DisplayPortState& port = ports_[static_cast<std::size_t>(index)];
    const RECT videoRect = VideoRect(port.layout);
    if (IsEmpty(videoRect)) {
        return;  // a port too small for a picture draws nothing
    }
    // A port that nothing lies over and that shows no text goes straight into the window's
    // frame buffer: the back buffer is only where layers and texts are put together.
    const bool covered = std::any_of(ports_.begin(), ports_.end(), [&](const auto& over) {
        return over.layout.layer > port.layout.layer && Meets(WholeRect(over.layout), videoRect);
    });
    if (!covered && (port.texts == nullptr || port.texts->empty())) {
        Blit(primary_.Get(), videoRect, picture, PictureRect(port), DDBLT_WAIT);
        return;
    }
    Blit(backBuffer_.Get(), videoRect, picture, PictureRect(port), DDBLT_WAIT);
    // The text surface goes over the picture with its colour key left out, so the picture shows
    // between the letters. Ports without texts may have no such surface, and Blit then does
    // nothing.
    Blit(backBuffer_.Get(), videoRect, port.textSurface.Get(), PictureRect(port),
         DDBLT_WAIT | DDBLT_KEYSRC);
    RECT area = videoRect;
    for (const DisplayPortState& over : ports_) {
        if (over.layout.layer <= port.layout.layer || !Meets(WholeRect(over.layout), videoRect)) {
            continue;
        }
        const RECT whole = WholeRect(over.layout);
        if (Blit(backBuffer_.Get(), whole, over.videoSurface.Get(), PictureRect(over),
                 DDBLT_WAIT)) {
            // The area to present grows only by layers that were really drawn. A higher port may
            // reach beyond this one and has to be shown whole.
            area = Union(area, whole);
        }
        if (Blit(backBuffer_.Get(), whole, over.textSurface.Get(), PictureRect(over),
                 DDBLT_WAIT | DDBLT_KEYSRC)) {
            area = Union(area, whole);
        }
    }
    Present(area);
}

// Builds the window anew: background first, then each port from its kept copy. The area is the
// window's position as read by Init or the last SetDisplayPort.
void CDirectDrawDisplay::Recompose() {
    if (!RestoreBackBuffer()) {
        return;
    }
    RECT area = windowRect_;
    Blit(backBuffer_.Get(), windowRect_, background_.Get(), RECT{0, 0, 1, 1}, DDBLT_WAIT);
    for (const DisplayPortState& port : ports_) {
        if (port.layout.width == 0 || port.layout.height == 0) {
            continue;
        }
        const RECT videoRect = VideoRect(port.layout);
        if (!IsEmpty(videoRect)) {
            Blit(backBuffer_.Get(), videoRect, port.videoSurface.Get(), PictureRect(port),
                 DDBLT_WAIT);
            // The text surface is measured by its own size here, since a port started without a
            // format has texts at 400 by 300 and an empty picture rectangle.
            Blit(backBuffer_.Get(), videoRect, port.textSurface.Get(),
                 RECT{0, 0, port.textWidth, port.textHeight}, DDBLT_WAIT | DDBLT_KEYSRC);
        }
        // Higher layers are drawn again after each port. Ports are visited in table order, not by
        // layer, so a lower port later in the table would otherwise cover a higher one drawn
        // before it.
        for (const DisplayPortState& over : ports_) {
            if (over.layout.layer <= port.layout.layer ||
                !Meets(WholeRect(over.layout), windowRect_)) {
                continue;
            }
            const RECT whole = WholeRect(over.layout);
            Blit(backBuffer_.Get(), whole, over.videoSurface.Get(), PictureRect(over), DDBLT_WAIT);
            Blit(backBuffer_.Get(), whole, over.textSurface.Get(),
                 RECT{0, 0, over.textWidth, over.textHeight}, DDBLT_WAIT | DDBLT_KEYSRC);
            area = Union(area, whole);
        }
    }
    Present(area);
}

// Outlines go directly onto the window, not into the back buffer, so they have to be drawn again
// after each Recompose.
void CDirectDrawDisplay::DrawBorders() {
    RECT window;
    if (!ddraw::GetWindowRect(window_, &window)) {
        return;
    }
    DeviceContext* context = ddraw::GetWindowDC(window_);
    if (context == nullptr) {
        return;
    }
    auto outline = [&](const _display_port& p, COLORREF color) {
        // Port positions are in screen coordinates and the window's context counts from its own
        // corner. With the window at 90, a port at 100 of width 352 covers columns 10 to 361 and
        // its lines run at 9 and 363, outside the area its pictures overwrite.
        const int left = p.left - window.left - 1, top = p.top - window.top - 1;
        const int right = p.left - window.left + p.width + 1;
        const int bottom = p.top - window.top + p.height + 1;
        const Pen previous = context->SelectPen(Pen{color, 1});
        context->MoveTo(left, top);
        context->LineTo(left, bottom);
        context->LineTo(right, bottom);
        context->LineTo(right, top);
        context->LineTo(left, top);
        context->SelectPen(previous);
    };
    for (const DisplayPortState& port : ports_) {
        if (port.layout.layer == 0 && port.layout.width > 0) {
            outline(port.layout, kBorderColor);
        }
    }
    // Drawn after the plain borders, so that its colour wins where the outlines of neighbouring
    // ports share pixels.
    if (highlighted_ >= 0 && highlighted_ < portCount_) {
        const _display_port& p = ports_[static_cast<std::size_t>(highlighted_)].layout;
        if (p.layer == 0 && p.width > 0) {
            outline(p, kHighlightColor);
        }
    }
    ddraw::ReleaseWindowDC(window_, context);
}

// An index outside the table removes the highlight. Borders are redrawn at once; the pictures are
// not touched.
void CDirectDrawDisplay::HighLightWindow(long portIndex) {
    std::lock_guard lock(displayLock_);
    highlighted_ = portIndex >= 0 && portIndex < portCount_ ? portIndex : -1;
    DrawBorders();
}

void CDirectDrawDisplay::Refresh() {
    std::lock_guard lock(displayLock_);
    // No ports means that Init has not succeeded or Quit was called, and the shared surfaces used
    // below do not exist.
    if (portCount_ == 0) {
        return;
    }
    Recompose();
    DrawBorders();
}

// Builds the text surface on first use and opens a device context on it. A caller that gets a
// context must give it back through port.textSurface. Null means there is no size yet or the
// surface could not be built or restored.
DeviceContext* CDirectDrawDisplay::TextContext(DisplayPortState& port) {
    if (!port.textSurface && port.textWidth > 0 && port.textHeight > 0) {
        port.textSurface =
            CreateSurface(port.textWidth, port.textHeight,
                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, nullptr, true);
    }
    if (!port.textSurface) {
        return nullptr;
    }
    DeviceContext* context = nullptr;
    HRESULT result = port.textSurface->GetDC(&context);
    if (result == DDERR_SURFACELOST) {
        if (Failed(port.textSurface->Restore())) {
            return nullptr;
        }
        result = port.textSurface->GetDC(&context);
    }
    return Failed(result) ? nullptr : context;
}

void CDirectDrawDisplay::DrawText(DeviceContext* context, int x, int y, const char* text) {
    const Font* previous = context->SelectFont(font_.get());
    context->SetBkMode(BkMode::Transparent);
    const int length = static_cast<int>(std::strlen(text));
    context->SetTextColor(haloColor_);
    // The text is written nine times in the halo colour, shifted by up to one pixel each way, and
    // once more on top in its own colour. The offset of 2 keeps the halo of a text at 0, 0 inside
    // the surface, where it starts at 1.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            context->TextOut(x + 2 + dx, y + 2 + dy, text, length);
        }
    }
    context->SetTextColor(textColor_);
    context->TextOut(x + 2, y + 2, text, length);
    context->SelectFont(previous);
}

void CDirectDrawDisplay::RedrawTexts(DisplayPortState& port) {
    if (port.texts == nullptr || port.texts->empty()) {
        return;
    }
    DeviceContext* context = TextContext(port);
    if (context == nullptr) {
        return;
    }
    for (const PortText& text : *port.texts) {
        // Whole-number division rounds down: 33 percent of a width of 352 is column 116.
        DrawText(context, text.xPercent * port.textWidth / 100,
                 text.yPercent * port.textHeight / 100, text.text);
    }
    port.textSurface->ReleaseDC(context);
}

// Adds a text to all ports of the source. The result is 0 as soon as one of them is stopped or
// cannot be drawn on, though the others still get the text. Nothing reaches the screen here: the
// text appears with the port's next picture or the next Refresh.
int CDirectDrawDisplay::TextOut(long deviceId, long channel, long stream, short xPercent,
                                short yPercent, const char* text) {
    std::lock_guard lock(displayLock_);
    if (text == nullptr) {
        return 0;
    }
    int result = 1;
    for (DisplayPortState& port : ports_) {
        if (!Matches(port, deviceId, channel, stream)) {
            continue;
        }
        if (!port.started || port.texts == nullptr) {
            result = 0;
            continue;
        }
        PortText entry;
        entry.xPercent = xPercent;
        entry.yPercent = yPercent;
        CopyText(entry.text, text);
        // Kept before it is drawn, so that SetVideoInfo can write it again when the picture size
        // changes, even if drawing fails now. A list that is not empty also sends the port's
        // pictures through the back buffer.
        port.texts->push_back(entry);
        DeviceContext* context = TextContext(port);
        if (context == nullptr) {
            result = 0;
            continue;
        }
        // Placed in percent of the size the texts are kept in, as a redraw places them.
        DrawText(context, xPercent * port.textWidth / 100, yPercent * port.textHeight / 100,
                 entry.text);
        port.textSurface->ReleaseDC(context);
    }
    return result;
}
