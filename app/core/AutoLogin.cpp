/*
 * Keeps trying to log in the devices that have no session, from one background thread per manager.
 * Each pass first logs out retired sessions, then collects the ids of devices without a session
 * and shares them among a limited number of login threads. The registry lock is held to copy data
 * out and to attach a session, not during name resolution or SDK logins, so TryLogin checks the
 * device again before attaching. Between passes the thread pauses, with the connect time-out and
 * the pause growing up to a limit. A stop clears a shared flag, wakes the pause and can cancel
 * logins in flight.
 */
#include "core/AutoLogin.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "core/DeviceManager.h"
#include "corvane/CallCancel.h"
#include "corvane/Corvane.h"

namespace {

// 0 means no override: the pause is then derived from the time-out.
std::atomic<int> g_pause_override_ms{0};
std::atomic<std::uint64_t> g_login_threads_started{0};

std::mutex g_observer_lock;  // guards the observer and its user value
AutoLoginPassObserver g_observer = nullptr;
void* g_observer_user = nullptr;

void NotifyPassStart(int connectTimeoutMs) {
    std::lock_guard guard(g_observer_lock);
    if (g_observer != nullptr) {
        // Called with the lock held, so once SetAutoLoginPassObserver returns, the old observer is
        // no longer running and its user value may be freed. The observer must not call that
        // function itself, or it would deadlock.
        g_observer(connectTimeoutMs, g_observer_user);
    }
}

// What a login attempt was made with; compared again before the session is attached, so a
// login with values the operator has since changed is not attached.
struct LoginTarget {
    std::int32_t sdkHandle = 0;
    std::uint16_t port = 0;
    char host[kRegistryTextBytes] = {};
    char user[kRegistryTextBytes] = {};
    char password[kRegistryTextBytes] = {};

    // Reads the live device node, so the caller must hold registryLock_; the same goes for
    // Matches.
    void CopyFrom(const CDeviceNode& device) {
        sdkHandle = device.GetSdkHandle();
        device.GetAddress(port, host);
        device.GetLogin(user, password);
    }
    bool Matches(const CDeviceNode& device) const {
        LoginTarget now;
        now.CopyFrom(device);
        return now.sdkHandle == sdkHandle && now.port == port && std::strcmp(now.host, host) == 0 &&
               std::strcmp(now.user, user) == 0 && std::strcmp(now.password, password) == 0;
    }
};

// TryLogin copies the SDK's structure into the session as raw bytes; this stops the build if the
// two sizes ever differ.
static_assert(sizeof(CORVANE::_corvane_deviceinfo) == kDeviceSessionInfoBytes);

}  // namespace

int NextAutoLoginConnectMs(int connectTimeoutMs) {
    // From 1600 the steps are 3200, 6400, 6400. The test is made before doubling, so a first value
    // of 5000 would go to 10000, past the maximum.
    return connectTimeoutMs < kAutoLoginMaxConnectMs ? connectTimeoutMs * 2 : connectTimeoutMs;
}

int AutoLoginPauseMs(int nextConnectTimeoutMs) {
    int override = g_pause_override_ms.load();
    // After the first pass the next time-out is 3200, so the pause is 6400 ms; once the time-out
    // has reached 6400 it is 12800 ms.
    return override > 0 ? override : 2 * nextConnectTimeoutMs;
}

void SetAutoLoginPauseMs(int milliseconds) {
    g_pause_override_ms = milliseconds > 0 ? milliseconds : 0;
}

std::uint64_t AutoLoginThreadsStarted() {
    return g_login_threads_started.load();
}

void SetAutoLoginPassObserver(AutoLoginPassObserver observer, void* user) {
    std::lock_guard guard(g_observer_lock);
    g_observer = observer;
    g_observer_user = user;
}

bool ResolveDeviceAddress(const char* host, std::string& address) {
    if (host == nullptr || *host == '\0') {
        return false;
    }
    in_addr parsed{};
    // A dotted address is recognised here and needs no name lookup.
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        if (parsed.s_addr == INADDR_ANY) {
            return false;
        }
        address = host;
        return true;
    }
    addrinfo hints{};
    // IPv4 only, since the result is handed on as a dotted address; naming one socket type avoids
    // the same address being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    bool resolved = false;
    for (const addrinfo* entry = found; entry != nullptr && !resolved; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) {
            continue;
        }
        in_addr first = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        char text[INET_ADDRSTRLEN] = {};
        if (first.s_addr != INADDR_ANY && inet_ntop(AF_INET, &first, text, sizeof(text))) {
            address = text;
            resolved = true;
        }
        break;  // only the first address counts
    }
    freeaddrinfo(found);
    return resolved;
}

// ---- sessions ------------------------------------------------------------------------------

void CDeviceManager::RetireSession(std::int32_t deviceId, DeviceSession* session) {
    if (session == nullptr) {
        return;
    }
    ForgetCodecHandle(session->sdkDeviceHandle);
    // Only queues the logout, since the SDK call may take long; LogOutRetiredSessions makes it
    // later. That function takes the queue under registryLock_, so the caller here must hold that
    // lock. The ids are copied because the session is deleted next, after which the caller's
    // pointer is dead.
    retiredLogins_.push_back(RetiredLogin{deviceId, session->sdkDeviceHandle, session->loginId});
    delete session;
}

void CDeviceManager::LogOutRetiredSessions() {
    std::vector<RetiredLogin> logins;
    {
        std::lock_guard guard(registryLock_);
        // The swap empties the queue in one step, so two callers cannot log the same session out
        // twice, and the slow calls below run without the registry lock.
        logins.swap(retiredLogins_);
    }
    for (const RetiredLogin& login : logins) {
        // Calls still using this session must finish before its login is ended.
        WaitForSessionUses({login.sdkHandle, login.loginId});
        CORVANE::CORVANE_Logout(login.sdkHandle, login.loginId);
    }
    if (logins.empty()) {
        return;
    }
    // Listeners are told after all the logouts of this batch are done, and with listenersLock_
    // held.
    std::lock_guard guard(listenersLock_);
    for (const RetiredLogin& login : logins) {
        for (IDeviceSessionListener* listener : listeners_) {
            listener->OnSessionRetired(login.deviceId, login.sdkHandle);
        }
    }
}

// ---- the thread ----------------------------------------------------------------------------

struct CDeviceManager::AutoLoginRun {
    CDeviceManager* manager = nullptr;
    std::atomic<bool> running{false};
    // Wakes the pause between passes at a stop.
    std::mutex pauseLock;
    std::condition_variable pauseEnd;
    // Cancels the login in flight when a stop has waited long enough.
    std::shared_ptr<corvane::CallCancel> cancel = std::make_shared<corvane::CallCancel>();
};

bool CDeviceManager::StartAutoLogin() {
    if (autoLoginThread_ != nullptr) {
        return true;  // one thread logs every device in
    }
    auto run = std::make_shared<AutoLoginRun>();
    run->manager = this;
    // Counted before the thread starts, because the thread lowers the count itself when it ends; a
    // failed start takes the count back.
    autoLoginThreadsActive_.fetch_add(1);
    autoLoginThread_ =
        StartWorkerThread(&CDeviceManager::AutoLoginThread, run.get(), &run->running);
    if (autoLoginThread_ == nullptr) {
        autoLoginThreadsActive_.fetch_sub(1);
        return false;
    }
    // The thread works with a raw pointer to the run, so this reference must keep it alive while
    // the thread runs.
    autoLoginRun_ = std::move(run);
    return true;
}

void CDeviceManager::StopAutoLogin() {
    if (autoLoginThread_ == nullptr) {
        return;
    }
    std::shared_ptr<AutoLoginRun> run = std::move(autoLoginRun_);
    {
        std::lock_guard guard(run->pauseLock);
        // Changed under pauseLock: otherwise the thread could test the flag, miss the notification
        // and sleep out the full pause.
        run->running = false;
    }
    run->pauseEnd.notify_all();
    // The callback holds its own reference to the run, so the cancel object exists whenever it is
    // called.
    StopWorkerThread(&autoLoginThread_, &run->running, [run] { run->cancel->Cancel(); });
}

void CDeviceManager::WaitForAutoLoginEnd() {
    // Polls every 10 ms until no auto-login thread of this manager can touch it any more.
    while (autoLoginThreadsActive_.load() > 0) {
        SleepMs(10);
    }
}

void CDeviceManager::AutoLoginThread(void* parameter) {
    auto* run = static_cast<AutoLoginRun*>(parameter);
    corvane::CallCancelBinding binding(run->cancel);
    CDeviceManager* manager = run->manager;
    int connectTimeoutMs = kAutoLoginFirstConnectMs;
    while (run->running.load()) {
        manager->RunAutoLoginPass(connectTimeoutMs, run->running, run->cancel);
        // Raised before the pause, as the pause is computed from the time-out of the coming pass.
        connectTimeoutMs = NextAutoLoginConnectMs(connectTimeoutMs);
        std::unique_lock pause(run->pauseLock);
        // The predicate ends the wait at a stop and ignores spurious wake-ups.
        run->pauseEnd.wait_for(pause, std::chrono::milliseconds(AutoLoginPauseMs(connectTimeoutMs)),
                               [run] { return !run->running.load(); });
    }
    // Last touch of the manager: its destructor waits for this.
    manager->autoLoginThreadsActive_.fetch_sub(1);
}

void CDeviceManager::RunAutoLoginPass(int connectTimeoutMs, const std::atomic<bool>& running,
                                      const std::shared_ptr<corvane::CallCancel>& cancel) {
    NotifyPassStart(connectTimeoutMs);
    LogOutRetiredSessions();  // those of edits that flush nothing themselves
    // Only the devices without a session: with every device logged in a pass starts nothing.
    std::vector<std::int32_t> devices;
    {
        std::lock_guard guard(registryLock_);
        if (root_) {
            root_->VisitChildren([&devices](CTreeNode* node) {
                const CDeviceNode* device = node->AsDevice();
                if (device != nullptr && device->GetSession() == nullptr) {
                    // Ids are kept, not node pointers, because a node may be deleted once the lock
                    // is released; TryLogin looks each one up again.
                    devices.push_back(device->GetId());
                }
            });
        }
    }
    if (devices.empty()) {
        return;
    }
    // Set before the login threads start, so that the logins of this pass use it.
    CORVANE::CORVANE_SetConnectTime(static_cast<unsigned int>(connectTimeoutMs), 1);
    std::atomic<std::size_t> next{0};
    auto loginLoop = [&] {
        // Each login thread binds the same cancel object, so that one Cancel can reach the logins
        // on all of them.
        corvane::CallCancelBinding binding(cancel);
        // The threads draw from one shared counter, so no device is tried twice in a pass. With 40
        // devices, 16 start at once and the 17th goes to whichever thread finishes first. A stop
        // leaves the rest untried.
        for (std::size_t index = next++; index < devices.size() && running.load(); index = next++) {
            TryLogin(devices[index]);
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(devices.size(), static_cast<std::size_t>(kAutoLoginParallel));
    std::vector<std::thread> logins;
    logins.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
        logins.emplace_back(loginLoop);
        g_login_threads_started.fetch_add(1);
    }
    for (std::thread& login : logins) {
        // The threads use local variables of this function by reference, so it must not return
        // before they end.
        login.join();
    }
}

// Works in three steps: copy the login data under the lock, log in without it, then lock again and
// attach if the device is unchanged.
void CDeviceManager::TryLogin(std::int32_t deviceId) {
    LoginTarget target;
    {
        std::lock_guard guard(registryLock_);
        CDeviceNode* device = FindDevice(deviceId);
        if (device == nullptr || device->GetSession() != nullptr) {
            return;
        }
        if (device->GetSdkHandle() < 1) {
            // The handle is stored in the device, so later passes reuse it instead of creating
            // another.
            device->SetSdkHandle(CORVANE::CORVANE_CreateDeviceHandle(device->GetDeviceType()));
        }
        target.CopyFrom(*device);
    }
    if (target.sdkHandle < 1) {
        return;  // the SDK gave no handle; the next pass asks again
    }
    std::string address;
    if (!ResolveDeviceAddress(target.host, address)) {
        return;
    }
    CORVANE::_corvane_deviceinfo info{};
    int loginId = CORVANE::CORVANE_Login(target.sdkHandle, address.c_str(), target.port,
                                         target.user, target.password, &info);
    if (loginId < 1) {
        CORVANE::CORVANE_Logout(target.sdkHandle, loginId);
        return;
    }
    bool attached = false;
    {
        std::lock_guard guard(registryLock_);
        CDeviceNode* device = FindDevice(deviceId);
        // The lock was free during the login, so the device may be gone, logged in already or
        // edited, for example with a new port.
        if (device != nullptr && device->GetSession() == nullptr && target.Matches(*device)) {
            // If memory runs out the pointer is null, `attached` stays false and the new login is
            // ended below.
            auto* session = new (std::nothrow) DeviceSession;
            if (session != nullptr) {
                session->sdkDeviceHandle = target.sdkHandle;
                session->loginId = loginId;
                std::memcpy(session->deviceInfo, &info, sizeof(session->deviceInfo));
                device->SetSession(session);
                RememberCodecHandle(deviceId, session->sdkDeviceHandle);
                attached = true;
            }
        }
    }
    if (!attached) {
        // Deleted, or its address or login changed while the login ran.
        CORVANE::CORVANE_Logout(target.sdkHandle, loginId);
        return;
    }
    // Called after registryLock_ has been released.
    NotifySessionAttached(deviceId);
}
