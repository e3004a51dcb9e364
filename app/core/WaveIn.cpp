/*
 * Captures sound from the default input device into four buffers that circulate between the device
 * and one thread. Start launches the thread, opens the device with messages_ as its notification
 * target and queues the buffers; CaptureThread takes filled ones from messages_, passes their
 * bytes to the callback and returns them through RequeueFrom. Both sides share the atomic device_,
 * where null tells Start that it may open and RequeueFrom that there is no device to return a
 * buffer to.
 */
#include "core/WaveIn.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>

#include "core/CoreMessageBox.h"

CWaveIn::CWaveIn() = default;

CWaveIn::~CWaveIn() {
    StopThread();
    HWAVEIN device = device_.exchange(nullptr);
    if (device != nullptr) {
        waveInReset(device);
        waveInClose(device);
    }
    FreeBuffers();
}

void CWaveIn::SetBufferSize(int bytes) {
    // Read by the next Start only; a size of zero or less makes that Start fail with -1.
    buffer_bytes_ = bytes;
}

void CWaveIn::StopThread() {
    running_ = false;
    pause_changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

int CWaveIn::Start(WAVEFORMATEX format, DataCallback callback, void* context) {
    if (device_.load() != nullptr) {
        return -8;
    }
    // A start that failed after creating its thread leaves thread_ joinable, and assigning over a
    // joinable std::thread ends the process.
    StopThread();
    messages_.Clear();
    FreeBuffers();
    callback_ = callback;
    context_ = context;
    format_ = format;
    running_ = true;
    try {
        thread_ = std::thread([this] { CaptureThread(); });
    } catch (const std::system_error&) {
        running_ = false;
        ShowCoreMessageBox("Create Thread Failed!", "");
        return -1;
    }

    HWAVEIN device = nullptr;
    if (waveInOpen(&device, WAVE_MAPPER, &format_, &messages_) != MMSYSERR_NOERROR) {
        return -2;
    }
    auto fail = [&](int code) {
        waveInReset(device);
        for (int i = 0; headers_ != nullptr && i < buffer_count_; ++i) {
            waveInUnprepareHeader(device, &headers_[i], sizeof(WAVEHDR));
        }
        waveInClose(device);
        return code;
    };
    if (buffer_bytes_ <= 0) {
        return fail(-1);
    }
    headers_ = new (std::nothrow) WAVEHDR[static_cast<std::size_t>(buffer_count_)];
    if (headers_ == nullptr) {
        return fail(-1);
    }
    for (int i = 0; i < buffer_count_; ++i) {
        char* block = new (std::nothrow) char[static_cast<std::size_t>(buffer_bytes_)];
        if (block == nullptr) {
            return fail(-1);
        }
        headers_[i] = WAVEHDR{};
        headers_[i].lpData = block;
        headers_[i].dwBufferLength = static_cast<std::uint32_t>(buffer_bytes_);
        headers_[i].dwLoops = 1;
        if (waveInPrepareHeader(device, &headers_[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            return fail(-4);
        }
        if (waveInAddBuffer(device, &headers_[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            return fail(-9);
        }
    }
    // Published before recording begins: RequeueFrom gives up on a buffer while device_ is null,
    // so an early one would drop out of circulation.
    device_ = device;
    if (waveInStart(device) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        return fail(-10);
    }
    return 0;
}

// Returns the step that failed so that a retry resumes there: when waveInAddBuffer fails the
// answer is 3, and the next call with 3 skips unprepare and prepare.
int CWaveIn::RequeueFrom(int step, WAVEHDR* header) {
    HWAVEIN device = device_.load();
    if (device == nullptr) {
        return 0;
    }
    if (step <= 1 && waveInUnprepareHeader(device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        return 1;
    }
    if (step <= 2 && waveInPrepareHeader(device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        return 2;
    }
    if (waveInAddBuffer(device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        return 3;
    }
    return 0;
}

void CWaveIn::CaptureThread() {
    int unfinished_step = 0;
    WAVEHDR* unfinished_header = nullptr;
    // Only StopThread ends the pause early, not arriving data. At 3200 bytes of 8 kHz 16-bit mono
    // a buffer lasts 200 ms, so the other three cover a full pause.
    auto pause = [this] {
        std::unique_lock guard(pause_lock_);
        pause_changed_.wait_for(guard, std::chrono::milliseconds(kIdlePauseMs),
                                [this] { return !running_.load(); });
    };
    while (running_) {
        // Only one unfinished header is remembered, so it must be dealt with before another
        // message is taken.
        if (unfinished_step != 0) {
            unfinished_step = RequeueFrom(unfinished_step, unfinished_header);
            if (unfinished_step != 0) {
                pause();
                continue;
            }
        }
        WaveMessage message;
        if (!messages_.Peek(message)) {
            pause();
            continue;
        }
        if (message.message != MM_WIM_DATA || message.header == nullptr) {
            continue;
        }
        if (message.header->dwBytesRecorded > 0 && callback_ != nullptr) {
            callback_(context_, message.header->lpData,
                      static_cast<int>(message.header->dwBytesRecorded));
        }
        unfinished_header = message.header;
        unfinished_step = RequeueFrom(1, message.header);
    }
}

int CWaveIn::Stop() {
    // Joins before the reset, so that buffers the reset returns are not queued again. Called from
    // the callback, the thread would be joining itself.
    StopThread();
    stopping_ = true;
    HWAVEIN device = device_.load();
    if (device == nullptr) {
        stopping_ = false;
        return -3;
    }
    if (waveInReset(device) != MMSYSERR_NOERROR || waveInStop(device) != MMSYSERR_NOERROR) {
        waveInClose(device);
        device_ = nullptr;
        stopping_ = false;
        return -6;
    }
    for (int i = 0; headers_ != nullptr && i < buffer_count_; ++i) {
        waveInUnprepareHeader(device, &headers_[i], sizeof(WAVEHDR));
    }
    waveInClose(device);
    device_ = nullptr;
    // Queued messages point at the headers, so they go before the memory does.
    messages_.Clear();
    FreeBuffers();
    stopping_ = false;
    return 0;
}

void CWaveIn::FreeBuffers() {
    if (headers_ == nullptr) {
        return;
    }
    for (int i = 0; i < buffer_count_; ++i) {
        delete[] headers_[i].lpData;
    }
    delete[] headers_;
    headers_ = nullptr;
}
