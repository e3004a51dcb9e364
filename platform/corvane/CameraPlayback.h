#pragma once

// Playbacks of IP cameras in the SDK stand-in: one channel's recorded span through the camera
// network library's playback by time, turned into the SDK's frames like a live play. The
// camera is asked for more while the playback runs and is not paused; frames that come
// before the SDK's callback is set wait for it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "camnet/Halvo.h"
#include "corvane/CameraLive.h"

namespace corvane {

class CameraPlayback {
public:
    using FrameSink = CameraLive::FrameSink;

    CameraPlayback(int loginId, int channel, std::uint32_t start, std::uint32_t end);
    ~CameraPlayback();
    CameraPlayback(const CameraPlayback&) = delete;
    CameraPlayback& operator=(const CameraPlayback&) = delete;

    // Starts the library's playback; a CORVANE_ERR_* code.
    int Start();
    // No frame reaches a sink after it was replaced or the playback stopped.
    void SetSink(FrameSink sink);
    // A CORVANE_PLAY_* command as the camera's play mode, a seek as its position.
    int Control(std::uint32_t command, std::uint32_t value);
    bool OsdTime(std::uint32_t* seconds) const;
    void Stop();
    int LoginId() const { return loginId_; }

private:
    static void OnFrame(const std::uint8_t* data, std::int32_t size, void* user);
    static std::int32_t OnStatus(void* user);
    void Deliver(const RecFrameHeader& frame, const std::uint8_t* data);

    const int loginId_;
    const int channel_;
    const std::uint32_t start_;
    const std::uint32_t end_;
    CameraPlayObject object_ = -1;
    CameraLive converter_;    // never started: its conversion of library frames only
    std::mutex convertLock_;  // the converter: waiting frames first, then the thread's
    std::mutex lock_;         // sink_, waiting_
    FrameSink sink_;
    std::deque<std::vector<std::uint8_t>> waiting_;  // library frames before the sink
    std::atomic<bool> paused_{false};
    std::atomic<bool> haveTime_{false};
    std::atomic<std::uint32_t> osdSeconds_{0};
};

// Camera playbacks by play handle.
void AddCameraPlayback(int playHandle, int deviceHandle, std::shared_ptr<CameraPlayback> play);
std::shared_ptr<CameraPlayback> FindCameraPlayback(int deviceHandle, int playHandle);
std::shared_ptr<CameraPlayback> RemoveCameraPlayback(int deviceHandle, int playHandle);
// Stops every camera playback, or those of one login (its logout).
void StopCameraPlaybacks();
void StopCameraPlaybacks(int loginId);

}  // namespace corvane
