/*
 * Plays a recorded time span of one camera channel and hands it on as SDK frames. Start opens the
 * library's playback and registers two callbacks: OnFrame brings raw frames and OnStatus tells the
 * library whether to send more. OnFrame queues frames while there is no sink and otherwise passes
 * them to converter_, whose output reaches the sink through Deliver. Where both locks are held,
 * convertLock_ is taken before lock_. A registry maps play handles to playbacks, and its stop
 * functions empty it before they stop anything.
 */
#include "corvane/CameraPlayback.h"

#include <map>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"

namespace corvane {

namespace {

// When the queue is full, new frames are dropped and the oldest are kept, so the start of the span
// survives.
constexpr std::size_t kWaitingFrames = 256;

struct Entry {
    int deviceHandle = 0;
    std::shared_ptr<CameraPlayback> play;
};

std::mutex entriesLock;
std::map<int, Entry>& Entries() {
    static std::map<int, Entry> entries;
    return entries;
}

}  // namespace

// The converter calls back into this object through the captured pointer, which stays valid
// because the class can't be copied.
CameraPlayback::CameraPlayback(int loginId, int channel, std::uint32_t start, std::uint32_t end)
    : loginId_(loginId),
      channel_(channel),
      start_(start),
      end_(end),
      converter_(
          loginId, channel, 0,
          [this](const RecFrameHeader& frame, const std::uint8_t* data) { Deliver(frame, data); }) {
}

CameraPlayback::~CameraPlayback() {
    Stop();
}

int CameraPlayback::Start() {
    CameraTimeSegment segment{};
    camproto::TimeSegmentSpan span;
    span.channel = static_cast<std::uint32_t>(channel_);
    span.start = start_;
    span.end = end_;
    camproto::EncodeTimeSegment(span, segment.bytes);
    std::int32_t values[3] = {};
    object_ = kx_net_startRemotePlayByTime(loginId_, segment, values);
    // With the login still up (status 1) the failure is reported as nothing found, otherwise as a
    // lost connection. object_ stays -1, so Stop makes no library call.
    if (object_ == -1) {
        return kx_net_getLoginStatus(loginId_) == 1 ? CORVANE::CORVANE_ERR_NOT_FOUND
                                                    : CORVANE::CORVANE_ERR_NOT_CONNECTED;
    }
    kx_net_registerServerPlayrecordDecodeCallback(object_, &CameraPlayback::OnFrame, this);
    kx_net_registerServerPlayrecordStatusCallback(object_, &CameraPlayback::OnStatus, this);
    return CORVANE::CORVANE_ERR_NONE;
}

void CameraPlayback::OnFrame(const std::uint8_t* data, std::int32_t size, void* user) {
    auto* self = static_cast<CameraPlayback*>(user);
    if (!data || size <= 0) {
        return;  // the connection ended: the playback is over
    }
    {
        // lock_ must be released before Convert: Deliver takes it again on this same thread, and a
        // std::mutex locked twice by one thread can deadlock.
        std::lock_guard<std::mutex> hold(self->lock_);
        if (!self->sink_) {
            if (self->waiting_.size() < kWaitingFrames) {
                self->waiting_.emplace_back(data, data + size);
            }
            return;
        }
    }
    std::lock_guard<std::mutex> convert(self->convertLock_);
    self->converter_.Convert(data, static_cast<std::size_t>(size));
}

std::int32_t CameraPlayback::OnStatus(void* user) {
    auto* self = static_cast<CameraPlayback*>(user);
    std::lock_guard<std::mutex> hold(self->lock_);
    // More only when there is someone to hand it to.
    return self->sink_ && !self->paused_.load() ? 1 : 0;
}

// Runs with convertLock_ held, from OnFrame or SetSink, so a sink must not call SetSink.
void CameraPlayback::Deliver(const RecFrameHeader& frame, const std::uint8_t* data) {
    if (frame.frameType == REC_FRAME_VIDEO) {
        // Microseconds become whole seconds: 5,900,000 gives 5. The time is stored before
        // haveTime_, so a reader that sees the flag also finds a time.
        osdSeconds_ = static_cast<std::uint32_t>(frame.timestampUs / 1000000u);
        haveTime_ = true;
    }
    // The sink is copied and called without lock_, so it may call code that needs that lock.
    FrameSink sink;
    {
        std::lock_guard<std::mutex> hold(lock_);
        sink = sink_;
    }
    if (sink) {
        sink(frame, data);
    }
}

// Taking convertLock_ first waits out a conversion in progress, so the old sink is no longer
// running when the new one is set. An empty sink leaves the queue alone, and later frames wait
// there again.
void CameraPlayback::SetSink(FrameSink sink) {
    std::lock_guard<std::mutex> convert(convertLock_);
    std::deque<std::vector<std::uint8_t>> waiting;
    {
        std::lock_guard<std::mutex> hold(lock_);
        sink_ = std::move(sink);
        if (sink_) {
            waiting.swap(waiting_);
        }
    }
    // Converted before any frame the playback thread brings meanwhile: it waits for the
    // conversion lock.
    for (const auto& frame : waiting) {
        converter_.Convert(frame.data(), frame.size());
    }
}

int CameraPlayback::Control(std::uint32_t command, std::uint32_t value) {
    std::int32_t code;
    switch (command) {
        case CORVANE::CORVANE_PLAY_PAUSE:
            code = camproto::PLAY_CODE_PAUSE;
            break;
        case CORVANE::CORVANE_PLAY_FORWARD:
            code = camproto::PLAY_CODE_FORWARD;
            break;
        case CORVANE::CORVANE_PLAY_BACKWARD:
            code = camproto::PLAY_CODE_BACKWARD;
            break;
        case CORVANE::CORVANE_PLAY_RESUME:
            code = camproto::PLAY_CODE_RESUME;
            break;
        case CORVANE::CORVANE_PLAY_STEP:
            code = camproto::PLAY_CODE_STEP;
            break;
        case CORVANE::CORVANE_PLAY_SEEK:
            code = camproto::PLAY_CODE_POSITION;
            break;
        default:
            return CORVANE::CORVANE_ERR_INVALID_PARAMETER;
    }
    // A seek hands value over as a time; the other commands pass it along with their play code.
    int result = code == camproto::PLAY_CODE_POSITION
                     ? kx_net_RemotePlayPositionByTime(object_, static_cast<std::int32_t>(value))
                     : kx_net_RemotePlayMode(object_, static_cast<std::int32_t>(value), code);
    if (result != 0) {
        return CORVANE::CORVANE_ERR_NOT_CONNECTED;
    }
    // The flag changes only after the camera accepted the command. A step leaves it as it was:
    // pause, then step, stays paused and OnStatus keeps answering 0, while forward, backward,
    // resume or a seek clears it.
    if (command == CORVANE::CORVANE_PLAY_PAUSE) {
        paused_ = true;
    } else if (command != CORVANE::CORVANE_PLAY_STEP) {
        paused_ = false;
    }
    return CORVANE::CORVANE_ERR_NONE;
}

// False until the first video frame has been delivered, and *seconds is then left untouched.
bool CameraPlayback::OsdTime(std::uint32_t* seconds) const {
    if (!haveTime_.load()) {
        return false;
    }
    *seconds = osdSeconds_.load();
    return true;
}

// The library call comes before lock_ is taken, since the thread it joins may need that lock in
// OnFrame. For the same reason a sink must not call Stop: the playback thread would wait for
// itself. A second call, as from the destructor, skips the library.
void CameraPlayback::Stop() {
    if (object_ != -1) {
        kx_net_stopRemotePlay(object_);  // joins the playback thread
        object_ = -1;
    }
    std::lock_guard<std::mutex> hold(lock_);
    sink_ = nullptr;
    waiting_.clear();
}

void AddCameraPlayback(int playHandle, int deviceHandle, std::shared_ptr<CameraPlayback> play) {
    std::lock_guard<std::mutex> hold(entriesLock);
    Entries()[playHandle] = Entry{deviceHandle, std::move(play)};
}

std::shared_ptr<CameraPlayback> FindCameraPlayback(int deviceHandle, int playHandle) {
    std::lock_guard<std::mutex> hold(entriesLock);
    auto it = Entries().find(playHandle);
    return it == Entries().end() || it->second.deviceHandle != deviceHandle ? nullptr
                                                                            : it->second.play;
}

// Hands over the playback without stopping it; that is left to the caller or to the destructor
// when the last reference goes. A handle of another device is treated as unknown.
std::shared_ptr<CameraPlayback> RemoveCameraPlayback(int deviceHandle, int playHandle) {
    std::lock_guard<std::mutex> hold(entriesLock);
    auto it = Entries().find(playHandle);
    if (it == Entries().end() || it->second.deviceHandle != deviceHandle) {
        return nullptr;
    }
    auto play = std::move(it->second.play);
    Entries().erase(it);
    return play;
}

void StopCameraPlaybacks(int loginId) {
    std::vector<std::shared_ptr<CameraPlayback>> taken;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        for (auto it = Entries().begin(); it != Entries().end();) {
            if (it->second.play->LoginId() == loginId) {
                taken.push_back(std::move(it->second.play));
                it = Entries().erase(it);
            } else {
                ++it;
            }
        }
    }
    // Stopped outside entriesLock, because Stop waits for a playback thread whose sink may be
    // looking up a handle.
    for (auto& play : taken) {
        play->Stop();
    }
}

void StopCameraPlaybacks() {
    std::map<int, Entry> entries;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        entries.swap(Entries());
    }
    for (auto& [handle, entry] : entries) {
        entry.play->Stop();
    }
}

}  // namespace corvane
