#pragma once

#include <memory>
#include <vector>

#include "ddraw/BitmapInfoHeader.h"
#include "ddraw/ComPtr.h"
#include "ddraw/DirectDraw.h"
#include "tessel/DisplayPort.h"

// One overlay text of a port: position in percent of the port's text size.
struct PortText {
    int xPercent = 0;
    int yPercent = 0;
    char text[260] = {};  // at most 259 bytes and the terminating zero
};

// One port slot of the display. Copies share the surfaces and the text list: a source
// shown in two ports draws the same pictures in both.
struct DisplayPortState {
    _display_port layout;
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> videoSurface;  // the latest picture
    // A YUY2 surface on the memory of the picture being shown, only read, and only while
    // the picture is handed in: it is stretched from where the caller holds it.
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> pictureView;
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> textSurface;  // colour-keyed texts
    BITMAPINFOHEADER format{};                              // all zero: none
    std::shared_ptr<std::vector<PortText>> texts;
    int textWidth = 0;
    int textHeight = 0;
    int started = 0;
};
