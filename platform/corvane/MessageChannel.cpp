/*
 * Carries framed messages over a TCP socket, and opens such sockets as a client or a listener.
 * Send cuts a payload into fragments with a header each, and WriteAll pushes them out, waiting in
 * poll when the peer is slow. Receiving runs through Fill, which collects bytes in one read
 * buffer; ReceiveView checks the headers there and hands out the payload in place or joined, and
 * Receive copies that view into an owned vector. The two directions share only the descriptor and
 * the shutDown_ flag: senders queue on sendLock_, while the read state has no lock and belongs to
 * a single receiving thread.
 */
#include "corvane/MessageChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace corvane {

const char* IoStatusName(IoStatus status) {
    switch (status) {
        case IoStatus::Ok:
            return "ok";
        case IoStatus::Closed:
            return "closed by peer";
        case IoStatus::Timeout:
            return "timed out";
        case IoStatus::Malformed:
            return "malformed message";
        case IoStatus::Error:
            return "connection error";
    }
    return "unknown";
}

namespace {

// Callers may pass a null `error` when they want only the status. The failure paths below build
// the text before close(), which may overwrite errno.
void SetError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

// Accepts numeric IPv4 only: inet_pton returns 1 for a valid dotted address and 0 for a host name,
// so no name lookup can block here.
bool ParseAddress(const std::string& address, std::uint16_t port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

}  // namespace

int ConnectTcp(const std::string& address, std::uint16_t port, int timeoutMs, std::string* error) {
    sockaddr_in target{};
    if (!ParseAddress(address, port, target)) {
        SetError(error, "not a dotted IPv4 address: " + address);
        return -1;
    }
    // Non-blocking from the start, so that connect returns at once and the wait is bounded by
    // `timeoutMs` rather than by the kernel's own connect timeout.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetError(error, std::string("socket: ") + std::strerror(errno));
        return -1;
    }
    int result = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    if (result != 0 && errno != EINPROGRESS) {
        SetError(error, std::string("connect: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    if (result != 0) {
        pollfd waiter{fd, POLLOUT, 0};
        // A negative timeout would make poll wait forever, so zero and below become 1 ms.
        int ready = poll(&waiter, 1, timeoutMs > 0 ? timeoutMs : 1);
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        if (ready <= 0) {
            SetError(error, "connect: timed out");
            close(fd);
            return -1;
        }
        // A socket becomes writable when the connect fails as well as when it succeeds; SO_ERROR
        // tells the two apart.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) {
            SetError(error, std::string("connect: ") + std::strerror(socketError));
            close(fd);
            return -1;
        }
    }
    // Handed out in blocking mode, because UseWaitingRead relies on a receive timeout, which has
    // no effect on a non-blocking socket.
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    // Small messages such as control requests go out at once instead of being held back until
    // earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

int ListenTcp(const std::string& address, std::uint16_t port, std::uint16_t* boundPort,
              std::string* error) {
    sockaddr_in local{};
    if (!ParseAddress(address, port, local)) {
        SetError(error, "not a dotted IPv4 address: " + address);
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, std::string("socket: ") + std::strerror(errno));
        return -1;
    }
    int one = 1;
    // Has to come before bind: it lets a restarted listener take its port again while old
    // connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(fd, 64) != 0) {
        SetError(error, std::string("bind/listen: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    socklen_t length = sizeof(local);
    // With port 0 the kernel picks the port in bind, so the number has to be read back from the
    // socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    if (boundPort) {
        *boundPort = ntohs(local.sin_port);
    }
    return fd;
}

MessageChannel::MessageChannel(int fd) : fd_(fd) {}

MessageChannel::~MessageChannel() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Leaves the descriptor open, since other threads may be inside a call on it and a closed number
// could be reused by an unrelated file. The exchange lets only the first of Shutdown and Abort
// act; a blocked read or poll then wakes up, and later loops see the flag.
void MessageChannel::Shutdown() {
    if (!shutDown_.exchange(true) && fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
    }
}

void MessageChannel::Abort() {
    if (shutDown_.exchange(true) || fd_ < 0) {
        return;
    }
    // Linger on with zero seconds: the close discards unsent data and resets the connection.
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    // Closing the last reference with a zero linger sends the reset; a placeholder socket
    // takes the descriptor number so that threads still using it fail instead of touching
    // an unrelated file.
    int placeholder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (placeholder >= 0) {
        // dup2 closes the old socket and installs the placeholder as one step, so the number is at
        // no moment free for another thread's open to take.
        dup2(placeholder, fd_);
        close(placeholder);
    } else {
        // Without a placeholder the number can't be given up, so this falls back to an orderly
        // shutdown that still unblocks the other threads.
        shutdown(fd_, SHUT_RDWR);
    }
}

// Advances the caller's array in place, so `pieces` is used up afterwards. The caller must hold
// sendLock_, or the bytes of two messages could mix after a partial write. A count of 0 succeeds
// without touching the socket.
bool MessageChannel::WriteAll(iovec* pieces, int count) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    while (count > 0) {
        if (shutDown_.load()) {
            return false;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = static_cast<std::size_t>(count);
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process. MSG_DONTWAIT keeps a blocking socket from waiting
        // past the deadline.
        ssize_t sent = sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
            // Only a full socket is waited for, at most the send wait in all.
            const auto now = std::chrono::steady_clock::now();
            // The deadline starts at the first full socket and isn't moved by later progress. With
            // a send wait of 5000 ms, a peer that takes a few bytes now and then still fails the
            // call once the socket is found full 5000 ms after that first time.
            if (!deadline) {
                deadline = now + std::chrono::milliseconds(sendTimeoutMs_.load());
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
            if (left <= 0) {
                return false;
            }
            pollfd waiter{fd_, POLLOUT, 0};
            // Waits in slices of at most 200 ms so that the shutDown_ check at the top of the loop
            // runs again soon.
            if (poll(&waiter, 1, static_cast<int>(left < 200 ? left : 200)) < 0 && errno != EINTR) {
                return false;
            }
            continue;
        }
        auto done = static_cast<std::size_t>(sent);
        // Drops the pieces that went out whole, then trims the one cut in the middle. For example,
        // with pieces of 20 and 100 bytes and 50 sent, the first is dropped, 30 bytes are taken
        // off the second and 70 remain.
        while (count > 0 && done >= pieces->iov_len) {
            done -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<std::uint8_t*>(pieces->iov_base) + done;
            pieces->iov_len -= done;
        }
    }
    return true;
}

bool MessageChannel::Send(std::uint16_t command, std::uint16_t subId, std::uint32_t sequence,
                          std::uint8_t result, const void* data, std::size_t size) {
    // An empty message may come with a null pointer, as data() of an empty vector can give; a null
    // with a size is refused.
    if (size > kRecMaxMessageBytes || (size > 0 && data == nullptr)) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Held over all fragments of the message: ReceiveView rejects a fragment that doesn't continue
    // the one before it, so another sender's message must not get in between.
    std::lock_guard<std::mutex> guard(sendLock_);
    std::size_t offset = 0;
    // The body runs at least once, so an empty payload still sends its header. If a payload holds
    // at most P bytes, 2P + 1 bytes go out as P, P and 1, the first two flagged kRecFlagMore.
    do {
        std::size_t chunk = size - offset;
        if (chunk > kRecMaxPayloadBytes) {
            chunk = kRecMaxPayloadBytes;
        }
        RecMsgHeader header{};
        header.command = command;
        header.subId = subId;
        header.payloadLength = static_cast<std::uint32_t>(chunk);
        header.result = result;
        header.flags = offset + chunk < size ? kRecFlagMore : 0;
        header.sequence = sequence;
        std::uint8_t encoded[kRecHeaderBytes];
        EncodeHeader(header, encoded);
        // Header and payload leave in one gathered write without being copied together. The cast
        // only satisfies iovec's non-const pointer; sendmsg reads the bytes.
        iovec pieces[2] = {{encoded, sizeof(encoded)},
                           {const_cast<std::uint8_t*>(bytes + offset), chunk}};
        if (!WriteAll(pieces, chunk > 0 ? 2 : 1)) {
            return false;
        }
        offset += chunk;
    } while (offset < size);
    return true;
}

bool MessageChannel::SendRaw(const void* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(sendLock_);
    iovec piece{const_cast<void*>(data), size};
    return WriteAll(&piece, size > 0 ? 1 : 0);
}

namespace {

// One whole fragment and its header always fit, with room to read ahead.
constexpr std::size_t kReadBufferBytes = 2 * (kRecHeaderBytes + kRecMaxPayloadBytes);

}  // namespace

// Sets SO_RCVTIMEO only when the wait differs from the one already set, so a steady reader pays
// for the option once. A socket found unsuitable clears socketBlocks_ for good, and Fill polls
// from then on.
bool MessageChannel::UseWaitingRead(int timeoutMs) {
    // A zero SO_RCVTIMEO means no timeout at all, so a wait of 0 must not reach setsockopt.
    if (timeoutMs <= 0 || !socketBlocks_) {
        return false;
    }
    if (receiveTimeoutMs_ == timeoutMs) {
        return true;
    }
    if (receiveTimeoutMs_ == 0) {
        // A descriptor left non-blocking would make every read a timeout: it keeps polling.
        const int flags = fcntl(fd_, F_GETFL);
        if (flags < 0 || (flags & O_NONBLOCK) != 0) {
            socketBlocks_ = false;
            return false;
        }
    }
    // For example, 2500 ms becomes 2 s and 500000 us.
    timeval wait{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0) {
        socketBlocks_ = false;
        return false;
    }
    receiveTimeoutMs_ = timeoutMs;
    return true;
}

// Bytes left over from an earlier read count as input, since poll sees only what is still in the
// socket. A hang-up or socket error also ends the wait with true, and the next receive reports it.
// A negative timeout doesn't wait.
bool MessageChannel::WaitReadable(int timeoutMs) {
    if (shutDown_.load() || readEnd_ > readStart_) {
        return true;
    }
    pollfd waiter{fd_, POLLIN, 0};
    ++receiveCalls_;
    int ready = poll(&waiter, 1, timeoutMs < 0 ? 0 : timeoutMs);
    return ready != 0;
}

// Timeout is returned only while no byte of the message has arrived, so the caller can simply try
// again. Once `*deadline` is set, running out of time is an Error, because part of the message has
// been read already. Moves or overwrites buffered bytes, which is what ends the life of an earlier
// view.
IoStatus MessageChannel::Fill(std::size_t size, int idleTimeoutMs, int messageTimeoutMs,
                              Deadline* deadline, std::string* error) {
    if (!readBuffer_) {
        readBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferBytes);
    }
    if (readStart_ == readEnd_) {
        readStart_ = readEnd_ = 0;
    } else if (!deadline->has_value()) {
        // Bytes of this message are here already: it has begun.
        *deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(messageTimeoutMs);
    }
    // Makes room by moving the unread bytes to the front. `size` must fit the buffer; then the
    // space passed to recv is never empty, as a zero-length read would return 0 and look like a
    // close by the peer.
    if (readStart_ + size > kReadBufferBytes) {
        std::memmove(readBuffer_.get(), readBuffer_.get() + readStart_, readEnd_ - readStart_);
        readEnd_ -= readStart_;
        readStart_ = 0;
    }
    while (readEnd_ - readStart_ < size) {
        if (shutDown_.load()) {
            SetError(error, "connection shut down");
            return IoStatus::Error;
        }
        // Waiting for the first byte of a message, the read itself waits, with the idle wait
        // as the socket's receive timeout: one call a message where a read, a wait and a read
        // again would be three. Inside a message the reads wait towards its deadline.
        const bool waitInRead = !deadline->has_value() && UseWaitingRead(idleTimeoutMs);
        ++receiveCalls_;
        ssize_t got = recv(fd_, readBuffer_.get() + readEnd_, kReadBufferBytes - readEnd_,
                           waitInRead ? 0 : MSG_DONTWAIT);
        if (got > 0) {
            if (!deadline->has_value()) {
                *deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(messageTimeoutMs);
            }
            readEnd_ += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) {
            // Our own Shutdown also makes recv return 0; the flag tells it apart from a close by
            // the peer.
            if (shutDown_.load()) {
                SetError(error, "connection shut down");
                return IoStatus::Error;
            }
            if (!deadline->has_value()) {
                SetError(error, "connection closed by peer");
                return IoStatus::Closed;
            }
            SetError(error, "connection closed inside a message");
            return IoStatus::Error;
        }
        if (errno == EINTR) {
            continue;
        }
        // Only an empty socket or an elapsed receive timeout goes on from here; other failures end
        // the receive.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            SetError(error, std::string("recv: ") + std::strerror(errno));
            return IoStatus::Error;
        }
        if (waitInRead) {
            return IoStatus::Timeout;  // the receive timeout ran out before a first byte
        }
        // Nothing buffered in the socket: wait, for the first byte or until the deadline.
        int wait = idleTimeoutMs;
        // The remaining time is worked out anew on each pass, so bytes that trickle in don't
        // extend the deadline.
        if (deadline->has_value()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  **deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                SetError(error,
                         "message not complete within " + std::to_string(messageTimeoutMs) + " ms");
                return IoStatus::Error;
            }
            wait = static_cast<int>(left);
        }
        pollfd waiter{fd_, POLLIN, 0};
        ++receiveCalls_;
        int ready = poll(&waiter, 1, wait);
        if (ready < 0 && errno != EINTR) {
            SetError(error, std::string("poll: ") + std::strerror(errno));
            return IoStatus::Error;
        }
        if (ready == 0 && !deadline->has_value()) {
            return IoStatus::Timeout;
        }
    }
    return IoStatus::Ok;
}

// Clears the payload first, so a failed receive leaves it empty, while `out.header` keeps its old
// value.
IoStatus MessageChannel::Receive(RecMessage& out, int idleTimeoutMs, std::size_t maxBytes,
                                 std::string* error, int messageTimeoutMs) {
    out.payload.clear();
    RecMessageView view;
    const IoStatus status = ReceiveView(view, idleTimeoutMs, maxBytes, error, messageTimeoutMs);
    if (status == IoStatus::Ok) {
        out.header = view.header;
        out.payload.assign(view.payload, view.payload + view.size);
    }
    return status;
}

IoStatus MessageChannel::ReceiveView(RecMessageView& out, int idleTimeoutMs, std::size_t maxBytes,
                                     std::string* error, int messageTimeoutMs) {
    out = RecMessageView{};
    if (maxBytes > kRecMaxMessageBytes) {
        maxBytes = kRecMaxMessageBytes;
    }
    if (messageTimeoutMs <= 0) {
        messageTimeoutMs = idleTimeoutMs;
    }
    // One deadline for the whole message: it is handed to every Fill below, so a further fragment
    // doesn't restart the clock.
    Deadline deadline;
    std::size_t joinedBytes = 0;
    bool first = true;
    for (;;) {
        IoStatus status = Fill(kRecHeaderBytes, idleTimeoutMs, messageTimeoutMs, &deadline, error);
        if (status != IoStatus::Ok) {
            return status;
        }
        const RecMsgHeader header = DecodeHeader(readBuffer_.get() + readStart_);
        if (const char* why = CheckHeader(header)) {
            SetError(error, why);
            return IoStatus::Malformed;
        }
        if (first) {
            out.header = header;
        } else if (header.command != out.header.command || header.sequence != out.header.sequence ||
                   header.subId != out.header.subId) {
            SetError(error, "fragment does not continue the message before it");
            return IoStatus::Malformed;
        }
        // joinedBytes never exceeds maxBytes, so the subtraction can't wrap. With a limit of 1000
        // and 600 joined, a fragment of 500 is refused because only 400 are left, before Fill is
        // asked for its payload.
        if (header.payloadLength > maxBytes - joinedBytes) {
            SetError(error, "message longer than " + std::to_string(maxBytes) + " bytes");
            return IoStatus::Malformed;
        }
        status = Fill(kRecHeaderBytes + header.payloadLength, idleTimeoutMs, messageTimeoutMs,
                      &deadline, error);
        if (status != IoStatus::Ok) {
            return status;
        }
        // Taken only after the second Fill, which may have moved the header and payload to the
        // front of the buffer.
        const std::uint8_t* payload = readBuffer_.get() + readStart_ + kRecHeaderBytes;
        // Consumes the fragment but leaves its bytes in place; they stay readable until the next
        // Fill.
        readStart_ += kRecHeaderBytes + header.payloadLength;
        const bool last = (header.flags & kRecFlagMore) == 0;
        if (first && last) {
            out.payload = payload;  // whole in the read buffer: no copy
            out.size = header.payloadLength;
            out.header.flags = 0;
            return IoStatus::Ok;
        }
        if (joinedBytes + header.payloadLength > joinedCapacity_) {
            // At least doubles the capacity, so a message of many fragments isn't copied again for
            // each one: 150 bytes needed with a capacity of 100 gives 200.
            const std::size_t capacity =
                std::max<std::size_t>(joinedBytes + header.payloadLength, 2 * joinedCapacity_);
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
            if (joinedBytes > 0) {
                std::memcpy(grown.get(), joined_.get(), joinedBytes);
            }
            joined_ = std::move(grown);
            joinedCapacity_ = capacity;
        }
        if (header.payloadLength > 0) {
            std::memcpy(joined_.get() + joinedBytes, payload, header.payloadLength);
        }
        joinedBytes += header.payloadLength;
        first = false;
        if (last) {
            // If all fragments were empty, joined_ may never have been allocated; the read buffer
            // then serves as a non-null pointer for size 0.
            out.payload = joined_ ? joined_.get() : readBuffer_.get();
            out.size = joinedBytes;
            // The header is made to describe the joined message, not its first fragment.
            out.header.payloadLength = static_cast<std::uint32_t>(joinedBytes);
            out.header.flags = 0;
            return IoStatus::Ok;
        }
    }
}

}  // namespace corvane
