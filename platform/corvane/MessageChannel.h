#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/RecorderProtocol.h"

namespace corvane {

// One received message, fragments joined.
struct RecMessage {
    RecMsgHeader header{};
    std::vector<std::uint8_t> payload;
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

    // Waits up to `timeoutMs` for input: true when Receive would not wait for its first byte
    // (bytes, or the peer's close, arrived), false on timeout.
    bool WaitReadable(int timeoutMs);

    void Shutdown();
    // Ends the connection with a reset instead of an orderly close (fault injection).
    void Abort();
    bool IsShutDown() const { return shutDown_.load(); }
    void SetSendTimeoutMs(int milliseconds) { sendTimeoutMs_.store(milliseconds); }
    int fd() const { return fd_; }

private:
    // Waits up to `idleTimeoutMs` for the first byte of a message (`*deadline` unset),
    // then until `*deadline`, which the first byte sets `messageTimeoutMs` ahead.
    IoStatus ReadExact(std::uint8_t* out, std::size_t size, int idleTimeoutMs, int messageTimeoutMs,
                       std::optional<std::chrono::steady_clock::time_point>* deadline,
                       std::string* error);
    bool WriteAll(const std::uint8_t* data, std::size_t size);

    int fd_;
    std::mutex sendLock_;
    std::atomic<bool> shutDown_{false};
    std::atomic<int> sendTimeoutMs_{5000};
};

}  // namespace corvane
