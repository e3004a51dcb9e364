/*
 * Tests the message functions on a local socket pair, and the reply queue and server records
 * without a connection, so no camera is needed. In a pair, fd[0] is the end given to the function
 * under test and fd[1] plays the peer; Drain shows what really reached the wire. The remaining
 * tests call the session class or the exported functions directly and pin down limits and result
 * codes.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "camnet/CameraSession.h"

using namespace halvo;

namespace {

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
        // Sending and draining happen on one thread, so a whole message has to fit into the
        // kernel's buffers or the send would block with nobody reading.
        int size = 1 << 20;
        ::setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        ::setsockopt(fd[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    ~SocketPair() {
        for (int f : fd) {
            if (f >= 0) {
                ::close(f);
            }
        }
    }
    // Everything readable on the far end now.
    std::vector<std::uint8_t> Drain() {
        // Collects until nothing has come for 50 ms or the other end has closed, so a message that
        // arrives in pieces is returned whole and an empty result means nothing was written.
        std::vector<std::uint8_t> out;
        std::uint8_t buffer[65536];
        pollfd p{fd[1], POLLIN, 0};
        while (::poll(&p, 1, 50) > 0) {
            ssize_t n = ::recv(fd[1], buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
};

}  // namespace

TEST(SendCameraMessage, EmptyPayloadIsTheBareHeader) {
    SocketPair pair;
    ASSERT_EQ(SendCameraMessage(pair.fd[0], camproto::CAM_CMD_HEARTBEAT, 0, nullptr, 0), 0);
    std::vector<std::uint8_t> wire = pair.Drain();
    // Sixteen bytes in total: without a payload, nothing may follow the header and its length
    // field is zero.
    const std::vector<std::uint8_t> expected = {0x0C, 0xA8, 0, 0, 0, 0, 0, 0,
                                                0,    0,    0, 0, 0, 0, 0, 0};
    EXPECT_EQ(wire, expected);
}

TEST(SendCameraMessage, WideSubIdGoesOutAsItsLow16Bits) {
    SocketPair pair;
    const std::uint8_t block[3] = {1, 2, 3};
    // 0xB0052 does not fit the 16-bit field; its low half, 0x0052, must arrive without the excess
    // spilling into a neighbouring field.
    ASSERT_EQ(SendCameraMessage(pair.fd[0], camproto::CAM_CMD_GET_PARAM, 0xB0052, block, 3), 0);
    std::vector<std::uint8_t> wire = pair.Drain();
    // 16 header bytes and 3 of payload, which makes index 18 the last payload byte.
    ASSERT_EQ(wire.size(), 19u);
    camproto::CameraMsgHeader header = camproto::DecodeHeader(wire.data());
    EXPECT_EQ(header.subId, 0x0052);
    EXPECT_EQ(header.payloadLength, 3u);
    EXPECT_EQ(wire[18], 3);
}

TEST(SendCameraMessage, LargestPayloadIsSentOneMoreIsRefusedUnwritten) {
    SocketPair pair;
    std::vector<std::uint8_t> payload(camproto::kMaxPayloadBytes + 1, 0x5A);
    EXPECT_EQ(SendCameraMessage(pair.fd[0], camproto::CAM_CMD_INPUT_FILE, 0, payload.data(),
                                payload.size()),
              -1);
    // The refusal must come before the header is written. A header without its payload would make
    // the peer take the next message for the missing bytes.
    EXPECT_TRUE(pair.Drain().empty());
    ASSERT_EQ(SendCameraMessage(pair.fd[0], camproto::CAM_CMD_INPUT_FILE, 0, payload.data(),
                                camproto::kMaxPayloadBytes),
              0);
    EXPECT_EQ(pair.Drain().size(), camproto::kHeaderBytes + camproto::kMaxPayloadBytes);
}

TEST(ReceiveAll, ReturnsWhatCameBeforeThePeerClosed) {
    SocketPair pair;
    const std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(::send(pair.fd[1], ten, sizeof(ten), 0), 10);
    ::shutdown(pair.fd[1], SHUT_WR);
    std::uint8_t in[16] = {};
    // Six bytes are still missing when the stream ends. The call reports the 10 it has instead of
    // an error, so callers must compare the result with the size they asked for. Without the
    // shutdown above it would go on waiting for the rest.
    EXPECT_EQ(ReceiveAll(pair.fd[0], in, sizeof(in)), 10);
    EXPECT_EQ(in[9], 10);
}

TEST(SlotQueue, KeepsTheNewest256AndAWaitTakesTheNewest) {
    CameraSession session;
    // A slot has to be armed before messages are routed to it; the end of this test shows what
    // happens otherwise.
    session.Arm(40);
    for (int i = 0; i < 300; ++i) {
        Message message;
        message.header.command = camproto::CAM_CMD_GET_PARAM;
        message.header.subId = 0xB001;
        message.payload = {static_cast<std::uint8_t>(i)};
        session.Route(message);
    }
    EXPECT_EQ(session.Queued(40), kSlotMaxMessages);
    Message got;
    ASSERT_EQ(session.PopLatestReply(40, 1000, &got), CameraSession::WaitResult::Got);
    // Of messages 0 to 299 the queue keeps 44 to 299. The payload byte of 299 is 299 - 256 = 43,
    // which among those kept belongs to the newest alone, as message 43 was pushed out.
    EXPECT_EQ(got.payload, std::vector<std::uint8_t>{static_cast<std::uint8_t>(299)});
    // Taking the newest reply also discards the older ones, so a later wait cannot pick up a stale
    // answer.
    EXPECT_EQ(session.Queued(40), 0u);

    // A slot nobody arms drops what is routed to it.
    Message reply;
    reply.header.command = camproto::CAM_CMD_DISK_PARTITION;
    session.Route(reply);
    EXPECT_EQ(session.Queued(78), 0u);
}

TEST(ServerInfo, RecordsAreCreatedEmptyAndLongTextsRefused) {
    HalvoHandle handle = kx_net_initServerInfo("127.0.0.1", 5000, "admin", "admin");
    // Valid handles start at kFirstHandle, which leaves 0 free to mean that creation failed.
    ASSERT_GE(handle, kFirstHandle);
    EXPECT_EQ(kx_net_getLoginStatus(handle), 0);
    EXPECT_EQ(kx_net_getServerConnectCount(handle), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 0), 0);
    EXPECT_EQ(kx_net_getChannelStatus(handle, 88), 0);
    // Channel 88 is the last one accepted; 89 gives -1, which differs from the 0 of a channel that
    // is merely idle.
    EXPECT_EQ(kx_net_getChannelStatus(handle, 89), -1);
    EXPECT_EQ(kx_net_getBitRate(handle, 89), -1);
    EXPECT_EQ(kx_net_getUserRight(handle), -2);
    EXPECT_EQ(kx_net_getDeviceType(handle), -1);
    // Null texts and port 0 are accepted by a modify call and do not count as errors.
    EXPECT_EQ(kx_net_modifyServerInfo(handle, nullptr, 0, nullptr, nullptr), 0);
    // The user name here and the password below are 24 characters long and must be refused, not
    // shortened. The address after them has 17, two more than the longest dotted IPv4 text.
    EXPECT_EQ(kx_net_modifyServerInfo(handle, nullptr, 0, "a-user-name-of-24-bytes!", nullptr), -1);
    EXPECT_EQ(kx_net_initServerInfo("127.0.0.1", 5000, "u", "a-password-of-24-bytes!!"), 0);
    EXPECT_EQ(kx_net_initServerInfo("127.0.0.100.100.1", 5000, "u", "p"), 0);
    EXPECT_EQ(kx_net_deinitServerInfo(handle), 0);
    // A freed handle fails like none.
    EXPECT_EQ(kx_net_getLoginStatus(handle), -1);
    EXPECT_EQ(kx_net_userLogin(handle), -1);
    EXPECT_EQ(kx_net_getLoginStatus(0), -1);
}

TEST(GetIPAddress, ResolvesLocalhostAndReportsUnknownNames) {
    const char* address = nullptr;
    EXPECT_EQ(kx_net_GetIPAddress("localhost", &address), 0);
    ASSERT_NE(address, nullptr);
    // The result has to be the IPv4 loopback text, also on a machine that lists an IPv6 address
    // for the name.
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_NE(kx_net_GetIPAddress("", &address), 0);
    EXPECT_STREQ(address, "");
}
