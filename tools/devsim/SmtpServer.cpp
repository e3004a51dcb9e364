/*
 * Runs one background thread that accepts loopback connections one at a time and plays a fixed
 * list of replies to each. The thread polls in 50 ms slices, so clearing the running flag ends it
 * soon; Stop clears the flag, joins the thread and only then closes the listening socket. Received
 * units and the count of ended connections are shared with callers under one mutex, and a
 * condition variable announces each end.
 */
#include "devsim/SmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace devsim {

SmtpServer::SmtpServer(std::vector<SmtpReply> script) : script_(std::move(script)) {}

SmtpServer::~SmtpServer() {
    Stop();
}

// The replies follow a client that greets, logs in, names a sender and its receivers, sends the
// text and quits. For two receivers that makes 11 replies: 6 fixed ones, 2 for the receivers and 3
// to finish.
std::vector<SmtpReply> SmtpServer::GoodScript(int receivers) {
    std::vector<SmtpReply> script = {
        SmtpReply::Line("220 devsim mail ready\r\n"), SmtpReply::Line("250 devsim\r\n"),
        SmtpReply::Line("334 VXNlcm5hbWU6\r\n"),      SmtpReply::Line("334 UGFzc3dvcmQ6\r\n"),
        SmtpReply::Line("235 accepted\r\n"),          SmtpReply::Line("250 sender ok\r\n"),
    };
    for (int i = 0; i < receivers; ++i) {
        script.push_back(SmtpReply::Line("250 receiver ok\r\n"));
    }
    script.push_back(SmtpReply::Line("354 go ahead\r\n"));
    script.push_back(SmtpReply::Line("250 queued\r\n"));
    script.push_back(SmtpReply::Line("221 bye\r\n"));
    return script;
}

bool SmtpServer::Start(std::uint16_t port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return false;
    }
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Port 0 lets the system choose a free port, so the bound address is read back to learn the
    // real number.
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // Must be set before the thread starts, because its loop tests the flag first and would
    // otherwise end at once.
    running_ = true;
    thread_ = std::thread([this] {
        while (running_) {
            pollfd wait{listenFd_, POLLIN, 0};
            if (::poll(&wait, 1, 50) != 1) {
                continue;
            }
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // The client is served on this same thread, so another one waits in the listen
                // queue until this connection is done.
                ++connections_;
                Serve(fd);
                ::close(fd);
                std::lock_guard<std::mutex> guard(lock_);
                ++endedCount_;
                ended_.notify_all();
            }
        }
    });
    return true;
}

void SmtpServer::Stop() {
    running_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

std::vector<std::string> SmtpServer::Received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

// The count is not reset, so once one connection has ended, later calls return true at once.
bool SmtpServer::WaitForEnd(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return ended_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [this] { return endedCount_ > 0; });
}

void SmtpServer::Serve(int fd) {
    std::string pending;
    bool mailText = false;
    for (std::size_t step = 0; step < script_.size() && running_; ++step) {
        if (step > 0) {
            // The next unit: one line, or the mail text up to its end-of-data line.
            const std::string end = mailText ? "\r\n.\r\n" : "\r\n";
            std::size_t at = std::string::npos;
            while (running_ && (at = pending.find(end)) == std::string::npos) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 50) != 1) {
                    continue;
                }
                char buffer[2048];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    return;
                }
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            if (at == std::string::npos) {
                return;
            }
            std::lock_guard<std::mutex> guard(lock_);
            received_.push_back(pending.substr(0, at + end.size()));
            // Bytes after the terminator stay in `pending`, so commands that arrive together are
            // still answered one by one.
            pending.erase(0, at + end.size());
        }
        const SmtpReply& reply = script_[step];
        std::string whole;
        for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            const std::string& piece = reply.pieces[i];
            // MSG_NOSIGNAL turns a write to a client that has gone into an error; the default
            // would be a SIGPIPE that ends the process.
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
            whole += piece;
        }
        // The joined pieces are tested, so a 354 split over several sends still makes the next
        // unit a mail text.
        mailText = whole.compare(0, 3, "354") == 0;
        if (reply.after == SmtpReply::After::Close) {
            return;
        }
        if (reply.silent) {
            // Hold the connection open until the client gives up.
            char buffer[256];
            while (running_) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 50) == 1 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
            return;
        }
    }
}

}  // namespace devsim
