#pragma once

// How a PTZ command of the windows becomes recorder SDK calls. The windows send one command
// code per press (a start code) and per release (the stop code after it); recorders of
// device type 0 only know the old movement codes, so their codes are translated here.

#include <cstdint>

// PTZ command codes the windows send.
enum : std::int32_t {
    PTZ_CMD_STOP = 0,
    PTZ_CMD_PRESET_SET = 15,
    PTZ_CMD_PRESET_GOTO = 16,
    PTZ_CMD_PRESET_CLEAR = 17,
    PTZ_CMD_CRUISE_START = 22,
    PTZ_CMD_CRUISE_STOP = 23,
    PTZ_CMD_TRACK_FIRST = 25,
    PTZ_CMD_TRACK_LAST = 27,
    // The end of saving a pattern: the device needs nothing for it, so it is never sent and
    // the device manager accepts it.
    PTZ_CMD_SAVING_PATTERN_OFF = 28,
    PTZ_CMD_AUTO_SCAN_START = 29,
    PTZ_CMD_AUTO_SCAN_STOP = 30,
    // Movement: start and stop codes in pairs, 0xC001/0xC002 ... 0xC00F/0xC010 and
    // 0xC014/0xC015 ... 0xC01E/0xC01F.
    PTZ_CMD_MOVE_FIRST = 0xC001,
    PTZ_CMD_MOVE_LAST = 0xC010,
    PTZ_CMD_LENS_FIRST = 0xC014,
    PTZ_CMD_LENS_LAST = 0xC01F,
};

// The SDK call that carries a command.
enum class PtzSdkCall {
    None,      // the command is not sent
    Control,   // CORVANE_PTZControl_Other(channel, code, speed)
    Preset,    // CORVANE_PTZPreset_Other(channel, code, number)
    Cruise,    // CORVANE_PTZCruise_Other(channel, code, number as one byte)
    Track,     // CORVANE_PTZAutoSpeed(speed), then CORVANE_PTZTrack_Other(channel, code)
    AutoScan,  // CORVANE_PTZAutoSpeed(speed), then CORVANE_PTZAutoScan_Other(channel, code)
};

struct PtzCommandPlan {
    PtzSdkCall call = PtzSdkCall::None;
    std::int32_t code = 0;  // the command code the SDK call gets
};

// The plan for `command` on a device of SDK device type `deviceType`.
PtzCommandPlan TranslatePtzCommand(std::int32_t command, std::int32_t deviceType);

// The old movement code of device type 0 for a movement code: 0 for a stop code, the old
// code for a start code; -1 when `command` is no movement code.
std::int32_t OldPtzMovementCode(std::int32_t command);
