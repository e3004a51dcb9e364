#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/MessageChannel.h"
#include "devsim/RecorderModel.h"
#include "devsim/UpgradeReceiver.h"

namespace devsim {

enum class ConnectionKind { Control, Live, Playback, Download, Talk, Upgrade, Any };

enum class Fault {
    Drop,       // orderly close
    Reset,      // close with a TCP reset
    Malformed,  // a header that breaks the framing rules
    Oversized,  // a header announcing more than one payload may hold
    Trickle,    // a message sent one byte every 50 ms, never quite silent
};

// A simulated recorder on a TCP port: logins, configuration, PTZ, alarms, record searches,
// live streams, playback, downloads and talk over the recorder protocol, one thread a
// connection. The test-facing members below it are
// the control interface (faults, alarms, counters). Start and Stop are called by the owner;
// Stop closes every connection and joins every thread.
class RecorderServer {
public:
    explicit RecorderServer(RecorderOptions options);
    ~RecorderServer();
    RecorderServer(const RecorderServer&) = delete;
    RecorderServer& operator=(const RecorderServer&) = delete;

    bool Start(const std::string& address = "127.0.0.1", std::uint16_t port = 0,
               std::string* error = nullptr);
    void Stop();
    std::uint16_t Port() const { return port_; }
    RecorderModel& Model() { return model_; }
    // Firmware uploads: what arrived, and the refusal, stall and failure controls.
    UpgradeReceiver& Upgrades() { return upgrades_; }
    void SetVerbose(bool verbose) { verbose_ = verbose; }

    // Alarms: replaces the active alarms (or record status) and pushes the list to every
    // login with an alarm channel.
    void SetAlarms(std::vector<AlarmEntry> alarms);
    void SetRecordStatus(std::vector<RecordStatusEntry> status);

    void SetRefuseLogins(bool refuse) { refuseLogins_ = refuse; }
    void Inject(Fault fault, ConnectionKind target);
    // A stalled recorder keeps its connections open but neither reads nor sends; it still
    // accepts new connections and leaves their logins unanswered. Switched at run time.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // Extra pause before every video frame of live streams, playbacks and downloads.
    void SetFrameDelayMs(int milliseconds) { frameDelayMs_ = milliseconds; }
    // Live streams end (the recorder closes them) after this many video frames; 0 never.
    void SetStreamFrameLimit(int frames) { streamFrameLimit_ = frames; }
    // The recorder's clock is set back by `microseconds` before the video frame `frame`
    // (counted from 0) of every live stream; frame -1 never.
    void SetLiveClockStepBack(int frame, std::uint64_t microseconds) {
        clockStepUs_ = microseconds;
        clockStepFrame_ = frame;
    }
    // Every data connection (live, playback, download, talk) sends these bytes as they are
    // once its request is accepted, then closes (fuzzing the client's readers).
    void SetDataScript(std::vector<std::uint8_t> bytes) {
        std::lock_guard<std::mutex> guard(scriptLock_);
        script_ = std::move(bytes);
        haveScript_ = true;
    }
    // Unpaced: frames go out as fast as the client takes them (benchmarks).
    void SetPaced(bool paced) { paced_ = paced; }
    // Live streams repeat the pictures of their first two seconds instead of encoding new ones
    // (benchmarks of the client's side: frames go out as fast as it takes them).
    void SetRepeatPictures(bool repeat) { repeatPictures_ = repeat; }
    // Search replies announce one record more than they carry.
    void SetCorruptSearchReplies(bool corrupt) { corruptSearches_ = corrupt; }

    int ConnectionCount(ConnectionKind kind);
    int LoginCount() const { return logins_.load(); }
    // Logins refused while SetRefuseLogins held.
    int RefusedLoginCount() const { return refusedLogins_.load(); }
    // Alarm and record-status changes pushed to open alarm channels, one a channel.
    int AlarmPushCount() const { return alarmPushes_.load(); }
    std::uint64_t FramesSent() const { return framesSent_.load(); }
    std::uint64_t LiveAudioFramesSent() const { return liveAudioFramesSent_.load(); }
    // True once every live stream waits in the stall, so that FramesSent and
    // LiveAudioFramesSent keep their values until the stall ends.
    bool LiveStreamsStalled() const {
        const int stalled = stalledLiveStreams_.load();
        return stalled > 0 && stalled == liveStreams_.load();
    }
    // True once a login's control connection (or a new connection, before its login) waits
    // in the stall: a request sent from then on stays unanswered until the stall ends.
    bool ControlStalled() const { return stalledControls_.load() > 0; }
    // How many connections wait in the stall that way.
    int StalledControls() const { return stalledControls_.load(); }
    // Video frames sent by playbacks and downloads.
    std::uint64_t RecordedFramesSent() const { return recordedFramesSent_.load(); }
    // Playback controls received, as (REC_PLAY_* command, value), oldest first; each one is
    // carried out before its answer goes back.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> PlayControls();
    // Rounds in which a playback had no frame to send (paused, or at its end): each waits one
    // 50 ms slice for a control message. A playback with frames to send makes none.
    std::uint64_t PlaybackIdleRounds() const { return playbackIdleRounds_.load(); }
    // Talk: the PCM decoded from what clients sent (the last 60 s at most), and how many
    // audio messages arrived.
    std::vector<std::uint8_t> TalkCapture();
    int TalkMessagesReceived() const { return talkMessages_.load(); }
    // The most PCM the talk echo held back at once, in bytes (before the oldest is dropped).
    std::size_t TalkEchoPeakBytes() const { return talkEchoPeak_.load(); }

private:
    struct Connection {
        std::shared_ptr<corvane::MessageChannel> channel;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<int> kind{static_cast<int>(ConnectionKind::Any)};
        std::atomic<std::uint32_t> linkId{0};
        std::atomic<bool> alarms{false};
        std::atomic<int> pendingFault{-1};
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void ServeControl(Connection& connection, const corvane::RecMessage& login);
    void ServeLive(Connection& connection, const corvane::RecMessage& request);
    void ServePlayback(Connection& connection, const corvane::RecMessage& request);
    void ServeDownload(Connection& connection, const corvane::RecMessage& request);
    void ServeTalk(Connection& connection, const corvane::RecMessage& request);
    // Waits while the recorder is stalled; false when the connection or server ends.
    bool WaitWhileStalled(Connection& connection);
    void Capture(const std::vector<std::uint8_t>& pcm);
    // Sends the data script when one is set (and ends the connection); false when none is.
    bool SendScripted(corvane::MessageChannel& channel);
    bool ApplyPendingFault(Connection& connection);
    void PushAlarms(std::uint16_t which);
    void EndLinkData(std::uint32_t linkId);
    bool LinkIsLoggedIn(std::uint32_t linkId);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    RecorderModel model_;
    UpgradeReceiver upgrades_;
    std::atomic<bool> verbose_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> refuseLogins_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> paced_{true};
    std::atomic<bool> repeatPictures_{false};
    std::atomic<bool> corruptSearches_{false};
    std::atomic<int> frameDelayMs_{0};
    std::atomic<int> streamFrameLimit_{0};
    std::atomic<int> clockStepFrame_{-1};
    std::atomic<std::uint64_t> clockStepUs_{0};
    std::atomic<int> logins_{0};
    std::atomic<int> refusedLogins_{0};
    std::atomic<int> alarmPushes_{0};
    std::atomic<int> liveStreams_{0};
    std::atomic<int> stalledLiveStreams_{0};
    std::atomic<int> stalledControls_{0};
    std::atomic<std::uint64_t> framesSent_{0};
    std::atomic<std::uint64_t> liveAudioFramesSent_{0};
    std::atomic<std::uint64_t> recordedFramesSent_{0};
    std::atomic<std::uint64_t> playbackIdleRounds_{0};
    std::atomic<int> playbackChannels_{0};
    std::atomic<bool> talking_{false};
    std::atomic<int> talkMessages_{0};
    std::mutex scriptLock_;  // script_, haveScript_
    std::vector<std::uint8_t> script_;
    bool haveScript_ = false;
    std::mutex captureLock_;  // capture_
    std::deque<std::uint8_t> capture_;
    std::mutex playControlsLock_;  // playControls_
    std::vector<std::pair<std::uint32_t, std::uint32_t>> playControls_;
    std::atomic<std::size_t> talkEchoPeak_{0};
    std::atomic<std::uint32_t> nextLink_{0};
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptThread_;
    std::mutex lock_;  // connections_, links_
    std::list<std::unique_ptr<Connection>> connections_;
    std::set<std::uint32_t> links_;
};

}  // namespace devsim
