#pragma once

// The playback worker: plays recordings from the recorders' disks in windows of the split
// video area. It serves MAILBOX_PLAYBACK: starts the playback of a time range of one or more
// channels of one device, stops it, forwards pause, speed, single frame and seek to the
// recorder, reports the playback time and routes the audio of one played channel to the
// speakers. Its frame callback feeds the played frames to the decode library, the display
// library and the audio player, as the live worker's does.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/DeviceManager.h"
#include "core/FramePath.h"
#include "core/MessageBus.h"
#include "core/MyWaveOut.h"
#include "core/Utilities.h"
#include "core/WorkerLoop.h"
#include "corvane/Corvane.h"

class CMessageBus;
struct BusMessage;

// The video source stream of remote playback in the decode, display and layout libraries.
constexpr std::int32_t kPlaybackVideoStream = 2;

// Answer of BUS_PLAYBACK_START when the playback runs; any other answer is the recorder
// SDK's error (CORVANE_ERR_BUSY and CORVANE_ERR_NOT_CONNECTED have texts of their own).
constexpr std::int32_t PLAYBACK_START_OK = 0;

// Answers of BUS_PLAYBACK_CONTROL.
enum : std::int32_t {
    PLAYBACK_CONTROL_REFUSED = 0,  // also when the device has no playback
    PLAYBACK_CONTROL_ACCEPTED = 1,
};

// One started playback: several channels of one device on one play handle.
struct PlaybackSession {
    std::int32_t playHandle = 0;  // the recorder SDK's
    std::int32_t deviceId = 0;
    std::vector<std::int32_t> channels;  // in request order: window first + i shows channels[i]
    std::int32_t audioDecoder = -1;      // -1 until the playback announces its audio format
    // Channels (0-255) whose last frame was dropped: their decoder needs a key frame to go on.
    std::bitset<256> waitKeyFrame;
};

// What the frame callback did with the played video frames; a frame is skipped until its
// channel's next key frame.
using PlaybackFrameCounters = VideoFrameCounters;

// How long a played video frame may wait for a free decode slot: after the first call,
// `retries` more, `waitMs` apart (500 and 5 unless a test shortens them).
void SetPlaybackDecodeRetry(int retries, int waitMs);
int PlaybackDecodeRetries();
int PlaybackDecodeRetryWaitMs();

// The playbacks of a device end when the device manager logs its session out (an edit of the
// device's address or login, its deletion): their windows are cleared.
class CPlaybackWorker : private IDeviceSessionListener {
public:
    CPlaybackWorker();
    // Stops the thread when it still runs. Playbacks still running are not stopped.
    ~CPlaybackWorker();
    CPlaybackWorker(const CPlaybackWorker&) = delete;
    CPlaybackWorker& operator=(const CPlaybackWorker&) = delete;

    bool Init(CMessageBus* bus, CDeviceManager* manager);
    bool Init();  // the process-wide bus and device manager
    // Opens the playback audio player and starts the thread, unless it runs (then true).
    bool Start();
    // Stops the thread (past the stop wait the recorder call in flight is cancelled; returns
    // once the thread has ended), then closes the player.
    void Stop();
    // Frees the audio buffer and stops following the device manager's sessions; after every
    // worker stopped.
    void Release();

    // The frame callback given to CORVANE_SetPlayDataCallBack; `context` is the worker. Runs
    // on the recorder SDK's playback threads, one per playback.
    static void OnPlaybackFrame(int playHandle, CORVANE::_corvane_frame_info info, const char* data,
                                void* context);

    // The player's volume word for a percentage: the same level in the low (left) and the
    // high (right) word, 0xFFFF at 100 percent.
    static std::uint32_t VolumeWord(std::int32_t percent);

    // Where the worker learns a device's SDK type (0 recorder, 1 IP camera): the device
    // manager unless replaced. Tests stand in an IP camera with it, which this build cannot
    // log in.
    using DeviceTypeQuery = std::function<int(std::int32_t deviceId)>;
    void SetDeviceTypeQuery(DeviceTypeQuery query);

    PlaybackFrameCounters GetFrameCounters();
    // Copies of the running playbacks, in the order they were started.
    std::vector<PlaybackSession> GetSessions();

private:
    // The audio selection: which playback's channel is heard.
    struct AudioSelection {
        std::int32_t playHandle = 0;  // 0: none
        std::int32_t deviceId = 0;
        std::int32_t audioDecoder = 0;
    };

    void Handle(const BusMessage& request);
    void ReplyFailure(const BusMessage& request);
    std::int32_t StartPlayback(const BusMessage& request);
    void StopPlayback(const BusMessage& request);
    std::int32_t Control(const BusMessage& request);
    std::uint32_t OsdTime(const BusMessage& request);
    void Audio(const BusMessage& request);
    // Stops the playback on the recorder, then takes it out of the list and frees its decode,
    // display and layout channels.
    // A session of a logged-out login is stopped with that login's SDK device handle, as the
    // device may be gone.
    void StopSession(const PlaybackSession& session, std::int32_t retiredSdkHandle = 0);
    void SessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle);
    // Posted to the worker's own mailbox: handled on its thread, in order with requests.
    void OnSessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) override;
    void OnSessionAttached(std::int32_t deviceId) override;
    int DeviceType(std::int32_t deviceId);

    void HandleFrame(int playHandle, const CORVANE::_corvane_frame_info& info, const char* data);
    void HandleVideoFormat(const PlaybackSession& session, const CORVANE::_corvane_frame_info& info,
                           const char* data);
    void HandleAudioFormat(PlaybackSession& session, const CORVANE::_corvane_frame_info& info,
                           const char* data);
    void HandleAudioFrame(const PlaybackSession& session, const CORVANE::_corvane_frame_info& info,
                          const char* data);
    void HandleVideoFrame(std::unique_lock<std::mutex>& lock, int playHandle,
                          const CORVANE::_corvane_frame_info& info, const char* data);
    PlaybackSession* FindSession(int playHandle);

    // Set by Init while the device manager does not call the worker (it is registered as a
    // session listener only after).
    CMessageBus* bus_ = nullptr;
    CDeviceManager* manager_ = nullptr;
    CSessionFollow followed_{this};  // the device manager followed, from Init until Release
    CWorkerLoop loop_{MAILBOX_PLAYBACK};

    CMyWaveOut player_;  // playback audio; its own lock

    std::mutex typeQueryLock_;  // guards typeQuery_
    DeviceTypeQuery typeQuery_;

    // Shared by the worker thread and the frame callbacks; guards everything below down to
    // the counters. Never held while a frame waits for a decode slot, nor while a playback is
    // stopped (the stop waits for the playback's callback).
    std::mutex lock_;
    std::vector<PlaybackSession> sessions_;  // in the order started
    AudioSelection selectedAudio_;
    std::int32_t selectedChannel_ = -1;
    std::vector<char> audioBuffer_;  // decoded audio, one second of 8000 Hz 16-bit mono
    int audioLength_ = 0;
    // Bit (channel mod 32) of every channel whose playback announced audio since the last start.
    std::uint32_t audioMask_ = 0;
    PlaybackFrameCounters counters_;

    std::atomic<bool> muted_{false};
};
