#pragma once

// Wave audio in the shape the players and the capture expect: open a device for a
// format, prepare and queue buffers, a done notification per buffer, reset, close and
// volume. Built on ALSA ("default", or "null" where no sound device exists).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

using MMRESULT = unsigned;

enum : MMRESULT {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33,
    WAVERR_UNPREPARED = 34,
};

constexpr unsigned WAVE_MAPPER = 0xFFFFFFFFu;
constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// Buffer flags.
enum : std::uint32_t {
    WHDR_DONE = 0x1,
    WHDR_PREPARED = 0x2,
    WHDR_INQUEUE = 0x10,
};

// Device messages.
enum : unsigned {
    WOM_OPEN = 0x3BB,
    WOM_CLOSE = 0x3BC,
    WOM_DONE = 0x3BD,
    MM_WIM_OPEN = 0x3BE,
    MM_WIM_CLOSE = 0x3BF,
    MM_WIM_DATA = 0x3C0,
};

#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
};

// 8000 Hz, 16-bit, mono PCM: what every player and the capture of the client use.
WAVEFORMATEX MakePcmFormat(std::uint32_t samplesPerSecond = 8000, std::uint16_t channels = 1,
                           std::uint16_t bitsPerSample = 16);

namespace audio {

// One open PCM stream of the sound system. Write and Read block for about the time the
// samples take to play or record; Abort makes a blocked call return early.
class PcmStream {
public:
    virtual ~PcmStream() = default;
    virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool Read(std::uint8_t* bytes, std::size_t count) = 0;
    virtual void Abort() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::unique_ptr<PcmStream> OpenPlayback(const WAVEFORMATEX& format) = 0;
    virtual std::unique_ptr<PcmStream> OpenCapture(const WAVEFORMATEX& format) = 0;
};

// The ALSA backend: "default", falling back to "null" (paced in real time).
AudioBackend& AlsaBackend();

// Replaces the backend for devices opened afterwards; null restores ALSA.
void SetAudioBackend(AudioBackend* backend);
AudioBackend& CurrentBackend();

}  // namespace audio

// Wave-out: the callback runs on the device's own thread.
struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;
using WaveOutProc = void (*)(HWAVEOUT device, unsigned message, std::uintptr_t instance,
                             std::uintptr_t param1, std::uintptr_t param2);

MMRESULT waveOutOpen(HWAVEOUT* device, unsigned deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, std::uintptr_t instance);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, unsigned headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, unsigned headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, unsigned headerSize);
// Returns every queued buffer, marked done, through the callback.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);
// Low word left, high word right, 0-0xFFFF each (applied to the samples).
MMRESULT waveOutSetVolume(HWAVEOUT device, std::uint32_t volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, std::uint32_t* volume);

// Wave-in: filled buffers are announced as MM_WIM_DATA messages in a queue that the
// capture thread polls.
struct WaveMessage {
    unsigned message = 0;
    WAVEHDR* header = nullptr;
};

class WaveMessageQueue {
public:
    void Post(const WaveMessage& message);
    // Takes the oldest message without waiting.
    bool Peek(WaveMessage& message);
    void Clear();

private:
    std::mutex lock_;  // guards messages_
    std::deque<WaveMessage> messages_;
};

struct WaveInDevice;
using HWAVEIN = WaveInDevice*;

MMRESULT waveInOpen(HWAVEIN* device, unsigned deviceId, const WAVEFORMATEX* format,
                    WaveMessageQueue* queue);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, unsigned headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, unsigned headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, unsigned headerSize);
MMRESULT waveInStart(HWAVEIN device);
// Stops recording; the buffer being filled is returned with what it holds.
MMRESULT waveInStop(HWAVEIN device);
// Stops and returns every queued buffer.
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInClose(HWAVEIN device);
