// The live stream exports: handle look-up, then the channel's stream record.

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/media/CameraChannelStream.h"

using namespace halvo;
using namespace camproto;

namespace {

// The shared pointer keeps a record found here alive for the rest of the calling export, even if
// its handle is removed meanwhile. Handle 0 gives null without a look-up.
std::shared_ptr<CameraServerInfo> Record(HalvoHandle handle) {
    return handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
}

// Start and stop: two words and a byte, sent without waiting for an answer.
int SendControl(HalvoHandle handle, std::uint16_t command, std::int32_t first, std::int32_t second,
                std::int32_t third) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    // Bytes 0-3 carry `first`, 4-7 `second`, and byte 8 the low byte of `third`, so a `third` of
    // 257 goes out as 1. Bytes 9-11 stay zero.
    std::uint8_t payload[12] = {};
    le::StoreU32(payload, static_cast<std::uint32_t>(first));
    le::StoreU32(payload + 4, static_cast<std::uint32_t>(second));
    payload[8] = static_cast<std::uint8_t>(third);
    return session->Send(command, 0, payload, sizeof(payload));
}

}  // namespace

extern "C" {

// Fails with -1 before anything is opened when the handle, its session or the channel's stream is
// absent; otherwise the result is that of Open. Open gets a bare pointer to the record, which the
// local shared pointer keeps valid until it returns.
int32_t kx_net_openChannelStream(HalvoHandle handle, int32_t channel, int32_t transport,
                                 int32_t stream, int32_t option) {
    auto record = Record(handle);
    if (!record || !record->Session()) {
        return -1;
    }
    auto channelStream = record->Stream(channel);
    if (!channelStream) {
        return -1;
    }
    // The open takes the channel's lock only between its waits on the camera.
    return channelStream->Open(record.get(), static_cast<std::uint32_t>(transport),
                               static_cast<std::uint32_t>(stream),
                               static_cast<std::uint32_t>(option));
}

// Stops the channel's local stream first and then tells the camera. A channel without a local
// stream still has its close message sent, and the result is 0 whether or not that send worked; -1
// means there was no session.
int32_t kx_net_closeChannelStream(HalvoHandle handle, int32_t channel, int32_t first,
                                  int32_t second) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    if (auto channelStream = record->Stream(channel)) {
        // Held just for the local stop and released before the message goes out, so a slow send
        // does not keep the channel locked.
        std::lock_guard<std::mutex> serial(channelStream->lock);
        channelStream->Stop();
    }
    std::uint8_t payload[8] = {};
    le::StoreU32(payload, static_cast<std::uint32_t>(channel));
    // Both options are cut to one byte each; bytes 6 and 7 stay zero.
    payload[4] = static_cast<std::uint8_t>(first);
    payload[5] = static_cast<std::uint8_t>(second);
    session->Send(CAM_CMD_CLOSE_STREAM, static_cast<std::uint32_t>(channel), payload,
                  sizeof(payload));
    return 0;
}

int32_t kx_net_startChannelStream(HalvoHandle handle, int32_t first, int32_t second,
                                  int32_t third) {
    return SendControl(handle, CAM_CMD_START_STREAM, first, second, third);
}

// Same payload as the start, under another command. Neither call touches the channel's local
// stream object: opening and closing do that.
int32_t kx_net_stopChannelStream(HalvoHandle handle, int32_t first, int32_t second, int32_t third) {
    return SendControl(handle, CAM_CMD_STOP_STREAM, first, second, third);
}

int32_t kx_net_forceKeyFrame(HalvoHandle handle, int32_t channel) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    // Left uninitialised because the 32-bit store below fills all four bytes.
    std::uint8_t payload[4];
    le::StoreU32(payload, static_cast<std::uint32_t>(channel));
    return session->Send(CAM_CMD_FORCE_KEY_FRAME, 0, payload, sizeof(payload));
}

int32_t kx_net_startRecord(HalvoHandle handle, int32_t channel, const char* path, int32_t mode) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    auto channelStream = record->Stream(channel);
    if (!channelStream) {
        return -1;
    }
    // Video can be decoded from a key frame on, so one is requested before recording begins. Its
    // result is ignored: a failed request does not prevent the recording. The call opens and ends
    // a request scope of its own before the one below begins.
    kx_net_forceKeyFrame(handle, channel);
    RequestScope scope(session);
    return channelStream->StartRecord(path, mode);
}

// Without a stream on the channel there is nothing to stop and the result is still 0, so a
// repeated stop is no error.
int32_t kx_net_stopRecord(HalvoHandle handle, int32_t channel) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    RequestScope scope(session);
    if (auto channelStream = record->Stream(channel)) {
        channelStream->StopRecord();
    }
    return 0;
}

}  // extern "C"
