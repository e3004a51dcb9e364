#pragma once
// An export of libHalvo.so outside the kx_net_ family, for the recorder SDK stand-in alone:
// closing the SDK's upgrade handle stops the camera library's upload it started, which no
// kx_net_ call can cut short.

#include <cstdint>

#include "camnet/Halvo.h"

extern "C" {

// `cancelled` 1: a kx_net_upgradeSystem running on the handle returns -1 at once (its
// connection is shut down, which wakes a blocked send or read), and so does every one
// started until the flag is set back to 0. 0 on success, -1 for an unknown handle.
HALVO_API int32_t halvo_setUpgradeCancelled(HalvoHandle handle, int32_t cancelled);

}  // extern "C"
