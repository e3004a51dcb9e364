/*
 * Answers SDK calls for a camera login by passing them to the camera network library and mapping
 * its return codes to the SDK's return values and last error. Each call clears the last error when
 * it succeeds, so an earlier failure does not linger. The calls keep no state of their own between
 * them.
 */
#include "corvane/CameraCalls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoConfig.h"
#include "camproto/CameraProtocol.h"
#include "corvane/CameraLogins.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/IpcConfig.h"

namespace corvane {

namespace {

// The most log entries one camera reply carries.
constexpr std::size_t kMaxLogReplyEntries =
    (camproto::kMaxPayloadBytes - 4) / camproto::kLogEntryBytes;

// Gives the configuration calls their failure value: 0 can stand for it because a successful read
// returns at least 1 byte and a successful write returns 1.
int Failed(int error) {
    SetLastError(error);
    return 0;
}

}  // namespace

int CameraEnterConfig(int deviceHandle, int loginId) {
    if (CameraLogins::Instance().Status(deviceHandle, loginId) != 1) {
        return -3;
    }
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return 1;
}

int CameraGetIpcConfig(int loginId, unsigned int configId, void* buffer, unsigned int size) {
    if (!buffer || size == 0 || size > camproto::kMaxPayloadBytes || configId > 0xFFFF) {
        return Failed(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
    }
    // The caller's buffer goes out as the request: some reads name a slot or size in it.
    int rc = halvo_getIpcConfig(loginId, configId, buffer, static_cast<int32_t>(size));
    switch (rc) {
        case HALVO_CONFIG_NO_REPLY:
            return Failed(CORVANE::CORVANE_ERR_TIMEOUT);
        case HALVO_CONFIG_TOO_LARGE:
            return Failed(CORVANE::CORVANE_ERR_BUFFER_TOO_SMALL);
        case 0:
            return Failed(CORVANE::CORVANE_ERR_NOT_FOUND);
        default:
            break;
    }
    // The codes with an SDK error of their own are handled above; what is still negative here
    // counts as a refusal, and a positive count goes back to the caller.
    if (rc < 0) {
        return Failed(CORVANE::CORVANE_ERR_REFUSED);
    }
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return rc;
}

int CameraSetIpcConfig(int loginId, unsigned int configId, const void* buffer, unsigned int size) {
    if (size > camproto::kMaxPayloadBytes || configId > 0xFFFF) {
        return Failed(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
    }
    // Here 0 is success, unlike in the read, where 0 means that nothing was found.
    switch (halvo_setIpcConfig(loginId, configId, buffer, static_cast<int32_t>(size))) {
        case 0:
            SetLastError(CORVANE::CORVANE_ERR_NONE);
            return 1;
        case HALVO_CONFIG_NO_REPLY:
            return Failed(CORVANE::CORVANE_ERR_TIMEOUT);
        default:
            return Failed(CORVANE::CORVANE_ERR_REFUSED);
    }
}

int CameraFindLog(int loginId, const char* condition, char* results) {
    CameraLogQuery query{};
    // Copies the full query size without a check, so the caller must pass a condition of at least
    // that many bytes.
    std::memcpy(query.bytes, condition, sizeof query.bytes);
    // The library copies a whole reply, which can hold more entries than the caller's room.
    std::vector<CameraLogEntry> entries(kMaxLogReplyEntries);
    const int rc = kx_net_queryLog(loginId, query, entries.data());
    if (rc < 0) {
        SetLastError(rc == -2   ? CORVANE::CORVANE_ERR_TIMEOUT
                     : rc == -3 ? CORVANE::CORVANE_ERR_INVALID_HANDLE
                                : CORVANE::CORVANE_ERR_REFUSED);
        return -1;
    }
    // Clamped before the copy, because `results` has room for 1024 entries: a reply of 1500 would
    // hand over the first 1024 and return 1024.
    const std::size_t count = std::min(static_cast<std::size_t>(rc), kMaxLogEntries);
    std::memcpy(results, entries.data(), count * kLogEntryBytes);
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return static_cast<int>(count);
}

int CameraPtz(int loginId, int channel, int code, std::uint32_t value) {
    // A code outside 16 bits is turned down before anything is sent, and -4 tells that apart from
    // the camera's refusal, -1.
    if (code < 0 || code > 0xFFFF) {
        SetLastError(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
        return -4;
    }
    // Our layout of the 32-byte PTZ block: u32 channel, u32 value, zeros.
    CameraBlock32 block{};
    // Channel 1 with value 5 gives 01 00 00 00 05 00 00 00, followed by 24 zero bytes.
    le::StoreU32(block.bytes, static_cast<std::uint32_t>(channel));
    le::StoreU32(block.bytes + 4, value);
    if (kx_net_ptzControl(loginId, code, block) != 0) {
        SetLastError(CORVANE::CORVANE_ERR_REFUSED);
        return -1;
    }
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return 0;
}

}  // namespace corvane
