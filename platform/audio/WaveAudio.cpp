/*
 * Implements wave-out and wave-in devices that each work through caller-owned buffers on a thread
 * of their own. An open call gets a stream from the current audio backend and starts the thread;
 * write and add-buffer calls append to the queue. Run takes one buffer at a time, transfers it
 * without holding the lock and hands it back, by callback for playback and by message for capture.
 * A buffer must be prepared before it is queued, and a close succeeds only when no buffer is out,
 * so a reset normally comes before it.
 */
#include "audio/WaveAudio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// The defaults give a block of 1 * 16 / 8 = 2 bytes and 8000 * 2 = 16000 bytes per second.
WAVEFORMATEX MakePcmFormat(std::uint32_t samplesPerSecond, std::uint16_t channels,
                           std::uint16_t bitsPerSample) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = samplesPerSecond;
    format.wBitsPerSample = bitsPerSample;
    format.nBlockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    format.nAvgBytesPerSec = samplesPerSecond * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

void WaveMessageQueue::Post(const WaveMessage& message) {
    std::lock_guard guard(lock_);
    messages_.push_back(message);
}

bool WaveMessageQueue::Peek(WaveMessage& message) {
    std::lock_guard guard(lock_);
    if (messages_.empty()) {
        return false;
    }
    message = messages_.front();
    messages_.pop_front();
    return true;
}

void WaveMessageQueue::Clear() {
    std::lock_guard guard(lock_);
    messages_.clear();
}

// ---------------------------------------------------------------- both directions

// What a playback and a capture device share: the stream, the queue of buffers the caller
// handed over and the thread that works through it.
struct WaveDevice {
    std::unique_ptr<audio::PcmStream> stream;
    WAVEFORMATEX format{};

    std::mutex lock;  // guards queue, current, stopping and the derived devices' state
    std::condition_variable changed;
    // Holds pointers to the caller's own headers, which must stay alive, with their sample data,
    // until they are handed back.
    std::deque<WAVEHDR*> queue;
    // Already popped from the queue but not yet released, so closing and resetting must look at
    // both places.
    WAVEHDR* current = nullptr;  // the buffer being played or filled
    bool stopping = false;
    std::thread thread;
};

namespace {

MMRESULT PrepareHeader(WaveDevice* device, WAVEHDR* header) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || header->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    // Preparing is only a mark that QueueHeader demands; nothing is allocated.
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT UnprepareHeader(WaveDevice* device, WAVEHDR* header) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    if (header->dwFlags & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// Queues a prepared buffer for the device's thread; a capture buffer starts empty.
MMRESULT QueueHeader(WaveDevice* device, WAVEHDR* header, bool forCapture) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || header->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    if (!(header->dwFlags & WHDR_PREPARED)) {
        return WAVERR_UNPREPARED;
    }
    {
        std::lock_guard guard(device->lock);
        // Tested under the lock so that two threads cannot both queue the same header.
        if (header->dwFlags & WHDR_INQUEUE) {
            return WAVERR_STILLPLAYING;
        }
        // A header used before goes from 0x3 (prepared, done) to 0x12 (prepared, queued).
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        if (forCapture) {
            header->dwBytesRecorded = 0;
        }
        device->queue.push_back(header);
    }
    // notify_all, because a thread waiting for `current` to clear shares this condition variable
    // with the device's thread, and a single wake-up could go to the wrong one.
    device->changed.notify_all();
    return MMSYSERR_NOERROR;
}

// Opens a stream for the format and starts the device's thread on it.
template <class Device, class OpenStream, class Setup>
MMRESULT OpenDevice(Device** device, unsigned deviceId, const WAVEFORMATEX* format,
                    OpenStream openStream, Setup setup) {
    if (device == nullptr || format == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *device = nullptr;
    // These are the only ids accepted, and neither changes which stream is opened.
    if (deviceId != WAVE_MAPPER && deviceId != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    auto stream = openStream(*format);
    if (!stream) {
        return WAVERR_BADFORMAT;
    }
    auto opened = std::make_unique<Device>();
    opened->stream = std::move(stream);
    opened->format = *format;
    // Runs before the thread starts, so Run can read the callback or message queue without
    // locking.
    setup(*opened);
    Device* raw = opened.get();
    raw->thread = std::thread([raw] { raw->Run(); });
    *device = opened.release();
    return MMSYSERR_NOERROR;
}

// Ends the device's thread and frees it; refused while buffers are still out.
template <class Device>
MMRESULT CloseDevice(Device* device) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    {
        std::lock_guard guard(device->lock);
        // A callback made by Run that tries to close its own device is turned away here too, since
        // `current` is still set; the join below would otherwise wait for its own thread.
        if (!device->queue.empty() || device->current != nullptr) {
            return WAVERR_STILLPLAYING;
        }
        device->stopping = true;
    }
    device->changed.notify_all();
    // The thread uses the lock and the stream until it ends, so the join comes before the delete.
    // WaveDevice has no virtual destructor, so the device is deleted through its concrete type.
    device->thread.join();
    delete device;
    return MMSYSERR_NOERROR;
}

}  // namespace

// ---------------------------------------------------------------- wave-out

struct WaveOutDevice : WaveDevice {
    WaveOutProc callback = nullptr;
    std::uintptr_t instance = 0;
    std::atomic<std::uint32_t> volume{0xFFFFFFFFu};

    void Run();
    // The flags change before the callback, which may thus unprepare the header or queue it again
    // at once. Callers must not hold the lock, as waveOutWrite takes it.
    void Finish(WAVEHDR* header) {
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (callback != nullptr) {
            callback(this, WOM_DONE, instance, reinterpret_cast<std::uintptr_t>(header), 0);
        }
    }
};

namespace {

// Scales 16-bit samples into `scratch` by the device volume; other sizes pass unchanged.
const std::uint8_t* ApplyVolume(const WAVEFORMATEX& format, std::uint32_t volume,
                                const std::uint8_t* bytes, std::size_t count,
                                std::vector<std::uint8_t>& scratch) {
    if (volume == 0xFFFFFFFFu || format.wBitsPerSample != 16) {
        return bytes;
    }
    scratch.resize(count);
    const std::uint32_t left = volume & 0xFFFF;
    const std::uint32_t right = volume >> 16;
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        std::int16_t sample = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        // `i / 2` counts samples, and in stereo the odd ones are right; mono takes the left
        // volume.
        bool right_channel = format.nChannels == 2 && (i / 2) % 2 == 1;
        // Even -32768 * 65535 fits in 32 bits. A left volume of 0x8000 turns 1000 into 32768000 /
        // 65535 = 500.
        std::int32_t scaled =
            sample * static_cast<std::int32_t>(right_channel ? right : left) / 0xFFFF;
        scratch[i] = static_cast<std::uint8_t>(scaled & 0xFF);
        scratch[i + 1] = static_cast<std::uint8_t>((scaled >> 8) & 0xFF);
    }
    return scratch.data();
}

}  // namespace

void WaveOutDevice::Run() {
    std::vector<std::uint8_t> scratch;
    scratch.reserve(102400);
    for (;;) {
        WAVEHDR* header = nullptr;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            header = queue.front();
            queue.pop_front();
            current = header;
        }
        const std::uint8_t* bytes = ApplyVolume(
            format, volume.load(), reinterpret_cast<const std::uint8_t*>(header->lpData),
            header->dwBufferLength, scratch);
        // The lock is not held here, so other threads can queue buffers or reset meanwhile. The
        // result is ignored: an aborted or failed buffer is handed back as done as well.
        stream->Write(bytes, header->dwBufferLength);
        // Cleared only after the callback ran: a reset that waits for it may then free the
        // header.
        Finish(header);
        {
            std::lock_guard guard(lock);
            current = nullptr;
        }
        changed.notify_all();
    }
}

MMRESULT waveOutOpen(HWAVEOUT* device, unsigned deviceId, const WAVEFORMATEX* format,
                     WaveOutProc callback, std::uintptr_t instance) {
    return OpenDevice(
        device, deviceId, format,
        [](const WAVEFORMATEX& f) { return audio::CurrentBackend().OpenPlayback(f); },
        [&](WaveOutDevice& opened) {
            opened.callback = callback;
            opened.instance = instance;
        });
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, unsigned /*headerSize*/) {
    return PrepareHeader(device, header);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, unsigned /*headerSize*/) {
    return UnprepareHeader(device, header);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, unsigned /*headerSize*/) {
    return QueueHeader(device, header, false);
}

MMRESULT waveOutReset(HWAVEOUT device) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    std::deque<WAVEHDR*> pending;
    {
        std::unique_lock guard(device->lock);
        // Emptied first, under the lock, so the device's thread finds no next buffer once the
        // current one is cut short.
        pending.swap(device->queue);
        if (device->current != nullptr) {
            device->stream->Abort();
            // Waiting releases the lock, which Run needs to clear `current`. A callback made by
            // Run must not call waveOutReset: it would wait for its own thread.
            device->changed.wait(guard, [&] { return device->current == nullptr; });
        }
    }
    // These callbacks run on the thread that called reset, oldest buffer first and after the
    // interrupted one's. The lock is already released, so a callback may queue a buffer again.
    for (WAVEHDR* header : pending) {
        device->Finish(header);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    return CloseDevice(device);
}

MMRESULT waveOutSetVolume(HWAVEOUT device, std::uint32_t volume) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    device->volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, std::uint32_t* volume) {
    if (device == nullptr || volume == nullptr) {
        return device == nullptr ? MMSYSERR_INVALHANDLE : MMSYSERR_INVALPARAM;
    }
    *volume = device->volume;
    return MMSYSERR_NOERROR;
}

// ---------------------------------------------------------------- wave-in

struct WaveInDevice : WaveDevice {
    // Not owned, and must outlive the device; null means no announcements.
    WaveMessageQueue* messages = nullptr;
    bool recording = false;  // guarded by lock

    void Run();
    void Return(WAVEHDR* header) {
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (messages != nullptr) {
            messages->Post({MM_WIM_DATA, header});
        }
    }
};

void WaveInDevice::Run() {
    for (;;) {
        WAVEHDR* header = nullptr;
        {
            std::unique_lock guard(lock);
            // Buffers added before waveInStart stay queued, since both conditions must hold.
            changed.wait(guard, [&] { return stopping || (recording && !queue.empty()); });
            if (stopping) {
                return;
            }
            header = queue.front();
            queue.pop_front();
            current = header;
        }
        bool complete =
            stream->Read(reinterpret_cast<std::uint8_t*>(header->lpData), header->dwBufferLength);
        // An aborted read keeps nothing: the buffer comes back empty.
        header->dwBytesRecorded = complete ? header->dwBufferLength : 0;
        // The byte count is set before this posts the header, as another thread may read it at
        // once.
        Return(header);
        {
            std::lock_guard guard(lock);
            // Cleared after Return, so a waiting stop or reset goes on only when the message is
            // already posted.
            current = nullptr;
        }
        changed.notify_all();
    }
}

MMRESULT waveInOpen(HWAVEIN* device, unsigned deviceId, const WAVEFORMATEX* format,
                    WaveMessageQueue* queue) {
    return OpenDevice(
        device, deviceId, format,
        [](const WAVEFORMATEX& f) { return audio::CurrentBackend().OpenCapture(f); },
        [&](WaveInDevice& opened) { opened.messages = queue; });
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, unsigned /*headerSize*/) {
    return PrepareHeader(device, header);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, unsigned /*headerSize*/) {
    return UnprepareHeader(device, header);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, unsigned /*headerSize*/) {
    return QueueHeader(device, header, true);
}

MMRESULT waveInStart(HWAVEIN device) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    {
        std::lock_guard guard(device->lock);
        device->recording = true;
    }
    device->changed.notify_all();
    return MMSYSERR_NOERROR;
}

namespace {

// Stops recording and waits until the buffer being filled has come back.
void HaltRecording(HWAVEIN device, std::unique_lock<std::mutex>& guard) {
    // The caller holds the device's lock through `guard`. `recording` is cleared first, or Run
    // could take another buffer after the current one came back.
    device->recording = false;
    if (device->current != nullptr) {
        device->stream->Abort();
        device->changed.wait(guard, [&] { return device->current == nullptr; });
    }
}

}  // namespace

MMRESULT waveInStop(HWAVEIN device) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    // Buffers still queued stay there, and a later waveInStart goes on with them.
    std::unique_lock guard(device->lock);
    HaltRecording(device, guard);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    std::deque<WAVEHDR*> pending;
    {
        std::unique_lock guard(device->lock);
        HaltRecording(device, guard);
        // These were never filled: their byte count is still the 0 that QueueHeader set.
        pending.swap(device->queue);
    }
    for (WAVEHDR* header : pending) {
        device->Return(header);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
    return CloseDevice(device);
}
