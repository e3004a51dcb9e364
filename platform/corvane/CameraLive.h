#pragma once

// Live plays of IP cameras in the SDK stand-in: a channel's TCP stream of the camera network
// library, turned into the SDK's frames (a video format packet from the frame header, then
// frames with their key flag and time stamps, audio behind its own format packet). A stream
// that ends while the play runs is opened again under the reconnect setting, and the sink
// sees a new format packet first.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "corvane/RecorderProtocol.h"

namespace corvane {

class CameraLive {
public:
    using FrameSink = std::function<void(const RecFrameHeader& frame, const std::uint8_t* data)>;

    CameraLive(int loginId, int channel, int streamKind, FrameSink sink);
    ~CameraLive();
    CameraLive(const CameraLive&) = delete;
    CameraLive& operator=(const CameraLive&) = delete;

    // Opens the stream; a CORVANE_ERR_* code.
    int Start();
    // Closes the stream; no frame is delivered after it returns.
    void Stop();
    int LoginId() const { return loginId_; }
    int Channel() const { return channel_; }
    int ReopenCount() const { return reopens_.load(); }

    // Turns one library frame (CameraFrameHeader first) into SDK frames (tests).
    void Convert(const std::uint8_t* data, std::size_t size);
    // A second sink beside the play's, for a local recording; empty removes it. It sees
    // the frames from the next one on.
    void SetTap(FrameSink tap);

private:
    static void OnFrame(const std::uint8_t* data, std::int32_t length, std::int32_t channel,
                        void* user);
    int Open();
    void Watch();

    const int loginId_;
    const int channel_;
    const int streamKind_;
    void Emit(const RecFrameHeader& frame, const std::uint8_t* data);

    FrameSink sink_;
    std::mutex tapLock_;
    FrameSink tap_;
    std::atomic<bool> videoFormatSent_{false};
    std::atomic<bool> audioFormatSent_{false};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::atomic<int> reopens_{0};
    std::mutex lock_;  // stop_
    std::condition_variable wake_;
    bool stop_ = false;
    bool started_ = false;
    std::thread watcher_;
};

// Camera plays by play handle. Add refuses a second play of the same login and channel (the
// library serves one stream a channel).
bool AddCameraLive(int playHandle, int deviceHandle, std::shared_ptr<CameraLive> live);
bool CameraChannelPlaying(int loginId, int channel);
// The play of a login's channel, if one runs.
std::shared_ptr<CameraLive> FindCameraLive(int loginId, int channel);
std::shared_ptr<CameraLive> RemoveCameraLive(int deviceHandle, int playHandle);
// Stops every camera play (cleanup, before the logins go), or those of one login (its
// logout); their handles are unknown afterwards.
void StopCameraLives();
void StopCameraLives(int loginId);

}  // namespace corvane
