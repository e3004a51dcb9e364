/*
 * Wraps the system's IPv4 socket calls so that callers pass addresses and ports in host byte
 * order, with the conversion done at the call. The UdpSocket members guard one descriptor, where
 * -1 means none, while the free functions take a bare descriptor and keep no state. A multicast
 * receiver typically opens, sets address reuse, binds and then joins its group; reuse has to be
 * set before Bind to affect that bind.
 */
#include "net/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace net {

namespace {

// The braces zero the padding bytes as well. Address 0x7F000001 ends up in memory as the bytes 7F
// 00 00 01.
sockaddr_in ToSockaddr(Endpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

bool SetOption(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof(value)) == 0;
}

// Join and leave share this request, so a leave should name the same group and interface as the
// join it undoes.
bool Membership(int fd, int name, std::uint32_t group, std::uint32_t interfaceAddress) {
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(group);
    membership.imr_interface.s_addr = htonl(interfaceAddress);
    return ::setsockopt(fd, IPPROTO_IP, name, &membership, sizeof(membership)) == 0;
}

}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep -1.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool UdpSocket::Open(bool nonblocking) {
    Close();
    // Passing the flags at creation leaves no moment in which another thread's fork and exec could
    // inherit the descriptor.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    return fd_ >= 0;
}

int UdpSocket::Release() {
    return std::exchange(fd_, -1);
}

void UdpSocket::Close() {
    // The field is reset as the descriptor is closed, so a second Close does nothing; by then the
    // number may belong to another open file.
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

bool SetReuseAddress(int fd, bool on) {
    return SetOption(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool SetBroadcast(int fd, bool on) {
    return SetOption(fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

bool SetReceiveBufferBytes(int fd, int bytes) {
    return SetOption(fd, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool SetMulticastInterface(int fd, std::uint32_t interfaceAddress) {
    in_addr outgoing{};
    outgoing.s_addr = htonl(interfaceAddress);
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof(outgoing)) == 0;
}

bool SetMulticastTtl(int fd, int hops) {
    // The range is checked before the narrowing below, which would turn 256 into 0 and -1 into
    // 255.
    if (hops < 0 || hops > 255) {
        errno = EINVAL;
        return false;
    }
    const unsigned char value = static_cast<unsigned char>(hops);
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value)) == 0;
}

bool SetMulticastLoopback(int fd, bool on) {
    const unsigned char value = on ? 1 : 0;
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof(value)) == 0;
}

bool SetMulticastAll(int fd, bool on) {
    return SetOption(fd, IPPROTO_IP, IP_MULTICAST_ALL, on ? 1 : 0);
}

bool JoinGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress) {
    return Membership(fd, IP_ADD_MEMBERSHIP, group, interfaceAddress);
}

bool LeaveGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress) {
    return Membership(fd, IP_DROP_MEMBERSHIP, group, interfaceAddress);
}

bool Bind(int fd, Endpoint local) {
    const sockaddr_in address = ToSockaddr(local);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool Connect(int fd, Endpoint peer) {
    const sockaddr_in address = ToSockaddr(peer);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

std::optional<Endpoint> LocalEndpoint(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // A socket of another family also yields nullopt, and in that case errno is not set.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

ssize_t SendTo(int fd, const void* data, std::size_t bytes, Endpoint target) {
    const sockaddr_in address = ToSockaddr(target);
    // On a stream socket whose peer has gone, MSG_NOSIGNAL gives an EPIPE error instead of a
    // SIGPIPE that could end the process.
    return ::sendto(fd, data, bytes, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                    sizeof(address));
}

ssize_t ReceiveFrom(int fd, void* buffer, std::size_t bytes, Endpoint* sender, int flags) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    const ssize_t got =
        ::recvfrom(fd, buffer, bytes, flags, reinterpret_cast<sockaddr*>(&address), &length);
    // Zero is a success, since a datagram may be empty, so the sender is still reported. On
    // failure the caller's endpoint keeps its old value.
    if (got >= 0 && sender != nullptr) {
        *sender = Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
    }
    return got;
}

}  // namespace net
