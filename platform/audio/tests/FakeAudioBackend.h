#pragma once

#include "audio/WaveAudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace audio {

// A sound system for tests: playback keeps what was written and, while held, blocks
// the writer as a busy sound card would; capture delivers a running byte counter.
class FakeAudioBackend : public AudioBackend {
public:
    FakeAudioBackend() { SetAudioBackend(this); }
    ~FakeAudioBackend() override { SetAudioBackend(nullptr); }

    std::unique_ptr<PcmStream> OpenPlayback(const WAVEFORMATEX& format) override;
    std::unique_ptr<PcmStream> OpenCapture(const WAVEFORMATEX& format) override;

    // While held, Write blocks until released (or aborted).
    void Hold() {
        std::lock_guard guard(lock);
        held = true;
    }
    void Release() {
        {
            std::lock_guard guard(lock);
            held = false;
        }
        changed.notify_all();
    }
    std::vector<std::uint8_t> Played() {
        std::lock_guard guard(lock);
        return played;
    }
    int WriteCalls() {
        std::lock_guard guard(lock);
        return write_calls;
    }

    bool refuse_open = false;
    int capture_pause_ms = 5;

    std::mutex lock;  // guards everything below
    std::condition_variable changed;
    bool held = false;
    std::vector<std::uint8_t> played;
    int write_calls = 0;
    std::uint8_t next_capture_byte = 0;
};

}  // namespace audio
