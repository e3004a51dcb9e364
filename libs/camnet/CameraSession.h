#pragma once

// The core of the camera network library: socket helpers, the control session with its
// reply slots and receive thread, the request operations and the handle table.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camnet/Halvo.h"
#include "camnet/media/Talk.h"
#include "camproto/CameraProtocol.h"

namespace halvo {

class CameraChannelStream;

// ---- sockets ---------------------------------------------------------------------------

// Bytes sent (the whole length) or -1.
int SendAll(int fd, const void* data, std::size_t length);
// Bytes received: less than `length` when the peer closed the connection; -1 on error.
int ReceiveAll(int fd, void* data, std::size_t length);
// The same, but the whole `length` must arrive by `deadline`: -1 past it, so a peer that
// trickles cannot hold the reader.
int ReceiveAllBy(int fd, void* data, std::size_t length,
                 std::chrono::steady_clock::time_point deadline);
// The moment a read begun now must end by: `waitMs` from now.
std::chrono::steady_clock::time_point DeadlineIn(int waitMs);
// Builds and sends one message: -1 for a payload above 131072 bytes (nothing written), a
// socket not writable within the connect wait, or a failed send; else 0.
int SendCameraMessage(int fd, std::uint32_t command, std::uint32_t subId, const void* payload,
                      std::size_t length);
// A TCP connection to address:port within `waitMs`, with send and receive time-outs of
// `ioTimeoutMs`; -1 on failure.
int ConnectTcp(const char* address, int port, int waitMs, int ioTimeoutMs);

struct Message {
    camproto::CameraMsgHeader header;
    std::vector<std::uint8_t> payload;  // the bytes received, no more
    // Payload byte `offset` as u32, 0 beyond what was received.
    std::uint32_t U32At(std::size_t offset) const;
    // The first `count` payload bytes into `out`, zero beyond what was received.
    void CopyPayload(void* out, std::size_t count) const;
};

// Splits bytes as the receive side reads a control connection: whole messages until one is
// cut short or announces more than one payload (which ends the connection). A length of 0
// or below carries no payload. Returns the number of messages handed to `sink`.
std::size_t SplitMessages(const std::uint8_t* data, std::size_t size,
                          const std::function<void(Message&&)>& sink);
// The payload length the receive side reads after this header, or -1 when the header ends
// the connection.
std::int64_t PayloadToRead(const camproto::CameraMsgHeader& header);
// A list reply (u32 count, entries): entries copied to `out`, never more than the payload
// holds nor than `capacity` (0: no limit).
int CopyList(const Message& reply, std::size_t entryBytes, void* out, std::size_t capacity);

// ---- session ---------------------------------------------------------------------------

// The session's recording download (one at a time) as a stop from another thread sees it.
// The socket is the download's to close; a stop shuts it down, which wakes the download's
// waits. Files are written and closed under the lock, so no write reaches a closed file.
struct DownloadRecord {
    std::mutex lock;
    int socket = -1;
    std::FILE* file = nullptr;
    void* writer = nullptr;                  // CameraAviFile of mode 1
    std::atomic<std::int64_t> remaining{0};  // of the camera's u32 total
    std::atomic<std::int32_t> mode{0};
    std::atomic<bool> stopped{false};
};

inline constexpr std::size_t kSlotMaxMessages = 256;
inline constexpr int kChannelCount = 89;

class CameraSession {
public:
    CameraSession() = default;
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    std::uint32_t deviceType = 0;
    std::uint32_t linkId = 0;
    std::uint32_t userRight = 0;
    std::string address;
    int port = 0;

    // Takes the connected control socket and starts the receive thread.
    void Start(int fd);
    // Ends the receive thread (socket shut down, thread joined), wakes every waiting request
    // and closes the socket.
    void Stop();
    bool Running() const { return running_.load(); }
    bool Stopped() const { return stopped_.load(); }

    // Sends one message on the control socket; whole messages never interleave.
    int Send(std::uint32_t command, std::uint32_t subId, const void* payload, std::size_t length);
    // Sends raw bytes with SendAll (the heartbeat); bytes sent or -1.
    int SendRaw(const void* data, std::size_t length);

    // Slots. A request holds its slot's turn for its whole exchange; Arm empties the slot
    // and makes it accept messages; PopLatestReply blocks until a message is queued (or the session
    // stops) and takes the newest, discarding the others. `subId` >= 0 takes only messages
    // with that sub-id.
    std::unique_lock<std::mutex> TakeTurn(int slot);
    void Arm(int slot);
    void Disarm(int slot);
    enum class WaitResult { Got, TimedOut, Empty };
    WaitResult PopLatestReply(int slot, int waitMs, Message* out, int subId = -1);
    // Queues a copy of a routed message when the slot accepts; at most 256 are kept, the
    // oldest dropped first.
    void PushReply(int slot, Message message);
    std::size_t Queued(int slot);

    // Running requests: logout waits for none.
    void BeginRequest();
    void EndRequest();
    bool WaitIdle(int waitMs);

    // Callbacks (run on the receive thread).
    void SetAlarmCallback(CameraAlarmCallback callback, void* user);
    void SetTransparentCallback(CameraTransparentCallback callback, void* user);
    // Kept for the parts of the library that call them.
    std::mutex callbackLock;
    CameraStreamCallback streamCallbacks[kChannelCount] = {};
    void* streamUsers[kChannelCount] = {};
    CameraTalkCallback talkCallback = nullptr;
    void* talkUser = nullptr;
    CameraUpgradeStatusCallback upgradeCallback = nullptr;
    void* upgradeUser = nullptr;
    CameraGenericCallback serverMsgCallback = nullptr;
    void* serverMsgUser = nullptr;
    CameraGenericCallback downloadCallback = nullptr;
    void* downloadUser = nullptr;

    std::mutex transparentLock;
    std::uint32_t transparentBlock[4] = {};

    DownloadRecord download;
    TalkLink talk;

    // Routes one received message (the receive thread; tests).
    void Route(Message message);

private:
    struct ReplySlot {
        std::mutex turn;  // one request at a time
        std::mutex lock;  // queue, signalled
        std::condition_variable arrived;
        std::vector<Message> queue;  // arrival order; empty slots allocate nothing
        bool signalled = false;
        std::atomic<bool> waiting{false};
    };
    void ReceiveLoop();

    std::array<ReplySlot, camproto::kSlotCount> slots_;
    std::mutex sendLock_;  // fd_ writes, fd_ close
    int fd_ = -1;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> ended_{false};  // the receive side has ended
    std::thread receiver_;
    std::mutex idleLock_;
    std::condition_variable idleChanged_;
    int runningRequests_ = 0;
    std::mutex alarmLock_;
    CameraAlarmCallback alarmCallback_ = nullptr;
    void* alarmUser_ = nullptr;
    CameraTransparentCallback transparentCallback_ = nullptr;
    void* transparentUser_ = nullptr;
};

// ---- handles ---------------------------------------------------------------------------

struct CameraServerInfo {
    std::mutex lock;  // session, texts, port
    std::shared_ptr<CameraSession> session;
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
    std::mutex loginLock;  // one login or logout at a time
    std::atomic<int> loggedIn{0};
    std::atomic<int> connected{0};
    std::array<std::atomic<int>, kChannelCount> streamOpen{};
    std::atomic<int> connectionCount{0};
    // A running firmware upgrade's connection, shut down by a cancel; the cancel holds
    // until it is cleared, so an upgrade starting meanwhile ends at once.
    std::mutex upgradeLock;
    int upgradeSocket = -1;
    std::atomic<bool> upgradeCancelled{false};
    std::mutex streamsLock;
    // Declared after the flags their threads write, so they end first.
    std::array<std::shared_ptr<CameraChannelStream>, kChannelCount> streams;

    std::shared_ptr<CameraSession> Session();
    // The channel's stream record, made on first use; null outside 0..88.
    std::shared_ptr<CameraChannelStream> Stream(int channel);
    // Ends every channel's receive thread (logout); no close request is sent.
    void StopStreams();
};

// Handles run from kFirstHandle up and are never reused; the recorder SDK's own counter
// starts at 1 and stays far below.
inline constexpr HalvoHandle kFirstHandle = 0x40000000;

class HandleTable {
public:
    static HandleTable& Instance();
    HalvoHandle Add(std::shared_ptr<CameraServerInfo> record);
    std::shared_ptr<CameraServerInfo> Find(HalvoHandle handle);
    std::shared_ptr<CameraServerInfo> Remove(HalvoHandle handle);

private:
    std::mutex lock_;
    HalvoHandle next_ = kFirstHandle;
    std::map<HalvoHandle, std::shared_ptr<CameraServerInfo>> records_;
};

// ---- requests --------------------------------------------------------------------------

// Counts a request as running for its lifetime.
class RequestScope {
public:
    explicit RequestScope(std::shared_ptr<CameraSession> session) : session_(std::move(session)) {
        session_->BeginRequest();
    }
    ~RequestScope() { session_->EndRequest(); }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

private:
    std::shared_ptr<CameraSession> session_;
};

enum class ResultMode { ZeroOrFail, Raw };
// Sends and answers with the reply's result byte: 0/-1, or the byte itself (Raw).
int RequestResult(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
                  const void* payload, std::size_t length, ResultMode mode, int subIdFilter = -1);
// Sends the header alone and copies `copyLength` payload bytes; -1, 0, or for
// `rawResultCommand` a non-zero result byte unchanged.
int RequestData(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
                void* destination, std::size_t copyLength, int subIdFilter = -1,
                bool rawResult = false);
// One exchange whose reply the caller reads: 0 with `reply`, -1 send failed, -2 no reply,
// -4 nothing queued.
int Exchange(CameraServerInfo* record, int slot, std::uint16_t command, std::uint32_t subId,
             const void* payload, std::size_t length, int waitMs, Message* reply);

// Login outcome: 0, 1, 2, 255 or -1.
int Login(CameraServerInfo* record);
int Logout(CameraServerInfo* record);

}  // namespace halvo
