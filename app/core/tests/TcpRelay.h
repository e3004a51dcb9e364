/*
 * Accepts loopback connections on one thread and gives each a second socket to the target plus a
 * pipe thread that copies bytes both ways. The accept thread fills the list of pipe threads, and
 * the destructor empties the relay in a fixed order: stop flag, listener, accept thread, pipes.
 * Atomics carry the stop flag, the gate and the connection count between the test and these
 * threads.
 */
#pragma once

// A TCP relay on 127.0.0.1 for tests: forwards every connection it accepts to a target
// port, and can hold back what clients send (so a login can be kept in flight) until the
// gate opens. Without a reachable target it closes each connection at once, which makes a
// device that is "there" but never logs in.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

class TcpRelay {
public:
    explicit TcpRelay(std::uint16_t targetPort) : targetPort_(targetPort) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        // If any step fails, the port stays 0 and no thread starts; the destructor copes with both
        // states.
        if (listenFd_ < 0 ||
            ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listenFd_, 16) != 0) {
            return;
        }
        // Binding to port 0 lets the kernel pick a free port, which is only known by asking for
        // the socket's name.
        socklen_t length = sizeof(address);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }
    ~TcpRelay() {
        // Must be cleared before the shutdown below: that wakes the blocked accept, and the loop
        // leaves only if it then finds the flag false.
        running_ = false;
        if (listenFd_ >= 0) {
            ::shutdown(listenFd_, SHUT_RDWR);
        }
        if (acceptThread_.joinable()) {
            // Joined before the pipes, so no new thread can join the list while it is walked. The
            // listener is closed last, when nobody can still be using its descriptor.
            acceptThread_.join();
        }
        std::lock_guard guard(lock_);
        for (std::thread& thread : pipes_) {
            thread.join();
        }
        if (listenFd_ >= 0) {
            ::close(listenFd_);
        }
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }
    // While held, bytes from clients wait in the relay's socket.
    void SetHeld(bool held) { held_ = held; }

    // A port on 127.0.0.1 that refuses connections while the returned socket is open.
    static int ReserveClosedPort(std::uint16_t& port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // The caller owns this descriptor and must close it to give the port up.
        return fd;
    }

private:
    static sockaddr_in Loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void AcceptLoop() {
        while (running_) {
            int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (!running_) {
                    return;
                }
                continue;
            }
            // Counted before the target is tried, so connections dropped for want of a target are
            // included.
            ++accepted_;
            int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = Loopback(targetPort_);
            if (server < 0 ||
                ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
                if (server >= 0) {
                    ::close(server);
                }
                ::close(client);
                continue;
            }
            std::lock_guard guard(lock_);
            pipes_.emplace_back([this, client, server] { Pipe(client, server); });
        }
    }

    void Pipe(int client, int server) {
        char buffer[65536];
        bool open = true;
        while (open && running_) {
            // Only the client side is gated; replies from the server always flow. The gate is read
            // once per pass, so a poll already waiting for input may still let bytes through after
            // it is closed.
            pollfd fds[2] = {{client, static_cast<short>(held_ ? 0 : POLLIN), 0},
                             {server, POLLIN, 0}};
            // The 20 ms timeout lets an idle pipe notice a changed gate or a stop request.
            if (::poll(fds, 2, 20) <= 0) {
                continue;
            }
            for (int side = 0; side < 2 && open; ++side) {
                if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                ssize_t got = ::read(fds[side].fd, buffer, sizeof(buffer));
                // End of stream or an error on either side ends both directions.
                if (got <= 0) {
                    open = false;
                    break;
                }
                int to = side == 0 ? server : client;
                // send may take only part: with 1000 bytes read and 600 taken, the next turn sends
                // 400 from offset 600. MSG_NOSIGNAL turns a vanished peer into an error instead of
                // a SIGPIPE that would kill the test program.
                for (ssize_t sent = 0; sent < got && open;) {
                    ssize_t n =
                        ::send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
                    open = n > 0;
                    sent += n > 0 ? n : 0;
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    std::uint16_t targetPort_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<bool> held_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptThread_;
    std::mutex lock_;  // pipes_
    std::list<std::thread> pipes_;
};
