/*
 * Runs two-way audio with a camera in one of two modes, chosen by whether a sink was given.
 * Without one, Start opens the local speaker and microphone, Hear decodes A-law to the speaker,
 * and a capture thread encodes the microphone and sends it. With a sink, Hear passes the coded
 * audio on as SDK frames and the caller supplies outgoing audio through Send. Stop ends the
 * threads before it releases the devices they use. A registry holds one talk per login.
 */
#include "corvane/CameraTalk.h"

#include <map>
#include <vector>

#include "camnet/Halvo.h"
#include "corvane/Corvane.h"

namespace corvane {

namespace {

constexpr std::size_t kCaptureBytes = 640;  // 40 ms of 8 kHz 16-bit PCM

std::mutex talksLock;
std::map<int, std::shared_ptr<CameraTalk>>& Talks() {
    static std::map<int, std::shared_ptr<CameraTalk>> talks;
    return talks;
}

}  // namespace

CameraTalk::CameraTalk(int loginId, FrameSink sink) : loginId_(loginId), sink_(std::move(sink)) {}

CameraTalk::~CameraTalk() {
    Stop();
}

int CameraTalk::Start() {
    // Done before the callback is registered, since Hear needs the decoder and speaker from the
    // first packet on. Either device may be null: the talk then runs without that direction.
    if (!sink_) {
        decoder_.Init(MakeALawFormat());
        WAVEFORMATEX pcm = MakePcmFormat();
        speaker_ = audio::CurrentBackend().OpenPlayback(pcm);
        microphone_ = audio::CurrentBackend().OpenCapture(pcm);
    }
    int result = kx_net_startDualTalk(loginId_);
    if (result != 0) {
        speaker_.reset();
        microphone_.reset();
        return result == -5 || result == -4 ? CORVANE::CORVANE_ERR_REFUSED
                                            : CORVANE::CORVANE_ERR_CONNECT_FAILED;
    }
    // Must be set before the capture thread starts, or its loop would end at once.
    running_ = true;
    // The start clears the library's talk callback: registered only now.
    kx_net_registerTalkStreamCallback(loginId_, &CameraTalk::OnAudio, this);
    if (microphone_) {
        capture_ = std::thread([this] { Capture(); });
    }
    return CORVANE::CORVANE_ERR_NONE;
}

void CameraTalk::OnAudio(std::int32_t zero, const std::uint8_t* data, std::int32_t length,
                         void* user) {
    (void)zero;
    if (data && length > 0) {
        static_cast<CameraTalk*>(user)->Hear(data, static_cast<std::size_t>(length));
    }
}

void CameraTalk::Hear(const std::uint8_t* data, std::size_t size) {
    if (!sink_) {
        // Each A-law byte decodes to one 16-bit sample, so 320 bytes in need 640 out.
        std::vector<std::uint8_t> pcm(size * 2);
        std::size_t pcmBytes = 0;
        if (speaker_ && decoder_.Decode(data, size, pcm.data(), pcm.size(), &pcmBytes) ==
                            AudioCodecStatus::Ok) {
            speaker_->Write(pcm.data(), pcmBytes);
        }
        return;
    }
    RecFrameHeader frame{};
    // The format goes out once, ahead of the first audio, so the sink knows how to read what
    // follows. The header is then reused with a new type and length.
    if (!formatSent_) {
        std::uint8_t format[kWaveFormatBytes];
        std::size_t bytes = WriteWaveFormat(MakeALawFormat(), format, sizeof(format));
        frame.frameType = REC_FRAME_TALK_FORMAT;
        frame.dataLength = static_cast<std::uint32_t>(bytes);
        sink_(frame, format);
        formatSent_ = true;
    }
    frame.frameType = REC_FRAME_TALK_AUDIO;
    frame.dataLength = static_cast<std::uint32_t>(size);
    sink_(frame, data);
}

void CameraTalk::Capture() {
    AudioEncoder encoder;
    encoder.Init(MakeALawFormat());
    std::uint8_t pcm[kCaptureBytes];
    // Half the PCM size: 640 bytes are 320 samples, one A-law byte each.
    std::uint8_t coded[kCaptureBytes / 2];
    while (running_) {
        {
            std::lock_guard<std::mutex> hold(captureLock_);
            if (!microphone_) {
                break;
            }
        }
        // Read blocks for the samples' time; Abort in Stop ends it early.
        if (!microphone_->Read(pcm, sizeof(pcm))) {
            break;
        }
        std::size_t bytes = 0;
        // running_ is tested again because Stop may have cleared it during the read. A block that
        // fails to encode is skipped and the loop goes on.
        if (running_ && encoder.Encode(pcm, sizeof(pcm), coded, sizeof(coded), &bytes) ==
                            AudioCodecStatus::Ok) {
            kx_net_sendAudioData(loginId_, coded, static_cast<std::int32_t>(bytes));
        }
    }
}

// A partly sent block counts as a lost connection too: 200 of 320 bytes is an error.
int CameraTalk::Send(const std::uint8_t* data, std::size_t size) {
    int sent = kx_net_sendAudioData(loginId_, data, static_cast<std::int32_t>(size));
    return sent == static_cast<int>(size) ? CORVANE::CORVANE_ERR_NONE
                                          : CORVANE::CORVANE_ERR_NOT_CONNECTED;
}

// The order matters: clearing running_ and aborting the read let the capture thread finish, and
// the library's talk thread ends before the speaker it writes to is released. A sink must not call
// this, as its thread would wait for itself. A repeated call, or one after a failed Start, skips
// the library.
void CameraTalk::Stop() {
    bool wasRunning = running_.exchange(false);
    if (microphone_) {
        microphone_->Abort();
    }
    if (capture_.joinable()) {
        capture_.join();
    }
    if (wasRunning) {
        kx_net_stopDualTalk(loginId_);  // joins the talk thread: no sink call after it
        kx_net_registerTalkStreamCallback(loginId_, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> hold(captureLock_);
    microphone_.reset();
    speaker_.reset();
}

// False when the login already has a talk, which stays in place. std::move is only a cast here, so
// LoginId() still reads a valid pointer.
bool AddCameraTalk(std::shared_ptr<CameraTalk> talk) {
    std::lock_guard<std::mutex> hold(talksLock);
    return Talks().emplace(talk->LoginId(), std::move(talk)).second;
}

std::shared_ptr<CameraTalk> FindCameraTalk(int loginId) {
    std::lock_guard<std::mutex> hold(talksLock);
    auto it = Talks().find(loginId);
    return it == Talks().end() ? nullptr : it->second;
}

// The talk is handed over still running; the caller stops it, or its destructor does.
std::shared_ptr<CameraTalk> RemoveCameraTalk(int loginId) {
    std::lock_guard<std::mutex> hold(talksLock);
    auto it = Talks().find(loginId);
    if (it == Talks().end()) {
        return nullptr;
    }
    auto talk = std::move(it->second);
    Talks().erase(it);
    return talk;
}

void StopCameraTalks() {
    std::map<int, std::shared_ptr<CameraTalk>> talks;
    {
        std::lock_guard<std::mutex> hold(talksLock);
        talks.swap(Talks());
    }
    // The map was emptied under the lock, and the stops run without it because each may wait for
    // threads.
    for (auto& [login, talk] : talks) {
        talk->Stop();
    }
}

}  // namespace corvane
