#pragma once
// The two exports of libHalvo.so outside the kx_net_ family: a camera's IPC_CFG_*
// configuration blocks over the camera protocol's own CAM_CMD_GET_CONFIG/CAM_CMD_SET_CONFIG
// (platform/camproto/PROTOCOL.md). Only the recorder SDK stand-in calls them, for the
// configuration calls on its camera logins.

#include <cstdint>

#include "camnet/Halvo.h"

extern "C" {

// Results of the two calls besides their success values.
enum : int32_t {
    HALVO_CONFIG_FAILED = -1,     // bad handle or arguments, not sent, or refused by the camera
    HALVO_CONFIG_NO_REPLY = -2,   // no reply within the request wait
    HALVO_CONFIG_TOO_LARGE = -3,  // the camera's block is longer than the caller's buffer
};

// Sends the caller's `length` bytes of `buffer` as the request (its first words tell the
// camera which slot or size is wanted) and, when the camera accepts, copies the block it
// answers into `buffer`: the block's length in bytes (0 to `length`), or a
// HALVO_CONFIG_* failure, the buffer then unchanged.
HALVO_API int32_t halvo_getIpcConfig(HalvoHandle handle, uint32_t configId, void* buffer,
                                     int32_t length);
// Writes `length` bytes of `block` (none for the commands without data: `length` 0, `block`
// may be null): 0 when the camera accepted, else a HALVO_CONFIG_* failure.
HALVO_API int32_t halvo_setIpcConfig(HalvoHandle handle, uint32_t configId, const void* block,
                                     int32_t length);

}  // extern "C"
