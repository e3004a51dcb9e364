/*
 * Gives C callers one shared display object: each export passes its arguments unchanged to the
 * object's method of the matching name and returns what that method returns. The state between
 * calls lives in that object, which comes into being with whichever export is called first, so
 * even a call made ahead of DISPLAY_Init has an object to act on.
 */
#include "DirectDrawDisplay.h"
#include "Display.h"

namespace {

// The one display, alive while the library is loaded. Never destroyed: at exit the
// window system and fonts it draws with may already be gone; DISPLAY_Quit releases it.
CDirectDrawDisplay& Display() {
    // C++ runs this initialisation once, even if two threads arrive together; the calls made on
    // the object afterwards get no locking here.
    static auto* display = new CDirectDrawDisplay;
    return *display;
}

}  // namespace

extern "C" {

int DISPLAY_Init(void* window, long portCount) {
    return Display().Init(window, portCount);
}

void DISPLAY_SetDisplayPort(_display_port* ports, long count) {
    Display().SetDisplayPort(ports, count);
}

void DISPLAY_Start(long deviceId, long channel, long stream) {
    Display().Start(deviceId, channel, stream);
}

void DISPLAY_Stop(long deviceId, long channel, long stream) {
    Display().Stop(deviceId, channel, stream);
}

int DISPLAY_SetVideoInfo(unsigned long deviceId, unsigned short channel, unsigned short stream,
                         BITMAPINFOHEADER format) {
    return Display().SetVideoInfo(deviceId, channel, stream, format);
}

void DISPLAY_VideoOut(unsigned long deviceId, unsigned short channel, unsigned short stream,
                      unsigned char* data, long length) {
    Display().VideoOut(deviceId, channel, stream, data, length);
}

int DISPLAY_ChkChannelStart(long deviceId, long channel, long stream) {
    return Display().ChkChannelStart(deviceId, channel, stream);
}

void DISPLAY_HighLightWindow(long portIndex) {
    Display().HighLightWindow(portIndex);
}

void DISPLAY_Refresh() {
    Display().Refresh();
}

int DISPLAY_TextOut(long deviceId, long channel, long stream, short xPercent, short yPercent,
                    const char* text) {
    return Display().TextOut(deviceId, channel, stream, xPercent, yPercent, text);
}

void DISPLAY_Quit() {
    Display().Quit();
}

}  // extern "C"
