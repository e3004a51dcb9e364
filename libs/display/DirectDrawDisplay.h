/*
 * Keeps one window's video ports and turns the pictures, texts and borders meant for them into
 * DirectDraw surfaces. Init comes first with the window and port count, a layout then fills the
 * port table, and a port must be started before SetVideoInfo can give it a format for VideoOut's
 * pictures. Callers name a source by device, channel and stream, while highlighting goes by port
 * index.
 */
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "DisplayPortState.h"
#include "ddraw/ComPtr.h"
#include "ddraw/DeviceContext.h"
#include "ddraw/DirectDraw.h"

// The display: the DirectDraw objects on the video area's window, the port table, and
// the drawing of pictures, texts and borders. All of it under the display lock.
class CDirectDrawDisplay {
public:
    static constexpr long kMaxPorts = 132;

    CDirectDrawDisplay() = default;
    ~CDirectDrawDisplay();
    CDirectDrawDisplay(const CDirectDrawDisplay&) = delete;
    CDirectDrawDisplay& operator=(const CDirectDrawDisplay&) = delete;

    int Init(ddraw::WindowHandle window, long portCount);
    void SetDisplayPort(const _display_port* ports, long count);
    void Start(long deviceId, long channel, long stream);
    void Stop(long deviceId, long channel, long stream);
    int SetVideoInfo(unsigned long deviceId, unsigned short channel, unsigned short stream,
                     const BITMAPINFOHEADER& format);
    // The length may count bytes or pixels: a 352 x 288 picture comes as 202752 or as 101376.
    void VideoOut(unsigned long deviceId, unsigned short channel, unsigned short stream,
                  const unsigned char* data, long length);
    int ChkChannelStart(long deviceId, long channel, long stream);
    void HighLightWindow(long portIndex);
    void Refresh();
    int TextOut(long deviceId, long channel, long stream, short xPercent, short yPercent,
                const char* text);
    void Quit();

private:
    using SurfacePtr = ddraw::ComPtr<ddraw::IDirectDrawSurface7>;

    // All below run with displayLock_ held.
    int FindPort(long long deviceId, long long channel, long long stream) const;
    bool Matches(const DisplayPortState& port, long long deviceId, long long channel,
                 long long stream) const;
    void ReleaseAll();
    SurfacePtr CreateSurface(int width, int height, ddraw::DWORD caps,
                             const ddraw::DDPIXELFORMAT* format, bool colorKeyed);
    bool Blit(ddraw::IDirectDrawSurface7* target, const ddraw::RECT& targetRect,
              ddraw::IDirectDrawSurface7* source, const ddraw::RECT& sourceRect,
              ddraw::DWORD flags);
    // DirectDraw can take a surface's memory away, for example on a mode change; restoring brings
    // back the memory but not the contents, which must be drawn again.
    bool RestoreBackBuffer();
    void CopyPicture(DisplayPortState& port, const unsigned char* data);
    ddraw::IDirectDrawSurface7* PictureView(DisplayPortState& port, const unsigned char* data);
    // Zero bytes would show green in YUY2; black needs chroma at its neutral 128.
    static void FillYuy2Black(ddraw::IDirectDrawSurface7* surface, int width, int height);
    void DrawPort(int index, ddraw::IDirectDrawSurface7* picture);
    void Recompose();
    void Present(const ddraw::RECT& screenArea);
    void DrawBorders();
    void DrawText(ddraw::DeviceContext* context, int x, int y, const char* text);
    ddraw::DeviceContext* TextContext(DisplayPortState& port);
    void RedrawTexts(DisplayPortState& port);

    // Not recursive, so a method holding it must not call another that locks it.
    std::mutex displayLock_;
    ddraw::WindowHandle window_ = nullptr;
    ddraw::RECT windowRect_;  // screen coordinates
    // Declared before the surfaces and ports because members are destroyed in reverse order, which
    // lets go of this pointer after theirs.
    ddraw::ComPtr<ddraw::IDirectDraw7> directDraw_;
    SurfacePtr primary_;
    ddraw::ComPtr<ddraw::IDirectDrawClipper> clipper_;
    SurfacePtr backBuffer_;
    SurfacePtr background_;
    std::unique_ptr<ddraw::Font> font_;
    std::vector<DisplayPortState> ports_;
    std::vector<DisplayPortState> installing_;  // the table before a layout is installed
    long portCount_ = 0;
    const ddraw::COLORREF colorKey_ = 0;
    const ddraw::COLORREF haloColor_ = 0xFFFFFF;
    const ddraw::COLORREF textColor_ = 0x000000;
    // Port indexes start at 0, so -1 matches no port.
    long highlighted_ = -1;
};
