#include "corvane/CameraCalls.h"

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

int CameraPtz(int loginId, int channel, int code, std::uint32_t value) {
    if (code < 0 || code > 0xFFFF) {
        SetLastError(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
        return -4;
    }
    // Our layout of the 32-byte PTZ block: u32 channel, u32 value, zeros.
    CameraBlock32 block{};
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
