/*
 * Every stream works on the backend's own lock, condition variable, buffer and counters, so a test
 * steers and inspects it through the backend object. Because a stream keeps only a reference, the
 * backend must outlive it.
 */
#include "FakeAudioBackend.h"

#include <chrono>
#include <thread>

namespace audio {

namespace {

class FakeStream : public PcmStream {
public:
    explicit FakeStream(FakeAudioBackend& backend) : backend_(backend) {}

    bool Write(const std::uint8_t* bytes, std::size_t count) override {
        std::unique_lock guard(backend_.lock);
        // The call is counted and its bytes stored before the wait, so a test can see a write
        // arrive while it is still blocked.
        ++backend_.write_calls;
        backend_.played.insert(backend_.played.end(), bytes, bytes + count);
        backend_.changed.wait(guard, [&] { return !backend_.held || aborted_; });
        bool ok = !aborted_;
        // Clearing the flag makes one Abort fail one Write; later writes work again.
        aborted_ = false;
        return ok;
    }

    bool Read(std::uint8_t* bytes, std::size_t count) override {
        // The pause comes before the lock is taken, so a slow capture does not stall playback or
        // the test's own calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(backend_.capture_pause_ms));
        std::lock_guard guard(backend_.lock);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = backend_.next_capture_byte++;
        }
        return true;
    }

    void Abort() override {
        {
            std::lock_guard guard(backend_.lock);
            aborted_ = true;
        }
        backend_.changed.notify_all();
    }

private:
    FakeAudioBackend& backend_;
    bool aborted_ = false;  // guarded by backend_.lock
};

}  // namespace

std::unique_ptr<PcmStream> FakeAudioBackend::OpenPlayback(const WAVEFORMATEX& format) {
    if (refuse_open || format.wFormatTag != WAVE_FORMAT_PCM) {
        return nullptr;
    }
    return std::make_unique<FakeStream>(*this);
}

std::unique_ptr<PcmStream> FakeAudioBackend::OpenCapture(const WAVEFORMATEX& format) {
    if (refuse_open || format.wFormatTag != WAVE_FORMAT_PCM) {
        return nullptr;
    }
    return std::make_unique<FakeStream>(*this);
}

}  // namespace audio
