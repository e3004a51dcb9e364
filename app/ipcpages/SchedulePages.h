#pragma once

// The frame's pages whose block is mainly a weekly schedule: the camera's own recording, its
// timed snapshots and its colour-to-black timetable. They query and save through the frame,
// which hands a page the request it sent back after a successful save.

#include <cstdint>
#include <vector>

#include "ipcpages/IpcPage.h"
#include "ipcpages/IpcSchedule.h"

struct IpcSchedulePageLayout {
    std::size_t copyBytes;  // the page's copy: the first bytes of the query's record
    std::size_t flag;       // within the copy
    std::size_t schedule;
    int queryButton;
    int saveButton;
    int enableCheck;
    UINT queryMessage;
    std::size_t queryBytes;
    std::size_t queryOk;  // i32 within the query's record
    UINT saveMessage;
};

class CIpcSchedulePage : public CIpcPage {
public:
    CIpcSchedulePage(UINT templateId, const IpcSchedulePageLayout& layout);

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override { FillControls(ipcpages::TodayScheduleDay()); }
    void FillControls(int day);
    void OnBtnQuery();
    void OnBtnSave();
    const std::vector<std::uint8_t>& Copy() const { return copy_; }
    const IpcSchedulePageLayout& Layout() const { return layout_; }

protected:
    BOOL OnInitDialog() override;
    void OnShown() override;
    virtual void CreateOwn() {}
    virtual void FillOwn(const std::uint8_t* /*copy*/) {}
    virtual void ReadOwn(std::uint8_t* /*working*/) {}
    // Beyond the schedule controls, what the enable box governs.
    virtual void EnableOwn(bool /*enable*/) {}
    std::vector<std::uint8_t>& MutableCopy() { return copy_; }

    afx_msg void OnDayChanged();
    afx_msg void OnEnableClicked();
    DECLARE_MESSAGE_MAP()

private:
    const IpcSchedulePageLayout layout_;
    std::vector<std::uint8_t> copy_;
    ipcpages::CIpcScheduleEditor editor_;
    CButtonST queryButton_;
    CButtonST saveButton_;
};

// CIPCRecordCfgDlg: the camera's record schedule, storage rule, pre-recording and stream.
class CIPCRecordCfgDlg : public CIpcSchedulePage {
public:
    static constexpr UINT IDD = 683;
    static constexpr int kQueryButton = 1726;
    static constexpr int kSaveButton = 1685;
    static constexpr int kStorageList = 1754;
    static constexpr int kPreRecordCheck = 1755;
    static constexpr int kStreamList = 2109;
    CIPCRecordCfgDlg();

protected:
    void CreateOwn() override;
    void FillOwn(const std::uint8_t* copy) override;
    void ReadOwn(std::uint8_t* working) override;
};

// CIPCCaptrueSettingDlg: timed snapshots: schedule, interval and FTP upload.
class CIPCCaptrueSettingDlg : public CIpcSchedulePage {
public:
    static constexpr UINT IDD = 723;
    static constexpr int kQueryButton = 1684;
    static constexpr int kSaveButton = 1656;
    static constexpr int kEnableCheck = 1729;
    static constexpr int kIntervalList = 1899;
    static constexpr int kFtpCheck = 1901;
    CIPCCaptrueSettingDlg();

protected:
    void CreateOwn() override;
    void FillOwn(const std::uint8_t* copy) override;
    void ReadOwn(std::uint8_t* working) override;
    void EnableOwn(bool enable) override;
};

// CIPCColorToBlackDlg: the colour-to-black timetable and the low-light sensitivity.
class CIPCColorToBlackDlg : public CIpcSchedulePage {
public:
    static constexpr UINT IDD = 731;
    static constexpr int kQueryButton = 1726;
    static constexpr int kSaveButton = 1685;
    static constexpr int kSensitivityList = 1998;
    CIPCColorToBlackDlg();

protected:
    void CreateOwn() override;
    void FillOwn(const std::uint8_t* copy) override;
    afx_msg void OnSensitivityChanged();
    DECLARE_MESSAGE_MAP()
};

namespace ipcpages {
// The snapshot interval list's entry for a stored interval: the first entry, from the second
// on and wrapping to the first, whose text starts with the value's decimal text; `previous`
// when none does.
int CaptureIntervalEntryOf(int seconds, int previous);
// The interval a selection saves: 5, 10, 15, 30, else 60.
int CaptureIntervalOf(int entry);
}  // namespace ipcpages
