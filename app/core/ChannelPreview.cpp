/*
 * Gets a channel's live pictures running through the live worker and remembers what has to be
 * undone. Start resolves device and index to a key and a display number with LookUp, then sends
 * its requests through SendLive, and it records a running preview only once the worker has agreed.
 * ownStreamKey_ is set only when a stream was opened here, and without it Stop sends no close.
 */
#include "core/ChannelPreview.h"

#include <cstring>
#include <vector>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"

CChannelPreview::CChannelPreview(CMessageBus* bus, CDeviceManager* manager)
    : bus_(bus != nullptr ? bus : &GetMessageBus()),
      manager_(manager != nullptr ? manager : &GetDeviceManager()) {}

bool CChannelPreview::LookUp(std::int32_t deviceId, std::int32_t channel, std::int32_t& key,
                             std::int32_t& number) {
    DeviceRecord device{};
    // The record is filled before channelCount is read, as || goes from left to right. With 4
    // channels, indexes 0 to 3 pass.
    if (channel < 0 || !manager_->GetDeviceRecord(deviceId, device) ||
        channel >= device.channelCount) {
        return false;
    }
    std::vector<ChannelRecord> channels(device.channelCount);
    const int count =
        manager_->GetDeviceChannels(deviceId, channels.data(), static_cast<int>(channels.size()));
    if (channel >= count) {
        return false;
    }
    key = channels[static_cast<std::size_t>(channel)].key;
    number = channels[static_cast<std::size_t>(channel)].channelNumber & 0xFF;
    return true;
}

std::int32_t CChannelPreview::SendLive(std::int32_t type, std::int32_t parameter, const void* data,
                                       std::int32_t length) {
    BusMessage answer;
    std::int32_t result = -1;
    if (bus_->SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, parameter, type, data, length, answer) &&
        answer.Data() != nullptr &&
        answer.DataLength() >= static_cast<std::int32_t>(sizeof(result))) {
        std::memcpy(&result, answer.Data(), sizeof(result));
    }
    // The number was copied out of the answer, so the message can be freed here, also when no
    // usable answer came and result is still -1.
    bus_->FreeMessage(answer);
    return result;
}

bool CChannelPreview::Start(std::int32_t deviceId, std::int32_t channel) {
    Stop();
    std::int32_t key = -1;
    std::int32_t number = 0;
    if (!LookUp(deviceId, channel, key, number)) {
        return false;
    }
    const ChannelRef shown{deviceId, number};
    // The -1 for a missing answer fails this test too, so the preview then tries a stream of its
    // own.
    if (SendLive(BUS_CHANNEL_SHOWN, deviceId, &shown, sizeof(shown)) > 0) {
        running_ = true;
        deviceId_ = deviceId;
        channel_ = channel;
        return true;
    }
    const LiveOpenRequest open{key, 1, kLiveNoWindow, {}};
    const std::int32_t answer = SendLive(BUS_LIVE_OPEN, 0, &open, sizeof(open));
    if (answer != LIVE_OPEN_OK && answer != LIVE_OPEN_SDK_MINUS_TWO) {
        return false;
    }
    running_ = true;
    deviceId_ = deviceId;
    channel_ = channel;
    ownStreamKey_ = key;
    return true;
}

void CChannelPreview::Stop() {
    std::int32_t key = -1;
    std::int32_t number = 0;
    // A key of a deleted channel may name another channel by now.
    if (ownStreamKey_ >= 0 && LookUp(deviceId_, channel_, key, number) && key == ownStreamKey_) {
        const LiveOpenRequest close{key, 0, 0, {}};
        SendLive(BUS_LIVE_CLOSE, 0, &close, sizeof(close));
    }
    ownStreamKey_ = -1;
    running_ = false;
    deviceId_ = 0;
    channel_ = -1;
}
