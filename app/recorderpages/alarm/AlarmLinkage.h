#pragma once

// The linkage of an alarm source: what a recorder does when a sensor input closes, motion is
// seen or a channel loses its video. It is kept per source in three blocks of one family: a
// trigger block (AlarmTrigger items of 8 bytes), a channel block (AlarmChannels items of 32
// bytes: channels to snapshot, then channels to record, one bit a channel) and a PTZ block
// (AlarmPtzLink entries of 4 bytes, one per source and target channel, source-major). The
// helpers here move group masks into and out of those bytes; they touch only the bytes and
// nibbles the controls show, so the settings of outputs and channels without boxes survive.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kAlarmTriggerBytes = 8;
inline constexpr std::size_t kAlarmChannelsBytes = 32;
inline constexpr std::size_t kAlarmPtzLinkBytes = 4;
inline constexpr std::size_t kAlarmChannelHalfBytes = 16;
// Grids hold eight groups of four boxes.
inline constexpr unsigned kAlarmGridMaxGroups = 8;

// Offsets inside an AlarmTrigger item.
enum : std::size_t {
    kTriggerBuzzer = 0,
    kTriggerFullScreen = 1,  // 0-based channel, 255 none
    kTriggerMail = 2,
    kTriggerUpload = 3,
    kTriggerOutputs = 4,  // u32, bit k = output k+1
};
inline constexpr std::uint8_t kNoFullScreen = 255;

// The blocks a host hands to the linkage form; they stay the host's. Each array goes with
// its own byte size, and the form reads or writes nothing past it. The PTZ block may be
// missing (null).
struct AlarmLinkageBlocks {
    std::uint8_t* triggers = nullptr;
    std::size_t triggerBytes = 0;
    std::uint8_t* channels = nullptr;
    std::size_t channelBytes = 0;
    std::uint8_t* ptz = nullptr;
    std::size_t ptzBytes = 0;
};

// Groups of four shown for a count of channels or outputs: every started group, at most
// eight.
unsigned LinkageGroups(int count);

// Group g's four bits of a mask.
std::uint8_t OutputGroup(std::uint32_t mask, unsigned group);
// The mask with the bits of the first `groups` groups replaced by `states`; the other bits
// stay.
std::uint32_t MergeOutputGroups(std::uint32_t mask, const std::uint8_t* states, unsigned groups);

// Group g's nibble of a 16-byte channel half (byte g / 2, low nibble for even g).
std::uint8_t ChannelGroup(const std::uint8_t* half, unsigned group);
// Writes the nibbles of the first `groups` groups; the rest of the half stays.
void StoreChannelGroups(std::uint8_t* half, const std::uint8_t* states, unsigned groups);

// Byte offset of the PTZ entry of (source, target) on a recorder of `channels` channels.
std::size_t PtzEntryOffset(int source, int target, int channels);
