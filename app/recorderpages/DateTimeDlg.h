#pragma once

// CDateTimeDlg: the recorder's date format, hour format, time zone and time server
// (DVR_CFG_DATE_TIME), and two buttons that act on the recorder at once: Update Now
// synchronises its clock with the server, Save Now sets it to the picked moment.

#include <cstdint>
#include <functional>
#include <vector>

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"

class CDeviceManager;

class CDateTimeDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 371;
    static constexpr int kBlockBytes = 272;
    static constexpr int kServerOffset = 12;
    // The time-sync request holds the server name and its zero in 132 bytes.
    static constexpr int kSyncRequestBytes = 132;
    static constexpr UINT_PTR kClockTimer = 1;

    CDateTimeDlg();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    // Shows a block; null leaves the controls as they are.
    void FillControls(const std::uint8_t* block, int size);
    std::vector<std::uint8_t> BuildBlock();

    // The device manager the buttons talk through; the process-wide one unless set.
    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool HollowStatics() const override { return true; }

    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    afx_msg void OnCheckNtp();
    afx_msg void OnCheckManual();
    afx_msg void OnBtnSyncNow();
    afx_msg void OnBtnSaveNow();
    afx_msg void OnDateChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTimeChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Manager() const;
    // Runs a clock request to the current recorder: its answer, -1 when given up.
    int AskRecorder(std::function<int(CDeviceManager&, std::int32_t)> call);
    void ShowClockResult(int result);
    void UpdateServerControls();

    CDeviceManager* manager_ = nullptr;
    CButtonST syncNowButton_;
    CButtonST saveNowButton_;
    CComboBox dateFormatList_;
    CComboBox hourFormatList_;
    CComboBox zoneList_;
    CDateTimeCtrl datePicker_;
    CDateTimeCtrl timePicker_;
    int dateFormat_ = -1;
    int hourFormat_ = -1;
    int zone_ = -1;
    int sync_ = 0;
    int manual_ = 0;
    CString server_;
    std::uint16_t keptValue_ = 0;
    CBrush readOnlyBrush_;
};
