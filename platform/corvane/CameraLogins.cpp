/*
 * Logs in to cameras through the network library and keeps an entry with its own heartbeat thread
 * for each open login. Login creates the library handle, opens the session and starts the thread,
 * which probes the camera and, if reconnecting is enabled, logs in again after a failed probe.
 * Logout and Cleanup take entries out of the map under lock_ and call Close after releasing it, so
 * lookups don't wait for the network or a thread join. Camera alarms come in on a library callback
 * that carries the login id, find their device through the same map and go on to that device's
 * message callback.
 */
#include "corvane/CameraLogins.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "camnet/Halvo.h"
#include "corvane/ByteOrder.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/RecorderProtocol.h"

namespace corvane {

namespace {

// Camera alarms reach the device's message callback as the recorder's alarm entries: one
// entry while the alarm is on, none when it went off.
void OnCameraAlarm(CameraAlarmInfo info, void* user) {
    // The user pointer holds the login id itself, not an address, so there is nothing to free and
    // an id that is gone simply finds no device.
    const int loginId = static_cast<int>(reinterpret_cast<std::intptr_t>(user));
    const int deviceHandle = CameraLogins::Instance().DeviceOf(loginId);
    CORVANE::DVRMessageCallBack callback = nullptr;
    void* callbackUser = nullptr;
    // Logout and Cleanup remove the entry before they close the session, so an alarm that arrives
    // during the close gets device 0 and is dropped here. DeviceOf has released lock_ by now, so
    // the callback may call back into this class.
    if (deviceHandle == 0 ||
        !CorvaneRegistry::Instance().MessageCallback(deviceHandle, &callback, &callbackUser) ||
        !callback) {
        return;
    }
    std::vector<std::uint8_t> entries;
    // An input alarm (kind 2) going on at channel 3 writes the values 1, 0, 3, 0. With state 0 the
    // vector stays empty and the callback gets a size of 0.
    if (info.state != 0) {
        WireWriter w(entries);
        w.U32(info.kind == 2 ? 1u : 0u);  // I/O input: sensor; motion and PIR: motion
        w.I32(0);
        w.I32(static_cast<std::int32_t>(info.channel));
        w.U32(0);
    }
    callback(kRecMessageAlarm, loginId, reinterpret_cast<char*>(entries.data()),
             static_cast<unsigned int>(entries.size()), callbackUser);
}

void* LoginValue(int loginId) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(loginId));
}

}  // namespace

CameraLogins& CameraLogins::Instance() {
    static CameraLogins logins;
    return logins;
}

// Once the library handle exists, each failure path gives it back with kx_net_deinitServerInfo, so
// a result of 0 leaves nothing to log out.
int CameraLogins::Login(int deviceHandle, const char* address, std::uint16_t port, const char* user,
                        const char* password, int* error) {
    // The camera's fields hold 15 bytes of address and 23 of user name and password.
    if (!address || !user || !password || port == 0 || std::strlen(address) > 15 ||
        std::strlen(user) > 23 || std::strlen(password) > 23) {
        *error = CORVANE::CORVANE_ERR_INVALID_PARAMETER;
        return 0;
    }
    const int loginId = kx_net_initServerInfo(address, port, user, password);
    if (loginId == 0) {
        *error = CORVANE::CORVANE_ERR_INVALID_PARAMETER;
        return 0;
    }
    switch (kx_net_userLogin(loginId)) {
        case 0:
            break;
        case 1:
        case 2:
            kx_net_deinitServerInfo(loginId);
            *error = CORVANE::CORVANE_ERR_BAD_LOGIN;
            return 0;
        case 255:
            kx_net_deinitServerInfo(loginId);
            *error = CORVANE::CORVANE_ERR_REFUSED;
            return 0;
        default:
            kx_net_deinitServerInfo(loginId);
            *error = CORVANE::CORVANE_ERR_CONNECT_FAILED;
            return 0;
    }
    kx_net_registerServerAlarmInfoCallback(loginId, OnCameraAlarm, LoginValue(loginId));
    auto entry = std::make_shared<Entry>();
    entry->deviceHandle = deviceHandle;
    {
        std::lock_guard<std::mutex> hold(lock_);
        entries_[loginId] = entry;
    }
    // A plain pointer is enough for the thread: Close joins it while its caller still holds the
    // shared_ptr, so the entry outlives the thread.
    Entry* raw = entry.get();
    entry->heartbeat = std::thread([this, loginId, raw] { Heartbeat(loginId, raw); });
    *error = CORVANE::CORVANE_ERR_NONE;
    return loginId;
}

// Call it without lock_ and after the entry has left the map. The stop flag is set under the
// entry's lock, so the heartbeat can't miss the wake between testing the flag and going to sleep.
void CameraLogins::Close(int loginId, const std::shared_ptr<Entry>& entry) {
    {
        std::lock_guard<std::mutex> hold(entry->lock);
        entry->stop = true;
    }
    entry->wake.notify_all();
    // Ending the session first wakes a heartbeat request in flight at once, so that a camera
    // that stopped answering does not hold up the close.
    kx_net_userLogout(loginId);
    if (entry->heartbeat.joinable()) {
        entry->heartbeat.join();
    }
    kx_net_userLogout(loginId);  // one the heartbeat's reconnect opened meanwhile
    kx_net_deinitServerInfo(loginId);
}

bool CameraLogins::Logout(int deviceHandle, int loginId, const std::function<void()>& beforeClose) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = entries_.find(loginId);
        if (it == entries_.end() || it->second->deviceHandle != deviceHandle) {
            return false;
        }
        entry = std::move(it->second);
        entries_.erase(it);
    }
    // Runs outside lock_, so it may use this class, where Owns and DeviceOf no longer find the
    // login.
    if (beforeClose) {
        beforeClose();
    }
    Close(loginId, entry);
    return true;
}

bool CameraLogins::Owns(int deviceHandle, int loginId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(loginId);
    return it != entries_.end() && it->second->deviceHandle == deviceHandle;
}

int CameraLogins::DeviceOf(int loginId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(loginId);
    return it == entries_.end() ? 0 : it->second->deviceHandle;
}

int CameraLogins::Status(int deviceHandle, int loginId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(loginId);
    return it != entries_.end() && it->second->deviceHandle == deviceHandle &&
                   it->second->connected.load()
               ? 1
               : 0;
}

void CameraLogins::Cleanup() {
    std::map<int, std::shared_ptr<Entry>> entries;
    {
        std::lock_guard<std::mutex> hold(lock_);
        entries.swap(entries_);
    }
    for (auto& [loginId, entry] : entries) {
        Close(loginId, entry);
    }
}

// The entry's lock is held for the wait and the stop checks but released around library calls, so
// Close can set stop while a request is out.
void CameraLogins::Heartbeat(int loginId, Entry* entry) {
    std::unique_lock<std::mutex> hold(entry->lock);
    for (;;) {
        // A failed probe leads to a login attempt in the same pass; the reconnect interval spaces
        // the attempts after that one.
        const int waitMs = entry->connected ? HeartbeatIntervalMs() : ReconnectIntervalMs();
        if (entry->wake.wait_for(hold, std::chrono::milliseconds(waitMs),
                                 [&] { return entry->stop; })) {
            return;
        }
        hold.unlock();
        // A lost camera isn't probed again, so with reconnecting off the login stays at status 0
        // until the setting is turned on and a login succeeds.
        if (entry->connected) {
            entry->connected = kx_net_getHeartbeatStatus(loginId) == 1;
        }
        hold.lock();
        if (entry->stop) {
            return;  // closed while the heartbeat was out: no reconnect
        }
        hold.unlock();
        if (!entry->connected && ReconnectEnabled()) {
            // A new session under the same handle: the program's login id stays valid.
            kx_net_userLogout(loginId);
            if (kx_net_userLogin(loginId) == 0) {
                kx_net_registerServerAlarmInfoCallback(loginId, OnCameraAlarm, LoginValue(loginId));
                entry->connected = true;
            }
        }
        hold.lock();
    }
}

}  // namespace corvane
