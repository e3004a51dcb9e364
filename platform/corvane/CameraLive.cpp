/*
 * Plays one camera channel and rewrites its frames as recorder frames. The library calls OnFrame,
 * Convert builds the recorder header and puts format packets ahead of the media, and Emit passes
 * the result to the sink and then to the tap. A watcher thread reopens a channel that has dropped
 * while its login is still up. Running plays sit in a table keyed by play handle and guarded by
 * playsLock; they are stopped only after being taken out of it.
 */
#include "corvane/CameraLive.h"

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"

namespace corvane {

namespace {

// Writes a 40-byte bitmap header: 24 bytes of fields, then 16 zeros for the ones left unset. The
// image size assumes 12 bits a pixel, so 1920 x 1080 gives 3110400.
std::vector<std::uint8_t> BitmapInfo(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    WireWriter w(out);
    w.U32(static_cast<std::uint32_t>(kBitmapInfoHeaderBytes));
    w.U32(width);
    w.U32(height);
    w.U16(1);
    w.U16(16);
    w.U32(kFourccH264);
    w.U32(width * height * 3 / 2);
    w.Zeros(16);
    return out;
}

// Writes an 18-byte wave format whose extra size is 0. A-law takes one byte a sample, so the block
// align equals the channel count, and 8000 Hz mono gives 8000 bytes a second.
std::vector<std::uint8_t> AlawFormat(std::uint32_t rate, std::uint16_t channels) {
    std::vector<std::uint8_t> out;
    WireWriter w(out);
    w.U16(kRecWaveFormatAlaw);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * channels);
    w.U16(channels);
    w.U16(8);
    w.U16(0);
    return out;
}

struct Play {
    int deviceHandle = 0;
    std::shared_ptr<CameraLive> live;
};

std::mutex playsLock;
std::map<int, Play>& Plays() {
    static std::map<int, Play> plays;
    return plays;
}

}  // namespace

CameraLive::CameraLive(int loginId, int channel, int streamKind, FrameSink sink)
    : loginId_(loginId), channel_(channel), streamKind_(streamKind), sink_(std::move(sink)) {}

CameraLive::~CameraLive() {
    Stop();
}

// `user` is the object Open registered, so that object must outlive the registration; Stop
// withdraws it.
void CameraLive::OnFrame(const std::uint8_t* data, std::int32_t length, std::int32_t channel,
                         void* user) {
    (void)channel;
    if (data && length > 0) {
        static_cast<CameraLive*>(user)->Convert(data, static_cast<std::size_t>(length));
    }
}

void CameraLive::Convert(const std::uint8_t* data, std::size_t size) {
    if (size < camproto::kFrameHeaderBytes) {
        return;
    }
    camproto::CameraFrameHeader in = camproto::DecodeFrameHeader(data);
    const std::uint8_t* body = data + camproto::kFrameHeaderBytes;
    RecFrameHeader out{};
    out.channel = static_cast<std::uint32_t>(channel_);
    out.frameRate = in.framesPerSecond;
    out.streamFlags = streamKind_ == 0 ? kRecStreamFlagMain : kRecStreamFlagSub;
    out.timestampUs = in.timeUs;
    if (in.frameType == camproto::FRAME_TYPE_AUDIO) {
        // The exchange lets just the first audio frame after an Open send the format packet. A
        // camera that leaves rate or channels at 0 is announced as 8000 Hz mono.
        if (!audioFormatSent_.exchange(true)) {
            auto format = AlawFormat(in.audioRate ? in.audioRate : 8000,
                                     in.audioChannels ? in.audioChannels : 1);
            out.frameType = REC_FRAME_AUDIO_FORMAT;
            out.dataLength = static_cast<std::uint32_t>(format.size());
            Emit(out, format.data());
        }
        out.frameType = REC_FRAME_AUDIO;
        out.dataLength = static_cast<std::uint32_t>(size - camproto::kFrameHeaderBytes);
        Emit(out, body);
        return;
    }
    const bool key = in.frameType == camproto::FRAME_TYPE_KEY ||
                     in.frameType == camproto::FRAME_TYPE_KEY_REFRESH;
    if (!key && in.frameType != camproto::FRAME_TYPE_DELTA) {
        return;  // a kind of frame the SDK does not hand on
    }
    out.width = in.width;
    out.height = in.height;
    // A size change needs a new format packet too. If 1920 x 1080 turns into 1280 x 720, delta
    // frames of the new size are dropped until a key frame brings it.
    if (!videoFormatSent_.load() || in.width != width_ || in.height != height_) {
        // A decoder starts from the format packet; a stream may only start with a key frame.
        if (!key) {
            return;
        }
        width_ = in.width;
        height_ = in.height;
        auto format = BitmapInfo(in.width, in.height);
        out.frameType = REC_FRAME_VIDEO_FORMAT;
        out.dataLength = static_cast<std::uint32_t>(format.size());
        Emit(out, format.data());
        videoFormatSent_ = true;
    }
    out.frameType = REC_FRAME_VIDEO;
    out.keyFrame = key ? 1 : 0;
    out.dataLength = static_cast<std::uint32_t>(size - camproto::kFrameHeaderBytes);
    Emit(out, body);
}

// The tap runs under tapLock_, so once SetTap returns, the old tap is no longer running. For the
// same reason a tap must not call SetTap itself: it would deadlock.
void CameraLive::Emit(const RecFrameHeader& frame, const std::uint8_t* data) {
    if (sink_) {
        sink_(frame, data);
    }
    std::lock_guard<std::mutex> hold(tapLock_);
    if (tap_) {
        tap_(frame, data);
    }
}

void CameraLive::SetTap(FrameSink tap) {
    std::lock_guard<std::mutex> hold(tapLock_);
    tap_ = std::move(tap);
}

int CameraLive::Open() {
    // Cleared on each open, so a reopened stream again starts with its format packets and a key
    // frame.
    videoFormatSent_ = false;
    audioFormatSent_ = false;
    // Registered before the stream opens, so that the first frames find a receiver. If the open
    // fails it is withdrawn, or the library would keep a pointer to this object.
    if (kx_net_registerChannelStreamCallback(loginId_, channel_, &CameraLive::OnFrame, this) != 0) {
        return CORVANE::CORVANE_ERR_NOT_CONNECTED;
    }
    if (kx_net_openChannelStream(loginId_, channel_, camproto::STREAM_TRANSPORT_TCP, streamKind_,
                                 0) != 0) {
        kx_net_registerChannelStreamCallback(loginId_, channel_, nullptr, nullptr);
        return CORVANE::CORVANE_ERR_CONNECT_FAILED;
    }
    return CORVANE::CORVANE_ERR_NONE;
}

int CameraLive::Start() {
    int error = Open();
    if (error != CORVANE::CORVANE_ERR_NONE) {
        return error;
    }
    // Set only after a successful open, because Stop uses it to decide whether there is a channel
    // to close.
    started_ = true;
    watcher_ = std::thread([this] { Watch(); });
    return CORVANE::CORVANE_ERR_NONE;
}

void CameraLive::Watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
        // The wait is at most 200 ms: an interval of 5000 polls every 200 ms, one of 50 every 50
        // ms, and 0 or less every 10 ms.
        int wait = ReconnectIntervalMs() < 200 ? ReconnectIntervalMs() : 200;
        wake_.wait_for(hold, std::chrono::milliseconds(wait > 0 ? wait : 10),
                       [this] { return stop_; });
        if (stop_) {
            break;
        }
        if (kx_net_getChannelStatus(loginId_, channel_) == 1 || !ReconnectEnabled() ||
            kx_net_getLoginStatus(loginId_) != 1) {
            continue;
        }
        // Open runs without the lock, so Stop can set stop_ meanwhile; the loop condition sees it
        // afterwards.
        hold.unlock();
        bool opened = Open() == CORVANE::CORVANE_ERR_NONE;
        hold.lock();
        if (opened) {
            ++reopens_;
        }
    }
}

// Only the first call does the work; a later one returns at once, even if the first is still
// closing. The watcher is joined before the channel is closed, otherwise it could reopen the
// channel behind the close.
void CameraLive::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) {
            return;
        }
        stop_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) {
        watcher_.join();
    }
    if (!started_) {
        return;  // a play that never opened leaves the channel alone
    }
    // Closing joins the library's receive thread: no frame comes after it.
    kx_net_closeChannelStream(loginId_, channel_, 0, 0);
    kx_net_registerChannelStreamCallback(loginId_, channel_, nullptr, nullptr);
}

bool CameraChannelPlaying(int loginId, int channel) {
    std::lock_guard<std::mutex> hold(playsLock);
    for (const auto& [handle, play] : Plays()) {
        if (play.live->LoginId() == loginId && play.live->Channel() == channel) {
            return true;
        }
    }
    return false;
}

// The returned pointer shares ownership, so the play stays valid for the caller even if it is
// removed from the table meanwhile.
std::shared_ptr<CameraLive> FindCameraLive(int loginId, int channel) {
    std::lock_guard<std::mutex> hold(playsLock);
    for (const auto& [handle, play] : Plays()) {
        if (play.live->LoginId() == loginId && play.live->Channel() == channel) {
            return play.live;
        }
    }
    return nullptr;
}

// Allows one play per login and channel; a second is turned down and the table stays as it was.
bool AddCameraLive(int playHandle, int deviceHandle, std::shared_ptr<CameraLive> live) {
    std::lock_guard<std::mutex> hold(playsLock);
    for (const auto& [handle, play] : Plays()) {
        if (play.live->LoginId() == live->LoginId() && play.live->Channel() == live->Channel()) {
            return false;
        }
    }
    Plays()[playHandle] = Play{deviceHandle, std::move(live)};
    return true;
}

// A handle that belongs to another device yields null and stays in place. The play comes back
// still running, so the caller has to stop it.
std::shared_ptr<CameraLive> RemoveCameraLive(int deviceHandle, int playHandle) {
    std::lock_guard<std::mutex> hold(playsLock);
    auto it = Plays().find(playHandle);
    if (it == Plays().end() || it->second.deviceHandle != deviceHandle) {
        return nullptr;
    }
    auto live = std::move(it->second.live);
    Plays().erase(it);
    return live;
}

void StopCameraLives(int loginId) {
    std::vector<std::shared_ptr<CameraLive>> taken;
    {
        std::lock_guard<std::mutex> hold(playsLock);
        for (auto it = Plays().begin(); it != Plays().end();) {
            if (it->second.live->LoginId() == loginId) {
                taken.push_back(std::move(it->second.live));
                it = Plays().erase(it);
            } else {
                ++it;
            }
        }
    }
    // Stopped outside playsLock: Stop waits for threads, and a frame handler that looks up a play
    // would otherwise deadlock with it.
    for (auto& live : taken) {
        live->Stop();
    }
}

void StopCameraLives() {
    std::map<int, Play> plays;
    {
        std::lock_guard<std::mutex> hold(playsLock);
        // The swap empties the table in one step, so lookups find none of these plays while they
        // are being stopped.
        plays.swap(Plays());
    }
    for (auto& [handle, play] : plays) {
        play.live->Stop();
    }
}

}  // namespace corvane
