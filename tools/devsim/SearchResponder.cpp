/*
 * Plays simulated devices on a UDP socket, answering search and setting requests from one
 * background thread. Start binds the socket and launches the thread, which blocks on receiving
 * until Stop ends it. Tests may change the devices, faults and acknowledgements while it runs:
 * simple switches are atomics, larger data is guarded by lock_, and the thread reads both anew for
 * each request it handles. Sending happens outside the lock, so a setter does not wait for the
 * network.
 */
#include "devsim/SearchResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "net/UdpSocket.h"

namespace devsim {

SearchResponder::~SearchResponder() {
    Stop();
}

// A running responder must be stopped before another Start, because assigning to a thread that is
// still joinable terminates the program.
bool SearchResponder::Start(const std::string& address, std::uint16_t port, std::string* error) {
    net::UdpSocket socket;
    const auto local = net::ParseIpv4(address);
    if (!socket.Open() || !net::SetReuseAddress(socket.Fd(), true) || !local ||
        !net::Bind(socket.Fd(), {*local, port})) {
        if (error != nullptr) {
            *error = local ? std::strerror(errno) : "no IPv4 address: " + address;
        }
        return false;
    }
    // Read back from the socket, since port 0 lets the system choose one.
    port_ = net::LocalEndpoint(socket.Fd()).value_or(net::Endpoint{}).port;
    // Ownership passes from the local object to this class, and Stop closes the descriptor. Both
    // it and running_ must be set before the thread starts, or Serve would read from no socket or
    // leave its loop at once.
    socket_ = socket.Release();
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void SearchResponder::Stop() {
    // The exchange lets one caller do the teardown and makes further calls, such as the
    // destructor's, do nothing. Clearing the flag before the shutdown lets the woken thread see
    // that it should end.
    if (!running_.exchange(false)) {
        return;
    }
    ::shutdown(socket_, SHUT_RDWR);
    // Joined before the close, so the thread cannot use a descriptor that is closed or already
    // reused elsewhere.
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(socket_);
    socket_ = -1;
}

void SearchResponder::SetDevices(std::vector<camproto::DeviceSearchRecord> devices) {
    std::lock_guard<std::mutex> hold(lock_);
    devices_ = std::move(devices);
}

void SearchResponder::SetLeadingDatagrams(std::vector<std::vector<std::uint8_t>> datagrams) {
    std::lock_guard<std::mutex> hold(lock_);
    leading_ = std::move(datagrams);
}

camproto::DeviceSearchRecord SearchResponder::Record(std::uint32_t kind, const std::string& name,
                                                     const std::string& ip, std::uint32_t dataPort,
                                                     std::uint32_t modelCode,
                                                     const std::string& mac) {
    camproto::DeviceSearchRecord record;
    record.dataPort = dataPort;
    // Each copy stops one byte short of its field, so longer text is cut and the last byte keeps
    // its initial value.
    std::strncpy(record.name, name.c_str(), sizeof(record.name) - 1);
    std::strncpy(record.mac, mac.c_str(), sizeof(record.mac) - 1);
    std::strncpy(record.ip, ip.c_str(), sizeof(record.ip) - 1);
    std::strncpy(record.mask, "255.255.255.0", sizeof(record.mask) - 1);
    std::strncpy(record.gateway, "127.0.0.1", sizeof(record.gateway) - 1);
    record.kind = kind;
    record.modelCode = modelCode;
    return record;
}

std::vector<std::uint8_t> SearchResponder::Answer(const camproto::DeviceSearchRecord& record) {
    std::vector<std::uint8_t> datagram(camproto::kHeaderBytes + camproto::kDeviceSearchRecordBytes);
    camproto::CameraMsgHeader header;
    header.command = camproto::CAM_CMD_SEARCH;
    // Counts the record alone, without the header in front of it.
    header.payloadLength = static_cast<std::uint32_t>(camproto::kDeviceSearchRecordBytes);
    camproto::EncodeHeader(header, datagram.data());
    camproto::EncodeSearchRecord(record, datagram.data() + camproto::kHeaderBytes);
    return datagram;
}

void SearchResponder::SetAckOptions(const AckOptions& options) {
    std::lock_guard<std::mutex> hold(lock_);
    ack_ = options;
}

std::vector<std::vector<std::uint8_t>> SearchResponder::SettingRequests() {
    std::lock_guard<std::mutex> hold(lock_);
    // A copy of everything received so far; the list grows and is not cleared by Stop or by
    // reading it.
    return settingRequests_;
}

void SearchResponder::Serve() {
    std::uint8_t request[2048];
    auto lastAnswer = std::chrono::steady_clock::time_point{};
    while (running_) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t length = ::recvfrom(socket_, request, sizeof(request), 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        // An error or an empty datagram does not end the service; only a cleared running_ does.
        if (length <= 0) {
            if (!running_) {
                break;
            }
            continue;
        }
        const std::uint16_t command = camproto::DecodeHeader(request).command;
        // Setting requests are handled before the search path, so the search delay, silence and
        // request count do not apply to them.
        if (command == camproto::CAM_CMD_SET_IP || command == camproto::CAM_CMD_DEFAULT_SETTING ||
            command == camproto::CAM_CMD_FACTORY_SETTING) {
            AckOptions ack;
            {
                std::lock_guard<std::mutex> hold(lock_);
                ack = ack_;
                // Stored before the silent check, so tests can also inspect requests that got no
                // acknowledgement.
                settingRequests_.emplace_back(request, request + length);
            }
            if (!ack.silent) {
                std::uint8_t reply[camproto::kHeaderBytes];
                camproto::CameraMsgHeader header;
                header.command = ack.command != 0 ? ack.command : command;
                header.result = ack.result;
                camproto::EncodeHeader(header, reply);
                ::sendto(socket_, reply, sizeof(reply), 0, reinterpret_cast<const sockaddr*>(&from),
                         fromLength);
            }
            continue;
        }
        if (static_cast<std::size_t>(length) != camproto::kHeaderBytes ||
            command != camproto::CAM_CMD_SEARCH) {
            continue;
        }
        // Counted before the checks below, so Requests includes searches that stay unanswered.
        ++requests_;
        if (silent_) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // The 200 ms run from the last request that passed this check, not from skipped ones: of
        // requests at 0, 50, 100 and 250 ms, those at 0 and 250 are answered.
        if (oncePerBurst_ && now - lastAnswer < std::chrono::milliseconds(200)) {
            continue;
        }
        lastAnswer = now;
        if (delayMs_ > 0) {
            // Sleeps on the receiving thread, so later requests wait in the socket and Stop waits
            // for the delay to finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
        }
        std::vector<std::vector<std::uint8_t>> datagrams;
        {
            std::lock_guard<std::mutex> hold(lock_);
            datagrams = leading_;
            // Repeats whole rounds instead of single answers: devices A and B with 2 repeats go
            // out as A, B, A, B, after the leading datagrams. With 0 repeats only the leading ones
            // are sent.
            for (int repeat = 0; repeat < repeats_; ++repeat) {
                for (const camproto::DeviceSearchRecord& device : devices_) {
                    datagrams.push_back(Answer(device));
                }
            }
        }
        for (const std::vector<std::uint8_t>& datagram : datagrams) {
            ::sendto(socket_, datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&from), fromLength);
        }
    }
}

}  // namespace devsim
