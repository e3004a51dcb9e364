/*
 * Runs camera firmware uploads, each inside one blocking library call on a thread of its own, and
 * keeps them in a map by handle. A close moves the upgrade from the map to a stopping list,
 * cancels and joins it with the lock released, then drops it from the list. The running check
 * reads both containers, so a login stays busy until the join is over.
 */
#include "corvane/CameraUpgrade.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "camnet/Halvo.h"
#include "camnet/HalvoUpgrade.h"

namespace corvane {

namespace {

struct Entry {
    int deviceHandle = 0;
    std::shared_ptr<CameraUpgrade> upgrade;
};

std::mutex entriesLock;
std::map<int, Entry>& Entries() {
    static std::map<int, Entry> entries;
    return entries;
}
// Upgrades taken out of Entries() whose stop has not returned yet: their logins still count
// as upgrading, so no new upload of the login meets their cancel.
std::vector<std::shared_ptr<CameraUpgrade>>& Stopping() {
    static std::vector<std::shared_ptr<CameraUpgrade>> stopping;
    return stopping;
}

// Called with entriesLock held.
void BeginStop(std::vector<std::shared_ptr<CameraUpgrade>>* taken,
               std::shared_ptr<CameraUpgrade> upgrade) {
    // The copy must come before the move, or the stopping list would receive a null pointer.
    Stopping().push_back(upgrade);
    taken->push_back(std::move(upgrade));
}

// Call without entriesLock: Stop waits for the upload thread, and the lock, which is not
// recursive, is taken again below.
void FinishStops(const std::vector<std::shared_ptr<CameraUpgrade>>& taken) {
    for (const auto& upgrade : taken) {
        upgrade->Stop();
    }
    std::lock_guard<std::mutex> hold(entriesLock);
    auto& stopping = Stopping();
    for (const auto& upgrade : taken) {
        stopping.erase(std::remove(stopping.begin(), stopping.end(), upgrade), stopping.end());
    }
}

}  // namespace

CameraUpgrade::CameraUpgrade(int loginId, std::string path, std::uint64_t fileBytes)
    : loginId_(loginId), path_(std::move(path)), fileBytes_(fileBytes) {}

// Destroying a std::thread that is still joinable ends the program, so the join happens here at
// the latest.
CameraUpgrade::~CameraUpgrade() {
    Stop();
}

// The order matters: a cancel left set would end the new upload, and the callback is in place
// before the first percent can arrive. Call it once per object, as assigning over a joinable
// thread terminates the program.
void CameraUpgrade::Start() {
    halvo_setUpgradeCancelled(loginId_, 0);
    kx_net_registerUpdateStatusCallback(loginId_, &CameraUpgrade::OnStatus, this);
    thread_ = std::thread([this] {
        if (kx_net_upgradeSystem(loginId_, path_.c_str()) != 0) {
            failed_ = true;
        }
        // Unregistered on the upload thread itself, so after the join the library no longer holds
        // a pointer to this object.
        kx_net_registerUpdateStatusCallback(loginId_, nullptr, nullptr);
    });
}

std::int32_t CameraUpgrade::OnStatus(std::int32_t percent, void* user) {
    auto* self = static_cast<CameraUpgrade*>(user);
    // Keeps the highest valid report, so progress never runs backwards.
    if (percent >= 0 && percent <= 100 && percent > self->percent_.load()) {
        self->percent_ = percent;
    }
    return 0;
}

// For a file of 1,000,000 bytes, 50 percent gives 500,000 / 25600 = 19 blocks, and 100 percent
// rounds up to 40.
int CameraUpgrade::Progress() const {
    if (failed_.load()) {
        return -1;
    }
    const std::uint64_t percent = static_cast<std::uint64_t>(percent_.load());
    if (percent >= 100) {
        // Every block, the last one short: blocks x 25600 reach the file's size.
        return static_cast<int>((fileBytes_ + kCameraUpgradeBlockBytes - 1) /
                                kCameraUpgradeBlockBytes);
    }
    return static_cast<int>(fileBytes_ * percent / 100 / kCameraUpgradeBlockBytes);
}

void CameraUpgrade::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    // Set before the thread may have entered the call: the cancel holds until cleared.
    halvo_setUpgradeCancelled(loginId_, 1);
    thread_.join();
    // Cleared after the join, since clearing it earlier could let the upload carry on.
    halvo_setUpgradeCancelled(loginId_, 0);
}

// Returns false when the handle is already in use; the entry stored first stays.
bool AddCameraUpgrade(int upgradeHandle, int deviceHandle, std::shared_ptr<CameraUpgrade> upgrade) {
    std::lock_guard<std::mutex> hold(entriesLock);
    return Entries().emplace(upgradeHandle, Entry{deviceHandle, std::move(upgrade)}).second;
}

std::shared_ptr<CameraUpgrade> FindCameraUpgrade(int deviceHandle, int upgradeHandle) {
    std::lock_guard<std::mutex> hold(entriesLock);
    auto it = Entries().find(upgradeHandle);
    return it == Entries().end() || it->second.deviceHandle != deviceHandle ? nullptr
                                                                            : it->second.upgrade;
}

bool CloseCameraUpgrade(int deviceHandle, int upgradeHandle) {
    std::vector<std::shared_ptr<CameraUpgrade>> taken;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        auto it = Entries().find(upgradeHandle);
        if (it == Entries().end() || it->second.deviceHandle != deviceHandle) {
            return false;
        }
        BeginStop(&taken, std::move(it->second.upgrade));
        // The move above left a null pointer in the entry, so it must go before the lock is
        // released.
        Entries().erase(it);
    }
    FinishStops(taken);
    return true;
}

// An upgrade that finished or failed still counts until its handle is closed, because its entry
// stays in the map.
bool CameraUpgradeRunning(int loginId) {
    std::lock_guard<std::mutex> hold(entriesLock);
    for (const auto& [handle, entry] : Entries()) {
        if (entry.upgrade->LoginId() == loginId) {
            return true;
        }
    }
    for (const auto& upgrade : Stopping()) {
        if (upgrade->LoginId() == loginId) {
            return true;
        }
    }
    return false;
}

void StopCameraUpgrades(int loginId) {
    std::vector<std::shared_ptr<CameraUpgrade>> taken;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        for (auto it = Entries().begin(); it != Entries().end();) {
            if (it->second.upgrade->LoginId() == loginId) {
                BeginStop(&taken, std::move(it->second.upgrade));
                it = Entries().erase(it);
            } else {
                ++it;
            }
        }
    }
    FinishStops(taken);
}

void StopCameraUpgrades() {
    std::vector<std::shared_ptr<CameraUpgrade>> taken;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        for (auto& [handle, entry] : Entries()) {
            BeginStop(&taken, std::move(entry.upgrade));
        }
        // The entries hold null pointers by now; clearing under the same lock hides them from
        // CameraUpgradeRunning, which dereferences them.
        Entries().clear();
    }
    FinishStops(taken);
}

}  // namespace corvane
