#pragma once

// A simulated network decoder: logins, four outputs that show a switched source, the device
// information and network blocks, accounts, reboot, factory settings and firmware uploads over
// the decoder protocol (platform/corvane/PROTOCOL.md), and a discovery responder that answers
// multicast probes. The members after Start and Stop are the test controls. Multicast stays
// on the interface given (the loopback one unless a person says otherwise).

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/DecoderProtocol.h"
#include "corvane/MessageChannel.h"

namespace devsim {

struct DecoderOptions {
    std::string name = "devsim decoder";
    std::array<std::uint8_t, 6> mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x01};
    std::string address = "127.0.0.1";  // the address it reports; it listens on 127.0.0.1
    std::string mask = "255.0.0.0";
    std::string gateway = "127.0.0.254";
    std::uint16_t httpPort = 80;
    std::string macText = "1a2b3c4d";  // the network block's text field
    std::string multicast = "239.1.1.1";
    std::uint32_t serverVersion = 0x02010300;  // 2.1.3, build tag 0
    std::uint32_t build = 1024;
    std::uint32_t kernel = 0x30101;
    std::uint32_t deviceVersion = 0x01020000;  // 1.2
    std::uint32_t channelCount = 4;
    std::uint32_t deviceId = 7001;
    std::uint32_t subId = 1;
    std::uint32_t versionNumber = 20150101;
    std::string mcuVersion = "MCU 1.0.4";
    std::string kernelVersion = "Linux 3.0.8";
    std::string hardwareVersion = "HW 2.0";
    std::string adminPassword = "admin";
    // Accounts after "admin" (name, password), all rights but the first two.
    std::vector<std::pair<std::string, std::string>> accounts;
    // Discovery: group, port, the interface to join and send on, TTL of the answers.
    std::string group = corvane::kDecSearchGroup;
    std::uint16_t searchPort = corvane::kDecSearchPort;
    std::string interfaceAddress = "127.0.0.1";
    int ttl = 0;
};

// One switch or stop as the decoder received it.
struct DecoderSwitchEvent {
    bool stop = false;
    std::vector<std::uint8_t> record;  // the whole 120-byte record
    bool accepted = false;
};

// One firmware upload.
struct DecoderUpload {
    std::string name;
    std::uint32_t announced = 0;
    std::vector<std::uint8_t> bytes;
    bool complete = false;
};

class DecoderServer {
public:
    explicit DecoderServer(DecoderOptions options = {});
    ~DecoderServer();
    DecoderServer(const DecoderServer&) = delete;
    DecoderServer& operator=(const DecoderServer&) = delete;

    bool Start(std::uint16_t port = 0, std::string* error = nullptr);
    // The responder, on the options' group, port and interface.
    bool StartDiscovery(std::string* error = nullptr);
    void Stop();
    std::uint16_t Port() const { return port_; }
    void SetVerbose(bool verbose) { verbose_ = verbose; }

    // ---- test controls ----
    void SetRefuseLogins(bool refuse) { refuseLogins_ = refuse; }
    void SetRefuseSwitch(bool refuse) { refuseSwitch_ = refuse; }
    void SetRefuseStop(bool refuse) { refuseStop_ = refuse; }
    void SetRefuseWrites(bool refuse) { refuseWrites_ = refuse; }
    // A stalled decoder accepts connections but reads and answers nothing on them (logins
    // included) until the stall ends. Switched at run time.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // True once a connection waits in the stall.
    bool Stalling() const { return stalling_.load() > 0; }
    // Addresses (dotted) that conflict with another host: a network write naming one is -4.
    void SetConflicts(std::vector<std::string> addresses);
    // Pause before answering each firmware chunk (lets a test stop an upload halfway).
    void SetUpgradeChunkDelayMs(int milliseconds) { chunkDelayMs_ = milliseconds; }
    // Hostile answers: while on (0: off), each request but a logout gets, instead of its
    // answer, well-formed answers of its command with other sequence numbers, one every
    // `intervalMs`, until the client sends again or closes.
    void SetForeignAnswers(int intervalMs) { foreignAnswersMs_ = intervalMs; }
    int ForeignAnswersSent() const { return foreignAnswersSent_.load(); }
    // Puts a source on an output as a switch would (outputs report it at the next login).
    void ShowSource(int output, const std::string& address, std::uint16_t port,
                    std::uint32_t channel);

    int LoginCount() const { return logins_.load(); }
    int LogoutCount() const { return logouts_.load(); }
    int SessionCount();
    std::array<std::uint8_t, 6> LastLoginMac();
    std::vector<DecoderSwitchEvent> Switches();
    std::vector<DecoderUpload> Uploads();
    // The 60-byte state of an output.
    std::vector<std::uint8_t> OutputState(int output);
    std::vector<std::uint8_t> NetworkBlock();
    // The stored accounts, passwords included (the decoder never hands them out).
    std::vector<std::vector<std::uint8_t>> Accounts();
    int NetworkWrites() const { return networkWrites_.load(); }
    int UserWrites() const { return userWrites_.load(); }

    // Discovery controls.
    void SetSilent(bool silent) { silent_ = silent; }
    void SetReportedAddress(const std::string& address);
    void SetName(const std::string& name);
    // The reply it would send now, and any datagram sent to the group as it is.
    std::vector<std::uint8_t> SearchReply();
    bool SendToGroup(const std::vector<std::uint8_t>& datagram);
    int ProbesAnswered() const { return probesAnswered_.load(); }

private:
    struct Connection {
        std::shared_ptr<corvane::MessageChannel> channel;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> session{false};
        std::atomic<std::uint32_t> linkId{0};
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    // Waits while the decoder is stalled; false when the connection or the server ends.
    bool WaitWhileStalled(Connection& connection);
    void ServeSession(Connection& connection, const corvane::RecMessage& login);
    void ServeUpload(Connection& connection, const corvane::RecMessage& request);
    // Answers one request of a session: false when the session ends after the answer.
    bool Answer(Connection& connection, const corvane::RecMessage& request);
    std::int32_t ApplyNetwork(const std::uint8_t* block);
    bool ApplyUsers(const std::vector<std::uint8_t>& payload);
    void ResetToDefaults();
    bool LinkIsLive(std::uint32_t linkId);
    void DiscoveryLoop();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    DecoderOptions options_;
    std::atomic<bool> verbose_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> refuseLogins_{false};
    std::atomic<bool> refuseSwitch_{false};
    std::atomic<bool> refuseStop_{false};
    std::atomic<bool> refuseWrites_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> stalling_{0};
    std::atomic<int> chunkDelayMs_{0};
    std::atomic<int> foreignAnswersMs_{0};
    std::atomic<int> foreignAnswersSent_{0};
    std::atomic<int> logins_{0};
    std::atomic<int> logouts_{0};
    std::atomic<int> networkWrites_{0};
    std::atomic<int> userWrites_{0};
    std::atomic<int> probesAnswered_{0};
    std::atomic<std::uint32_t> nextLink_{0};

    std::mutex modelLock_;  // everything down to uploads_
    std::vector<std::uint8_t> deviceInfo_;
    std::vector<std::uint8_t> network_;
    std::array<std::array<std::uint8_t, corvane::kDecOutputStateBytes>, corvane::kDecOutputCount>
        outputs_{};
    std::vector<std::vector<std::uint8_t>> accounts_;
    std::set<std::uint32_t> conflicts_;
    std::string reportedName_;
    std::array<std::uint8_t, 6> lastMac_{};
    std::vector<DecoderSwitchEvent> switches_;
    std::vector<DecoderUpload> uploads_;

    int listenFd_ = -1;
    int discoveryFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptThread_;
    std::thread discoveryThread_;
    std::mutex lock_;  // connections_
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace devsim
