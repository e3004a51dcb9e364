#pragma once

// Two-way voice talk with a recorder whose audio the client codes itself: the microphone is
// recorded in 200 ms chunks, encoded with the recorder's codec and sent; the recorder's talk
// audio is decoded and played. The codec belongs to one talk: it is set up from the
// recorder's format frame of each talk and released when the talk stops, so a talk with
// another recorder never uses the handles or the format of an earlier one.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/MyWaveOut.h"
#include "core/WaveIn.h"
#include "corvane/Corvane.h"

class CDeviceManager;

class CVoiceTalk {
public:
    static constexpr int kChunkBytes = 3200;         // 200 ms of 8 kHz 16-bit mono
    static constexpr int kDecodeBufferBytes = 3200;  // one far-end frame as PCM
    // Encoded chunk: 840 bytes for IMA-ADPCM (tag 17), 1620 for A-law (tag 6).
    static constexpr int kEncodeBufferBytes = 1620;

    // `manager` null: the process-wide device manager.
    explicit CVoiceTalk(CDeviceManager* manager = nullptr);
    // Stops a talk that still runs, so that no callback outlives the object.
    virtual ~CVoiceTalk();
    CVoiceTalk(const CVoiceTalk&) = delete;
    CVoiceTalk& operator=(const CVoiceTalk&) = delete;

    // Forgets the codec and the recorder's format while no talk runs; true.
    bool Reset();
    // Starts the microphone, then the talk with the device. False (and nothing left running)
    // when the microphone does not start, the recorder refuses or a talk already runs.
    bool Start(std::int32_t deviceId);
    // True when no talk ran; otherwise stops the microphone and the talk, releases the codec
    // and returns whether the recorder's talk was stopped.
    bool Stop();
    // Mutes the far end; the microphone keeps sending.
    void SetMute(bool mute) { muted_ = mute; }
    // The far-end player, whose volume the live worker sets.
    CMyWaveOut* GetWaveOut() { return &player_; }
    bool IsRunning() const { return running_.load(); }
    // The running talk's codec handles, -1 before the recorder's format arrived.
    int GetDecoderHandle() const { return decoder_.load(); }
    int GetEncoderHandle() const { return encoder_.load(); }

    // The talk callback; runs on the recorder SDK's talk thread.
    static void OnTalkFrame(CORVANE::_corvane_frame_info info, const char* data, void* context);
    // The microphone's callback; runs on the capture thread.
    static void OnCaptured(void* context, const char* data, int byteCount);

private:
    void HandleTalkFrame(const CORVANE::_corvane_frame_info& info, const char* data);
    void HandleCaptured(const char* data, int byteCount);
    // Expects talkLock_ held.
    void SetUpCodec(const char* data, int length);
    void ReleaseCodec();
    CDeviceManager& Manager();

    CDeviceManager* manager_;
    CWaveIn capture_;
    CMyWaveOut player_;
    WAVEFORMATEX playerFormat_{};  // what player_ is open with; guarded by talkLock_

    std::atomic<bool> running_{false};
    std::atomic<std::int32_t> deviceId_{0};
    std::atomic<bool> muted_{false};

    // Guards the talk's format and codec set-up against the talk callback; never held across
    // a call that waits for that callback.
    std::mutex talkLock_;
    bool acceptingFrames_ = false;  // frames of the current talk are taken
    bool formatKnown_ = false;
    WAVEFORMATEX format_{};  // the recorder's talk format; nAvgBytesPerSec 0 while unknown
    // Set once the handles exist (release), read by the capture thread first (acquire).
    std::atomic<bool> codecReady_{false};
    std::atomic<std::uint16_t> formatTag_{0};
    std::atomic<int> decoder_{-1};
    std::atomic<int> encoder_{-1};

    // Written by one thread each (the talk thread, the capture thread) and never freed, so
    // nothing handed to the SDK or the player is ever released under it.
    char decoded_[kDecodeBufferBytes] = {};
    char encoded_[kEncodeBufferBytes] = {};
};
