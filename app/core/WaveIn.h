#pragma once

#include "audio/WaveAudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Records from the default input device on a thread of its own and hands every filled
// buffer to a callback.
class CWaveIn {
public:
    // Runs on the capture thread.
    using DataCallback = void (*)(void* context, const char* data, int byteCount);

    CWaveIn();
    virtual ~CWaveIn();
    CWaveIn(const CWaveIn&) = delete;
    CWaveIn& operator=(const CWaveIn&) = delete;

    void SetBufferSize(int bytes);
    // 0 started; -8 already open, -1 no thread or no memory, -2 open failed, -4 prepare,
    // -9 add, -10 start failed.
    int Start(WAVEFORMATEX format, DataCallback callback, void* context);
    // 0 stopped; -3 not open, -6 the device would not reset or stop.
    int Stop();
    void FreeBuffers();

private:
    void CaptureThread();
    void StopThread();
    // The next unfinished step of handing `header` back to the device, 0 when done.
    int RequeueFrom(int step, WAVEHDR* header);

    static constexpr int kBufferCount = 4;
    static constexpr int kIdlePauseMs = 200;

    WAVEHDR* headers_ = nullptr;
    int buffer_count_ = kBufferCount;
    int buffer_bytes_ = 3200;
    WAVEFORMATEX format_{};
    DataCallback callback_ = nullptr;
    void* context_ = nullptr;

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::mutex pause_lock_;  // pairs with pause_changed_ to end a pause early on stop
    std::condition_variable pause_changed_;
    WaveMessageQueue messages_;
    std::atomic<HWAVEIN> device_{nullptr};
};
