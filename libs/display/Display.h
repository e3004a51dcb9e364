#pragma once

// The video display library (libQuenta.so): draws decoded pictures into the ports of the
// split video area on one window. Every export but DISPLAY_Init runs under one display
// lock; DISPLAY_VideoOut may be called from several threads at once.

#include "ddraw/BitmapInfoHeader.h"
#include "tessel/DisplayPort.h"

#define QUENTA_API __attribute__((visibility("default")))

extern "C" {

// window: the video area's window handle. 1 ready, 0 failed (also for no window or a
// port count outside 1 .. 132).
QUENTA_API int DISPLAY_Init(void* window, long portCount);
// Installs a layout; a source that stays keeps its surfaces, format, texts and state.
QUENTA_API void DISPLAY_SetDisplayPort(_display_port* ports, long count);
QUENTA_API void DISPLAY_Start(long deviceId, long channel, long stream);
QUENTA_API void DISPLAY_Stop(long deviceId, long channel, long stream);
// 1 ready or unchanged, 0 failed (no started port, a bad size, a surface not created).
QUENTA_API int DISPLAY_SetVideoInfo(unsigned long deviceId, unsigned short channel,
                                    unsigned short stream, BITMAPINFOHEADER format);
// A YUY2 picture of the port's format: length is width x height x 2 bytes, or the
// decoder's count of width x height pixels. Called on the decoders' threads.
QUENTA_API void DISPLAY_VideoOut(unsigned long deviceId, unsigned short channel,
                                 unsigned short stream, unsigned char* data, long length);
QUENTA_API int DISPLAY_ChkChannelStart(long deviceId, long channel, long stream);
QUENTA_API void DISPLAY_HighLightWindow(long portIndex);
QUENTA_API void DISPLAY_Refresh();
// 0 when a matching port is not started or cannot be drawn on, else 1.
QUENTA_API int DISPLAY_TextOut(long deviceId, long channel, long stream, short xPercent,
                               short yPercent, const char* text);
QUENTA_API void DISPLAY_Quit();

}  // extern "C"
