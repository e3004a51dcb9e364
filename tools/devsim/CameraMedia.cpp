// The media side of a simulated camera on data connections: the firmware upgrade receiver.

#include <poll.h>

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "devsim/CameraServer.h"
#include "devsim/CameraWire.h"

namespace devsim {

using namespace camproto;

namespace {

constexpr std::uint8_t kRefused = 3;

bool ZeroExceptLengthAndIndex(const std::uint8_t* header) {
    for (std::size_t i = 0; i < kPacketHeaderBytes; ++i) {
        bool field = (i >= 8 && i < 12) || (i >= 16 && i < 20);
        if (!field && header[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CameraServer::Pause(int fd, int ms) {
    pollfd waiter{fd, POLLIN, 0};
    // Readable here means the client closed (or sent what the camera does not expect).
    return ::poll(&waiter, 1, ms) == 0 && running_.load();
}

void CameraServer::SetUpgradeOptions(const UpgradeOptions& options) {
    std::lock_guard<std::mutex> guard(mediaLock_);
    upgrade_ = options;
}

std::vector<ReceivedUpgrade> CameraServer::Upgrades() {
    std::lock_guard<std::mutex> guard(mediaLock_);
    return upgrades_;
}

void CameraServer::ServeUpgrade(Connection& connection, const Bytes& request) {
    UpgradeOptions options;
    {
        std::lock_guard<std::mutex> guard(mediaLock_);
        options = upgrade_;
    }
    auto reply = [&](std::uint16_t command, std::uint8_t result, const Bytes& payload) {
        Bytes frame = Frame(command, 0, result, payload);
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, frame.data(), frame.size());
    };
    if (request.size() < 4 || options.refuse) {
        reply(CAM_DATA_UPGRADE, kRefused, {});
        return;
    }
    ReceivedUpgrade received;
    received.announced = le::LoadU32(request.data());
    auto keep = [&] {
        std::lock_guard<std::mutex> guard(mediaLock_);
        upgrades_.push_back(received);
    };
    if (!reply(CAM_DATA_UPGRADE, 0, {})) {
        keep();
        return;
    }
    std::uint8_t header[kPacketHeaderBytes];
    std::uint8_t block[kMaxPacketPayloadBytes];
    while (received.bytes.size() < received.announced) {
        if (!ReadExactly(connection.fd, header, sizeof(header))) {
            keep();
            return;
        }
        CameraPacketHeader packet = DecodePacketHeader(header);
        std::size_t left = received.announced - received.bytes.size();
        if (packet.payloadLength == 0 || packet.payloadLength > kMaxPacketPayloadBytes ||
            packet.payloadLength > left || packet.blockIndex != received.blockSizes.size() ||
            !ZeroExceptLengthAndIndex(header) ||
            !ReadExactly(connection.fd, block, packet.payloadLength)) {
            Trace("camera: firmware block %zu refused", received.blockSizes.size());
            keep();
            return;  // the connection closes: the client sees a short read
        }
        received.blockSizes.push_back(packet.payloadLength);
        received.bytes.insert(received.bytes.end(), block, block + packet.payloadLength);
    }
    received.valid = true;
    keep();
    const std::uint16_t command = options.wrongCommand ? CAM_DATA_UPGRADE : CAM_DATA_UPGRADE_STATUS;
    for (std::int32_t percent : options.reports) {
        if (options.reportIntervalMs > 0 && !Pause(connection.fd, options.reportIntervalMs)) {
            return;
        }
        Bytes payload(4);
        le::StoreU32(payload.data(), static_cast<std::uint32_t>(percent));
        if (!reply(command, 0, payload)) {
            return;
        }
    }
    // Until the client has read the reports and closes.
    while (Pause(connection.fd, 100)) {
    }
}

}  // namespace devsim
