/*
 * Runs a two-way voice talk with one device. Start opens the microphone first and then the talk;
 * the first format frame to arrive sets up decoder, encoder and player. From then on received
 * audio is decoded to the player on the talk side, while captured chunks are encoded and sent on
 * the capture side. talkLock_ guards the codec's setup, use by incoming frames and release, but
 * the capture path does not take it and relies on codecReady_ and on the capture being stopped
 * before a release.
 */
#include "core/VoiceTalk.h"

#include <cstring>

#include "core/DeviceManager.h"

using namespace CORVANE;

namespace {

constexpr std::uint16_t kFormatTagALaw = 6;
constexpr std::uint16_t kFormatTagImaAdpcm = 17;
constexpr std::uint32_t kFrameTalkAudio = 3;
constexpr std::uint32_t kFrameTalkFormat = 7;

bool IsCodedTag(std::uint16_t tag) {
    return tag == kFormatTagALaw || tag == kFormatTagImaAdpcm;
}

// What the decoders give: 16-bit PCM at the recorder's rate and channel count.
WAVEFORMATEX PlayerFormatFor(const WAVEFORMATEX& talk) {
    std::uint16_t channels = talk.nChannels != 0 ? talk.nChannels : 1;
    std::uint32_t rate = talk.nSamplesPerSec != 0 ? talk.nSamplesPerSec : 8000;
    return MakePcmFormat(rate, channels, 16);
}

}  // namespace

CVoiceTalk::CVoiceTalk(CDeviceManager* manager) : manager_(manager) {}

CVoiceTalk::~CVoiceTalk() {
    if (running_.load()) {
        Stop();
    }
}

CDeviceManager& CVoiceTalk::Manager() {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

bool CVoiceTalk::Reset() {
    if (running_.load()) {
        return true;  // the running talk's codec stays until its Stop
    }
    std::lock_guard guard(talkLock_);
    ReleaseCodec();
    return true;
}

bool CVoiceTalk::Start(std::int32_t deviceId) {
    if (running_.load()) {
        return false;  // one talk at a time
    }
    {
        // The old codec is released before deviceId_ changes, because ReleaseCodec hands the
        // handles back under the stored id. Frames are accepted from here on, so one that arrives
        // while StartVoiceCom is still running is not lost.
        std::lock_guard guard(talkLock_);
        ReleaseCodec();  // whatever an earlier talk left is not this one's
        deviceId_ = deviceId;
        acceptingFrames_ = true;
    }
    // HandleCaptured drops chunks of another size, so the capture has to deliver exactly this many
    // bytes.
    capture_.SetBufferSize(kChunkBytes);
    if (capture_.Start(MakePcmFormat(), &CVoiceTalk::OnCaptured, this) != 0) {
        capture_.Stop();  // a capture thread of a half-done start
        std::lock_guard guard(talkLock_);
        acceptingFrames_ = false;
        return false;
    }
    if (Manager().StartVoiceCom(deviceId, &CVoiceTalk::OnTalkFrame, this) <= 0) {
        // Stops the capture before the codec goes, since a format frame may already have made an
        // encoder that the capture thread is using.
        capture_.Stop();
        std::lock_guard guard(talkLock_);
        acceptingFrames_ = false;
        ReleaseCodec();
        return false;
    }
    running_ = true;
    return true;
}

bool CVoiceTalk::Stop() {
    if (!running_.load()) {
        return true;
    }
    // The microphone first: once its thread is joined nothing encodes or sends any more.
    capture_.Stop();
    running_ = false;
    // Outside talkLock_: the stop joins the talk thread, which takes it.
    bool stopped = Manager().StopVoiceCom(deviceId_.load()) != 0;
    // Clean-up happens even when StopVoiceCom reports failure; only the return value tells the
    // caller. A frame arriving later finds acceptingFrames_ false and is dropped.
    std::lock_guard guard(talkLock_);
    acceptingFrames_ = false;
    ReleaseCodec();
    return stopped;
}

// Callers hold talkLock_. Swapping each handle for -1 means it is released once, however often
// this runs, and clearing formatKnown_ lets the next talk's format frame set up a new codec.
void CVoiceTalk::ReleaseCodec() {
    codecReady_ = false;
    const std::int32_t device = deviceId_.load();
    int decoder = decoder_.exchange(-1);
    int encoder = encoder_.exchange(-1);
    if (decoder > 0) {
        Manager().ReleaseAudioDecoder(device, decoder);
    }
    if (encoder > 0) {
        Manager().ReleaseAudioDecoder(device, encoder);  // releases encoders too
    }
    formatKnown_ = false;
    format_ = WAVEFORMATEX{};
    formatTag_ = 0;
}

void CVoiceTalk::OnTalkFrame(_corvane_frame_info info, const char* data, void* context) {
    static_cast<CVoiceTalk*>(context)->HandleTalkFrame(info, data);
}

void CVoiceTalk::OnCaptured(void* context, const char* data, int byteCount) {
    static_cast<CVoiceTalk*>(context)->HandleCaptured(data, byteCount);
}

void CVoiceTalk::HandleTalkFrame(const _corvane_frame_info& info, const char* data) {
    if (data == nullptr) {
        return;
    }
    const int length = static_cast<int>(info.dataLength);
    std::lock_guard guard(talkLock_);
    if (!acceptingFrames_) {
        return;
    }
    // Only the first complete format frame counts until the codec is released; repeats and short
    // ones are ignored. With a tag that is not coded no codec is made, so audio in both directions
    // is dropped.
    if (info.frameType == kFrameTalkFormat) {
        if (!formatKnown_ && length >= static_cast<int>(sizeof(WAVEFORMATEX))) {
            std::memcpy(&format_, data, sizeof(format_));
            formatKnown_ = true;
            formatTag_ = format_.wFormatTag;
            if (IsCodedTag(format_.wFormatTag)) {
                SetUpCodec(data, length);
            }
        }
        return;
    }
    if (info.frameType != kFrameTalkAudio || !formatKnown_ || !IsCodedTag(format_.wFormatTag) ||
        decoder_.load() <= 0 || length <= 0) {
        return;
    }
    int decodedBytes = 0;
    Manager().DecodeAudioFrame(deviceId_.load(), decoder_.load(), data, length, decoded_,
                               &decodedBytes);
    if (decodedBytes > kDecodeBufferBytes) {
        decodedBytes = 0;  // more than the buffer holds: not from this buffer
    }
    // Muting skips only the playback; frames are still decoded.
    if (!muted_.load() && decodedBytes > 0) {
        player_.Write(decoded_, decodedBytes);
    }
}

// Runs under talkLock_, held by HandleTalkFrame. The whole format frame goes to both codecs,
// including any bytes after the WAVEFORMATEX.
void CVoiceTalk::SetUpCodec(const char* data, int length) {
    const std::int32_t device = deviceId_.load();
    if (int old = decoder_.exchange(-1); old > 0) {
        Manager().ReleaseAudioDecoder(device, old);
    }
    decoder_ = Manager().InitAudioDecoder(device, data, length);
    if (int old = encoder_.exchange(-1); old > 0) {
        Manager().ReleaseAudioDecoder(device, old);
    }
    encoder_ = Manager().InitAudioEncoder(device, data, length);
    WAVEFORMATEX wanted = PlayerFormatFor(format_);
    if (!player_.IsOpen() || std::memcmp(&wanted, &playerFormat_, sizeof(wanted)) != 0) {
        player_.Open(wanted);  // a player of the same format stays open with its volume
        playerFormat_ = wanted;
    }
    // Stored last with release order: a capture thread that reads true with acquire also sees the
    // encoder handle stored above.
    codecReady_.store(true, std::memory_order_release);
}

void CVoiceTalk::HandleCaptured(const char* data, int byteCount) {
    if (!codecReady_.load(std::memory_order_acquire) || !IsCodedTag(formatTag_.load()) ||
        data == nullptr || byteCount != kChunkBytes) {
        return;
    }
    // No lock is needed for encoded_, which is touched only on the capture path here.
    const std::int32_t device = deviceId_.load();
    int encodedBytes = 0;
    if (Manager().EncodeAudioFrame(device, encoder_.load(), data, kChunkBytes, encoded_,
                                   &encodedBytes) != 1 ||
        encodedBytes <= 0 || encodedBytes > kEncodeBufferBytes) {
        return;  // nothing new in the buffer: nothing to send
    }
    Manager().VoiceComSendData(device, encoded_, static_cast<std::uint32_t>(encodedBytes));
}
