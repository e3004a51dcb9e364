#pragma once

#include "audio/WaveAudio.h"

#include <cstdint>
#include <mutex>

// Plays PCM chunks through the default output device from a ring of eight buffers. A
// chunk that finds the next buffer still playing is dropped.
class CMyWaveOut {
public:
    static constexpr int kBufferCount = 8;
    static constexpr std::uint32_t kBufferBytes = 102400;

    CMyWaveOut();
    virtual ~CMyWaveOut();
    CMyWaveOut(const CMyWaveOut&) = delete;
    CMyWaveOut& operator=(const CMyWaveOut&) = delete;

    // 1 opened, 0 failed (the player then stays closed).
    int Open(WAVEFORMATEX format);
    // Ignored unless open and the chunk is at most one second of the format and fits a
    // buffer.
    void Write(const void* data, int byteCount);
    // Low word left, high word right; 1 set, 0 not open.
    int SetVolume(std::uint32_t volume);
    void Close();
    bool IsOpen();

    // Runs on the device's thread: marks a played buffer free again.
    static void OnWaveOutDone(HWAVEOUT device, unsigned message, std::uintptr_t instance,
                              std::uintptr_t param1, std::uintptr_t param2);

private:
    void CloseLocked();

    std::mutex lock_;  // guards open, close and write
    HWAVEOUT device_ = nullptr;
    WAVEHDR headers_[kBufferCount];
    char* blocks_[kBufferCount] = {};
    int next_buffer_ = 0;
    WAVEFORMATEX format_{};
};
