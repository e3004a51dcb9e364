#include "remotecfg/RemoteConfigTitle.h"

#include <cstring>

#include "core/DeviceManager.h"
#include "corvane/Corvane.h"

static_assert(sizeof(CORVANE::_corvane_deviceinfo) == kRemoteConfigDeviceInfoBytes);

CRemoteConfigTitle::CRemoteConfigTitle(CWnd* parent) : CDialog(IDD, parent) {}

void CRemoteConfigTitle::LayoutControls(std::int32_t, std::int32_t) {}

void CRemoteConfigTitle::OnMotionAlarm() {
    ++motionAlarmShows_;
    motion_.StopPreview();
    cover_.StopPreview();
}

CDeviceManager& CRemoteConfigTitle::Manager() const {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CRemoteConfigTitle::LoadRecorderConfig(std::int32_t deviceId,
                                            const DvrConfigCache::Progress& progress) {
    CDeviceManager& manager = Manager();
    cache_.Fill(
        [&](std::uint32_t id, void* buffer, std::uint32_t size, int flag) {
            return manager.GetDvrConfig(deviceId, id, -1, buffer, size, flag);
        },
        progress);
    sessionDeviceId_ = deviceId;
    sessionClosed_ = false;
}

const std::uint8_t* CRemoteConfigTitle::GetCurrentConfig(std::uint32_t configId, int* size) const {
    return cache_.Current(configId, size);
}

const std::uint8_t* CRemoteConfigTitle::GetDefaultConfig(std::uint32_t configId, int* size) const {
    return cache_.Default(configId, size);
}

bool CRemoteConfigTitle::IsConfigUnchanged(std::uint32_t configId, const void* data,
                                           int length) const {
    return cache_.IsUnchanged(configId, data, length);
}

int CRemoteConfigTitle::ApplyConfig(std::uint32_t configId, void* data, int length, int) {
    // Always the device whose session is held, not whichever the picker shows now.
    std::int32_t device = sessionDeviceId_;
    CDeviceManager& manager = Manager();
    return cache_.Apply(configId, data, length,
                        [&](std::uint32_t id, const void* block, std::uint32_t size) {
                            return manager.SetDvrConfig(device, id, -1, block, size);
                        });
}

std::uint8_t* CRemoteConfigTitle::GetDeviceInfo(std::uint8_t* info) {
    CORVANE::_corvane_deviceinfo record{};
    if (sessionDeviceId_ == 0 || Manager().GetDeviceInfo(sessionDeviceId_, &record) == 0) {
        record = {};
    }
    std::memcpy(info, &record, sizeof(record));
    return info;
}

int CRemoteConfigTitle::HideAllPages() {
    motion_.StopPreview();
    cover_.StopPreview();
    return 1;
}
