// LAN broadcast search and the broadcast settings requests: no session, one UDP socket per
// call on the search's local port, closed before the call returns.

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camproto/CameraProtocol.h"
#include "net/UdpSocket.h"

namespace {

constexpr std::size_t kDatagramBytes = camproto::kHeaderBytes + camproto::kMaxPayloadBytes;
// UDP may lose a datagram, so the search request goes out several times.
constexpr int kSearchRequests = 3;

// The bound socket and the broadcast destination; closed when the port is taken.
net::UdpSocket OpenSocket(net::Endpoint* destination) {
    // The caller learns of a failure from IsOpen() on the returned socket; `destination` is filled
    // in only when the bind succeeded.
    const halvo::Settings& s = halvo::GetSettings();
    net::UdpSocket socket;
    if (!socket.Open()) {
        return socket;
    }
    // No address reuse: one search or request on a host at a time.
    if (!net::Bind(socket.Fd(),
                   {net::kAnyAddress, static_cast<std::uint16_t>(s.searchLocalPort.load())})) {
        std::fputs("recv bind fail\n", stdout);
        std::perror("bind fail");
        socket.Close();
        return socket;
    }
    // The system refuses to send to a broadcast address from a socket without this option.
    net::SetBroadcast(socket.Fd(), true);
    *destination = {s.broadcastAddress.load(), static_cast<std::uint16_t>(s.searchPort.load())};
    return socket;
}

// One datagram within `waitMs`: its length, or -1 on time-out or error.
ssize_t ReceiveWithin(int fd, std::uint8_t* buffer, int waitMs) {
    // A signal restarts the wait with the full `waitMs`, so interrupted waits can last longer.
    // After the loop, 0 means time-out and a negative value an error; both become -1.
    pollfd waiter{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiter, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) {
        return -1;
    }
    return net::ReceiveFrom(fd, buffer, kDatagramBytes);
}

// The length is tested first, so a failed receive (-1) or a datagram shorter than a header is
// never decoded. The announced payload must then fill the datagram exactly: for 100 bytes
// announced, 100 plus kHeaderBytes must have arrived. The 64-bit sum cannot wrap.
bool WellFormed(const std::uint8_t* datagram, ssize_t length) {
    return length >= static_cast<ssize_t>(camproto::kHeaderBytes) &&
           static_cast<std::uint64_t>(length) ==
               std::uint64_t{camproto::DecodeHeader(datagram).payloadLength} +
                   camproto::kHeaderBytes;
}

// Sends one record and takes the first datagram that arrives within the acknowledgement wait as
// the answer. The result is 0 only if that datagram is well formed, repeats the command and has
// result 0; otherwise it is -1, with no second try. With `checkSend` false the answer is awaited
// even when the send failed or came up short.
int Broadcast(std::uint16_t command, const void* record, std::size_t bytes, bool checkSend) {
    net::Endpoint destination;
    net::UdpSocket socket = OpenSocket(&destination);
    if (!socket.IsOpen()) {
        return -1;
    }
    const int fd = socket.Fd();
    std::vector<std::uint8_t> datagram(camproto::kHeaderBytes + bytes);
    camproto::CameraMsgHeader header;
    header.command = command;
    header.payloadLength = static_cast<std::uint32_t>(bytes);
    camproto::EncodeHeader(header, datagram.data());
    std::memcpy(datagram.data() + camproto::kHeaderBytes, record, bytes);
    ssize_t sent = net::SendTo(fd, datagram.data(), datagram.size(), destination);
    int result = -1;
    if (!checkSend || sent == static_cast<ssize_t>(datagram.size())) {
        std::vector<std::uint8_t> reply(kDatagramBytes);
        ssize_t length =
            ReceiveWithin(fd, reply.data(), halvo::GetSettings().searchAckWaitMs.load());
        if (WellFormed(reply.data(), length)) {
            camproto::CameraMsgHeader ack = camproto::DecodeHeader(reply.data());
            result = ack.command == command && ack.result == 0 ? 0 : -1;
        }
    }
    return result;
}

}  // namespace

extern "C" {

// Returns the number of records filled, or -1 if the socket could not be opened. The requests go
// out before `records` and `capacity` are looked at, so a null array or a capacity of 0 still
// sends them and returns 0.
int32_t kx_net_searchDevice(DeviceSearchRecord* records, int32_t capacity) {
    net::Endpoint destination;
    net::UdpSocket socket = OpenSocket(&destination);
    if (!socket.IsOpen()) {
        return -1;
    }
    const int fd = socket.Fd();
    std::uint8_t request[camproto::kHeaderBytes];
    camproto::CameraMsgHeader header;
    header.command = camproto::CAM_CMD_SEARCH;
    camproto::EncodeHeader(header, request);
    for (int i = 0; i < kSearchRequests; ++i) {
        net::SendTo(fd, request, sizeof(request), destination);
    }
    const int waitMs = halvo::GetSettings().searchReplyWaitMs.load();
    std::vector<std::uint8_t> datagram(kDatagramBytes);
    int32_t count = 0;
    while (records && count < capacity) {
        // Each reply starts a new wait, so the search ends after one quiet `waitMs`, at a
        // malformed datagram or when the array is full. Three good replies followed by silence
        // return 3. Replies are stored in arrival order without being compared, so a repeated one
        // takes a record of its own.
        ssize_t length = ReceiveWithin(fd, datagram.data(), waitMs);
        if (length < 0 || !WellFormed(datagram.data(), length)) {
            break;
        }
        DeviceSearchRecord& record = records[count];
        // A payload shorter than the record leaves zeros after it, and a longer one is cut to the
        // record's size.
        std::memset(record.bytes, 0, sizeof(record.bytes));
        std::size_t payload = static_cast<std::size_t>(length) - camproto::kHeaderBytes;
        std::memcpy(record.bytes, datagram.data() + camproto::kHeaderBytes,
                    payload < sizeof(record.bytes) ? payload : sizeof(record.bytes));
        ++count;
    }
    return count;
}

// A failed send does not end this request early, unlike the two below: the acknowledgement alone
// decides the result.
int32_t kx_net_broadcastSetIp(CameraSetIpRecord record) {
    return Broadcast(camproto::CAM_CMD_SET_IP, record.bytes, sizeof(record.bytes), false);
}

int32_t kx_net_broadcastDefaultSetting(CameraResetRecord record) {
    return Broadcast(camproto::CAM_CMD_DEFAULT_SETTING, record.bytes, sizeof(record.bytes), true);
}

int32_t kx_net_broadcastFactorySetting(CameraResetRecord record) {
    return Broadcast(camproto::CAM_CMD_FACTORY_SETTING, record.bytes, sizeof(record.bytes), true);
}

}  // extern "C"
