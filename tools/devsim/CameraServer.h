#pragma once

// A simulated IP camera on a TCP port, speaking the camera protocol
// (platform/camproto/PROTOCOL.md): logins, the link-id push, parameter blocks, clock,
// users, device requests, alarm and transparent pushes, the configuration blocks of the
// recorder SDK's camera calls, one thread a connection. The
// members after Start/Stop are the test-facing control interface (faults, pushes, log).

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camproto/CameraProtocol.h"

namespace devsim {

using Bytes = std::vector<std::uint8_t>;

struct CameraOptions {
    std::string user = "admin";
    std::string password = "admin";
    std::uint16_t family = camproto::kFamilySecond;
    std::uint16_t model = 0x0001;
    std::uint32_t modelCode =
        0x0A01;  // IPC_PARAM_DEVICE_MODEL; camproto::kModelCodePir for one with a PIR sensor
    std::uint32_t userRight = 0xFFFF;
    std::string name = "devsim camera";
    int channels = 4;  // live channels 0..channels-1; an open of any other is refused
};

enum class CameraFault {
    NoLoginReply,      // the login gets no reply (the link id still follows)
    NoSessionId,       // the login reply comes, the link id never
    Silent,            // requests are read and never answered
    LateReplies,       // every reply comes after the reply delay
    DuplicateReplies,  // every reply is sent twice
    DropReplies,       // requests are answered with nothing
    WrongSubId,        // parameter replies carry another sub-id
};

// Faults of the live streams, each on every Nth frame (sequence % N == N - 1).
enum class StreamFault {
    Loss,       // the last packet of a frame of several is not sent
    Duplicate,  // the last packet of a frame of several is sent twice
    Oversize,   // an extra packet announcing 1401 payload bytes (TCP: carrying them) goes first
    Stall,      // from this frame on nothing more is sent (the connection stays)
    Reorder,    // datagrams: the first two of a frame go out swapped, their sequence kept
};

// Hostile pacing: the camera sends every byte of one kind of message on its own, one every
// `byteIntervalMs` (0: off), until the client closes or gives up on the connection.
enum class TrickleTarget {
    Control,  // replies on the logged-in control connection
    Live,     // live packets over TCP
    Picture,  // picture blocks
};

struct LiveOptions {
    int frameIntervalMs = 40;
    bool singlePacket = false;  // every frame as one packet (TCP)
    int mainWidth = 352;
    int mainHeight = 288;
    int subWidth = 176;
    int subHeight = 144;
    int framesPerSecond = 0;      // the rate the frame headers name; 0: the clip's own
    bool audio = false;           // an A-law frame (8000 Hz, mono) after every video frame
    bool numberDatagrams = true;  // false: the sequence field of datagrams stays zero
};

// A frame a live stream sent: its whole bytes (CameraFrameHeader first), and whether a
// fault kept it from arriving whole.
struct SentFrame {
    std::uint32_t sequence = 0;
    int channel = 0;
    bool faulty = false;
    std::vector<std::uint8_t> bytes;
};

// Firmware upgrades: the camera checks the blocks, then sends `reports` as progress reports,
// one every `reportIntervalMs`. After a script that ends below 100 it stays silent until
// the client closes the connection.
struct UpgradeOptions {
    std::vector<std::int32_t> reports = {10, 50, 100};
    int reportIntervalMs = 0;
    bool refuse = false;        // the request is refused (result 3)
    bool wrongCommand = false;  // reports name the upgrade request's command instead
    int stallAfterBlocks = -1;  // then no more is read until the client closes
    // Runs on the connection's thread before report `index` goes out: a test holds the camera
    // there to watch each report arrive.
    std::function<void(std::size_t index)> beforeReport;
};

// One upgrade as the camera received it.
struct ReceivedUpgrade {
    std::uint32_t announced = 0;            // the file length of the request
    std::vector<std::uint32_t> blockSizes;  // in arrival order
    std::vector<std::uint8_t> bytes;        // the blocks' payloads back to back
    bool valid = false;  // every block in order from 0, none over 1400, the length reached
};

// Pictures: the channel's pattern as JPEG, in blocks of up to 1400 bytes.
struct PictureOptions {
    bool refuse = false;
    std::int64_t announced = -1;  // the length the reply names; -1 the picture's own
    std::size_t extraBytes = 0;   // bytes sent past the named length
    int width = 352;
    int height = 288;
};

// Recordings the camera serves for downloads and playback: the frames of channel 0's main
// clip, back to back, each behind its CameraFrameHeader.
struct CameraRecordingOptions {
    bool refuse = false;
    std::int64_t total = -1;      // the length the download reply names; -1 the recording's
    int stallAfterBlocks = -1;    // then nothing more is sent (the connection stays)
    int oversizeEveryBlocks = 0;  // every Nth block goes first as one of 1401 bytes
    bool audio = false;           // an A-law frame after every video frame
};

// Playback of the recording over a playback connection: each continue packet (code 0)
// brings the next `framesPerContinue` frames, a position packet (code 1) moves to that
// frame, or for a playback by time to that second of the recording; pause holds the frames
// back until resume, step sends one; the other codes are kept only. After the last frame
// the camera closes.
struct PlaybackOptions {
    bool refuse = false;
    std::int32_t startValues[3] = {1, 0, 0};  // the start reply's values
    int framesPerContinue = 10;
};

// Talk: a connection whose first message is CAM_DATA_TALK belongs to the camera's logged-in
// client (refused with 1 while none is logged in). The camera answers with `result`, then
// sends `packets` A-law packets of 320 bytes (-1: until the client closes), one every
// `intervalMs`, and ends as `end` says; what the client sends is kept.
struct TalkOptions {
    enum class End { Stay, EmptyPacket, Close };
    std::uint8_t result = 0;
    int packets = -1;
    int intervalMs = 40;
    End end = End::Stay;
    bool deaf = false;  // reads nothing the client sends, so its sends fill up and stall
};

// The camera's SD card as its disk information reports it (968 bytes: i32 disk count, file
// system at 10, partitioned flag at 11, device name at 12, u64 size at 24, four 24-byte
// partition slots from 32), and how a format goes.
struct SdPartition {
    std::uint8_t id = 0;     // 0: the slot is empty
    std::uint8_t type = 0;   // 0 record, else backup
    std::uint8_t state = 1;  // 0 unmounted, 1 unused, 2 in use
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};
struct SdCardOptions {
    std::int32_t disks = 1;  // below 1: no card
    std::string device = "sd0";
    std::uint64_t size = 30ull << 30;
    std::uint8_t fileSystem = 2;  // 1 EXT3, 2 FAT32
    std::uint8_t partitioned = 1;
    SdPartition slots[4] = {{1, 0, 1, 30ull << 30, 28ull << 30}, {}, {}, {}};
    // What the status requests after a started format report, one each; the last repeats
    // (a script ending below 100 is a format that stalls). Before any format: 100.
    std::vector<std::int32_t> formatProgress = {20, 45, 70, 100};
    bool refuseFormat = false;  // a format request is refused (result 3)
};

// Which requests naming an id a configuration fault takes.
enum class ConfigRequest {
    Get,  // CAM_CMD_GET_CONFIG, CAM_CMD_GET_PARAM
    Set,  // CAM_CMD_SET_CONFIG, CAM_CMD_SET_PARAM
    Any,
};

// One access point of the camera's Wi-Fi scan (a 188-byte WifiApRecord on the wire).
struct WifiAccessPoint {
    std::string ssid;
    std::int32_t signal = 0;
    std::int32_t connected = 0;
    std::int32_t security = 0;  // 0 open, 1 WPA-PSK/WPA2-PSK, 2 WEP
    std::int32_t keyFormat = 0;
    std::int32_t keyNumber = 0;
};

// One accepted configuration write: the set id as sent and its bytes (none for a command).
struct CameraConfigWrite {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;
};

// One message the camera received.
struct CameraLogEntry {
    std::uint16_t command = 0;
    std::uint16_t subId = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> payload;
};

// One entry of the camera's own event log (a 76-byte CameraLogEntry on the wire): type 1
// system, 2 alarm, 3 operation, 4 network; year, month, day, hour, minute, second; the
// detail code as decimal text (up to 47 bytes).
struct CameraEvent {
    std::int32_t type = 1;
    std::int32_t time[6] = {};
    std::string detail;
};

// The log a camera starts with: one entry of each detail code "0" to "45" on 2024-05-06,
// types 1 to 4 in turn, then one of type 7 with the code "46".
std::vector<CameraEvent> DefaultCameraEventLog();

class CameraServer {
public:
    explicit CameraServer(CameraOptions options = {});
    ~CameraServer();
    CameraServer(const CameraServer&) = delete;
    CameraServer& operator=(const CameraServer&) = delete;

    bool Start(const std::string& address = "127.0.0.1", std::uint16_t port = 0,
               std::string* error = nullptr);
    void Stop();
    std::uint16_t Port() const { return port_; }
    void SetVerbose(bool verbose) { verbose_ = verbose; }

    // Login result sent instead of the credentials' own (-1: the credentials decide).
    void SetLoginResult(int result) { loginResult_ = result; }
    void SetFamily(std::uint16_t family) { family_ = family; }
    void SetFault(CameraFault fault, bool on);
    void SetTrickle(TrickleTarget target, int byteIntervalMs);
    // Messages whose trickle has begun so far, and the bytes trickled.
    int TricklesStarted() const { return tricklesStarted_.load(); }
    int TrickledBytes() const { return trickledBytes_.load(); }
    // A stalled camera accepts connections but reads and answers nothing on them (logins
    // included) until the stall ends. Switched at run time.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // True once a connection waits in the stall.
    bool Stalling() const { return stalling_.load() > 0; }
    void SetReplyDelayMs(int milliseconds) { replyDelayMs_ = milliseconds; }
    // The next reply to `command` carries this result byte (and no payload when non-zero).
    void SetNextResult(std::uint16_t command, std::uint8_t result);
    // The next list reply to `command` announces this count, whatever it carries.
    void SetNextListCount(std::uint16_t command, std::uint32_t count);
    // The next reply to `command` carries this payload instead of the stored one.
    void SetNextPayload(std::uint16_t command, std::vector<std::uint8_t> payload);
    // Raw bytes to every logged-in control connection (pushes, broken headers).
    void SendToLogins(const std::vector<std::uint8_t>& bytes);
    void PushMessage(std::uint16_t command, std::uint16_t subId,
                     const std::vector<std::uint8_t>& payload);
    // Closes every connection (the camera drops off the network for a moment).
    void DropConnections();

    // Stored blocks and state.
    std::vector<std::uint8_t> Parameter(std::uint32_t id);
    void SetParameter(std::uint32_t id, std::vector<std::uint8_t> block);
    std::vector<CameraLogEntry> Log();
    void ClearLog();
    // The event log log queries search: type 0 or the entry's type, start <= time <= end;
    // a reply carries as many of the matches as one payload holds.
    std::vector<CameraEvent> EventLog();
    void SetEventLog(std::vector<CameraEvent> events);
    int CountReceived(std::uint16_t command, int subId = -1);
    int LoginCount() const { return logins_.load(); }
    int ControlConnections();
    // Users as stored (with passwords; never sent out).
    struct User {
        std::string name;
        std::string password;
        std::uint32_t rights = 0;
    };
    // The first user is the administrator: it cannot be deleted.
    std::vector<User> Users();
    void SetUsers(std::vector<User> users);
    // The camera's clock runs from the last time it was set (2024-05-06 07:08:09 at the
    // start), by CAM_CMD_SET_TIME or by IPC_CFG_SET_CLOCK (seconds + 28800 as its wall
    // clock). Its pace comes from `millisecondsNow` (a steady clock unless set, so tests can
    // move it).
    std::array<std::int32_t, 6> Clock();
    void SetClock(const std::array<std::int32_t, 6>& civil);  // a real date and time
    void SetClockSource(std::function<std::int64_t()> millisecondsNow);
    std::vector<std::uint8_t> ExportBlob();

    // Configuration blocks (CameraConfigBlocks.cpp): every IPC_CFG_* id of
    // corvane/IpcConfig.h. ConfigBlock gives what a get of the id returns (a set id: the
    // block its get id returns), defaults until written; a set stores into its get id.
    std::vector<std::uint8_t> ConfigBlock(std::uint32_t id);
    void SetConfigBlock(std::uint32_t id, std::vector<std::uint8_t> block);
    // The writes the camera accepted, oldest first (commands without data included).
    std::vector<CameraConfigWrite> ConfigWrites();
    // The request bytes of each get of the id the camera received, oldest first.
    std::vector<std::vector<std::uint8_t>> ConfigReadRequests(std::uint32_t id);
    // Faults of one request: the next request of that kind naming `id` (an IPC_CFG_* or an
    // IPC_PARAM_* id) is refused (result 3, nothing stored) or read and never answered.
    void RefuseNext(std::uint32_t id, ConfigRequest which = ConfigRequest::Any);
    void NoReplyNext(std::uint32_t id, ConfigRequest which = ConfigRequest::Any);
    // Wi-Fi: the access points the next scans report (empty allowed) and how long each scan
    // takes before its answer; the IPC_PARAM_WIFI blocks written (joins), oldest first.
    void SetWifiScan(std::vector<WifiAccessPoint> accessPoints, int delayMs = 0);
    std::vector<std::vector<std::uint8_t>> WifiJoins();
    // User rights slots 0-9 of IPC_CFG_GET_USER_AUTH as stored, passwords included (a get
    // hands the slot its request names with the password withheld; a set with an empty
    // password keeps the stored one). A factory reset restores every default.
    std::vector<std::uint8_t> UserAuthSlot(int slot);

    // Live streams: H.264 of the channel's clip in packets of at most 1400 bytes, over a
    // data connection (TCP), datagrams from the camera's port to a probe's source (UDP) or
    // to the stream's group on the loopback interface (multicast).
    void SetLiveOptions(const LiveOptions& options);
    void SetStreamFault(StreamFault fault, int everyNth);  // 0: off
    // The newest 512 frames sent, oldest first.
    std::vector<SentFrame> SentFrames();
    int RunningStreams() const { return runningStreams_.load(); }

    void SetUpgradeOptions(const UpgradeOptions& options);
    std::vector<ReceivedUpgrade> Upgrades();
    void SetPictureOptions(const PictureOptions& options);
    // The picture the camera sends (before the options' padding).
    std::vector<std::uint8_t> Picture();
    void SetRecordingOptions(const CameraRecordingOptions& options);
    // The recording's frames, each with its CameraFrameHeader, timed from `startSeconds`
    // (0: 2024-05-06 07:08:09); a playback by time starts at its segment's start.
    std::vector<std::vector<std::uint8_t>> RecordingFrames(std::uint32_t startSeconds = 0);
    void SetPlaybackOptions(const PlaybackOptions& options);
    // Play-control packets received after a start, as (code, value), and start requests.
    std::vector<std::pair<std::int32_t, std::int32_t>> PlayControls();
    std::vector<std::vector<std::uint8_t>> PlayStarts();
    // The SD card; the disk information it gives now; the 16-byte blocks of the format
    // requests received, refused ones included, oldest first.
    void SetSdCard(SdCardOptions card);
    std::vector<std::uint8_t> SdCardInfo();
    std::vector<std::vector<std::uint8_t>> SdFormats();
    void SetTalkOptions(const TalkOptions& options);
    // The bytes the talk clients sent, and the audio packets sent to them.
    std::vector<std::uint8_t> TalkHeard();
    int TalkPacketsSent() const { return talkPacketsSent_.load(); }
    int RunningTalks() const { return runningTalks_.load(); }

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> control{false};
        std::mutex sendLock;
    };
    void AcceptLoop();
    void Serve(Connection& connection);
    // Waits while the camera is stalled; false when the server stops.
    bool WaitWhileStalled();
    void ServeControl(Connection& connection, const camproto::CameraMsgHeader& header,
                      const std::vector<std::uint8_t>& payload);
    void ServeData(Connection& connection);
    bool Answer(Connection& connection, const camproto::CameraMsgHeader& request,
                const std::vector<std::uint8_t>& payload);
    void Reply(Connection& connection, std::uint16_t command, std::uint16_t subId,
               std::uint8_t result, const std::vector<std::uint8_t>& payload);
    bool Fault(CameraFault fault);
    void Note(const camproto::CameraMsgHeader& header, const std::vector<std::uint8_t>& payload);
    std::vector<std::uint8_t> DefaultParameter(std::uint32_t id);
    // CameraConfigBlocks.cpp: answers the configuration commands and the configuration
    // faults of parameters; false leaves the request to Answer's own table.
    bool AnswerConfig(Connection& connection, const camproto::CameraMsgHeader& request,
                      const std::vector<std::uint8_t>& body);
    bool TakeConfigFault(std::map<std::uint32_t, ConfigRequest>& faults, std::uint32_t id,
                         ConfigRequest kind);
    std::vector<std::uint8_t> DefaultConfigBlock(std::uint32_t getId);
    // Folds an image item write into the image block where the item is one the block holds.
    void FoldImageItem(std::uint32_t id, const std::vector<std::uint8_t>& body);
    std::vector<std::uint8_t> StoredUserAuthSlot(int slot);                           // under lock_
    std::vector<std::uint8_t> WifiScanReply();                                        // under lock_
    std::vector<std::uint8_t> EventLogReply(const std::vector<std::uint8_t>& query);  // under lock_
    // CameraSdCard.cpp: the disk information, format and format status requests.
    std::vector<std::uint8_t> SdCardReply(std::uint16_t command,
                                          const std::vector<std::uint8_t>& body,
                                          std::uint8_t* result);  // under lock_
    std::vector<std::uint8_t> StoredSdCardInfo() const;           // under lock_
    // Defaults of the parameter blocks the network pages edit.
    static void FillPageParameter(std::uint32_t id, std::vector<std::uint8_t>& block);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sends frames through `send` until it fails or `wait` (the pause between frames) says
    // stop.
    void StreamLive(int channel, int stream, const std::function<bool(const Bytes&)>& send,
                    const std::function<bool(int)>& wait, bool datagrams);
    void UdpLoop();
    void StartUdpStream(const std::vector<std::uint8_t>& request);
    void StopUdpStreams(int channel);
    void ServeUpgrade(Connection& connection, const std::vector<std::uint8_t>& request);
    void ServePicture(Connection& connection);
    void ServeDownload(Connection& connection);
    void ServePlayback(Connection& connection, const std::vector<std::uint8_t>& request);
    void ServeTalk(Connection& connection);
    // A multicast stream to the group and port the open names (camproto::MulticastGroup),
    // sent on the loopback interface only (IP_MULTICAST_IF 127.0.0.1, TTL 0).
    void StartMulticastStream(const std::vector<std::uint8_t>& request);
    // Waits `ms` unless the client closes `fd` or the camera stops; false then.
    bool Pause(int fd, int ms);
    // Writes `bytes` whole, or trickled when `target` trickles; false when the connection
    // failed or the client left.
    bool SendPaced(Connection& connection, const Bytes& bytes, TrickleTarget target);
    // Whether a stream request (u32 channel first) names one of the camera's channels.
    bool OwnChannel(const Bytes& request) const;

    CameraOptions options_;
    std::atomic<bool> verbose_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> loginResult_{-1};
    std::atomic<std::uint16_t> family_;
    std::atomic<int> replyDelayMs_{0};
    std::atomic<unsigned> faults_{0};
    std::array<std::atomic<int>, 3> trickleMs_{};
    std::atomic<int> tricklesStarted_{0};
    std::atomic<int> trickledBytes_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<int> stalling_{0};
    std::atomic<int> logins_{0};
    std::atomic<std::uint32_t> nextLink_{0x100};
    int listenFd_ = -1;
    std::string address_;
    std::uint16_t port_ = 0;
    std::thread acceptThread_;

    std::mutex lock_;  // everything below
    std::list<std::unique_ptr<Connection>> connections_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> parameters_;
    std::map<std::uint16_t, std::uint8_t> nextResult_;
    std::map<std::uint16_t, std::uint32_t> nextListCount_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> nextPayload_;
    std::vector<CameraLogEntry> log_;
    std::vector<CameraEvent> events_ = DefaultCameraEventLog();
    std::vector<User> users_;
    std::int64_t clockSeconds_ = 0;  // the wall clock at clockAnchorMs_, as seconds of UTC
    std::int64_t clockAnchorMs_ = 0;
    std::function<std::int64_t()> clockSource_;
    void SetClockSeconds(std::int64_t seconds);  // under lock_
    std::int64_t ClockSeconds();                 // under lock_
    std::vector<std::uint8_t> configBlob_;
    std::uint32_t connectionCount_ = 1;
    LiveOptions live_;
    std::map<StreamFault, int> streamFaults_;
    std::list<SentFrame> sent_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> configBlocks_;  // by get id
    std::vector<CameraConfigWrite> configWrites_;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> configReads_;
    std::map<std::uint32_t, ConfigRequest> refuseNext_;
    std::map<std::uint32_t, ConfigRequest> noReplyNext_;
    std::vector<WifiAccessPoint> wifiScan_ = {{"devsim-ap-1", 80, 1}, {"devsim-ap-2", 70, 0}};
    int wifiScanDelayMs_ = 0;
    std::vector<std::vector<std::uint8_t>> wifiJoins_;
    std::map<int, std::vector<std::uint8_t>> userAuthSlots_;
    SdCardOptions sdCard_;
    int sdFormatStep_ = -1;  // the next progress report of a started format; -1 none
    std::vector<std::vector<std::uint8_t>> sdFormats_;

    struct UdpStream {
        int channel = 0;
        std::thread thread;
        std::atomic<bool> stop{false};
    };
    int udpFd_ = -1;
    std::thread udpThread_;
    std::mutex udpLock_;  // udpStreams_
    std::condition_variable udpWake_;
    std::list<std::unique_ptr<UdpStream>> udpStreams_;
    std::atomic<int> runningStreams_{0};

    std::mutex mediaLock_;  // the media side's options and logs below
    UpgradeOptions upgrade_;
    std::vector<ReceivedUpgrade> upgrades_;
    PictureOptions picture_;
    CameraRecordingOptions recording_;
    PlaybackOptions playback_;
    std::vector<std::pair<std::int32_t, std::int32_t>> playControls_;
    std::vector<std::vector<std::uint8_t>> playStarts_;
    TalkOptions talk_;
    std::vector<std::uint8_t> talkHeard_;
    std::atomic<int> talkPacketsSent_{0};
    std::atomic<int> runningTalks_{0};
};

}  // namespace devsim
