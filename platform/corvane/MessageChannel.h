#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/RecorderProtocol.h"

struct iovec;

namespace corvane {

// One received message, fragments joined.
struct RecMessage {
    RecMsgHeader header{};
    std::vector<std::uint8_t> payload;
};

// A received message as it lies in the channel: in its read buffer when it came whole, else
// joined in a buffer the channel reuses. Valid until the channel's next receive.
struct RecMessageView {
    RecMsgHeader header{};
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
};

enum class IoStatus {
    Ok,
    Closed,     // the peer closed the connection between messages
    Timeout,    // nothing arrived within the wait
    Malformed,  // a header or fragment broke the framing rules; the connection is unusable
    Error,      // socket failure, or the peer closed inside a message
};

const char* IoStatusName(IoStatus status);

// Connects a TCP socket to a dotted IPv4 address within `timeoutMs`; -1 with `error` set on
// failure.
int ConnectTcp(const std::string& address, std::uint16_t port, int timeoutMs, std::string* error);

// A listening socket on `address`:`port` (0 = ephemeral); -1 on failure. `boundPort` gets the
// port in use.
int ListenTcp(const std::string& address, std::uint16_t port, std::uint16_t* boundPort,
              std::string* error);

// One framed connection. Sends may come from several threads (serialised by a lock); one
// thread receives. Shutdown may be called from any thread and unblocks both sides; the
// descriptor is closed by the destructor, once no thread uses the channel any more.
class MessageChannel {
public:
    explicit MessageChannel(int fd);
    ~MessageChannel();
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    // Sends one message, split into fragments when it is longer than one payload. False when
    // the socket failed, the peer did not take the bytes within the send wait, or `size`
    // exceeds kRecMaxMessageBytes.
    bool Send(std::uint16_t command, std::uint16_t subId, std::uint32_t sequence,
              std::uint8_t result, const void* data, std::size_t size);
    bool Send(std::uint16_t command, std::uint32_t sequence, std::uint8_t result,
              const std::vector<std::uint8_t>& payload) {
        return Send(command, 0, sequence, result, payload.data(), payload.size());
    }
    // Writes raw bytes as they are (fault injection in the simulator).
    bool SendRaw(const void* data, std::size_t size);

    // Receives one whole message. `idleTimeoutMs` bounds the wait for its first byte; once
    // it has begun, the whole message (every fragment) must arrive within
    // `messageTimeoutMs` (0: the idle wait), else it is an error: a peer that stalls or
    // trickles inside a message loses the connection. `maxBytes` bounds the joined
    // payload. On any status but Ok and Timeout the channel is unusable.
    IoStatus Receive(RecMessage& out, int idleTimeoutMs, std::size_t maxBytes, std::string* error,
                     int messageTimeoutMs = 0);
    // The same without a copy: the message stays where it was read.
    IoStatus ReceiveView(RecMessageView& out, int idleTimeoutMs, std::size_t maxBytes,
                         std::string* error, int messageTimeoutMs = 0);

    // Waits up to `timeoutMs` for input: true when Receive would not wait for its first byte
    // (bytes, or the peer's close, arrived), false on timeout.
    bool WaitReadable(int timeoutMs);

    void Shutdown();
    // Ends the connection with a reset instead of an orderly close (fault injection).
    void Abort();
    bool IsShutDown() const { return shutDown_.load(); }
    void SetSendTimeoutMs(int milliseconds) { sendTimeoutMs_.store(milliseconds); }
    int fd() const { return fd_; }
    // Reads of and waits on the socket so far (the receiving thread's system calls).
    std::uint64_t ReceiveCalls() const { return receiveCalls_; }

private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // Until `size` bytes are buffered: waits up to `idleTimeoutMs` for the first byte of a
    // message (`*deadline` unset), then until `*deadline`, which the first byte sets
    // `messageTimeoutMs` ahead. Each wake-up reads as much as the buffer takes.
    IoStatus Fill(std::size_t size, int idleTimeoutMs, int messageTimeoutMs, Deadline* deadline,
                  std::string* error);
    // Sends the pieces as they are, in one call while the socket takes them.
    bool WriteAll(iovec* pieces, int count);
    // Whether a read may wait up to `timeoutMs` itself (the socket's receive timeout is set
    // to it now); false for no wait, or a socket that does not block.
    bool UseWaitingRead(int timeoutMs);

    int fd_;
    // Bytes read and not yet received, from readStart_ to readEnd_; room for the largest
    // fragment and its header, so that every single-fragment message is received in place.
    std::unique_ptr<std::uint8_t[]> readBuffer_;
    std::size_t readStart_ = 0;
    std::size_t readEnd_ = 0;
    // Messages of several fragments are joined here; grown, never shrunk.
    std::unique_ptr<std::uint8_t[]> joined_;
    std::size_t joinedCapacity_ = 0;
    // The receive timeout set on the socket (0: none yet), and whether its reads block.
    int receiveTimeoutMs_ = 0;
    bool socketBlocks_ = true;
    std::uint64_t receiveCalls_ = 0;
    std::mutex sendLock_;
    std::atomic<bool> shutDown_{false};
    std::atomic<int> sendTimeoutMs_{5000};
};

}  // namespace corvane
