/*
 * Runs the live view: it opens, moves and closes device streams, passes their frames to the
 * decoder and the sound player, and handles image levels, recording and talk. Requests arrive on
 * the bus loop that Start launches, which needs a bus and a manager from Init first, and Handle
 * takes them there one by one. Frames come in through the SDK callback instead, so the stream
 * list, the audio selection, the mute flags and the counters are shared under lock_. Session
 * notices are posted back to the worker's own mailbox, which keeps the list of streams waiting to
 * be reopened on the loop alone and free of the lock.
 */
#include "core/LiveWorker.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/FramePath.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "core/VoiceTalk.h"
#include "display/Display.h"
#include "tessel/Layout.h"

using namespace CORVANE;

namespace {

constexpr std::uint32_t kFlagMainStream = 0x40;
constexpr std::uint32_t kFlagSubStream = 0x80;
constexpr int kDeviceTypeRecorder = 0;
constexpr int kDeviceTypeCamera = 1;
// How long the first frames of a stream being opened wait for the SDK call of the open to
// return: the bound keeps a failed start, which stops its own stream and so waits for this
// thread, from hanging. Once the call has returned the stream's handle, its frames wait for
// the rest of the open however long it takes (nothing there waits for them): its format
// frame comes only once, and without it the window would never show a picture.
constexpr auto kOpenWait = std::chrono::milliseconds(1000);

// One setting for the whole process: HandleVideoFrame hands it to PassVideoFrame with each video
// frame, so a change applies to streams that are already running.
DecodeRetry g_decodeRetry{500, 10};

// The outcome of the read is not passed on, so each caller picks the fallback to go on with: -1
// where a channel key is expected, 0 for a device id or a handle.
std::int32_t ReadInt(const BusMessage& request, std::int32_t fallback) {
    std::int32_t value = fallback;
    ReadBusRecord(request, value);
    return value;
}

// A player's volume word for a percentage: the same level on both channels.
std::uint32_t VolumeOfPercent(std::int32_t percent) {
    // 50 percent gives 50 * 65535 / 100 = 32767, hence the word 0x7FFF7FFF; 100 percent gives
    // 0xFFFFFFFF. The clamp keeps a larger percentage from spilling out of the low half into the
    // other channel's level.
    const std::uint32_t level =
        static_cast<std::uint32_t>(std::clamp(percent, 0, 100)) * 65535u / 100u;
    return level * 65536u + level;
}

// The SDK's five levels in their order, as the bytes 8, 11, 10, 9, 12 of a VideoEffect.
void StoreLevels(VideoEffect& effect, const std::uint32_t (&levels)[5]) {
    // Entries 1 and 3 change places: SDK levels 10, 20, 30, 40, 50 are stored as 10, 40, 30, 20,
    // 50. The calls that write levels to a device pass entries 0, 3, 2, 1, 4, which restores the
    // SDK's order, so both sides must change together.
    effect.levels[0] = static_cast<std::uint8_t>(levels[0]);
    effect.levels[3] = static_cast<std::uint8_t>(levels[1]);
    effect.levels[2] = static_cast<std::uint8_t>(levels[2]);
    effect.levels[1] = static_cast<std::uint8_t>(levels[3]);
    effect.levels[4] = static_cast<std::uint8_t>(levels[4]);
}

}  // namespace

void SetLiveDecodeRetry(int retries, int waitMs) {
    g_decodeRetry.Set(retries, waitMs);
}

int LiveDecodeRetries() {
    return g_decodeRetry.retries;
}

int LiveDecodeRetryWaitMs() {
    return g_decodeRetry.waitMs;
}

// ---- lifetime ------------------------------------------------------------------------------

CLiveWorker::CLiveWorker() = default;

CLiveWorker::~CLiveWorker() {
    followed_.Drop();
    Stop();
}

bool CLiveWorker::Init(CMessageBus* bus, CDeviceManager* manager) {
    // Init may be called again: the earlier manager is let go before the pointers change, and
    // following starts anew at the end.
    followed_.Drop();
    bus_ = bus;
    manager_ = manager;
    // A talk in progress keeps its CVoiceTalk through a repeated Init. Otherwise the object is
    // replaced, and talkPlayer_, which points into it, has to be cleared first so that a volume
    // request cannot reach a destroyed player.
    if (voiceTalk_ == nullptr || !voiceTalk_->IsRunning()) {
        // The talk player of an earlier talk lives in the object replaced here.
        {
            std::lock_guard guard(lock_);
            talkPlayer_ = nullptr;
        }
        voiceTalk_ = std::make_unique<CVoiceTalk>(manager);
    }
    {
        std::lock_guard guard(lock_);
        audioBuffer_.assign(kAudioBufferBytes, 0);
        audioLength_ = 0;
        selectedAudio_ = NoStream();
    }
    // The session notices post through bus_ without testing it, so nothing is followed until both
    // pointers are set. Init still returns true then, and it is Start that refuses.
    if (bus_ != nullptr && manager_ != nullptr) {
        followed_.Follow(manager_);
    }
    return true;
}

bool CLiveWorker::Init() {
    return Init(&GetMessageBus(), &GetDeviceManager());
}

bool CLiveWorker::Start() {
    if (loop_.IsRunning()) {
        return true;
    }
    if (bus_ == nullptr || manager_ == nullptr) {
        return false;
    }
    // The result of Open decides only whether the volume is set to full on both channels. The loop
    // is started either way, so a machine without sound output can still show video.
    if (player_.Open(MakePcmFormat()) != 0) {
        player_.SetVolume(0xFFFFFFFFu);
    }
    if (!loop_.Start(bus_, [this](BusMessage& request) {
            Handle(request);
            return false;
        })) {
        return false;
    }
    voiceTalk_->Reset();
    return true;
}

void CLiveWorker::Stop() {
    loop_.Stop();
    player_.Close();
}

// Once the buffer is empty, HandleAudioFrame drops every audio frame, because it asks for at least
// kAudioBufferBytes; the next Init allocates it again. The stream list is left alone.
void CLiveWorker::Release() {
    followed_.Drop();
    std::lock_guard guard(lock_);
    audioChannels_.clear();
    audioBuffer_.clear();
    audioBuffer_.shrink_to_fit();
    audioLength_ = 0;
}

LiveFrameCounters CLiveWorker::GetFrameCounters() {
    std::lock_guard guard(lock_);
    return counters_;
}

std::vector<LiveStream> CLiveWorker::GetStreams() {
    std::lock_guard guard(lock_);
    return streams_;
}

// ---- requests ------------------------------------------------------------------------------

void CLiveWorker::Handle(const BusMessage& request) {
    std::int32_t result = 0;
    // A case that breaks is answered with the four-byte result below the switch. A case that
    // returns has answered for itself or, for the two audio controls and the two session notices,
    // sends no answer.
    switch (request.Type()) {
        case BUS_LIVE_OPEN:
            result = Open(request);
            break;
        case BUS_LIVE_CLOSE:
            result = Close(request);
            break;
        case BUS_LIVE_QUERY:
            Query(request);
            return;
        case BUS_LIVE_AUDIO:
            Audio(request);
            return;
        case BUS_VIDEO_EFFECT_GET:
        case BUS_VIDEO_EFFECT_SET:
        case BUS_VIDEO_EFFECT_SAVE:
        case BUS_VIDEO_EFFECT_DEFAULT:
            ImageLevels(request);
            return;
        case BUS_SPLIT_MODE:
            SplitMode(request);
            bus_->Reply(request, nullptr, 0);
            return;
        case BUS_AUDIO_CHANNELS: {
            const std::uint32_t mask = AudioChannels(request);
            bus_->Reply(request, &mask, sizeof(mask));
            return;
        }
        case BUS_RECORD_START:
            result = Record(request, true);
            break;
        case BUS_RECORD_STOP:
            result = Record(request, false);
            break;
        case BUS_TALK_START:
            result = TalkStart(request);
            break;
        case BUS_TALK_STOP:
            result = TalkStop(request);
            break;
        case BUS_TALK_AUDIO:
            TalkAudio(request);
            return;
        case BUS_CHANNEL_SHOWN:
            result = ChannelShown(request);
            break;
        case BUS_SESSION_RETIRED:
            SessionRetired(request.parameter, ReadInt(request, 0));
            return;
        case BUS_SESSION_ATTACHED:
            ReopenStreams(request.parameter);
            return;
        default:
            // Not ours: an empty answer keeps a waiting sender from blocking for ever (a
            // posted request gets none).
            bus_->Reply(request, nullptr, 0);
            return;
    }
    bus_->Reply(request, &result, sizeof(result));
}

std::int32_t CLiveWorker::Open(const BusMessage& request) {
    LiveOpenRequest open{};
    ChannelRecord record{};
    // An unknown key is refused before the waiting list is touched, so a bad request does not cost
    // a waiting stream its return.
    if (!ReadBusRecord(request, open) || !manager_->GetChannelRecord(open.channelKey, record)) {
        return LIVE_OPEN_UNKNOWN_KEY;
    }
    // What the window or the channel waited for is settled by the operator's choice.
    std::erase_if(toReopen_, [&](const LiveStream& waiting) {
        // kLiveNoWindow is left out of the window match: an open without a window would otherwise
        // forget every waiting stream that is also shown nowhere.
        return (open.window != kLiveNoWindow && waiting.window == open.window) ||
               waiting.channelKey == record.key;
    });
    return OpenStream(record, open.streamKind, open.window);
}

std::int32_t CLiveWorker::OpenStream(const ChannelRecord& record, std::int32_t streamKind,
                                     std::uint16_t window) {
    // Streams are listed under the low byte of the channel number (257 becomes 1). Close and Query
    // mask in the same way, and a stream listed under the full number would not be found by them.
    const std::int32_t channel = record.channelNumber & 0xFF;
    bool streaming = false;
    bool wasShownNowhere = false;
    {
        std::lock_guard guard(lock_);
        for (LiveStream& open : streams_) {
            if (open.deviceId == record.deviceId && open.channel == channel) {
                streaming = true;
                if (window != kLiveNoWindow) {
                    // Noted before the window is overwritten in the next line, since afterwards
                    // nothing tells that the stream had no display channel yet.
                    wasShownNowhere = wasShownNowhere || open.window == kLiveNoWindow;
                    open.window = window;
                }
            }
        }
        // Set before LivePlay is called, because the first frames can reach the callback before
        // that call has returned the handle they belong to. Opens run only on the loop, one after
        // another, so one flag and one handle are enough to describe the open in flight.
        openInFlight_ = !streaming;
    }
    if (streaming && window == kLiveNoWindow) {
        return LIVE_OPEN_OK;  // decoded already; where it is shown stays
    }
    if (streaming) {
        // The stream that runs moves to this window (a source is shown in one window): a
        // second stream of the channel would cost the recorder a stream and the link its
        // bandwidth, and both would feed the same decoder.
        LAYOUT_UnbindVideoStream(record.deviceId, static_cast<std::int16_t>(channel),
                                 kLiveVideoStream);
        LAYOUT_BindPortVideoStream(window, record.deviceId, static_cast<std::int16_t>(channel),
                                   kLiveVideoStream);
        RefreshDisplayLayout();
        if (wasShownNowhere) {
            // Its display channel was never started: it had no port until now.
            DISPLAY_Start(record.deviceId, channel, kLiveVideoStream);
        }
        DISPLAY_Refresh();
        return LIVE_OPEN_OK;
    }
    const int handle = manager_->LivePlay(record.key, streamKind, &CLiveWorker::OnLiveFrame, this);
    if (handle <= 0) {
        {
            std::lock_guard guard(lock_);
            // Clearing the flag and waking the callback lets a frame that waits for this open
            // return at once, with no stream found, instead of sitting out kOpenWait.
            openInFlight_ = false;
        }
        openDone_.notify_all();
        return handle == -2 ? LIVE_OPEN_SDK_MINUS_TWO : LIVE_OPEN_REFUSED;
    }
    {
        std::lock_guard guard(lock_);
        // From here a callback holding this handle knows that the open succeeded and waits for the
        // listing without a time limit. The handle goes back to 0 with the listing, so that the
        // next open begins with the bounded wait again.
        openHandle_ = handle;
    }
    openDone_.notify_all();
    LiveStream stream;
    stream.playHandle = handle;
    stream.deviceId = record.deviceId;
    stream.channel = channel;
    stream.streamKind = streamKind;
    // No decoder exists until the first audio format frame brings one. EndStream and
    // HandleAudioFrame both take only values above 0 for a decoder.
    stream.audioDecoder = -1;
    stream.channelKey = record.key;
    stream.window = window;

    // Without a window the stream is decoded but has no port and no display channel. A later open
    // of the same channel that names a window binds the port and starts the display in the branch
    // above.
    const bool shown = window != kLiveNoWindow;
    if (shown) {
        LAYOUT_BindPortVideoStream(window, stream.deviceId,
                                   static_cast<std::int16_t>(stream.channel), kLiveVideoStream);
        RefreshDisplayLayout();
    }
    DECODE_Start(stream.deviceId, stream.channel, kLiveVideoStream);
    if (shown) {
        DISPLAY_Start(stream.deviceId, stream.channel, kLiveVideoStream);
    }
    // Listed only now: the stream's first frames (its format among them) have waited in the
    // callback until the decode and display channels exist.
    {
        std::lock_guard guard(lock_);
        streams_.push_back(stream);
        openInFlight_ = false;
        openHandle_ = 0;
    }
    openDone_.notify_all();
    return LIVE_OPEN_OK;
}

// Closing a channel that is unknown or has no stream counts as done and answers
// LIVE_CLOSE_STOPPED. Otherwise the stream is copied under the lock, stopped without it, then
// unlisted and torn down.
std::int32_t CLiveWorker::Close(const BusMessage& request) {
    ChannelRecord record{};
    const std::int32_t key = ReadInt(request, -1);
    if (!manager_->GetChannelRecord(key, record)) {
        return LIVE_CLOSE_STOPPED;
    }
    // An operator who closes a channel does not want it back, so it is also taken off the list
    // that ReopenStreams works from after the next login.
    std::erase_if(toReopen_, [&](const LiveStream& waiting) { return waiting.channelKey == key; });
    const std::int32_t channel = record.channelNumber & 0xFF;
    LiveStream stream;
    {
        std::lock_guard guard(lock_);
        bool found = false;
        for (const LiveStream& candidate : streams_) {
            if (candidate.deviceId == record.deviceId && candidate.channel == channel) {
                stream = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            return LIVE_CLOSE_STOPPED;
        }
        // selectedAudio_ is a copy of a list entry, not a reference to one, so it has to be reset
        // by hand or it would go on naming the handle and decoder of a stream that has ended.
        if (selectedAudio_.playHandle != 0 && selectedAudio_.playHandle == stream.playHandle) {
            selectedAudio_ = NoStream();
        }
    }
    // Outside the lock: the stop waits for the stream's callback, which takes the lock.
    const int stopped = manager_->StopLivePlay(stream.deviceId, stream.playHandle);
    {
        std::lock_guard guard(lock_);
        for (auto it = streams_.begin(); it != streams_.end(); ++it) {
            if (it->playHandle == stream.playHandle) {
                // Read again from the list: an audio format frame may have renewed the decoder
                // between the first copy and the end of the stop. Releasing the decoder in the
                // older copy would miss the one now in use.
                stream.audioDecoder = it->audioDecoder;
                streams_.erase(it);
                break;
            }
        }
    }
    // Done whether or not the stop succeeded, since the stream is off the list by now; the stop's
    // result only selects the answer.
    EndStream(stream);
    return stopped == 0 ? LIVE_CLOSE_STOPPED : LIVE_CLOSE_FAILED;
}

// The common last step of Close and SessionRetired. The stream must already be stopped and off the
// list, and the caller must not hold lock_. The argument is the caller's own copy, so its
// audioDecoder has to be the latest one.
void CLiveWorker::EndStream(const LiveStream& stream) {
    // Released once no callback of the stream can use it any more.
    if (stream.audioDecoder > 0) {
        manager_->ReleaseAudioDecoder(stream.deviceId, stream.audioDecoder);
    }
    LAYOUT_UnbindVideoStream(stream.deviceId, static_cast<std::int16_t>(stream.channel),
                             kLiveVideoStream);
    DECODE_Stop(stream.deviceId, stream.channel, kLiveVideoStream);
    DISPLAY_Stop(stream.deviceId, stream.channel, kLiveVideoStream);
}

// ---- streams that follow their device's session ---------------------------------------------

void CLiveWorker::OnSessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    // Only posts: the work on the streams and on toReopen_ is done by SessionRetired on the loop.
    // The device id travels as the message's parameter and the session's SDK handle as its data,
    // because the stop needs that handle after the session is gone.
    bus_->PostMessageRecord(MAILBOX_LIVE, MAILBOX_LIVE, 0, deviceId, BUS_SESSION_RETIRED,
                            &sdkDeviceHandle, sizeof(sdkDeviceHandle));
}

// The device id is carried by the message's parameter, so the record stays empty; Handle passes it
// on to ReopenStreams.
void CLiveWorker::OnSessionAttached(std::int32_t deviceId) {
    bus_->PostMessageRecord(MAILBOX_LIVE, MAILBOX_LIVE, 0, deviceId, BUS_SESSION_ATTACHED, nullptr,
                            0);
}

void CLiveWorker::SessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    // A device whose node is no longer a device node in the tree counts as deleted. Its streams
    // are still stopped below, but those waiting are forgotten and those ended now are not queued
    // to come back.
    const bool deleted = manager_->GetNodeType(deviceId) != TREE_NODE_DEVICE;
    if (deleted) {
        std::erase_if(toReopen_, [deviceId](const LiveStream& waiting) {
            return waiting.deviceId == deviceId;
        });
    }
    std::vector<LiveStream> ended;
    {
        std::lock_guard guard(lock_);
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->deviceId != deviceId) {
                ++it;
                continue;
            }
            // The selection is dropped together with its stream. ReopenStreams does not restore
            // it, so the live sound stays silent until a new select request arrives.
            if (selectedAudio_.playHandle != 0 && selectedAudio_.playHandle == it->playHandle) {
                selectedAudio_ = NoStream();
            }
            ended.push_back(*it);
            it = streams_.erase(it);
        }
    }
    // With nothing listed for the device there is nothing to stop, and streams left waiting by an
    // earlier logout keep waiting for the next attach.
    if (ended.empty()) {
        return;
    }
    // The SDK keeps a stream of a logged-out session until it is stopped, and the device
    // may be gone from the registry: the stop names the session's device handle itself.
    // Unlisted first, so that what the stop waits for finds no stream and returns.
    for (const LiveStream& stream : ended) {
        CORVANE_StopLivePlay(sdkDeviceHandle, stream.playHandle);
        EndStream(stream);
    }
    DISPLAY_Refresh();
    if (deleted) {
        return;  // nothing to come back to
    }
    // Kept for their channel key, stream kind and window. The old play handle and decoder in these
    // copies are dead, and the reopening does not use them.
    toReopen_.insert(toReopen_.end(), ended.begin(), ended.end());
    // The device may have logged in again before this was handled.
    if (manager_->GetLoginId(deviceId) > 0) {
        // When the streams are reopened here, the attach notice that follows finds none waiting
        // and changes nothing.
        ReopenStreams(deviceId);
    }
}

// Moves the device's waiting streams out of toReopen_ and opens each one again in its old window.
// They leave the list before the attempt, so each gets one attempt; a stream that is refused is
// not queued again.
void CLiveWorker::ReopenStreams(std::int32_t deviceId) {
    std::vector<LiveStream> waiting;
    for (auto it = toReopen_.begin(); it != toReopen_.end();) {
        if (it->deviceId == deviceId) {
            waiting.push_back(*it);
            it = toReopen_.erase(it);
        } else {
            ++it;
        }
    }
    for (const LiveStream& stream : waiting) {
        ChannelRecord record{};
        // The key must still lead to a channel of the same device. A channel that was removed, or
        // whose key now belongs to another device, is passed over.
        if (manager_->GetChannelRecord(stream.channelKey, record) &&
            record.deviceId == stream.deviceId) {
            OpenStream(record, stream.streamKind, stream.window);
        }
    }
}

void CLiveWorker::Query(const BusMessage& request) {
    // These starting values are the whole answer when the key is unknown or the channel has no
    // stream, so the sender gets a reply in every case.
    LiveQueryReply reply{255, 0};
    ChannelRecord record{};
    if (manager_->GetChannelRecord(ReadInt(request, -1), record)) {
        std::lock_guard guard(lock_);
        for (const LiveStream& stream : streams_) {
            if (stream.deviceId == record.deviceId &&
                stream.channel == (record.channelNumber & 0xFF)) {
                reply.channelKey = record.key;
                // HandleVideoFrame corrects the kind from the flags of the arriving frames, so
                // this can differ from the kind that was asked for.
                reply.streamKind = stream.streamKind;
                break;
            }
        }
    }
    bus_->Reply(request, &reply, sizeof(reply));
}

void CLiveWorker::Audio(const BusMessage& request) {
    AudioControl control{};
    if (!ReadBusRecord(request, control)) {
        return;
    }
    std::lock_guard guard(lock_);
    if ((control.flags & AUDIO_CONTROL_SELECT) != 0) {
        // Reset before the search: selecting a channel that has no stream leaves nothing selected,
        // which silences the live sound instead of keeping the earlier channel's.
        selectedAudio_ = NoStream();
        for (const LiveStream& stream : streams_) {
            if (stream.deviceId == control.deviceId && stream.channel == control.channel) {
                selectedAudio_ = stream;
                break;
            }
        }
    }
    // Setting a volume also lifts the mute. The mute flag is looked at afterwards, so a request
    // that carries both ends with the mute it names.
    if ((control.flags & AUDIO_CONTROL_VOLUME) != 0) {
        player_.SetVolume(VolumeOfPercent(control.volumePercent));
        wantedMute_ = false;
    }
    if ((control.flags & AUDIO_CONTROL_MUTE) != 0) {
        wantedMute_ = control.mute != 0;
    }
    // During a talk only the operator's wish is recorded, and TalkStop puts it into effect.
    // Applying it here would let live sound into the talk.
    if (!talking_) {
        effectiveMute_ = wantedMute_;
    }
}

void CLiveWorker::ImageLevels(const BusMessage& request) {
    VideoEffect effect{};
    if (!ReadBusRecord(request, effect)) {
        // Short of a whole record: nothing is read or written, and the empty answer says so
        // (zeros would be taken for channel 0's levels).
        bus_->Reply(request, nullptr, 0);
        return;
    }
    const std::int32_t deviceId = request.parameter;
    // Points into effect, so after StoreLevels has filled in the defaults the SetVideoEffect call
    // below sends those and not the levels that came with the request.
    const std::uint8_t* level = effect.levels;
    switch (request.Type()) {
        case BUS_VIDEO_EFFECT_GET: {
            std::uint32_t values[5] = {};
            if (manager_->GetVideoEffect(deviceId, effect.channel, &values[0], &values[1],
                                         &values[2], &values[3], &values[4]) <= 0) {
                bus_->Reply(request, nullptr, 0);  // no levels were read: none to show
                return;
            }
            StoreLevels(effect, values);
            break;
        }
        case BUS_VIDEO_EFFECT_SET:
            // The results of setting and saving are not looked at: the answer is the request's own
            // record sent back, and it does not show whether the device took the levels.
            manager_->SetVideoEffect(deviceId, effect.channel, level[0], level[3], level[2],
                                     level[1], level[4]);
            break;
        case BUS_VIDEO_EFFECT_SAVE:
            manager_->SaveVideoEffect(deviceId, effect.channel, level[0], level[3], level[2],
                                      level[1], level[4]);
            break;
        // The defaults are read without naming a channel, written to the requested one, and
        // returned so that the sender can show the new levels.
        case BUS_VIDEO_EFFECT_DEFAULT: {
            std::uint32_t values[5] = {};
            if (manager_->GetDefaultVideoEffect(deviceId, &values[0], &values[1], &values[2],
                                                &values[3], &values[4]) <= 0) {
                // Nothing read: applying the zeros would darken the channel.
                bus_->Reply(request, nullptr, 0);
                return;
            }
            StoreLevels(effect, values);
            manager_->SetVideoEffect(deviceId, effect.channel, level[0], level[3], level[2],
                                     level[1], level[4]);
            break;
        }
        default:
            break;
    }
    bus_->Reply(request, &effect, sizeof(effect));
}

void CLiveWorker::SplitMode(const BusMessage& request) {
    SplitModeRequest split{};
    if (!ReadBusRecord(request, split)) {
        return;
    }
    const std::uint32_t firstWindow = split.firstWindow > kLayoutCapacity ? 0 : split.firstWindow;
    LAYOUT_SetSplitMode(split.splitModeCode, split.flag != 0, firstWindow);
    _display_port first{};
    // The selected index and the highlight are moved together, and only when the refresh reports a
    // port, so that both name the same window.
    if (RefreshDisplayLayout(&first)) {
        GetSelectedWindow().SetIndex(first.portIndex);
        DISPLAY_HighLightWindow(first.portIndex);
    }
}

std::uint32_t CLiveWorker::AudioChannels(const BusMessage& request) {
    const std::int32_t deviceId = ReadInt(request, 0);
    std::lock_guard guard(lock_);
    // A bit is set when a channel's first audio format frame arrives and stays set after its
    // stream closes; only Release clears the map. A device that has sent no such frame answers 0.
    auto found = audioChannels_.find(deviceId);
    return found == audioChannels_.end() ? 0 : found->second;
}

std::int32_t CLiveWorker::Record(const BusMessage& request, bool start) {
    // The division counts whole items, so a cut-off item at the end is ignored. An empty request
    // answers 0, the same as one in which every item succeeded.
    const std::int32_t count =
        request.DataLength() / static_cast<std::int32_t>(sizeof(LiveRecordItem));
    std::int32_t failed = 0;
    for (std::int32_t index = 0; index < count; ++index) {
        LiveRecordItem item{};
        std::memcpy(&item, request.Data() + index * sizeof(LiveRecordItem), sizeof(item));
        // The texts come from the sender's buffers: never read past them.
        item.recordFolder[sizeof(item.recordFolder) - 1] = '\0';
        item.deviceName[sizeof(item.deviceName) - 1] = '\0';
        const int result =
            start ? manager_->StartLiveRecord(item.deviceId, item.channel, item.zero1, item.zero2,
                                              item.packSeconds, item.recordFolder, item.deviceName)
                  : manager_->StopLiveRecord(item.deviceId, item.channel);
        // Only 1 counts as success. The loop goes on after a failure, so one channel that cannot
        // record does not keep the others from starting or stopping.
        if (result != 1) {
            ++failed;
        }
    }
    return failed;
}

std::int32_t CLiveWorker::TalkStart(const BusMessage& request) {
    const std::int32_t deviceId = ReadInt(request, 0);
    bool started = false;
    CMyWaveOut* farEnd = nullptr;
    // A recorder's talk runs through voiceTalk_, which has a far-end player of its own whose
    // volume can be set. For a camera no player is taken over. Any other device type fails without
    // a call being made.
    switch (manager_->GetDeviceType(deviceId)) {
        case kDeviceTypeRecorder:
            started = voiceTalk_->Start(deviceId);
            farEnd = started ? voiceTalk_->GetWaveOut() : nullptr;
            break;
        case kDeviceTypeCamera:
            // The camera's talk runs inside the recorder SDK.
            started = manager_->StartVoiceCom(deviceId, nullptr, nullptr) > 0;
            break;
        default:
            break;
    }
    if (!started) {
        return TALK_REPLY_FAILED;
    }
    std::lock_guard guard(lock_);
    if (farEnd != nullptr) {
        talkPlayer_ = farEnd;
    }
    // Skipped for a second start during a talk: effectiveMute_ is true by then, and copying it
    // would make TalkStop leave the live sound muted although the operator never asked for that.
    if (!talking_) {
        // While a talk runs the effective flag is set whatever the operator chose.
        wantedMute_ = effectiveMute_;
    }
    talking_ = true;
    effectiveMute_ = true;  // live audio is silent while talking
    return TALK_REPLY_DONE;
}

std::int32_t CLiveWorker::TalkStop(const BusMessage& request) {
    const std::int32_t deviceId = ReadInt(request, 0);
    bool stopped = false;
    switch (manager_->GetDeviceType(deviceId)) {
        case kDeviceTypeRecorder:
            stopped = voiceTalk_->Stop();
            break;
        case kDeviceTypeCamera:
            stopped = manager_->StopVoiceCom(deviceId) != 0;
            break;
        default:
            break;
    }
    // A failed stop leaves talking_ and the forced mute as they are, because the talk may still be
    // running.
    if (!stopped) {
        return TALK_REPLY_FAILED;
    }
    std::lock_guard guard(lock_);
    talking_ = false;
    effectiveMute_ = wantedMute_;
    return TALK_REPLY_DONE;
}

void CLiveWorker::TalkAudio(const BusMessage& request) {
    AudioControl control{};
    if (!ReadBusRecord(request, control)) {
        return;
    }
    if ((control.flags & AUDIO_CONTROL_VOLUME) != 0) {
        // As with live sound, a volume change lifts the mute and a mute in the same request is
        // applied last. The player can be null here, since it is set only once a recorder's talk
        // has started.
        voiceTalk_->SetMute(false);
        std::lock_guard guard(lock_);
        if (talkPlayer_ != nullptr) {
            talkPlayer_->SetVolume(VolumeOfPercent(control.volumePercent));
        }
    }
    if ((control.flags & AUDIO_CONTROL_MUTE) != 0) {
        voiceTalk_->SetMute(control.mute != 0);
    }
}

std::int32_t CLiveWorker::ChannelShown(const BusMessage& request) {
    ChannelRef channel{};
    if (!ReadBusRecord(request, channel)) {
        return 0;
    }
    return DISPLAY_ChkChannelStart(channel.deviceId, channel.channel, kLiveVideoStream);
}

// ---- frame path ----------------------------------------------------------------------------

void CLiveWorker::OnLiveFrame(int playHandle, _corvane_frame_info info, const char* data,
                              void* context) {
    // The context is the worker itself, as OpenStream passed it to LivePlay, so the worker has to
    // outlive every stream it opened.
    static_cast<CLiveWorker*>(context)->HandleFrame(playHandle, info, data);
}

// Call with lock_ held. The pointer leads into the vector and holds only until the lock is
// released, because adding or erasing a stream can move the entries.
LiveStream* CLiveWorker::FindStream(int playHandle) {
    for (LiveStream& stream : streams_) {
        if (stream.playHandle == playHandle) {
            return &stream;
        }
    }
    return nullptr;
}

void CLiveWorker::HandleFrame(int playHandle, const _corvane_frame_info& info, const char* data) {
    // A missing buffer is accepted only for a frame that declares no data.
    if (data == nullptr && info.dataLength != 0) {
        return;
    }
    std::unique_lock lock(lock_);
    // A play handle that is not listed while an open is in flight is that open's stream.
    if (openInFlight_ && FindStream(playHandle) == nullptr) {
        // Waiting releases the lock, which OpenStream needs to publish the handle and to list the
        // stream. If the second passes with neither a handle nor an end of the open, the frame
        // finds no stream below and is dropped.
        openDone_.wait_for(lock, kOpenWait, [&] { return !openInFlight_ || openHandle_ != 0; });
        // Only frames of the handle just opened wait on. One from another unlisted stream, such as
        // a stream being stopped, goes straight to the search and is dropped.
        if (openInFlight_ && openHandle_ == playHandle) {
            openDone_.wait(lock, [&] { return !openInFlight_; });
        }
    }
    LiveStream* stream = FindStream(playHandle);
    if (stream == nullptr) {
        return;
    }
    switch (static_cast<SdkFrameType>(info.frameType)) {
        case SdkFrameType::kVideoFormat:
            HandleVideoFormat(*stream, info, data);
            break;
        case SdkFrameType::kAudioFormat:
            HandleAudioFormat(*stream, info, data);
            break;
        case SdkFrameType::kVideo:
            // Gets the play handle instead of the stream pointer, because the lock can be released
            // inside and the pointer may be stale afterwards. The count below covers every video
            // frame that arrives for a listed stream, decoded or not.
            HandleVideoFrame(lock, playHandle, info, data);
            ++counters_.videoFrames;  // the lock is held again
            break;
        case SdkFrameType::kAudio:
            HandleAudioFrame(*stream, info, data);
            ++counters_.audioFrames;
            break;
        default:
            break;
    }
}

void CLiveWorker::HandleVideoFormat(const LiveStream& stream, const _corvane_frame_info& info,
                                    const char* data) {
    ApplyVideoFormat(stream.deviceId, stream.channel, kLiveVideoStream, info, data);
}

void CLiveWorker::HandleAudioFormat(LiveStream& stream, const _corvane_frame_info& info,
                                    const char* data) {
    stream.audioDecoder =
        RenewAudioDecoder(*manager_, stream.deviceId, stream.audioDecoder, info, data);
    // The selection is a copy, so it needs the renewed decoder as well; without this, selected
    // sound would go on using the replaced one.
    if (selectedAudio_.playHandle != 0 && selectedAudio_.playHandle == stream.playHandle) {
        selectedAudio_.audioDecoder = stream.audioDecoder;
    }
    // One bit per channel, wrapped at 32: channel 3 sets mask 8, and channel 33 shares bit 1 with
    // channel 1.
    audioChannels_[stream.deviceId] |= 1u << (static_cast<std::uint32_t>(stream.channel) % 32u);
}

void CLiveWorker::HandleAudioFrame(const LiveStream& stream, const _corvane_frame_info& info,
                                   const char* data) {
    // Only the selected stream is heard, and only once its format frame has supplied a decoder.
    // Frames of other streams end here and count as received but not as played.
    if (selectedAudio_.playHandle == 0 || selectedAudio_.playHandle != stream.playHandle ||
        selectedAudio_.audioDecoder <= 0 || audioBuffer_.size() < kAudioBufferBytes) {
        return;
    }
    if (PlayAudioFrame(*manager_, stream.deviceId, selectedAudio_.audioDecoder, info, data,
                       audioBuffer_, audioLength_, player_, effectiveMute_)) {
        ++counters_.audioPlayed;
    }
}

void CLiveWorker::HandleVideoFrame(std::unique_lock<std::mutex>& lock, int playHandle,
                                   const _corvane_frame_info& info, const char* data) {
    // Not tested for null: HandleFrame found this handle under the same lock, which has not been
    // released since.
    LiveStream* stream = FindStream(playHandle);
    // Flags 0x40 set kind 0 and 0x80 set kind 1; with both, the first test wins, and with neither
    // the known kind stays.
    if ((info.streamFlags & kFlagMainStream) != 0) {
        stream->streamKind = 0;
    } else if ((info.streamFlags & kFlagSubStream) != 0) {
        stream->streamKind = 1;
    }
    // The stream stays listed while the frame waits for a decode slot without the lock:
    // closing it stops it first, and the stop waits for this call to return.
    PassVideoFrame(
        lock, DecodeSource{stream->deviceId, stream->channel, kLiveVideoStream},
        stream->waitKeyFrame,
        [&](bool waiting) {
            // Looked up anew by handle, as the list may have changed while the frame waited
            // unlocked for a decode slot.
            if (LiveStream* again = FindStream(playHandle)) {
                again->waitKeyFrame = waiting;
            }
        },
        info, data, g_decodeRetry, counters_);
}
