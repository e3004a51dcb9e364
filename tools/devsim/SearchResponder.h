#pragma once

// The LAN search answer of simulated devices: a UDP socket that answers every 16-byte search
// request (command 0xA851) with one datagram per simulated device (the 16-byte header and the
// 276-byte device record), sent back to the request's sender. Faults for tests: each answer
// repeated, datagrams of a wrong length or a short payload sent first, a delay, silence.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camproto/CameraProtocol.h"

namespace devsim {

class SearchResponder {
public:
    SearchResponder() = default;
    ~SearchResponder();
    SearchResponder(const SearchResponder&) = delete;
    SearchResponder& operator=(const SearchResponder&) = delete;

    // Listens on address:port (0: a free port).
    bool Start(const std::string& address, std::uint16_t port, std::string* error = nullptr);
    void Stop();
    std::uint16_t Port() const { return port_; }

    void SetDevices(std::vector<camproto::DeviceSearchRecord> devices);
    // Every device's answer is sent this many times per request (1 by default).
    void SetRepeats(int repeats) { repeats_ = repeats; }
    // Raw datagrams sent before the answers of each request.
    void SetLeadingDatagrams(std::vector<std::vector<std::uint8_t>> datagrams);
    // Waits this long after a request before answering.
    void SetDelayMs(int delayMs) { delayMs_ = delayMs; }
    // Reads requests but answers none.
    void SetSilent(bool silent) { silent_ = silent; }
    // Answers only the first request of each burst of three (the requester sends three).
    void SetAnswerOncePerBurst(bool once) { oncePerBurst_ = once; }
    int Requests() const { return requests_.load(); }

    // Set-IP, default and factory requests are acknowledged with their command and this
    // result byte (another command when `command` is not 0; none while `silent`).
    struct AckOptions {
        std::uint8_t result = 0;
        std::uint16_t command = 0;
        bool silent = false;
    };
    void SetAckOptions(const AckOptions& options);
    // Those requests as received, whole datagrams.
    std::vector<std::vector<std::uint8_t>> SettingRequests();

    // A record of a simulated recorder or camera.
    static camproto::DeviceSearchRecord Record(std::uint32_t kind, const std::string& name,
                                               const std::string& ip, std::uint32_t dataPort,
                                               std::uint32_t modelCode,
                                               const std::string& mac = "00:11:22:33:44:55");
    // The datagram of one answer.
    static std::vector<std::uint8_t> Answer(const camproto::DeviceSearchRecord& record);

private:
    void Serve();

    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex lock_;  // guards devices_ and leading_
    std::vector<camproto::DeviceSearchRecord> devices_;
    std::vector<std::vector<std::uint8_t>> leading_;
    std::atomic<int> repeats_{1};
    std::atomic<int> delayMs_{0};
    std::atomic<bool> silent_{false};
    std::atomic<bool> oncePerBurst_{false};
    std::atomic<int> requests_{0};
    AckOptions ack_;  // under lock_
    std::vector<std::vector<std::uint8_t>> settingRequests_;
};

}  // namespace devsim
