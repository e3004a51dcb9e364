#pragma once

// The pages of the camera's own alarm sources that the frame hosts: motion detection, the
// I/O input and the PIR sensor. Each edits one parameter block with an enable flag, the
// weekly schedule and the alarm linkage, and reads and writes it through the camera network
// library. Save starts from the camera's current block, so what another page wrote in the
// meantime (the motion areas) and every byte the page does not show go back as the camera
// holds them.

#include <cstdint>
#include <vector>

#include "ipcpages/IpcAlarmLinkage.h"
#include "ipcpages/IpcPage.h"
#include "ipcpages/IpcSchedule.h"

struct IpcAlarmBlockLayout {
    std::uint32_t paramId;
    std::size_t bytes;
    std::size_t flag;
    std::size_t schedule;
    std::size_t linkage;
    bool ptz;
    void (IIpcFrameCache::*store)(const std::uint8_t*);
};

class CIpcAlarmParamPage : public CIpcPage {
public:
    static constexpr int kQueryButton = 1684;
    static constexpr int kSaveButton = 1685;

    CIpcAlarmParamPage(UINT templateId, const IpcAlarmBlockLayout& layout);

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    // Today's day, as on every show.
    void FillControls() override { FillControls(ipcpages::TodayScheduleDay()); }
    void FillControls(int day);
    void OnBtnQuery();
    void OnBtnSave();
    // Shows the PTZ row of the linkage on dome models only (pages with a PTZ row).
    void ShowPtzLinkControls(std::int32_t modelCode);
    const std::vector<std::uint8_t>& Block() const { return block_; }
    const IpcAlarmBlockLayout& Layout() const { return layout_; }

protected:
    BOOL OnInitDialog() override;
    void OnShown() override;
    // The page's own fields before the schedule.
    virtual void CreateOwn() {}
    virtual void FillOwn(const std::uint8_t* /*block*/) {}
    virtual void ReadOwn(std::uint8_t* /*block*/) {}

    afx_msg void OnDayChanged();
    afx_msg void OnEnableClicked();
    afx_msg void OnLinkageRowClicked();
    afx_msg void OnPtzTypeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void StoreInFrame(const std::uint8_t* block);

    const IpcAlarmBlockLayout layout_;
    std::vector<std::uint8_t> block_;
    ipcpages::CIpcScheduleEditor editor_;
    ipcpages::CIpcAlarmLinkage linkage_;
    CButtonST queryButton_;
    CButtonST saveButton_;
};

// CIPCMotionDlg: sensitivity, detection interval, schedule, linkage; Set Area hands over to
// the motion area page.
class CIPCMotionDlg : public CIpcAlarmParamPage {
public:
    static constexpr UINT IDD = 727;
    static constexpr int kSensitivityList = 1942;
    static constexpr int kIntervalList = 1944;
    static constexpr int kSetAreaButton = 1945;
    CIPCMotionDlg();
    void OnBtnSetArea();

protected:
    void CreateOwn() override;
    void FillOwn(const std::uint8_t* block) override;
    void ReadOwn(std::uint8_t* block) override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST areaButton_;
};

// CIPCIODlg: the alarm input's type, schedule and linkage.
class CIPCIODlg : public CIpcAlarmParamPage {
public:
    static constexpr UINT IDD = 728;
    static constexpr int kTypeList = 1962;
    CIPCIODlg();

protected:
    void CreateOwn() override;
    void FillOwn(const std::uint8_t* block) override;
    void ReadOwn(std::uint8_t* block) override;
};

// IPCPirDlg: the PIR sensor's schedule and linkage, without a PTZ row.
class IPCPirDlg : public CIpcAlarmParamPage {
public:
    static constexpr UINT IDD = 736;
    IPCPirDlg();
};

namespace ipcpages {
// Motion sensitivity: the list's entries are High, Low, Normal.
int SensitivityEntryOf(std::uint8_t code);
std::uint8_t SensitivityCodeOf(int entry, std::uint8_t stored);
}  // namespace ipcpages
