/*
 * Plays and records PCM through ALSA behind the AudioBackend and PcmStream interfaces. Alsa::Open
 * checks the format and tries the device names in turn; the AlsaStream it returns owns the handle
 * and moves samples in short slices, so that an Abort from another thread takes effect between two
 * of them. CurrentBackend gives callers this backend unless SetAudioBackend has installed another.
 */
#include "audio/WaveAudio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace audio {

namespace {

// Samples are moved in slices of at most this long so that Abort is noticed quickly.
constexpr int kSliceMs = 20;

class AlsaStream : public PcmStream {
public:
    AlsaStream(snd_pcm_t* pcm, const WAVEFORMATEX& format, bool paced)
        : pcm_(pcm), format_(format), paced_(paced) {}
    ~AlsaStream() override { snd_pcm_close(pcm_); }

    bool Write(const std::uint8_t* bytes, std::size_t count) override {
        // Transfer writes through the pointer only when recording, so the caller's samples stay
        // unchanged.
        return Transfer(const_cast<std::uint8_t*>(bytes), count, true);
    }
    bool Read(std::uint8_t* bytes, std::size_t count) override {
        return Transfer(bytes, count, false);
    }
    void Abort() override { aborted_ = true; }

private:
    bool Transfer(std::uint8_t* bytes, std::size_t count, bool playback) {
        aborted_ = false;
        const std::size_t frame_bytes = format_.nBlockAlign == 0 ? 1 : format_.nBlockAlign;
        // At 8000 Hz a slice is 8000 * 20 / 1000 = 160 frames. Below 50 Hz the division gives 0,
        // and slices of 0 frames would never finish the loop.
        const std::size_t slice_frames =
            std::max<std::size_t>(1, format_.nSamplesPerSec * kSliceMs / 1000);
        std::size_t frames_left = count / frame_bytes;
        auto start = std::chrono::steady_clock::now();
        std::size_t frames_done = 0;
        while (frames_left > 0 && !aborted_) {
            snd_pcm_uframes_t slice = std::min(frames_left, slice_frames);
            snd_pcm_sframes_t moved =
                playback ? snd_pcm_writei(pcm_, bytes, slice) : snd_pcm_readi(pcm_, bytes, slice);
            if (moved < 0) {
                // Recovers from conditions such as an underrun, overrun or suspend, then retries
                // the same slice, as nothing has been advanced yet. An error that cannot be
                // recovered ends the transfer.
                if (snd_pcm_recover(pcm_, static_cast<int>(moved), 1) < 0) {
                    return false;
                }
                continue;
            }
            if (!playback && paced_) {
                // The null device records silence.
                std::memset(bytes, 0, static_cast<std::size_t>(moved) * frame_bytes);
            }
            // ALSA may move fewer frames than asked, so everything advances by `moved`, not by
            // `slice`.
            bytes += static_cast<std::size_t>(moved) * frame_bytes;
            frames_left -= static_cast<std::size_t>(moved);
            frames_done += static_cast<std::size_t>(moved);
            // The deadline counts from `start`, so lateness does not add up: at 8000 Hz, 160
            // frames are due at 20 ms and 320 at 40 ms.
            if (paced_ && format_.nSamplesPerSec > 0) {
                // The null device takes samples at once; keep real time as a sound card does.
                std::this_thread::sleep_until(
                    start +
                    std::chrono::microseconds(frames_done * 1000000ull / format_.nSamplesPerSec));
            }
        }
        return !aborted_;
    }

    snd_pcm_t* pcm_;
    WAVEFORMATEX format_;
    bool paced_;
    std::atomic<bool> aborted_{false};
};

snd_pcm_format_t AlsaFormat(const WAVEFORMATEX& format) {
    switch (format.wBitsPerSample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

// Takes the place of ALSA's default handler, which prints to stderr; failing to open "default" is
// an expected case here, not worth a message.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class Alsa : public AudioBackend {
public:
    Alsa() { snd_lib_error_set_handler(QuietAlsaErrors); }

    std::unique_ptr<PcmStream> OpenPlayback(const WAVEFORMATEX& format) override {
        return Open(format, SND_PCM_STREAM_PLAYBACK);
    }
    std::unique_ptr<PcmStream> OpenCapture(const WAVEFORMATEX& format) override {
        return Open(format, SND_PCM_STREAM_CAPTURE);
    }

private:
    std::unique_ptr<PcmStream> Open(const WAVEFORMATEX& format, snd_pcm_stream_t direction) {
        if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 ||
            format.nSamplesPerSec == 0 || AlsaFormat(format) == SND_PCM_FORMAT_UNKNOWN) {
            return nullptr;
        }
        for (const char* name : {"default", "null"}) {
            snd_pcm_t* pcm = nullptr;
            if (snd_pcm_open(&pcm, name, direction, 0) < 0) {
                continue;
            }
            // The last two arguments let ALSA resample and ask for a latency of 200000
            // microseconds, 0.2 s.
            if (snd_pcm_set_params(pcm, AlsaFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED,
                                   format.nChannels, format.nSamplesPerSec, 1, 200000) < 0) {
                snd_pcm_close(pcm);
                continue;
            }
            return std::make_unique<AlsaStream>(pcm, format, std::string(name) == "null");
        }
        return nullptr;
    }
};

// Not owned; null stands for ALSA.
std::atomic<AudioBackend*> g_backend{nullptr};

}  // namespace

AudioBackend& AlsaBackend() {
    static Alsa alsa;
    return alsa;
}

void SetAudioBackend(AudioBackend* backend) {
    g_backend = backend;
}

AudioBackend& CurrentBackend() {
    // Loaded once, so the test and the use see the same pointer even if another thread replaces
    // it.
    AudioBackend* backend = g_backend.load();
    return backend != nullptr ? *backend : AlsaBackend();
}

}  // namespace audio
