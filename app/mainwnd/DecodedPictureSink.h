#pragma once

// The main window's decoded-picture callback: every picture the decode library produces
// goes straight to the display library, which draws it into the port showing its source.
// It also notes when a watched source (a window whose connection was lost) draws again.

#include "decode/Decode.h"

// Runs on the decode library's threads, several at once. Touches nothing of the main
// window: it forwards to DISPLAY_VideoOut, which serialises the drawing itself, and marks
// a watched source as drawn again under the watch list's own lock.
void OnDecodedPicture(long deviceId, unsigned short channel, long stream, decode_frameInfo frame,
                      void* user);

// Registers OnDecodedPicture with the decode library; `dialog` travels as its user value.
// Call after DECODE_Initial, which clears the callback. Returns the library's result (1).
int RegisterDecodedPictureSink(void* dialog);

// Waits for the next decoded picture of a device's channel, live or played back. Watching a
// source already watched keeps what was noted for it.
void WatchForFreshPictures(long deviceId, unsigned short channel);
// True, and the watch ends, once a picture of the source was decoded since its watch began.
bool TakeFreshPictures(long deviceId, unsigned short channel);
// Ends the source's watch, whatever was noted for it.
void EndFreshPictureWatch(long deviceId, unsigned short channel);
// Ends every watch (the video area is going).
void ForgetFreshPictureWatches();
