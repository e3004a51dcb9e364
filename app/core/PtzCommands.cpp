#include "core/PtzCommands.h"

namespace {

struct OldCode {
    std::int32_t startCode;
    std::int32_t oldCode;
};

// Start codes and the old codes of device type 0 (up, down, left, right, the diagonals,
// zoom, focus and iris as that firmware numbers them).
constexpr OldCode kOldStartCodes[] = {
    {0xC001, 3}, {0xC003, 4},  {0xC005, 1},  {0xC007, 2},  {0xC009, 5}, {0xC00B, 7},  {0xC00D, 6},
    {0xC00F, 8}, {0xC014, 12}, {0xC016, 11}, {0xC018, 10}, {0xC01A, 9}, {0xC01C, 14}, {0xC01E, 13},
};

bool IsMovementCode(std::int32_t command) {
    return (command >= PTZ_CMD_MOVE_FIRST && command <= PTZ_CMD_MOVE_LAST) ||
           (command >= PTZ_CMD_LENS_FIRST && command <= PTZ_CMD_LENS_LAST);
}

}  // namespace

std::int32_t OldPtzMovementCode(std::int32_t command) {
    if (!IsMovementCode(command)) {
        return -1;
    }
    for (const OldCode& entry : kOldStartCodes) {
        if (entry.startCode == command) {
            return entry.oldCode;
        }
    }
    return 0;  // every code that is not a start code is the stop code of its pair
}

PtzCommandPlan TranslatePtzCommand(std::int32_t command, std::int32_t deviceType) {
    switch (command) {
        case PTZ_CMD_STOP:
            return {PtzSdkCall::Control, 0};
        case PTZ_CMD_PRESET_SET:
        case PTZ_CMD_PRESET_GOTO:
        case PTZ_CMD_PRESET_CLEAR:
            return {PtzSdkCall::Preset, command};
        case PTZ_CMD_CRUISE_START:
        case PTZ_CMD_CRUISE_STOP:
            return {PtzSdkCall::Cruise, command};
        case PTZ_CMD_AUTO_SCAN_START:
        case PTZ_CMD_AUTO_SCAN_STOP:
            return {PtzSdkCall::AutoScan, command};
        default:
            break;
    }
    if (command >= PTZ_CMD_TRACK_FIRST && command <= PTZ_CMD_TRACK_LAST) {
        return {PtzSdkCall::Track, command};
    }
    if (IsMovementCode(command)) {
        return {PtzSdkCall::Control, deviceType == 0 ? OldPtzMovementCode(command) : command};
    }
    return {};
}
