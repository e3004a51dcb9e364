#pragma once

// IP-camera logins of the SDK stand-in. Each is a session of the camera network library
// (libHalvo.so); its Halvo handle is the login id, so the program's direct kx_net_* calls
// reach the same session. A heartbeat every HeartbeatIntervalMs finds a lost camera, which
// is logged in again under the reconnect setting with the same login id.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "corvane/Corvane.h"

namespace corvane {

class CameraLogins {
public:
    static CameraLogins& Instance();

    // The login id, or 0 with *error a CORVANE_ERR_* code.
    int Login(int deviceHandle, const char* address, std::uint16_t port, const char* user,
              const char* password, int* error);
    // False when loginId is no camera login of deviceHandle. `beforeClose` runs once the
    // login is no longer found and before the library's session ends.
    bool Logout(int deviceHandle, int loginId, const std::function<void()>& beforeClose = {});
    bool Owns(int deviceHandle, int loginId);
    // The device handle of a camera login, 0 when none.
    int DeviceOf(int loginId);
    // 1 while the camera answers its heartbeat.
    int Status(int deviceHandle, int loginId);
    void Cleanup();

private:
    struct Entry {
        int deviceHandle = 0;
        std::thread heartbeat;
        std::mutex lock;  // stop
        std::condition_variable wake;
        bool stop = false;
        std::atomic<bool> connected{true};
    };
    void Heartbeat(int loginId, Entry* entry);
    static void Close(int loginId, const std::shared_ptr<Entry>& entry);

    std::mutex lock_;  // entries_
    std::map<int, std::shared_ptr<Entry>> entries_;
};

}  // namespace corvane
