#include "corvane/CameraDisk.h"

#include <cstring>

#include "camnet/Halvo.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/RecorderProtocol.h"

namespace corvane {

static_assert(sizeof(CameraDiskInfo) == kDiskInfoBytes);
static_assert(sizeof(CameraBlock16) == kDiskFormatBytes);

int CameraGetDiskInfo(int loginId, char* buffer) {
    CameraDiskInfo info{};
    const int rc = kx_net_getHarddiskInfo(loginId, &info);
    if (rc != 0) {
        // -1: nothing came back; anything else is the camera's refusal.
        SetLastError(rc < 0 ? CORVANE::CORVANE_ERR_TIMEOUT : CORVANE::CORVANE_ERR_REFUSED);
        return -1;
    }
    std::memcpy(buffer, info.bytes, sizeof info.bytes);
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return 0;
}

int CameraFormatDisk(int loginId, const char* record) {
    CameraBlock16 block{};
    std::memcpy(block.bytes, record, sizeof block.bytes);
    const int rc = kx_net_harddiskFormat(loginId, block);
    if (rc != 0) {
        SetLastError(rc < 0 ? CORVANE::CORVANE_ERR_TIMEOUT : CORVANE::CORVANE_ERR_REFUSED);
        return -1;
    }
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return 0;
}

int CameraFormatStatus(int loginId, const char* buffer) {
    // The camera's 12-byte status request: the caller's 8 bytes, then zeros.
    CameraBlock12 block{};
    std::memcpy(block.bytes, buffer, kFormatStatusBytes);
    const int progress = kx_net_harddiskFormatStatus(loginId, block);
    if (progress < 0) {
        // Failed, or a negative progress, which no format reaches: both are failures.
        SetLastError(CORVANE::CORVANE_ERR_REFUSED);
        return -1;
    }
    SetLastError(CORVANE::CORVANE_ERR_NONE);
    return progress;
}

}  // namespace corvane
