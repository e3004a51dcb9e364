/*
 * Runs the UDP wrappers against real kernel sockets, over the loopback interface wherever
 * datagrams are sent. Options are set through net and read back with plain getsockopt, so a setter
 * is not checked by its own code. Traffic tests bind to port 0, ask LocalEndpoint which port was
 * given, and wait in Readable before a receive that could block.
 */
#include "net/UdpSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace {

using net::Endpoint;
using net::kLoopbackAddress;
using net::UdpSocket;

// Linux fills a whole int when the buffer has room for one, so the multicast options that net sets
// as a single byte can be read here too. If the read fails, the test is marked failed and -1 comes
// back.
int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof(value);
    EXPECT_EQ(::getsockopt(fd, level, name, &value, &length), 0) << std::strerror(errno);
    return value;
}

std::uint32_t MulticastInterfaceOf(int fd) {
    in_addr value{};
    socklen_t length = sizeof(value);
    EXPECT_EQ(::getsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &value, &length), 0);
    return ntohl(value.s_addr);
}

// A group of this test's own (239.x.y.z from the process id and a serial).
std::uint32_t OwnGroup() {
    static unsigned serial = 0;
    ++serial;
    const unsigned pid = static_cast<unsigned>(::getpid());
    // The second number stays within 100 to 199 and the serial moves the last one, so successive
    // calls in one process differ. With process id 70000 and serial 1 the parts are 100 + 1, 17
    // and (112 + 7), giving 239.101.17.119.
    return (239u << 24) | ((100u + (pid >> 16) % 100u) << 16) | (((pid >> 8) & 0xFFu) << 8) |
           ((pid + serial * 7u) & 0xFFu);
}

// Port 0 lets the kernel choose a free port. The checks are EXPECT because ASSERT returns without
// a value and cannot be used in a function that returns one.
UdpSocket BoundOnLoopback(std::uint16_t port = 0) {
    UdpSocket socket;
    EXPECT_TRUE(socket.Open());
    EXPECT_TRUE(net::Bind(socket.Fd(), {kLoopbackAddress, port})) << std::strerror(errno);
    return socket;
}

// Waiting at most five seconds turns a lost datagram into a failed check; the blocking receive
// that follows would otherwise hang.
bool Readable(int fd) {
    pollfd waiter{fd, POLLIN, 0};
    return ::poll(&waiter, 1, 5000) == 1;
}

TEST(UdpSocket, EveryOptionIsSetAsAsked) {
    const struct {
        const char* what;
        std::function<bool(int)> set;
        int level;
        int name;
        int expected;
    } cases[] = {
        {"reuse on", [](int fd) { return net::SetReuseAddress(fd, true); }, SOL_SOCKET,
         SO_REUSEADDR, 1},
        {"reuse off", [](int fd) { return net::SetReuseAddress(fd, false); }, SOL_SOCKET,
         SO_REUSEADDR, 0},
        {"broadcast on", [](int fd) { return net::SetBroadcast(fd, true); }, SOL_SOCKET,
         SO_BROADCAST, 1},
        {"broadcast off", [](int fd) { return net::SetBroadcast(fd, false); }, SOL_SOCKET,
         SO_BROADCAST, 0},
        {"ttl 0", [](int fd) { return net::SetMulticastTtl(fd, 0); }, IPPROTO_IP, IP_MULTICAST_TTL,
         0},
        {"ttl 64", [](int fd) { return net::SetMulticastTtl(fd, 64); }, IPPROTO_IP,
         IP_MULTICAST_TTL, 64},
        {"ttl 255", [](int fd) { return net::SetMulticastTtl(fd, 255); }, IPPROTO_IP,
         IP_MULTICAST_TTL, 255},
        {"loopback on", [](int fd) { return net::SetMulticastLoopback(fd, true); }, IPPROTO_IP,
         IP_MULTICAST_LOOP, 1},
        {"loopback off", [](int fd) { return net::SetMulticastLoopback(fd, false); }, IPPROTO_IP,
         IP_MULTICAST_LOOP, 0},
        {"all groups off", [](int fd) { return net::SetMulticastAll(fd, false); }, IPPROTO_IP,
         IP_MULTICAST_ALL, 0},
        {"all groups on", [](int fd) { return net::SetMulticastAll(fd, true); }, IPPROTO_IP,
         IP_MULTICAST_ALL, 1},
    };
    // Each case gets a fresh socket, so no option carries over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UdpSocket socket;
        ASSERT_TRUE(socket.Open());
        // Start from the opposite value, so that a setter that does nothing is seen.
        const int opposite = c.name == IP_MULTICAST_TTL ? 1 : (c.expected == 0 ? 1 : 0);
        // The case "reuse on" expects 1 and so starts from 0; the ttl cases start from 1, which
        // differs from 0, 64 and 255 alike.
        ASSERT_EQ(::setsockopt(socket.Fd(), c.level, c.name, &opposite, sizeof(opposite)), 0);
        EXPECT_TRUE(c.set(socket.Fd()));
        EXPECT_EQ(IntOption(socket.Fd(), c.level, c.name), c.expected);
    }
}

TEST(UdpSocket, BufferInterfaceAndBadValues) {
    UdpSocket socket;
    ASSERT_TRUE(socket.Open());
    // The kernel keeps twice what it is asked for (its own bookkeeping).
    ASSERT_TRUE(net::SetReceiveBufferBytes(socket.Fd(), 65536));
    EXPECT_GE(IntOption(socket.Fd(), SOL_SOCKET, SO_RCVBUF), 65536);

    ASSERT_TRUE(net::SetMulticastInterface(socket.Fd(), kLoopbackAddress));
    EXPECT_EQ(MulticastInterfaceOf(socket.Fd()), kLoopbackAddress);
    // Going back to kAnyAddress shows that a chosen interface can be undone on the same socket.
    ASSERT_TRUE(net::SetMulticastInterface(socket.Fd(), net::kAnyAddress));
    EXPECT_EQ(MulticastInterfaceOf(socket.Fd()), net::kAnyAddress);

    ASSERT_TRUE(net::SetMulticastTtl(socket.Fd(), 7));
    // These are the first values outside each end of the accepted range. Clearing errno in each
    // round keeps the EINVAL of the first from passing for the second.
    for (int hops : {-1, 256}) {
        errno = 0;
        EXPECT_FALSE(net::SetMulticastTtl(socket.Fd(), hops));
        EXPECT_EQ(errno, EINVAL);
    }
    // The 7 set earlier is still there, so the refused values did not change the option.
    EXPECT_EQ(IntOption(socket.Fd(), IPPROTO_IP, IP_MULTICAST_TTL), 7);

    // A closed socket fails with the socket library's reason.
    UdpSocket closed;
    errno = 0;
    // A socket that was never opened hands out -1 as its descriptor.
    EXPECT_FALSE(net::SetBroadcast(closed.Fd(), true));
    EXPECT_EQ(errno, EBADF);
}

TEST(UdpSocket, ASecondBindOfAPortNeedsReuseOnBoth) {
    const struct {
        bool firstReuses;
        bool secondReuses;
        bool secondBinds;
    } cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstReuses) + "/" + std::to_string(c.secondReuses));
        UdpSocket first;
        ASSERT_TRUE(first.Open());
        ASSERT_TRUE(net::SetReuseAddress(first.Fd(), c.firstReuses));
        // The first socket takes whatever port is free and the second then asks for exactly that
        // endpoint, so the clash does not depend on a fixed port number.
        ASSERT_TRUE(net::Bind(first.Fd(), {kLoopbackAddress, 0}));
        const auto bound = net::LocalEndpoint(first.Fd());
        ASSERT_TRUE(bound.has_value());
        EXPECT_EQ(bound->address, kLoopbackAddress);
        ASSERT_NE(bound->port, 0);

        UdpSocket second;
        ASSERT_TRUE(second.Open());
        ASSERT_TRUE(net::SetReuseAddress(second.Fd(), c.secondReuses));
        errno = 0;
        EXPECT_EQ(net::Bind(second.Fd(), *bound), c.secondBinds);
        if (!c.secondBinds) {
            // The reason matters: a bind refused for some other cause must not count as the
            // expected clash.
            EXPECT_EQ(errno, EADDRINUSE);
        }
    }
}

TEST(UdpSocket, ADatagramComesWithItsSenderAndAConnectedSocketHearsOnlyItsPeer) {
    UdpSocket receiver = BoundOnLoopback();
    const Endpoint at = *net::LocalEndpoint(receiver.Fd());
    UdpSocket peer = BoundOnLoopback();
    UdpSocket stranger = BoundOnLoopback();
    const Endpoint peerAt = *net::LocalEndpoint(peer.Fd());
    // Connecting comes before any sending because the kernel filters by peer as datagrams arrive;
    // one already queued would still be delivered.
    ASSERT_TRUE(net::Connect(receiver.Fd(), peerAt));

    // The stranger sends first, so if its datagram were let through, the receive below would
    // return 8 bytes instead of 4.
    ASSERT_EQ(net::SendTo(stranger.Fd(), "stranger", 8, at), 8);
    ASSERT_EQ(net::SendTo(peer.Fd(), "peer", 4, at), 4);
    char buffer[16] = {};
    Endpoint sender;
    ASSERT_TRUE(Readable(receiver.Fd()));
    ASSERT_EQ(net::ReceiveFrom(receiver.Fd(), buffer, sizeof(buffer), &sender), 4);
    EXPECT_EQ(std::string(buffer, 4), "peer");
    EXPECT_EQ(sender.address, peerAt.address);
    EXPECT_EQ(sender.port, peerAt.port);
    // The queue must now be empty. MSG_DONTWAIT is needed since this socket blocks by default.
    EXPECT_EQ(net::ReceiveFrom(receiver.Fd(), buffer, sizeof(buffer), nullptr, MSG_DONTWAIT), -1);

    // MSG_TRUNC gives a longer datagram's whole length.
    UdpSocket open = BoundOnLoopback();
    ASSERT_EQ(net::SendTo(peer.Fd(), "0123456789", 10, *net::LocalEndpoint(open.Fd())), 10);
    ASSERT_TRUE(Readable(open.Fd()));
    // Only 4 bytes are offered and written, yet the result is 10, so with this flag the return
    // value must not be used as the count of valid bytes in the buffer.
    EXPECT_EQ(net::ReceiveFrom(open.Fd(), buffer, 4, nullptr, MSG_TRUNC), 10);
}

TEST(UdpSocket, ABroadcastSocketSendsToItsOwnLoopbackPort) {
    UdpSocket socket = BoundOnLoopback();
    // Turning broadcast on only permits broadcast targets; the ordinary send to the socket's own
    // address has to keep working.
    ASSERT_TRUE(net::SetBroadcast(socket.Fd(), true));
    ASSERT_EQ(net::SendTo(socket.Fd(), "search", 6, *net::LocalEndpoint(socket.Fd())), 6);
    char buffer[8] = {};
    ASSERT_TRUE(Readable(socket.Fd()));
    EXPECT_EQ(net::ReceiveFrom(socket.Fd(), buffer, sizeof(buffer)), 6);
}

TEST(UdpSocket, AMemberOfAGroupHearsItUntilItLeaves) {
    const std::uint32_t group = OwnGroup();
    UdpSocket receiver;
    ASSERT_TRUE(receiver.Open());
    ASSERT_TRUE(net::SetReuseAddress(receiver.Fd(), true));
    // With this left on, Linux could still deliver the group after the leave below if another
    // socket on the host were a member.
    ASSERT_TRUE(net::SetMulticastAll(receiver.Fd(), false));
    // Bound to any address because a socket bound to the loopback address would not match
    // datagrams addressed to the group.
    ASSERT_TRUE(net::Bind(receiver.Fd(), {net::kAnyAddress, 0}));
    const std::uint16_t port = net::LocalEndpoint(receiver.Fd())->port;
    ASSERT_TRUE(net::JoinGroup(receiver.Fd(), group, kLoopbackAddress)) << std::strerror(errno);

    UdpSocket sender;
    ASSERT_TRUE(sender.Open());
    // The sender's outgoing interface has to be the one the receiver joined on, or the datagram
    // never reaches that membership.
    ASSERT_TRUE(net::SetMulticastInterface(sender.Fd(), kLoopbackAddress));
    ASSERT_TRUE(net::SetMulticastTtl(sender.Fd(), 0));
    // Both sockets live on this host, so delivery depends on loopback being on.
    ASSERT_TRUE(net::SetMulticastLoopback(sender.Fd(), true));
    ASSERT_TRUE(net::Bind(sender.Fd(), {kLoopbackAddress, 0}));
    const Endpoint senderAt = *net::LocalEndpoint(sender.Fd());

    ASSERT_EQ(net::SendTo(sender.Fd(), "joined", 6, {group, port}), 6);
    char buffer[16] = {};
    Endpoint from;
    ASSERT_TRUE(Readable(receiver.Fd()));
    ASSERT_EQ(net::ReceiveFrom(receiver.Fd(), buffer, sizeof(buffer), &from), 6);
    EXPECT_EQ(std::string(buffer, 6), "joined");
    // Binding the sender beforehand gave it a known port to compare with.
    EXPECT_EQ(from.port, senderAt.port);

    // After leaving, a datagram to the group is not heard; one sent straight to the port after
    // it marks where it would have been.
    ASSERT_TRUE(net::LeaveGroup(receiver.Fd(), group, kLoopbackAddress));
    ASSERT_EQ(net::SendTo(sender.Fd(), "left", 4, {group, port}), 4);
    ASSERT_EQ(net::SendTo(sender.Fd(), "marker", 6, {kLoopbackAddress, port}), 6);
    ASSERT_TRUE(Readable(receiver.Fd()));
    // Had "left" been delivered, it would be first in the queue and this would return 4.
    ASSERT_EQ(net::ReceiveFrom(receiver.Fd(), buffer, sizeof(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "marker");
    EXPECT_EQ(net::ReceiveFrom(receiver.Fd(), buffer, sizeof(buffer), nullptr, MSG_DONTWAIT), -1);

    // A group it never joined cannot be left.
    errno = 0;
    // The membership was dropped above, so a second leave finds nothing to remove.
    EXPECT_FALSE(net::LeaveGroup(receiver.Fd(), group, kLoopbackAddress));
    EXPECT_EQ(errno, EADDRNOTAVAIL);
}

TEST(UdpSocket, OwnershipMovesAndReleases) {
    UdpSocket first;
    ASSERT_TRUE(first.Open(true));
    const int fd = first.Fd();
    UdpSocket second(std::move(first));
    // The moved-from socket must hold -1, or both destructors would close the same descriptor.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Fd(), fd);
    // Non-blocking as asked: an empty socket does not wait.
    ASSERT_TRUE(net::Bind(second.Fd(), {kLoopbackAddress, 0}));
    char buffer[4];
    errno = 0;
    EXPECT_EQ(net::ReceiveFrom(second.Fd(), buffer, sizeof(buffer)), -1);
    EXPECT_EQ(errno, EAGAIN);

    // From here the test has to close the descriptor itself, as the destructor of second finds -1
    // and does nothing.
    const int released = second.Release();
    EXPECT_EQ(released, fd);
    EXPECT_FALSE(second.IsOpen());
    // Still open after the owner let go.
    EXPECT_EQ(IntOption(released, SOL_SOCKET, SO_TYPE), SOCK_DGRAM);
    ::close(released);
}

}  // namespace
