#pragma once

// Data connections of a camera session: a TCP connection of its own to the camera that
// names the session by its link id before it carries anything else.

#include <cstddef>

namespace halvo {

class CameraSession;

// Connects within the data connect wait and sends the link id; the socket once the camera
// accepted it, else -1 (nothing left open). `receiveBuffer` 0 keeps the system's default.
int OpenDataConnection(const CameraSession& session, int receiveBuffer);

// Closes a socket when it goes out of scope.
class SocketGuard {
public:
    explicit SocketGuard(int fd) : fd_(fd) {}
    ~SocketGuard();
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Waits up to `waitMs` for bytes (or the peer's close) on `fd`, in short slices so that
// `cancelled` (checked between them) ends the wait early. 1 readable, 0 time-out, -1 wait
// failed, -2 cancelled.
template <typename Cancelled>
int WaitReadableUnless(int fd, int waitMs, Cancelled cancelled);
int WaitReadableFor(int fd, int waitMs);

template <typename Cancelled>
int WaitReadableUnless(int fd, int waitMs, Cancelled cancelled) {
    constexpr int kSliceMs = 50;
    for (int left = waitMs;;) {
        if (cancelled()) {
            return -2;
        }
        int slice = left < kSliceMs ? left : kSliceMs;
        int ready = WaitReadableFor(fd, slice);
        if (ready != 0) {
            return ready;
        }
        left -= slice;
        if (left <= 0) {
            return 0;
        }
    }
}

}  // namespace halvo
