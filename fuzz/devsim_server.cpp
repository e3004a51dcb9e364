// The simulated recorder's side of the recorder protocol: what a client sends on a fresh
// connection (a login and requests, or a data connection's opening).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "corvane/MessageChannel.h"
#include "devsim/RecorderServer.h"

namespace {

struct Recorder {
    Recorder() {
        devsim::RecorderOptions options;
        options.accounts.push_back({"viewer", "look", 3, 1, false});
        server = std::make_unique<devsim::RecorderServer>(options);
        if (!server->Start("127.0.0.1", 0, nullptr)) {
            __builtin_trap();
        }
    }
    std::unique_ptr<devsim::RecorderServer> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Recorder recorder;
    std::string error;
    int fd = corvane::ConnectTcp("127.0.0.1", recorder.server->Port(), 2000, &error);
    if (fd < 0) {
        __builtin_trap();
    }
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    // Whatever the recorder answers, until it closes (a request it cannot finish, such as a
    // stream, is cut off after a while).
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd waiter{fd, POLLIN, 0};
        if (poll(&waiter, 1, 20) <= 0) {
            continue;
        }
        if (recv(fd, buffer, sizeof(buffer), 0) <= 0) {
            break;
        }
    }
    close(fd);
    return 0;
}
