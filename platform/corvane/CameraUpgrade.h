#pragma once

// Firmware upgrades of IP cameras in the SDK stand-in: the camera library's upload runs on a
// thread of its own; progress counts the file in blocks of 25600 bytes as the camera's
// percent reports reach it (100 percent: every block).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace corvane {

class CameraUpgrade {
public:
    CameraUpgrade(int loginId, std::string path, std::uint64_t fileBytes);
    ~CameraUpgrade();
    CameraUpgrade(const CameraUpgrade&) = delete;
    CameraUpgrade& operator=(const CameraUpgrade&) = delete;

    void Start();
    // Blocks of 25600 bytes the camera holds; -1 once the upgrade failed.
    int Progress() const;
    // Makes the camera library's call return (a cancel shuts its connection down) and joins
    // the thread; the login may upgrade again afterwards.
    void Stop();
    int LoginId() const { return loginId_; }

private:
    static std::int32_t OnStatus(std::int32_t percent, void* user);

    const int loginId_;
    const std::string path_;
    const std::uint64_t fileBytes_;
    std::atomic<int> percent_{0};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

inline constexpr std::uint64_t kCameraUpgradeBlockBytes = 25600;

// Upgrades by handle. Close stops the upload and joins it before it returns; the login
// counts as upgrading until then.
bool AddCameraUpgrade(int upgradeHandle, int deviceHandle, std::shared_ptr<CameraUpgrade> upgrade);
std::shared_ptr<CameraUpgrade> FindCameraUpgrade(int deviceHandle, int upgradeHandle);
bool CloseCameraUpgrade(int deviceHandle, int upgradeHandle);
bool CameraUpgradeRunning(int loginId);
// Stops the upgrades of one login (its logout), or of every login.
void StopCameraUpgrades(int loginId);
void StopCameraUpgrades();

}  // namespace corvane
