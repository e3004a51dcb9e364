#pragma once

// IPv4 datagram sockets. UdpSocket owns one descriptor; the calls below take any datagram
// socket's descriptor, so code that keeps its own (an event loop's socket, a stream that is
// TCP or UDP) sets the same options the same way. Every call that fails returns false (or -1)
// and leaves errno as the socket library set it.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "net/Address.h"

namespace net {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A new socket, closed on exec; an open one is closed first.
    bool Open(bool nonblocking = false);
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Hands the descriptor to the caller, who closes it; this object is closed after.
    int Release();
    void Close();

private:
    int fd_ = -1;
};

bool SetReuseAddress(int fd, bool on);
bool SetBroadcast(int fd, bool on);
bool SetReceiveBufferBytes(int fd, int bytes);

// Where multicast datagrams leave; kAnyAddress lets the routing table choose.
bool SetMulticastInterface(int fd, std::uint32_t interfaceAddress);
// 0..255 hops; 0 keeps datagrams on this host.
bool SetMulticastTtl(int fd, int hops);
// Whether this host's own members of the group get what it sends.
bool SetMulticastLoopback(int fd, bool on);
// Off: the socket gets only the groups it joined, not every group joined on its port.
bool SetMulticastAll(int fd, bool on);
bool JoinGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress = kAnyAddress);
bool LeaveGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress = kAnyAddress);

bool Bind(int fd, Endpoint local);
// Datagrams then come from `peer` only.
bool Connect(int fd, Endpoint peer);
std::optional<Endpoint> LocalEndpoint(int fd);

// The bytes sent, or -1.
ssize_t SendTo(int fd, const void* data, std::size_t bytes, Endpoint target);
// One datagram of at most `bytes` (with MSG_TRUNC in `flags`: its whole length); -1 on error.
ssize_t ReceiveFrom(int fd, void* buffer, std::size_t bytes, Endpoint* sender = nullptr,
                    int flags = 0);

}  // namespace net
