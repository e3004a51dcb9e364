#pragma once

// A scripted SMTP server on a loopback port, for the test mail of the e-mail page. Each
// connection is answered from the script: reply 0 is the greeting, reply n answers the n-th
// unit the client sends (a line, or after a 354 the whole mail text up to its "." line).
// Every unit received is recorded. When the script runs out the connection is closed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

struct SmtpReply {
    // Sent one after the other with a short pause, so a reply can arrive in pieces.
    std::vector<std::string> pieces;
    enum class After { Wait, Close } after = After::Wait;
    // Nothing sent: the client's wait for this reply runs out.
    bool silent = false;

    static SmtpReply Line(std::string text) { return {{std::move(text)}, After::Wait, false}; }
    static SmtpReply CloseNow() { return {{}, After::Close, false}; }
    static SmtpReply Silence() { return {{}, After::Wait, true}; }
};

class SmtpServer {
public:
    explicit SmtpServer(std::vector<SmtpReply> script);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // A full good dialogue for a client that names `receivers` receivers.
    static std::vector<SmtpReply> GoodScript(int receivers);

    bool Start(std::uint16_t port = 0);
    void Stop();
    std::uint16_t Port() const { return port_; }

    // The units received so far (lines with their CRLF, the mail text as one unit).
    std::vector<std::string> Received() const;
    // Waits until a connection has ended; false after `timeoutMs`.
    bool WaitForEnd(int timeoutMs);
    int Connections() const { return connections_; }

private:
    void Serve(int fd);

    std::vector<SmtpReply> script_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    std::condition_variable ended_;
    int endedCount_ = 0;
    std::vector<std::string> received_;
};

}  // namespace devsim
