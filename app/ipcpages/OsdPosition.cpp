/*
 * Decides which text positions a camera model accepts and converts between stored time format
 * codes and list indexes. The functions keep no state, so the page calls them both when it fills
 * its controls and when it saves.
 */
#include "ipcpages/OsdPosition.h"

#include "camproto/CameraProtocol.h"

namespace ipcpages {

OsdLimits OsdPositionLimits(std::uint32_t modelCode) {
    return camproto::IsDomeModelCode(modelCode) ? OsdLimits{100, 100} : OsdLimits{1280, 720};
}

OsdPositionFault CheckOsdPosition(long x, long y, std::uint32_t modelCode) {
    OsdLimits limits = OsdPositionLimits(modelCode);
    // The limit itself passes: 1280 is accepted, 1281 refused.
    if (x > limits.x) {
        return OsdPositionFault::kX;
    }
    if (y > limits.y) {
        return OsdPositionFault::kY;
    }
    return OsdPositionFault::kNone;
}

int OsdFormatIndex(std::uint8_t code) {
    return code < kOsdTimeFormats ? code : -1;
}

std::uint8_t OsdFormatCode(int selected) {
    return selected >= 0 && selected < kOsdTimeFormats ? static_cast<std::uint8_t>(selected)
                                                       : kOsdNoFormat;
}

}  // namespace ipcpages
