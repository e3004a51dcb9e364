#include "corvane/MessageChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

void SetError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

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
        int ready = poll(&waiter, 1, timeoutMs > 0 ? timeoutMs : 1);
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        if (ready <= 0) {
            SetError(error, "connect: timed out");
            close(fd);
            return -1;
        }
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) {
            SetError(error, std::string("connect: ") + std::strerror(socketError));
            close(fd);
            return -1;
        }
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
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
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(fd, 64) != 0) {
        SetError(error, std::string("bind/listen: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    socklen_t length = sizeof(local);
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

void MessageChannel::Shutdown() {
    if (!shutDown_.exchange(true) && fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
    }
}

void MessageChannel::Abort() {
    if (shutDown_.exchange(true) || fd_ < 0) {
        return;
    }
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    // Closing the last reference with a zero linger sends the reset; a placeholder socket
    // takes the descriptor number so that threads still using it fail instead of touching
    // an unrelated file.
    int placeholder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (placeholder >= 0) {
        dup2(placeholder, fd_);
        close(placeholder);
    } else {
        shutdown(fd_, SHUT_RDWR);
    }
}

bool MessageChannel::WriteAll(const std::uint8_t* data, std::size_t size) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sendTimeoutMs_.load());
    while (size > 0) {
        if (shutDown_.load()) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            return false;
        }
        pollfd waiter{fd_, POLLOUT, 0};
        int ready = poll(&waiter, 1, static_cast<int>(left < 200 ? left : 200));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t sent = send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool MessageChannel::Send(std::uint16_t command, std::uint16_t subId, std::uint32_t sequence,
                          std::uint8_t result, const void* data, std::size_t size) {
    if (size > kRecMaxMessageBytes || (size > 0 && data == nullptr)) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(sendLock_);
    std::size_t offset = 0;
    std::vector<std::uint8_t> buffer;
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
        buffer.resize(kRecHeaderBytes + chunk);
        EncodeHeader(header, buffer.data());
        if (chunk > 0) {
            std::memcpy(buffer.data() + kRecHeaderBytes, bytes + offset, chunk);
        }
        if (!WriteAll(buffer.data(), buffer.size())) {
            return false;
        }
        offset += chunk;
    } while (offset < size);
    return true;
}

bool MessageChannel::SendRaw(const void* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(sendLock_);
    return WriteAll(static_cast<const std::uint8_t*>(data), size);
}

bool MessageChannel::WaitReadable(int timeoutMs) {
    if (shutDown_.load()) {
        return true;
    }
    pollfd waiter{fd_, POLLIN, 0};
    int ready = poll(&waiter, 1, timeoutMs < 0 ? 0 : timeoutMs);
    return ready != 0;
}

IoStatus MessageChannel::ReadExact(std::uint8_t* out, std::size_t size, int idleTimeoutMs,
                                   int messageTimeoutMs,
                                   std::optional<std::chrono::steady_clock::time_point>* deadline,
                                   std::string* error) {
    std::size_t done = 0;
    while (done < size) {
        if (shutDown_.load()) {
            SetError(error, "connection shut down");
            return IoStatus::Error;
        }
        int wait = idleTimeoutMs;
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
        int ready = poll(&waiter, 1, wait);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetError(error, std::string("poll: ") + std::strerror(errno));
            return IoStatus::Error;
        }
        if (ready == 0) {
            if (!deadline->has_value()) {
                return IoStatus::Timeout;
            }
            continue;  // the deadline is checked above
        }
        ssize_t got = recv(fd_, out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            SetError(error, std::string("recv: ") + std::strerror(errno));
            return IoStatus::Error;
        }
        if (got == 0) {
            if (!deadline->has_value()) {
                SetError(error, "connection closed by peer");
                return IoStatus::Closed;
            }
            SetError(error, "connection closed inside a message");
            return IoStatus::Error;
        }
        if (!deadline->has_value()) {
            *deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(messageTimeoutMs);
        }
        done += static_cast<std::size_t>(got);
    }
    return IoStatus::Ok;
}

IoStatus MessageChannel::Receive(RecMessage& out, int idleTimeoutMs, std::size_t maxBytes,
                                 std::string* error, int messageTimeoutMs) {
    out.payload.clear();
    if (maxBytes > kRecMaxMessageBytes) {
        maxBytes = kRecMaxMessageBytes;
    }
    if (messageTimeoutMs <= 0) {
        messageTimeoutMs = idleTimeoutMs;
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool first = true;
    for (;;) {
        std::uint8_t raw[kRecHeaderBytes];
        IoStatus status =
            ReadExact(raw, sizeof(raw), idleTimeoutMs, messageTimeoutMs, &deadline, error);
        if (status != IoStatus::Ok) {
            return status;
        }
        RecMsgHeader header = DecodeHeader(raw);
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
        std::size_t have = out.payload.size();
        if (header.payloadLength > maxBytes - have) {
            SetError(error, "message longer than " + std::to_string(maxBytes) + " bytes");
            return IoStatus::Malformed;
        }
        out.payload.resize(have + header.payloadLength);
        if (header.payloadLength > 0) {
            status = ReadExact(out.payload.data() + have, header.payloadLength, idleTimeoutMs,
                               messageTimeoutMs, &deadline, error);
            if (status != IoStatus::Ok) {
                return status;
            }
        }
        first = false;
        if ((header.flags & kRecFlagMore) == 0) {
            out.header.payloadLength = static_cast<std::uint32_t>(out.payload.size());
            out.header.flags = 0;
            return IoStatus::Ok;
        }
    }
}

}  // namespace corvane
