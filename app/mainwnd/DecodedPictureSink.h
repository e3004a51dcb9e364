#pragma once

// The main window's decoded-picture callback: every picture the decode library produces
// goes straight to the display library, which draws it into the port showing its source.

#include "decode/Decode.h"

// Runs on the decode library's threads, several at once. Touches nothing of the main
// window: it only forwards to DISPLAY_VideoOut, which serialises the drawing itself.
void OnDecodedPicture(long deviceId, unsigned short channel, long stream, decode_frameInfo frame,
                      void* user);

// Registers OnDecodedPicture with the decode library; `dialog` travels as its user value.
// Call after DECODE_Initial, which clears the callback. Returns the library's result (1).
int RegisterDecodedPictureSink(void* dialog);
