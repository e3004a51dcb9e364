/*
 * Serves the playback mailbox on one worker thread and feeds the recorder's played frames to the
 * decode, display and audio libraries from the SDK's own callback threads. Both sides meet in the
 * session list and the audio selection under `lock_`, with the play handle as the key that ties a
 * frame to its session. Calls that may wait for the recorder are made on copies taken from the
 * list, outside that lock, because a callback may need it before the call can finish. Init comes
 * before Start, and Stop before Release. A session retired by the device manager is posted to the
 * same mailbox, so the list grows and shrinks on the worker thread alone.
 */
#include "core/PlaybackWorker.h"

#include <cstring>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/FramePath.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "decode/Decode.h"
#include "display/Display.h"
#include "tessel/Layout.h"

using namespace CORVANE;

namespace {

constexpr std::int32_t kStopDeviceOffset = 20;  // the device id of a stop request's ChannelRef

DecodeRetry g_decodeRetry{500, 5};

}  // namespace

void SetPlaybackDecodeRetry(int retries, int waitMs) {
    g_decodeRetry.Set(retries, waitMs);
}

int PlaybackDecodeRetries() {
    return g_decodeRetry.retries;
}

int PlaybackDecodeRetryWaitMs() {
    return g_decodeRetry.waitMs;
}

// ---- lifetime ------------------------------------------------------------------------------

CPlaybackWorker::CPlaybackWorker() = default;

CPlaybackWorker::~CPlaybackWorker() {
    // The device manager is unfollowed first, so that it does not call a listener whose thread is
    // already going down.
    followed_.Drop();
    Stop();
}

bool CPlaybackWorker::Init(CMessageBus* bus, CDeviceManager* manager) {
    followed_.Drop();
    bus_ = bus;
    manager_ = manager;
    {
        std::lock_guard guard(lock_);
        audioBuffer_.assign(kAudioBufferBytes, 0);
        audioLength_ = 0;
        selectedAudio_ = AudioSelection{};
    }
    // Following comes last, once the pointers and audio state that a session notice leads to are
    // in place. A null bus or manager still gives true here; Start is where it is refused.
    if (bus_ != nullptr && manager_ != nullptr) {
        followed_.Follow(manager_);
    }
    return true;
}

bool CPlaybackWorker::Init() {
    return Init(&GetMessageBus(), &GetDeviceManager());
}

bool CPlaybackWorker::Start() {
    if (loop_.IsRunning()) {
        return true;
    }
    if (bus_ == nullptr || manager_ == nullptr) {
        return false;
    }
    // A player that does not open leaves the start to go on: requests and video work without
    // sound. The full volume set here is the same word as VolumeWord(100).
    if (player_.Open(MakePcmFormat()) != 0) {
        player_.SetVolume(0xFFFFFFFFu);
    }
    {
        std::lock_guard guard(lock_);
        selectedChannel_ = -1;
        audioMask_ = 0;
    }
    return loop_.Start(bus_, [this](BusMessage& request) {
        try {
            Handle(request);
        } catch (...) {
            // The request is lost, not its sender: a waiting window gets a failure.
            ReplyFailure(request);
        }
        return false;
    });
}

void CPlaybackWorker::Stop() {
    loop_.Stop();
    {
        // The loop has ended, but callbacks of running playbacks may still arrive. Audio frames
        // are played with `lock_` held and only for the selected channel, so resetting the channel
        // under the lock keeps later ones away from the player before it is closed.
        std::lock_guard guard(lock_);
        selectedChannel_ = -1;
    }
    player_.Close();
}

void CPlaybackWorker::Release() {
    followed_.Drop();
    std::lock_guard guard(lock_);
    // An audio frame that comes after this finds the buffer shorter than kAudioBufferBytes and is
    // dropped by HandleAudioFrame. Init has to run again before playback can be heard.
    audioBuffer_.clear();
    audioBuffer_.shrink_to_fit();
    audioLength_ = 0;
}

std::uint32_t CPlaybackWorker::VolumeWord(std::int32_t percent) {
    const std::uint32_t clamped = percent < 0     ? 0u
                                  : percent > 100 ? 100u
                                                  : static_cast<std::uint32_t>(percent);
    // Integer division rounds down: 50 percent gives 50 * 65535 / 100 = 32767 (0x7FFF), and the
    // word becomes 0x7FFF7FFF. Values outside 0 to 100 were clamped above, so -5 counts as 0 and
    // 150 as 100, and the largest result, 0xFFFFFFFF, still fits in 32 bits.
    const std::uint32_t level = clamped * 65535u / 100u;
    return level * 65536u + level;
}

void CPlaybackWorker::SetDeviceTypeQuery(DeviceTypeQuery query) {
    std::lock_guard guard(typeQueryLock_);
    typeQuery_ = std::move(query);
}

int CPlaybackWorker::DeviceType(std::int32_t deviceId) {
    {
        // The query runs with this lock held, so it must not call SetDeviceTypeQuery itself: the
        // mutex is not recursive. The device manager is asked only after the lock is released.
        std::lock_guard guard(typeQueryLock_);
        if (typeQuery_) {
            return typeQuery_(deviceId);
        }
    }
    return manager_->GetDeviceType(deviceId);
}

PlaybackFrameCounters CPlaybackWorker::GetFrameCounters() {
    std::lock_guard guard(lock_);
    return counters_;
}

std::vector<PlaybackSession> CPlaybackWorker::GetSessions() {
    // Returning a copy lets callers go through the list while StopSession takes the lock and
    // erases from it.
    std::lock_guard guard(lock_);
    return sessions_;
}

// ---- requests ------------------------------------------------------------------------------

void CPlaybackWorker::Handle(const BusMessage& request) {
    // Each value reply is four bytes wide. Audio requests and retired-session notices are handled
    // without any reply, so a sender must not wait for one.
    switch (request.Type()) {
        case BUS_PLAYBACK_START: {
            const std::int32_t result = StartPlayback(request);
            bus_->Reply(request, &result, sizeof(result));
            return;
        }
        case BUS_PLAYBACK_STOP:
            // The reply goes out after StopPlayback has returned, so a sender that waits for it
            // knows the stop has been carried out.
            StopPlayback(request);
            bus_->Reply(request, nullptr, 0);
            return;
        case BUS_PLAYBACK_CONTROL: {
            const std::int32_t result = Control(request);
            bus_->Reply(request, &result, sizeof(result));
            return;
        }
        case BUS_PLAYBACK_OSD_TIME: {
            const std::uint32_t seconds = OsdTime(request);
            bus_->Reply(request, &seconds, sizeof(seconds));
            return;
        }
        case BUS_PLAYBACK_AUDIO:
            Audio(request);
            return;
        case BUS_SESSION_RETIRED: {
            std::int32_t sdkDeviceHandle = 0;
            ReadBusRecord(request, sdkDeviceHandle);
            SessionRetired(request.parameter, sdkDeviceHandle);
            return;
        }
        case BUS_AUDIO_CHANNELS: {
            std::uint32_t mask = 0;
            {
                std::lock_guard guard(lock_);
                mask = audioMask_;
            }
            bus_->Reply(request, &mask, sizeof(mask));
            return;
        }
        default:
            // Not ours: an empty answer keeps a waiting sender from blocking for ever (a
            // posted request gets none).
            bus_->Reply(request, nullptr, 0);
            return;
    }
}

void CPlaybackWorker::ReplyFailure(const BusMessage& request) {
    // This runs inside the catch handler of the request loop, so a second exception, for instance
    // from Reply, must not leave it.
    try {
        switch (request.Type()) {
            case BUS_PLAYBACK_START: {
                // A zero here would read as PLAYBACK_START_OK, so a failed start needs a real
                // error code. For the requests below, zero already means refused, no time or no
                // audio channels.
                const std::int32_t error = CORVANE_ERR_REFUSED;
                bus_->Reply(request, &error, sizeof(error));
                return;
            }
            case BUS_PLAYBACK_CONTROL:
            case BUS_PLAYBACK_OSD_TIME:
            case BUS_AUDIO_CHANNELS: {
                const std::int32_t none = 0;
                bus_->Reply(request, &none, sizeof(none));
                return;
            }
            case BUS_PLAYBACK_AUDIO:
                return;
            default:
                bus_->Reply(request, nullptr, 0);
                return;
        }
    } catch (...) {
        // Nothing more can be done for this request.
    }
}

std::int32_t CPlaybackWorker::StartPlayback(const BusMessage& request) {
    {
        std::lock_guard guard(lock_);
        // Cleared before the request is checked, so even a start that is refused empties the mask.
        // The channels' bits come back as their audio format frames arrive.
        audioMask_ = 0;
    }
    PlaybackStartRequest start{};
    // The count comes from the sender and must fit the bytes that really follow the header.
    // Dividing those bytes by the entry size, rather than multiplying the count, keeps a huge
    // count from overflowing: if four whole entries and a few spare bytes follow, the quotient is
    // 4 and a count of 5 is refused.
    if (!ReadBusRecord(request, start) || start.count < 1 ||
        start.count > (request.DataLength() - static_cast<std::int32_t>(sizeof(start))) /
                          static_cast<std::int32_t>(sizeof(ChannelRef))) {
        return CORVANE_ERR_INVALID_PARAMETER;
    }
    std::vector<ChannelRef> entries(static_cast<std::size_t>(start.count));
    std::memcpy(entries.data(), request.Data() + sizeof(start),
                entries.size() * sizeof(ChannelRef));
    // The first entry names the device for the whole playback; from the other entries only the
    // channel is used.
    const std::int32_t deviceId = entries[0].deviceId;
    if (deviceId == 0) {
        return CORVANE_ERR_INVALID_PARAMETER;  // nothing to play
    }
    // A device without a session is answered as disconnected: the SDK's last error of this
    // thread would tell of some earlier call.
    if (manager_->GetLoginId(deviceId) <= 0) {
        return CORVANE_ERR_NOT_CONNECTED;
    }
    PlaybackSession session;
    session.deviceId = deviceId;
    session.channels.reserve(entries.size());
    for (const ChannelRef& entry : entries) {
        session.channels.push_back(entry.channel);
    }

    // A device that is not a recorder keeps one playback at a time and forgets the others:
    // they are stopped first, so that none goes on running unseen.
    if (DeviceType(deviceId) != CORVANE_DEVICE_RECORDER) {
        // The loop runs over a copy because StopSession erases from `sessions_`.
        for (const PlaybackSession& earlier : GetSessions()) {
            StopSession(earlier);
        }
    }

    session.playHandle =
        manager_->PlayBackByTime(deviceId, session.channels.data(),
                                 static_cast<int>(session.channels.size()), start.start, start.end);
    if (session.playHandle <= 0) {
        const int error = manager_->GetLastError();
        // The start has failed whatever the last error says, so CORVANE_ERR_NONE is replaced by a
        // refusal.
        return error != CORVANE_ERR_NONE ? error : CORVANE_ERR_REFUSED;
    }

    // Listed, bound and started before the callback is set: the recorder delivers nothing
    // until then, so the channels' format frames find their decode and display channels.
    {
        std::lock_guard guard(lock_);
        // The list gets its own copy. From here on the callback changes only that copy (audio
        // decoder, key frame flags), while the local `session` keeps its initial values.
        sessions_.push_back(session);
    }
    const std::size_t count = session.channels.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Windows follow the request order: with a first window of 4 and three channels, the
        // channels go to windows 4, 5 and 6. The layout is refreshed once, after the last binding.
        LAYOUT_BindPortVideoStream(
            static_cast<std::uint16_t>(start.firstWindow + static_cast<std::int32_t>(i)), deviceId,
            static_cast<std::int16_t>(session.channels[i]), kPlaybackVideoStream);
    }
    RefreshDisplayLayout();
    for (std::int32_t channel : session.channels) {
        DECODE_Start(deviceId, channel, kPlaybackVideoStream);
        DISPLAY_Start(deviceId, channel, kPlaybackVideoStream);
    }
    // The SDK gets a plain pointer to this worker as context, so the worker must outlive each
    // playback that is still delivering frames.
    if (CORVANE_SetPlayDataCallBack(manager_->GetDeviceHandle(deviceId), session.playHandle,
                                    &CPlaybackWorker::OnPlaybackFrame, this) == 0) {
        // The session went away meanwhile: nothing would ever be shown.
        const int error = manager_->GetLastError();
        // The error is read before this call, since the SDK calls made while stopping could
        // replace it. StopSession also undoes the listing, the bindings and the decode and display
        // starts made above.
        StopSession(session);
        return error != CORVANE_ERR_NONE ? error : CORVANE_ERR_NOT_CONNECTED;
    }
    return PLAYBACK_START_OK;
}

void CPlaybackWorker::StopPlayback(const BusMessage& request) {
    std::int32_t deviceId = 0;
    if (!ReadBusRecord(request, deviceId, kStopDeviceOffset) || deviceId == 0) {
        return;
    }
    PlaybackSession session;
    {
        std::lock_guard guard(lock_);
        bool found = false;
        // The first match is the device's earliest started playback, and one request stops just
        // that one. It is copied out because StopSession takes the lock itself.
        for (const PlaybackSession& candidate : sessions_) {
            if (candidate.deviceId == deviceId) {
                session = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            return;
        }
    }
    StopSession(session);
}

void CPlaybackWorker::OnSessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    // The device id travels as the message parameter and the old SDK handle as the record; Handle
    // unpacks both and passes them to SessionRetired.
    bus_->PostMessageRecord(MAILBOX_PLAYBACK, MAILBOX_PLAYBACK, 0, deviceId, BUS_SESSION_RETIRED,
                            &sdkDeviceHandle, sizeof(sdkDeviceHandle));
}

void CPlaybackWorker::OnSessionAttached(std::int32_t deviceId) {
    (void)deviceId;  // a playback is started again by the operator only
}

void CPlaybackWorker::SessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    bool ended = false;
    // Unlike a stop request, this ends every playback of the device, as they all ran on the login
    // that is gone.
    for (const PlaybackSession& session : GetSessions()) {
        if (session.deviceId == deviceId) {
            StopSession(session, sdkDeviceHandle);
            ended = true;
        }
    }
    if (ended) {
        DISPLAY_Refresh();
    }
}

void CPlaybackWorker::StopSession(const PlaybackSession& session, std::int32_t retiredSdkHandle) {
    {
        std::lock_guard guard(lock_);
        if (selectedAudio_.playHandle != 0 && selectedAudio_.playHandle == session.playHandle) {
            // The empty selection has decoder 0, which HandleAudioFrame rejects. Frames still
            // arriving during the stop are therefore not played, and the selection no longer names
            // a decoder that is about to be released.
            selectedAudio_ = AudioSelection{};
        }
    }
    // Outside the lock: the stop waits for the playback's callback, which takes the lock. No
    // callback of this playback runs once it returned, so its decoder is free to release.
    if (retiredSdkHandle > 0) {
        CORVANE_StopPlayBack(retiredSdkHandle, session.playHandle);
    } else {
        manager_->StopPlayBack(session.deviceId, session.playHandle);
    }
    std::int32_t audioDecoder = -1;
    {
        std::lock_guard guard(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if (it->playHandle == session.playHandle) {
                // The decoder is taken from the listed entry, not from `session`: that copy may be
                // older than the audio format frame that created or renewed the decoder. Reading
                // it after the stop means no callback can change it any more.
                audioDecoder = it->audioDecoder;
                sessions_.erase(it);
                break;
            }
        }
    }
    if (audioDecoder > 0) {
        manager_->ReleaseAudioDecoder(session.deviceId, audioDecoder);
    }
    for (std::int32_t channel : session.channels) {
        DECODE_Stop(session.deviceId, channel, kPlaybackVideoStream);
        DISPLAY_Stop(session.deviceId, channel, kPlaybackVideoStream);
    }
    for (std::int32_t channel : session.channels) {
        LAYOUT_UnbindVideoStream(session.deviceId, static_cast<std::int16_t>(channel),
                                 kPlaybackVideoStream);
    }
    RefreshDisplayLayout();
}

std::int32_t CPlaybackWorker::Control(const BusMessage& request) {
    PlaybackControlRequest control{};
    if (!ReadBusRecord(request, control)) {
        return PLAYBACK_CONTROL_REFUSED;
    }
    std::vector<std::int32_t> handles;
    {
        std::lock_guard guard(lock_);
        for (const PlaybackSession& session : sessions_) {
            if (session.deviceId == control.deviceId) {
                handles.push_back(session.playHandle);
            }
        }
    }
    // The SDK's calls wait for the recorder's answer: made without the lock.
    int result = 0;
    for (std::int32_t handle : handles) {
        // Each playback of the device gets the command, and the one started last decides the
        // answer. Without a playback the loop does not run and the result stays 0, which is
        // answered as refused.
        result =
            manager_->PlayBackControl(control.deviceId, handle, control.command, control.value);
    }
    return result != 0 ? PLAYBACK_CONTROL_ACCEPTED : PLAYBACK_CONTROL_REFUSED;
}

std::uint32_t CPlaybackWorker::OsdTime(const BusMessage& request) {
    std::int32_t deviceId = 0;
    if (!ReadBusRecord(request, deviceId)) {
        return 0;
    }
    std::vector<std::int32_t> handles;
    {
        std::lock_guard guard(lock_);
        for (const PlaybackSession& session : sessions_) {
            if (session.deviceId == deviceId) {
                handles.push_back(session.playHandle);
            }
        }
    }
    std::uint32_t time = 0;
    for (std::int32_t handle : handles) {
        std::uint32_t seconds = 0;
        // As in Control, the device's last started playback gives the answer. Zero stands for no
        // playback, an unreadable request or a failed query.
        time = manager_->GetPlayBackOsdTime(deviceId, handle, &seconds) != 0 ? seconds : 0;
    }
    return time;
}

void CPlaybackWorker::Audio(const BusMessage& request) {
    AudioControl control{};
    if (!ReadBusRecord(request, control)) {
        return;
    }
    if ((control.flags & AUDIO_CONTROL_SELECT) != 0) {
        std::lock_guard guard(lock_);
        // The old selection goes first, so choosing a channel that is not being played leaves
        // playback silent.
        selectedAudio_ = AudioSelection{};
        selectedChannel_ = -1;
        for (const PlaybackSession& session : sessions_) {
            if (session.deviceId != control.deviceId) {
                continue;
            }
            for (std::int32_t channel : session.channels) {
                if (channel == control.channel) {
                    // The decoder may still be -1 if the playback has not announced its audio
                    // format. The selection holds all the same, and HandleAudioFormat fills in the
                    // decoder later.
                    selectedAudio_ =
                        AudioSelection{session.playHandle, session.deviceId, session.audioDecoder};
                    selectedChannel_ = channel;
                    break;
                }
            }
            break;  // only the device's first playback is looked at
        }
    }
    // The flags are independent and one request may carry several. Setting a volume unmutes, and
    // mute is applied after it, so a request with both flags and a nonzero `mute` sets the level
    // and ends muted.
    if ((control.flags & AUDIO_CONTROL_VOLUME) != 0) {
        player_.SetVolume(VolumeWord(control.volumePercent));
        muted_ = false;
    }
    if ((control.flags & AUDIO_CONTROL_MUTE) != 0) {
        muted_ = control.mute != 0;
    }
}

// ---- frame path ----------------------------------------------------------------------------

void CPlaybackWorker::OnPlaybackFrame(int playHandle, _corvane_frame_info info, const char* data,
                                      void* context) {
    // The caller is an SDK thread, so no exception may leave this function.
    try {
        static_cast<CPlaybackWorker*>(context)->HandleFrame(playHandle, info, data);
    } catch (...) {
        // The frame is lost; the lock was released on the way out and the playback goes on.
    }
}

PlaybackSession* CPlaybackWorker::FindSession(int playHandle) {
    // The caller must hold `lock_`, and the pointer is good only while it stays held: a start or
    // stop on the worker thread can move or erase the vector's elements.
    for (PlaybackSession& session : sessions_) {
        if (session.playHandle == playHandle) {
            return &session;
        }
    }
    return nullptr;
}

void CPlaybackWorker::HandleFrame(int playHandle, const _corvane_frame_info& info,
                                  const char* data) {
    // A null pointer is accepted only for a frame that claims no data.
    if (data == nullptr && info.dataLength != 0) {
        return;
    }
    std::unique_lock lock(lock_);
    PlaybackSession* session = FindSession(playHandle);
    // Frames of a playback that is not in the list, such as one already taken out by StopSession,
    // are dropped.
    if (session == nullptr) {
        return;
    }
    switch (static_cast<SdkFrameType>(info.frameType)) {
        case SdkFrameType::kVideoFormat:
            HandleVideoFormat(*session, info, data);
            break;
        case SdkFrameType::kAudioFormat:
            HandleAudioFormat(*session, info, data);
            break;
        case SdkFrameType::kVideo:
            // The video handler gets the lock itself and the play handle instead of the session,
            // because the lock is given up while a frame waits and a session reference would not
            // survive that.
            HandleVideoFrame(lock, playHandle, info, data);
            break;
        case SdkFrameType::kAudio:
            HandleAudioFrame(*session, info, data);
            break;
        default:
            break;
    }
}

void CPlaybackWorker::HandleVideoFormat(const PlaybackSession& session,
                                        const _corvane_frame_info& info, const char* data) {
    ApplyVideoFormat(session.deviceId, static_cast<long>(info.channel), kPlaybackVideoStream, info,
                     data);
}

void CPlaybackWorker::HandleAudioFormat(PlaybackSession& session, const _corvane_frame_info& info,
                                        const char* data) {
    // The remainder keeps the shift below 32, beyond which it would be undefined. Channels 32
    // apart share a bit: channel 35 sets bit 3, as channel 3 does.
    audioMask_ |= 1u << (info.channel % 32u);
    session.audioDecoder =
        RenewAudioDecoder(*manager_, session.deviceId, session.audioDecoder, info, data);
    // A format frame can arrive while this playback is being heard. The selection holds its own
    // copy of the decoder handle, which has to follow the renewed one.
    if (selectedAudio_.playHandle == session.playHandle) {
        selectedAudio_.audioDecoder = session.audioDecoder;
    }
}

void CPlaybackWorker::HandleAudioFrame(const PlaybackSession& session,
                                       const _corvane_frame_info& info, const char* data) {
    // One playback carries several channels, so a matching play handle is not enough: the frame's
    // channel must be the selected one too. The decoder test covers both no selection (0) and a
    // format not yet announced (-1).
    if (selectedAudio_.audioDecoder <= 0 || selectedAudio_.playHandle != session.playHandle ||
        static_cast<std::int32_t>(info.channel) != selectedChannel_ ||
        audioBuffer_.size() < kAudioBufferBytes) {
        return;
    }
    PlayAudioFrame(*manager_, session.deviceId, selectedAudio_.audioDecoder, info, data,
                   audioBuffer_, audioLength_, player_, muted_);
}

void CPlaybackWorker::HandleVideoFrame(std::unique_lock<std::mutex>& lock, int playHandle,
                                       const _corvane_frame_info& info, const char* data) {
    // Not null here: HandleFrame found the same handle and the lock has been held since.
    PlaybackSession* session = FindSession(playHandle);
    // Counted on arrival, unlike a live frame (counted once the callback is done with it).
    ++counters_.videoFrames;
    // The flags cover channels 0 to 255, and indexing the bitset beyond that is undefined. A frame
    // of channel 300 is passed on as not waiting for a key frame, and its outcome is not
    // remembered.
    const bool tracked = info.channel < session->waitKeyFrame.size();
    // The session stays listed while the frame waits for a decode slot without the lock:
    // stopping it stops the playback first, and that waits for this call to return.
    PassVideoFrame(
        lock,
        DecodeSource{session->deviceId, static_cast<long>(info.channel), kPlaybackVideoStream},
        tracked && session->waitKeyFrame[info.channel],
        [&](bool waiting) {
            // Looked up afresh, because the lock may have been released since the first lookup and
            // another playback started or stopped meanwhile can have moved this entry.
            PlaybackSession* again = FindSession(playHandle);
            if (again != nullptr && tracked) {
                again->waitKeyFrame[info.channel] = waiting;
            }
        },
        info, data, g_decodeRetry, counters_);
}
