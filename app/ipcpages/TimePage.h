#pragma once

// CIPCTimeCfgDlg: the camera's clock, its time zone and its NTP client, in one record the
// frame reads and writes. The clock goes to the camera only when the operator set it on the
// page or took this computer's ("Sync PC", which also sets it at once); otherwise a save
// writes the zone and NTP settings alone, so an open page never moves the camera's clock
// back to the time it was read.

#include <functional>

#include "ipcpages/IpcPage.h"
#include "ipcpages/IpcRecords.h"
#include "winui/DateTimeCtrl.h"

class CIPCTimeCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 681;
    static constexpr int kDatePicker = 1723;
    static constexpr int kHourList = 1727;
    static constexpr int kMinuteList = 1250;
    static constexpr int kSecondList = 1251;
    static constexpr int kZoneList = 1252;
    static constexpr int kNtpCheck = 1729;
    static constexpr int kServerAddress = 1824;
    static constexpr int kPortEdit = 1725;
    static constexpr int kQueryButton = 1726;
    static constexpr int kSaveButton = 1685;
    static constexpr int kSyncButton = 1728;
    CIPCTimeCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();
    void OnBtnSyncPc();
    const ipcpages::IpcTimeRequest& Record() const { return record_; }
    // Whether the next save sends the clock.
    bool ClockSet() const { return clockSet_; }
    // This computer's local time for "Sync PC"; GetLocalTime unless set.
    void SetLocalTimeSource(std::function<SYSTEMTIME()> source) { localTime_ = std::move(source); }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnNtpEnableClicked();
    afx_msg void OnClockListChanged();
    afx_msg void OnDateChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyNtpRule(bool on);
    void ShowClock(int year, int month, int day, int hour, int minute, int second);
    // The clock of the controls into the record; false when it is no real date and time.
    bool TakeClock();

    ipcpages::IpcTimeRequest record_{};
    bool clockSet_ = false;
    std::function<SYSTEMTIME()> localTime_;
    CButtonST queryButton_;
    CButtonST saveButton_;
    CButtonST syncButton_;
};
