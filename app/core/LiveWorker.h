#pragma once

// The live worker: owns every live stream of the program. It serves MAILBOX_LIVE: opens and
// closes live streams of recorder channels and binds them to windows of the split video
// area, answers whether a channel is open, routes live audio to the speakers, applies split
// modes, reads and writes the recorders' image levels, starts and stops local recording and
// two-way voice talk. Its frame callback feeds every live frame to the decode library, the
// display library and the audio player.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/DeviceManager.h"
#include "core/FramePath.h"
#include "core/MessageBus.h"
#include "core/MyWaveOut.h"
#include "core/Utilities.h"
#include "core/WorkerLoop.h"
#include "corvane/Corvane.h"
#include "decode/Decode.h"

class CMessageBus;
class CVoiceTalk;
struct BusMessage;

// Answers of BUS_LIVE_CLOSE.
enum : std::int32_t {
    LIVE_CLOSE_STOPPED = 0,  // also when no stream of the channel was open
    LIVE_CLOSE_FAILED = 1,   // the recorder SDK did not stop the stream
};

// Answers of BUS_TALK_START and BUS_TALK_STOP.
enum : std::int32_t {
    TALK_REPLY_DONE = 0,
    TALK_REPLY_FAILED = 3,
};

// The answer of BUS_RECORD_START and BUS_RECORD_STOP is the number of items the recorder SDK
// did not start (or stop): 0 when every item succeeded.
constexpr std::int32_t LIVE_RECORD_ALL_DONE = 0;

// The video source stream of live view in the decode, display and layout libraries.
constexpr std::int32_t kLiveVideoStream = 1;

// One open live stream.
struct LiveStream {
    std::int32_t playHandle = 0;  // the recorder SDK's; names this stream alone
    std::int32_t deviceId = 0;
    std::int32_t channel = 0;        // 0-based, its low 8 bits
    std::int32_t streamKind = 0;     // 0 main, 1 sub; follows the frames' flags
    std::int32_t audioDecoder = -1;  // -1 until the stream announces its audio format
    // Set when a frame of the stream was dropped: the decoder needs a key frame to go on.
    bool waitKeyFrame = false;
    std::int32_t channelKey = 0;  // what it was opened with
    std::uint16_t window = 0;
};

// What the frame callback did with the frames of open streams. A frame is counted once the
// callback is done with it (a video frame after its wait for a decode slot).
struct LiveFrameCounters : VideoFrameCounters {
    std::uint64_t audioFrames = 0;  // received, played or not
    std::uint64_t audioPlayed = 0;  // decoded and handed to the player
};

// How long a live video frame may wait for a free decode slot: after the first call,
// `retries` more, `waitMs` apart (500 and 10 unless a test shortens them).
void SetLiveDecodeRetry(int retries, int waitMs);
int LiveDecodeRetries();
int LiveDecodeRetryWaitMs();

// Streams follow the device's session: when the device manager logs a session out (an edit
// of the device's address or login, its deletion), the worker closes the streams of that
// device and clears their windows; it opens them again in the same windows once the device
// has a new session, unless a window was given something else meanwhile.
class CLiveWorker : private IDeviceSessionListener {
public:
    CLiveWorker();
    // Stops the thread when it still runs. Streams still open by then must have been ended
    // by the recorder SDK's cleanup: their callbacks name this object.
    ~CLiveWorker();
    CLiveWorker(const CLiveWorker&) = delete;
    CLiveWorker& operator=(const CLiveWorker&) = delete;

    bool Init(CMessageBus* bus, CDeviceManager* manager);
    bool Init();  // the process-wide bus and device manager
    // Opens the live audio player, starts the thread and resets the voice talk, unless the
    // thread runs (then true at once).
    bool Start();
    // Stops the thread (past the stop wait the recorder call in flight is cancelled; returns
    // once the thread has ended), then closes the player. Streams that are still open stay
    // open.
    void Stop();
    // Empties the audio-channel map and frees the audio buffer, and stops following the
    // device manager's sessions; after every worker stopped.
    void Release();

    // The frame callback given to CDeviceManager::LivePlay; `context` is the worker. Runs on
    // the recorder SDK's stream threads, one per stream.
    static void OnLiveFrame(int playHandle, CORVANE::_corvane_frame_info info, const char* data,
                            void* context);

    LiveFrameCounters GetFrameCounters();
    // Copies of the open streams, in the order they were opened.
    std::vector<LiveStream> GetStreams();

private:
    void Handle(const BusMessage& request);
    std::int32_t Open(const BusMessage& request);
    std::int32_t Close(const BusMessage& request);
    void Query(const BusMessage& request);
    void Audio(const BusMessage& request);
    void ImageLevels(const BusMessage& request);
    void SplitMode(const BusMessage& request);
    std::uint32_t AudioChannels(const BusMessage& request);
    std::int32_t Record(const BusMessage& request, bool start);
    std::int32_t TalkStart(const BusMessage& request);
    std::int32_t TalkStop(const BusMessage& request);
    void TalkAudio(const BusMessage& request);
    std::int32_t ChannelShown(const BusMessage& request);
    std::int32_t OpenStream(const ChannelRecord& record, std::int32_t streamKind,
                            std::uint16_t window);
    // Frees what an ended stream held: its audio decoder, window, decode and display channels.
    void EndStream(const LiveStream& stream);
    void SessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle);
    void ReopenStreams(std::int32_t deviceId);

    // Posted to the worker's own mailbox: handled on its thread, in order with requests.
    void OnSessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) override;
    void OnSessionAttached(std::int32_t deviceId) override;

    void HandleFrame(int playHandle, const CORVANE::_corvane_frame_info& info, const char* data);
    void HandleVideoFrame(std::unique_lock<std::mutex>& lock, int playHandle,
                          const CORVANE::_corvane_frame_info& info, const char* data);
    void HandleVideoFormat(const LiveStream& stream, const CORVANE::_corvane_frame_info& info,
                           const char* data);
    void HandleAudioFormat(LiveStream& stream, const CORVANE::_corvane_frame_info& info,
                           const char* data);
    void HandleAudioFrame(const LiveStream& stream, const CORVANE::_corvane_frame_info& info,
                          const char* data);
    LiveStream* FindStream(int playHandle);
    // The selected audio stream when none is: every field 0.
    static LiveStream NoStream() { return LiveStream{0, 0, 0, 0, 0, false}; }

    // Set by Init while the device manager does not call the worker (it is registered as a
    // session listener only after).
    CMessageBus* bus_ = nullptr;
    CDeviceManager* manager_ = nullptr;
    CWorkerLoop loop_{MAILBOX_LIVE};

    CMyWaveOut player_;  // live audio; its own lock

    // Shared by the worker thread and the frame callbacks; guards everything below down to
    // the counters. Never held while a frame waits for a decode slot or while a stream is
    // stopped (the stop waits for the stream's callback).
    std::mutex lock_;
    std::condition_variable openDone_;  // an open in flight has its handle, or has finished
    std::vector<LiveStream> streams_;   // in the order opened
    // Device id -> bit (channel mod 32) of every channel whose stream announced audio.
    std::map<std::int32_t, std::uint32_t> audioChannels_;
    LiveStream selectedAudio_ = NoStream();  // all 0: none selected
    std::vector<char> audioBuffer_;          // decoded audio, one second of 8000 Hz 16-bit mono
    int audioLength_ = 0;
    bool openInFlight_ = false;  // the worker is opening a stream that is not listed yet
    int openHandle_ = 0;         // its play handle, once the SDK call has returned it
    bool wantedMute_ = false;    // what the operator chose
    bool talking_ = false;
    CMyWaveOut* talkPlayer_ = nullptr;  // the far end of a local talk, once one started
    // Streams of a logged-out session, to open again at its device's next login; only the
    // worker thread uses it.
    std::vector<LiveStream> toReopen_;
    // The device manager this worker listens to, from Init until Release.
    CSessionFollow followed_{this};
    // Talks with recorders (device type 0); only the worker thread uses it.
    std::unique_ptr<CVoiceTalk> voiceTalk_;
    LiveFrameCounters counters_;

    // What the callback obeys: the wanted mute flag, or muted while a talk runs.
    std::atomic<bool> effectiveMute_{false};
};
