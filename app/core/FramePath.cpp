/*
 * Turns packets from the recorder SDK into calls on the decode, display and audio libraries. A
 * video frame is first checked, then wrapped in a decoder record and queued with the caller's lock
 * released; a format packet sets up the video or audio decoder before the frames that need it. The
 * functions keep no state of their own: the key-frame wait, the audio decoder's number and the
 * buffers belong to the caller, who acts on the returned outcome.
 */
#include "core/FramePath.h"

#include <algorithm>
#include <cstring>

#include "core/DeviceManager.h"
#include "core/MyWaveOut.h"
#include "display/Display.h"
#include "tessel/Layout.h"

bool RefreshDisplayLayout(_display_port* firstPort) {
    std::vector<_display_port> ports(kLayoutCapacity);
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), kLayoutCapacity);
    if (count <= 0) {
        // Leaves before the display library is called, so an empty layout does not replace the
        // ports it has. Past this point ports[0] is a filled entry.
        return false;
    }
    DISPLAY_SetDisplayPort(ports.data(), count);
    if (firstPort != nullptr) {
        *firstPort = ports[0];
    }
    return true;
}

encode_frame_info MakeEncodeFrame(const CORVANE::_corvane_frame_info& info, const char* data) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With high 1 and low 0 the stamp is 4294967296 microseconds, and the time below becomes 4294
    // seconds.
    const std::uint64_t timestampUs =
        (static_cast<std::uint64_t>(info.timestampHigh) << 32) | info.timestampLow;
    encode_frame_info frame{};
    frame.keyFrame = static_cast<std::int32_t>(info.keyFrame);
    frame.width = static_cast<std::int32_t>(info.width);
    frame.height = static_cast<std::int32_t>(info.height);
    frame.time = static_cast<std::int32_t>(timestampUs / 1000000u);
    frame.spare = static_cast<std::int32_t>(info.frameRate);
    frame.dataLength = static_cast<std::int32_t>(info.dataLength);
    // Only the pointer is stored, so the packet must stay valid for as long as the record is used.
    frame.data = reinterpret_cast<const unsigned char*>(data);
    return frame;
}

long QueueFrameForDecode(long deviceId, long channel, long stream, const encode_frame_info& frame,
                         int retries, int waitMs) {
    // The library waits on its own worker for room, woken when there is some; a refused
    // frame is answered at once.
    const long budgetMs = static_cast<long>(std::max(retries, 0)) * std::max(waitMs, 0);
    return Marlo_QueueFrameWaiting(deviceId, channel, stream, frame,
                                   static_cast<int>(std::min<long>(budgetMs, 600000)));
}

void ApplyVideoFormat(long deviceId, long channel, long stream,
                      const CORVANE::_corvane_frame_info& info, const char* data) {
    BITMAPINFOHEADER format{};
    if (info.dataLength < sizeof(format)) {
        return;
    }
    // Copied rather than cast, because a byte packet need not be aligned for the structure.
    std::memcpy(&format, data, sizeof(format));
    DECODE_SetVideoFormat(deviceId, channel, stream, format);
    BITMAPINFOHEADER output{};
    // Read back only after the input format is set, because the display needs the decoder's output
    // format, not the packet's.
    DECODE_GetDecVideoFormat(deviceId, channel, stream, &output);
    DISPLAY_SetVideoInfo(static_cast<unsigned long>(deviceId), static_cast<unsigned short>(channel),
                         stream, output);
}

VideoFrameOutcome CheckVideoFrame(bool waitingForKeyFrame, const CORVANE::_corvane_frame_info& info,
                                  const char* data) {
    static constexpr unsigned char kStartCode[4] = {0, 0, 0, 1};
    // The length is tested first so that the comparison stays inside the packet. A three-byte
    // start code (0, 0, 1) does not match and yields kNotVideo, even while a key frame is awaited.
    if (info.dataLength < sizeof(kStartCode) || std::memcmp(data, kStartCode, 4) != 0) {
        return VideoFrameOutcome::kNotVideo;
    }
    return waitingForKeyFrame && info.keyFrame == 0 ? VideoFrameOutcome::kSkipped
                                                    : VideoFrameOutcome::kReady;
}

VideoFrameOutcome QueueVideoFrame(std::unique_lock<std::mutex>& lock, long deviceId, long channel,
                                  long stream, const CORVANE::_corvane_frame_info& info,
                                  const char* data, int retries, int waitMs) {
    const encode_frame_info frame = MakeEncodeFrame(info, data);
    // The caller must hold the lock on entry and holds it again on return. State it guards may
    // have changed in between.
    lock.unlock();
    const long result = QueueFrameForDecode(deviceId, channel, stream, frame, retries, waitMs);
    lock.lock();
    if (result == DECODE_FRAME_QUEUED) {
        return VideoFrameOutcome::kQueued;
    }
    if (result == DECODE_FRAME_NO_SLOT || result == DECODE_FRAME_REFUSED) {
        return VideoFrameOutcome::kDropped;
    }
    // For this outcome PassVideoFrame counts nothing and does not renew the wait for a key frame.
    return VideoFrameOutcome::kOther;
}

int RenewAudioDecoder(CDeviceManager& manager, long deviceId, int previous,
                      const CORVANE::_corvane_frame_info& info, const char* data) {
    const auto device = static_cast<std::int32_t>(deviceId);
    if (previous > 0) {
        manager.ReleaseAudioDecoder(device, previous);
    }
    // The result replaces the caller's earlier number; PlayAudioFrame takes 0 or below as no
    // decoder.
    return manager.InitAudioDecoder(device, data, static_cast<int>(info.dataLength));
}

bool PlayAudioFrame(CDeviceManager& manager, long deviceId, int audioDecoder,
                    const CORVANE::_corvane_frame_info& info, const char* data,
                    std::vector<char>& buffer, int& length, CMyWaveOut& player, bool muted) {
    int decodedBytes = 0;
    // Only a decoded frame is played: a refusal (0) or a failure (-1, a device the manager
    // lost) leaves nothing, and a length the buffer cannot hold is not read past its end.
    if (audioDecoder <= 0 ||
        manager.DecodeAudioFrame(static_cast<std::int32_t>(deviceId), audioDecoder, data,
                                 static_cast<int>(info.dataLength), buffer.data(),
                                 &decodedBytes) <= 0 ||
        decodedBytes <= 0 || decodedBytes > static_cast<int>(buffer.size())) {
        return false;
    }
    // Set before the mute test, so a muted frame is still decoded and its length reported although
    // the function returns false.
    length = decodedBytes;
    if (muted) {
        return false;
    }
    player.Write(buffer.data(), length);
    return true;
}
