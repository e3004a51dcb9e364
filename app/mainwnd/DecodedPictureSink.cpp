#include "mainwnd/DecodedPictureSink.h"

#include "display/Display.h"

void OnDecodedPicture(long deviceId, unsigned short channel, long stream, decode_frameInfo frame,
                      void* /*user*/) {
    DISPLAY_VideoOut(static_cast<unsigned long>(deviceId), channel,
                     static_cast<unsigned short>(stream), frame.data, frame.dataLength);
}

int RegisterDecodedPictureSink(void* dialog) {
    return DECODE_SetDecDataCallback(&OnDecodedPicture, dialog);
}
