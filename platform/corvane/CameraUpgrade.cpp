#include "corvane/CameraUpgrade.h"

#include <map>
#include <mutex>
#include <vector>

#include "camnet/Halvo.h"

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
// Closed upgrades whose call has not returned yet.
std::vector<std::shared_ptr<CameraUpgrade>>& Closed() {
    static std::vector<std::shared_ptr<CameraUpgrade>> closed;
    return closed;
}

}  // namespace

CameraUpgrade::CameraUpgrade(int loginId, std::string path, std::uint64_t fileBytes)
    : loginId_(loginId), path_(std::move(path)), fileBytes_(fileBytes) {}

CameraUpgrade::~CameraUpgrade() {
    Join();
}

void CameraUpgrade::Start() {
    kx_net_registerUpdateStatusCallback(loginId_, &CameraUpgrade::OnStatus, this);
    thread_ = std::thread([this] {
        if (kx_net_upgradeSystem(loginId_, path_.c_str()) != 0) {
            failed_ = true;
        }
        kx_net_registerUpdateStatusCallback(loginId_, nullptr, nullptr);
    });
}

std::int32_t CameraUpgrade::OnStatus(std::int32_t percent, void* user) {
    auto* self = static_cast<CameraUpgrade*>(user);
    if (percent >= 0 && percent <= 100 && percent > self->percent_.load()) {
        self->percent_ = percent;
    }
    return 0;
}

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

void CameraUpgrade::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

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
    std::lock_guard<std::mutex> hold(entriesLock);
    auto it = Entries().find(upgradeHandle);
    if (it == Entries().end() || it->second.deviceHandle != deviceHandle) {
        return false;
    }
    // The camera library's call cannot be cut short: it is joined when it returns, at the
    // latest at cleanup, after the logins that end it are gone.
    Closed().push_back(std::move(it->second.upgrade));
    Entries().erase(it);
    return true;
}

bool CameraUpgradeRunning(int loginId) {
    std::lock_guard<std::mutex> hold(entriesLock);
    for (const auto& [handle, entry] : Entries()) {
        if (entry.upgrade->LoginId() == loginId) {
            return true;
        }
    }
    return false;
}

void StopCameraUpgrades() {
    std::vector<std::shared_ptr<CameraUpgrade>> all;
    {
        std::lock_guard<std::mutex> hold(entriesLock);
        for (auto& [handle, entry] : Entries()) {
            all.push_back(std::move(entry.upgrade));
        }
        Entries().clear();
        for (auto& closed : Closed()) {
            all.push_back(std::move(closed));
        }
        Closed().clear();
    }
    for (auto& upgrade : all) {
        upgrade->Join();
    }
}

}  // namespace corvane
