#pragma once

// The live picture of one recorder channel behind an area editor (motion areas, privacy
// masks), without taking a window of the video area from the operator.
//
//   CChannelPreview preview;                 // process-wide bus and device manager
//   if (preview.Start(deviceId, channel)) {  // channel: 0-based index of the device
//       ... capture pictures of (deviceId, channel) from the decode library ...
//   }
//   preview.Stop();                          // also on every way out; safe to repeat
//
// Start asks the live worker (BUS_CHANNEL_SHOWN) whether the channel is shown in the video
// area. When it is, the preview uses that stream and opens nothing, so it closes nothing
// either and the window keeps playing. Otherwise it opens a stream of its own on
// kLiveNoWindow (decoded, bound to no port) and Stop closes that one stream, once. An open
// answered LIVE_OPEN_SDK_MINUS_TWO counts as opened, as the live view counts it.
//
// UI thread only: every request is a CMessageBus::SendAndWait from MAILBOX_UI.

#include <cstdint>

class CDeviceManager;
class CMessageBus;

class CChannelPreview {
public:
    // Null takes the process-wide bus or device manager.
    explicit CChannelPreview(CMessageBus* bus = nullptr, CDeviceManager* manager = nullptr);
    ~CChannelPreview() = default;
    CChannelPreview(const CChannelPreview&) = delete;
    CChannelPreview& operator=(const CChannelPreview&) = delete;

    // Stops a running preview first. True when pictures of the channel can be captured:
    // the channel is shown, or the worker opened its stream. False, with nothing left open,
    // for an id that is no device, a channel index at or past the device's channel count,
    // or a refused open.
    bool Start(std::int32_t deviceId, std::int32_t channel);
    // Closes the stream Start opened, if it opened one; nothing else. A second Stop sends
    // nothing.
    void Stop();

    bool Running() const { return running_; }
    // Whether Stop will close a stream (the preview opened its own).
    bool OwnsStream() const { return ownStreamKey_ >= 0; }
    std::int32_t DeviceId() const { return deviceId_; }  // 0 when none runs
    std::int32_t Channel() const { return channel_; }    // -1 when none runs

private:
    // The channel's key and its display channel number; false when the device or the
    // channel does not exist.
    bool LookUp(std::int32_t deviceId, std::int32_t channel, std::int32_t& key,
                std::int32_t& number);
    // The i32 answer of a live worker request, -1 when none came.
    std::int32_t SendLive(std::int32_t type, std::int32_t parameter, const void* data,
                          std::int32_t length);

    CMessageBus* bus_;
    CDeviceManager* manager_;
    bool running_ = false;
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = -1;
    std::int32_t ownStreamKey_ = -1;  // -1: the preview opened no stream
};
