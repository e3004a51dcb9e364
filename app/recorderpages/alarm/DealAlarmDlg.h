#pragma once

// CDealAlarmDlg: the alarm-handling popup of the configuration frame. It hosts a linkage form
// for the source that the sensor-alarm page or the motion-alarm page shows, titled with the
// source's number; its Back button returns to that page, and hiding it stores the form into
// the page's blocks.

#include <cstdint>

#include "recorderpages/RecorderPage.h"
#include "recorderpages/alarm/DealAlarmChildDlg.h"

class CDealAlarmDlg;

// The frame's alarm popup, null when the page is not in a frame that has one.
CDealAlarmDlg* FindAlarmPopup(const CRecorderPage* page);

class CDealAlarmDlg : public CRecorderPage {
public:
    static constexpr UINT IDD = 415;

    CDealAlarmDlg();

    void SetConfigFrame(CWnd* frame) override;
    void SetDeviceType(std::uint8_t code) override;
    // Nothing to load: the page that opens the popup hands it its linkage.
    void LoadPage() override {}
    int SavePage() override { return 0; }
    // kind: 0 the sensor-alarm page, 1 the motion-alarm page.
    void SetLinkage(const AlarmLinkageBlocks& blocks, int source, int kind);
    void ShowDefaultLinkage(const AlarmLinkageBlocks& defaults);
    // The same from the frame's default blocks; nothing without triggers or channels.
    void ShowDefaultLinkage(const std::uint8_t* triggers, int triggerBytes,
                            const std::uint8_t* channels, int channelBytes, const std::uint8_t* ptz,
                            int ptzBytes);
    void StoreLinkage();

    int Kind() const { return kind_; }
    CDealAlarmChildDlg& Form() { return form_; }

protected:
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 0; }
    UINT ApplyButtonId() const override { return 0; }
    bool PromptsOnHide() const override { return false; }
    void OnOK() override {}

    afx_msg void OnBtnBack();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    CDealAlarmChildDlg form_;
    CWnd* frame_ = nullptr;
    CButtonST backButton_;
    int kind_ = 0;
    std::uint8_t deviceType_ = 0;
};
