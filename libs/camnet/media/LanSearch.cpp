// LAN broadcast search and the broadcast settings requests: no session, one UDP socket per
// call on the search's local port, closed before the call returns.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camproto/CameraProtocol.h"

namespace {

constexpr std::size_t kDatagramBytes = camproto::kHeaderBytes + camproto::kMaxPayloadBytes;
constexpr int kSearchRequests = 3;

// The bound socket and the broadcast destination; -1 when the port is taken.
int OpenSocket(sockaddr_in* destination) {
    const halvo::Settings& s = halvo::GetSettings();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(s.searchLocalPort.load()));
    // No address reuse: one search or request on a host at a time.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        std::fputs("recv bind fail\n", stdout);
        std::perror("bind fail");
        ::close(fd);
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    *destination = sockaddr_in{};
    destination->sin_family = AF_INET;
    destination->sin_addr.s_addr = htonl(s.broadcastAddress.load());
    destination->sin_port = htons(static_cast<std::uint16_t>(s.searchPort.load()));
    return fd;
}

// One datagram within `waitMs`: its length, or -1 on time-out or error.
ssize_t ReceiveWithin(int fd, std::uint8_t* buffer, int waitMs) {
    pollfd waiter{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiter, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) {
        return -1;
    }
    return ::recv(fd, buffer, kDatagramBytes, 0);
}

bool WellFormed(const std::uint8_t* datagram, ssize_t length) {
    return length >= static_cast<ssize_t>(camproto::kHeaderBytes) &&
           static_cast<std::uint64_t>(length) ==
               std::uint64_t{camproto::DecodeHeader(datagram).payloadLength} +
                   camproto::kHeaderBytes;
}

int Broadcast(std::uint16_t command, const void* record, std::size_t bytes, bool checkSend) {
    sockaddr_in destination;
    int fd = OpenSocket(&destination);
    if (fd < 0) {
        return -1;
    }
    std::vector<std::uint8_t> datagram(camproto::kHeaderBytes + bytes);
    camproto::CameraMsgHeader header;
    header.command = command;
    header.payloadLength = static_cast<std::uint32_t>(bytes);
    camproto::EncodeHeader(header, datagram.data());
    std::memcpy(datagram.data() + camproto::kHeaderBytes, record, bytes);
    ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                            reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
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
    ::close(fd);
    return result;
}

}  // namespace

extern "C" {

int32_t kx_net_searchDevice(DeviceSearchRecord* records, int32_t capacity) {
    sockaddr_in destination;
    int fd = OpenSocket(&destination);
    if (fd < 0) {
        return -1;
    }
    std::uint8_t request[camproto::kHeaderBytes];
    camproto::CameraMsgHeader header;
    header.command = camproto::CAM_CMD_SEARCH;
    camproto::EncodeHeader(header, request);
    for (int i = 0; i < kSearchRequests; ++i) {
        ::sendto(fd, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&destination),
                 sizeof(destination));
    }
    const int waitMs = halvo::GetSettings().searchReplyWaitMs.load();
    std::vector<std::uint8_t> datagram(kDatagramBytes);
    int32_t count = 0;
    while (records && count < capacity) {
        ssize_t length = ReceiveWithin(fd, datagram.data(), waitMs);
        if (length < 0 || !WellFormed(datagram.data(), length)) {
            break;
        }
        DeviceSearchRecord& record = records[count];
        std::memset(record.bytes, 0, sizeof(record.bytes));
        std::size_t payload = static_cast<std::size_t>(length) - camproto::kHeaderBytes;
        std::memcpy(record.bytes, datagram.data() + camproto::kHeaderBytes,
                    payload < sizeof(record.bytes) ? payload : sizeof(record.bytes));
        ++count;
    }
    ::close(fd);
    return count;
}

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
