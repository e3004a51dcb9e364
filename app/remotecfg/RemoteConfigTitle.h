#pragma once

// The remote configuration frame: a device picker and the configuration pages. It holds
// the configuration session with one recorder and the cache of that recorder's blocks,
// which the pages reach through IRemoteConfigFrame.

#include <cstdint>

#include "rcframe/IRemoteConfigFrame.h"
#include "recorderpages/CoverDlg.h"
#include "remotecfg/DvrConfigCache.h"
#include "remotecfg/MotionDlg.h"
#include "winui/Dialog.h"

class CDeviceManager;

class CRemoteConfigTitle : public CDialog, public IRemoteConfigFrame {
public:
    explicit CRemoteConfigTitle(CWnd* parent = nullptr);
    static constexpr UINT IDD = 354;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void RefreshDeviceTree() { ++deviceTreeRefreshes_; }
    // Back to the motion-alarm page, which stops the editors' previews.
    void OnMotionAlarm();

    // The device manager the frame talks through; the process-wide one unless set.
    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }

    // Reads both blocks of every configuration id of `deviceId` into a new cache, which
    // replaces the old one, and makes it the session device. `progress` is told the
    // percentage done before each id.
    void LoadRecorderConfig(std::int32_t deviceId, const DvrConfigCache::Progress& progress = {});
    // The device whose session the frame holds; 0 before any.
    std::int32_t SessionDeviceId() const { return sessionDeviceId_; }
    const DvrConfigCache& Cache() const { return cache_; }

    // ---- IRemoteConfigFrame ----
    const std::uint8_t* GetCurrentConfig(std::uint32_t configId, int* size) const override;
    const std::uint8_t* GetDefaultConfig(std::uint32_t configId, int* size) const override;
    bool IsConfigUnchanged(std::uint32_t configId, const void* data, int length) const override;
    int ApplyConfig(std::uint32_t configId, void* data, int length, int itemSize) override;
    bool IsSessionClosed() const override { return sessionClosed_; }
    std::uint8_t* GetDeviceInfo(std::uint8_t* info) override;
    int HideAllPages() override;

    CMotionDlg& MotionPage() { return motion_; }
    CCoverDlg& CoverPage() { return cover_; }
    int DeviceTreeRefreshes() const { return deviceTreeRefreshes_; }
    int MotionAlarmShows() const { return motionAlarmShows_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    CDeviceManager& Manager() const;

    CDeviceManager* manager_ = nullptr;
    DvrConfigCache cache_;
    std::int32_t sessionDeviceId_ = 0;
    bool sessionClosed_ = false;
    CMotionDlg motion_;
    CCoverDlg cover_;
    int deviceTreeRefreshes_ = 0;
    int motionAlarmShows_ = 0;
};
