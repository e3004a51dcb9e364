/*
 * These functions hold no state and touch no window: each turns its arguments into a plain result
 * that the caller has to carry out.
 */
#include "live/TreePageRules.h"

std::vector<std::int32_t> OpenAllWindows(std::int32_t first, std::int32_t count) {
    std::vector<std::int32_t> windows;
    if (count <= 0) {
        return windows;
    }
    // A first window outside 0 to 127 becomes 0. From 126 a count of 3 gives 126, 127, 0, and a
    // count above 128 names windows twice.
    std::int32_t window = first < 0 || first >= kTreeWindows ? 0 : first;
    windows.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        windows.push_back(window);
        window = (window + 1) % kTreeWindows;
    }
    return windows;
}

ChannelMenuLook ChannelMenuFor(bool shown, bool recorded) {
    ChannelMenuLook look;
    look.openText = shown ? 746 : 745;
    look.recordText = shown && recorded ? 867 : 866;
    look.openEnabled = !(shown && recorded);
    look.streamsAndRecordEnabled = shown;
    return look;
}

PollStep PollDevice(PollDeviceImage image, bool online, bool anyChannelShown) {
    PollStep step;
    if (online) {
        step.clearBreak = true;
        // Only the change from Offline restarts recordings, so repeated online polls start nothing
        // again and Talking stays Talking.
        step.startRecordings = image == PollDeviceImage::Offline;
        step.image = image == PollDeviceImage::Offline ? PollDeviceImage::Online : image;
        return step;
    }
    if (image == PollDeviceImage::Online) {
        step.stopRecordings = true;
        step.markBreak = anyChannelShown;
    } else if (image == PollDeviceImage::Talking) {
        step.stopTalk = true;
    }
    step.image = PollDeviceImage::Offline;
    return step;
}
