#pragma once

// The decisions of the live tree pages, apart from their windows: the windows an open-all
// fills, how the channel menu looks for a channel's image, and what one state poll does
// with a device.

#include <cstdint>
#include <vector>

#include "winui/WinDef.h"

// Commands of menu 437 that the tree pages take.
namespace tree_menu {
inline constexpr UINT ID_STREAM_SUB = 32888;
inline constexpr UINT ID_CHANNEL_OPEN = 32889;
inline constexpr UINT ID_STREAM_MAIN = 32890;
inline constexpr UINT ID_OPEN_ALL = 32895;
inline constexpr UINT ID_CLOSE_ALL = 32898;
inline constexpr UINT ID_ARM = 32933;
inline constexpr UINT ID_ALL_MAIN_STREAM = 32934;
inline constexpr UINT ID_ALL_SUB_STREAM = 32935;
inline constexpr UINT ID_DISARM = 32936;
inline constexpr UINT ID_RECORD_TOGGLE = 32944;
inline constexpr UINT ID_TALK = 32949;
inline constexpr UINT kMenu = 437;
inline constexpr int kChannelPopup = 0;
inline constexpr int kDevicePopup = 2;
inline constexpr int kGroupPopup = 5;
// Menu positions of the stream items in the channel popup (the stream radio).
inline constexpr int kMainStreamPosition = 3;
inline constexpr int kSubStreamPosition = 4;
}  // namespace tree_menu

// The video windows the tree pages use: the layout's 128 ports.
inline constexpr int kTreeWindows = 128;
inline constexpr int kWindowTableSize = 4096;

// The windows an open-all of `count` channels fills from `first` on, wrapping after the last
// window to window 0.
std::vector<std::int32_t> OpenAllWindows(std::int32_t first, std::int32_t count);

// How the channel menu shows for a channel item: captions (UI string indexes) and states.
struct ChannelMenuLook {
    int openText = 0;
    int recordText = 0;
    bool openEnabled = false;
    bool streamsAndRecordEnabled = false;  // record, main and sub
};
// `shown` the channel is in a window, `recorded` it is recorded locally.
ChannelMenuLook ChannelMenuFor(bool shown, bool recorded);

// What one state poll does with a device item.
enum class PollDeviceImage { Offline, Online, Talking };
struct PollStep {
    bool startRecordings = false;  // restart the recorded shown channels
    bool stopRecordings = false;   // stop them, keeping their marks
    bool stopTalk = false;
    bool markBreak = false;   // set the network-break mark (when a channel is shown)
    bool clearBreak = false;  // clear it
    PollDeviceImage image = PollDeviceImage::Offline;
};
PollStep PollDevice(PollDeviceImage image, bool online, bool anyChannelShown);
