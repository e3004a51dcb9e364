/*
 * Plays sound chunks by copying each into the next buffer of a ring and queueing it on the output
 * device. Open allocates and prepares the buffers, Write fills them in turn, and the device's
 * callback marks each one free once played. lock_ serialises the public calls, while the busy
 * flags are shared with the callback atomically, without that lock.
 */
#include "core/MyWaveOut.h"

#include <atomic>
#include <cstring>

namespace {

// A header's user word is its busy flag; the device thread clears it.
std::atomic_ref<std::uintptr_t> BusyFlag(WAVEHDR& header) {
    // dwUser is a plain integer touched by two threads, so each access goes through an atomic
    // view.
    return std::atomic_ref<std::uintptr_t>(header.dwUser);
}

}  // namespace

CMyWaveOut::CMyWaveOut() = default;

CMyWaveOut::~CMyWaveOut() {
    Close();
}

int CMyWaveOut::Open(WAVEFORMATEX format) {
    std::lock_guard guard(lock_);
    // Reopening releases the old device and blocks first; if the open below fails, the player is
    // left closed.
    CloseLocked();
    format_ = format;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, &CMyWaveOut::OnWaveOutDone,
                    reinterpret_cast<std::uintptr_t>(this)) != MMSYSERR_NOERROR) {
        return 0;
    }
    device_ = device;
    for (int i = 0; i < kBufferCount; ++i) {
        blocks_[i] = new char[kBufferBytes];
        headers_[i] = WAVEHDR{};
        headers_[i].lpData = blocks_[i];
        headers_[i].dwBufferLength = kBufferBytes;
        headers_[i].dwBytesRecorded = 0;
        headers_[i].dwFlags = WHDR_DONE;
        headers_[i].dwLoops = 1;
        BusyFlag(headers_[i]).store(0);
        waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    }
    next_buffer_ = 0;
    return 1;
}

void CMyWaveOut::Write(const void* data, int byteCount) {
    std::lock_guard guard(lock_);
    // Both limits apply: at 16000 bytes per second, a 20000-byte chunk is ignored although it
    // would fit the buffer.
    if (device_ == nullptr || data == nullptr || byteCount <= 0 ||
        static_cast<std::uint32_t>(byteCount) > format_.nAvgBytesPerSec ||
        static_cast<std::uint32_t>(byteCount) > kBufferBytes) {
        return;
    }
    WAVEHDR& header = headers_[next_buffer_];
    if (BusyFlag(header).load() != 0) {
        return;
    }
    std::memcpy(header.lpData, data, static_cast<std::size_t>(byteCount));
    header.dwBufferLength = static_cast<std::uint32_t>(byteCount);
    // Set before the write, because the callback may run before waveOutWrite returns; setting it
    // afterwards could leave a played buffer busy for good.
    BusyFlag(header).store(1);
    if (waveOutWrite(device_, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        BusyFlag(header).store(0);
        return;
    }
    // Advances only after a successful write, so a failed one leaves the same buffer next. After 7
    // comes 0.
    next_buffer_ = (next_buffer_ + 1) % kBufferCount;
}

void CMyWaveOut::OnWaveOutDone(HWAVEOUT /*device*/, unsigned message, std::uintptr_t /*instance*/,
                               std::uintptr_t param1, std::uintptr_t /*param2*/) {
    if (message != WOM_DONE || param1 == 0) {
        return;
    }
    // Takes no lock_, since CloseLocked holds it while waveOutReset hands the buffers back.
    BusyFlag(*reinterpret_cast<WAVEHDR*>(param1)).store(0);
}

int CMyWaveOut::SetVolume(std::uint32_t volume) {
    // Under the lock so that a concurrent Close cannot free the device in between.
    std::lock_guard guard(lock_);
    if (device_ == nullptr) {
        return 0;
    }
    return waveOutSetVolume(device_, volume) == MMSYSERR_NOERROR ? 1 : 0;
}

void CMyWaveOut::Close() {
    std::lock_guard guard(lock_);
    CloseLocked();
}

bool CMyWaveOut::IsOpen() {
    std::lock_guard guard(lock_);
    return device_ != nullptr;
}

void CMyWaveOut::CloseLocked() {
    if (device_ == nullptr) {
        return;
    }
    // The reset returns every queued buffer; only then are the blocks released.
    waveOutReset(device_);
    for (int i = 0; i < kBufferCount; ++i) {
        waveOutUnprepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    }
    waveOutClose(device_);
    // Null marks the player closed, so a second Close, or the destructor after Close, returns
    // early.
    device_ = nullptr;
    for (int i = 0; i < kBufferCount; ++i) {
        delete[] blocks_[i];
        blocks_[i] = nullptr;
        headers_[i] = WAVEHDR{};
    }
}
