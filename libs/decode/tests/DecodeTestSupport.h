#pragma once
// Shared pieces of the decode library's tests: formats and frame records, a collector of
// decoded pictures that can hold the decoding threads inside the callback, and a retrying
// frame feeder.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "TestStream.h"
#include "TestWait.h"
#include "decode/Decode.h"

namespace decodetest {

inline BITMAPINFOHEADER H264Format(int width, int height) {
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 16;
    format.biCompression = DECODE_COMPRESSION_H264;
    return format;
}

inline encode_frame_info FrameInfo(const teststream::EncodedFrame& frame, int width, int height,
                                   int32_t time) {
    encode_frame_info info{};
    info.keyFrame = frame.keyFrame ? 1 : 0;
    info.width = width;
    info.height = height;
    info.time = time;
    info.dataLength = static_cast<int32_t>(frame.data.size());
    info.data = frame.data.data();
    return info;
}

struct ReceivedPicture {
    long deviceId = 0;
    unsigned short channel = 0;
    long stream = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t time = 0;
    int32_t dataLength = 0;
    std::vector<uint8_t> data;
};

// Collects every picture handed to the decoded-frame callback. While blocked, callbacks wait
// inside (their worker stays busy with that source) until released.
class PictureCollector {
public:
    static void Callback(long deviceId, unsigned short channel, long stream, decode_frameInfo frame,
                         void* user) {
        static_cast<PictureCollector*>(user)->Receive(deviceId, channel, stream, frame);
    }

    void Block() {
        std::lock_guard lock(mutex_);
        blocked_ = true;
    }

    void Release() {
        std::lock_guard lock(mutex_);
        blocked_ = false;
        changed_.notify_all();
    }

    bool WaitForCount(size_t count, int timeoutMs = 60000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, test_wait::Guard(timeoutMs),
                                 [&] { return pictures_.size() >= count; });
    }

    size_t Count() {
        std::lock_guard lock(mutex_);
        return pictures_.size();
    }

    std::vector<ReceivedPicture> Pictures() {
        std::lock_guard lock(mutex_);
        return pictures_;
    }

    std::vector<ReceivedPicture> PicturesOf(long deviceId, long channel, long stream) {
        std::lock_guard lock(mutex_);
        std::vector<ReceivedPicture> of;
        for (const ReceivedPicture& picture : pictures_) {
            if (picture.deviceId == deviceId && picture.channel == channel &&
                picture.stream == stream) {
                of.push_back(picture);
            }
        }
        return of;
    }

private:
    void Receive(long deviceId, unsigned short channel, long stream,
                 const decode_frameInfo& frame) {
        std::unique_lock lock(mutex_);
        ReceivedPicture picture;
        picture.deviceId = deviceId;
        picture.channel = channel;
        picture.stream = stream;
        picture.width = frame.width;
        picture.height = frame.height;
        picture.time = frame.time;
        picture.dataLength = frame.dataLength;
        picture.data.assign(frame.data, frame.data + frame.dataLength);
        pictures_.push_back(std::move(picture));
        changed_.notify_all();
        changed_.wait(lock, [&] { return !blocked_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool blocked_ = false;
    std::vector<ReceivedPicture> pictures_;
};

// Queues one frame as the main program does: again after a short sleep while every slot is
// busy. Returns the last result.
template <typename QueueFrame>
long QueueWithRetry(QueueFrame queueFrame) {
    long result = DECODE_FRAME_NO_SLOT;
    for (int attempt = 0; attempt < 60000 && result == DECODE_FRAME_NO_SLOT; ++attempt) {
        result = queueFrame();
        if (result == DECODE_FRAME_NO_SLOT) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return result;
}

// The YUY2 picture the library must deliver for `decoded` in a buffer sized for the
// announced format: the decoded rows, then zeros.
inline std::vector<uint8_t> ExpectedPicture(const teststream::PlanarPicture& decoded,
                                            int formatWidth, int formatHeight) {
    std::vector<uint8_t> expected = teststream::ReferenceYuy2(decoded);
    expected.resize(static_cast<size_t>(formatWidth) * formatHeight * 2, 0);
    return expected;
}

}  // namespace decodetest
