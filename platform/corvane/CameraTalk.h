#pragma once

// Two-way talk with an IP camera in the SDK stand-in, over the camera network library. With
// a sink, the camera's A-law audio reaches it as the SDK's talk frames (the talk format
// first); without one the SDK plays the camera on the speaker and sends the microphone,
// A-law encoded, through platform/audio.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/WaveAudio.h"
#include "corvane/AudioCodec.h"
#include "corvane/RecorderProtocol.h"

namespace corvane {

class CameraTalk {
public:
    using FrameSink = std::function<void(const RecFrameHeader& frame, const std::uint8_t* data)>;

    CameraTalk(int loginId, FrameSink sink);
    ~CameraTalk();
    CameraTalk(const CameraTalk&) = delete;
    CameraTalk& operator=(const CameraTalk&) = delete;

    // A CORVANE_ERR_* code.
    int Start();
    // A CORVANE_ERR_* code; the bytes go to the camera as they are.
    int Send(const std::uint8_t* data, std::size_t size);
    // No sink call after it returns.
    void Stop();
    int LoginId() const { return loginId_; }

private:
    static void OnAudio(std::int32_t zero, const std::uint8_t* data, std::int32_t length,
                        void* user);
    void Hear(const std::uint8_t* data, std::size_t size);
    void Capture();

    const int loginId_;
    FrameSink sink_;
    bool formatSent_ = false;  // talk thread only
    std::atomic<bool> running_{false};
    // The SDK's own microphone and speaker (no sink).
    AudioDecoder decoder_;
    std::unique_ptr<audio::PcmStream> speaker_;
    std::mutex captureLock_;  // microphone_
    std::unique_ptr<audio::PcmStream> microphone_;
    std::thread capture_;
};

// The talk of a camera login, if one runs.
bool AddCameraTalk(std::shared_ptr<CameraTalk> talk);
std::shared_ptr<CameraTalk> FindCameraTalk(int loginId);
std::shared_ptr<CameraTalk> RemoveCameraTalk(int loginId);
void StopCameraTalks();

}  // namespace corvane
