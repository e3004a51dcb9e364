#pragma once

// CUpgradeDecoder: the firmware upgrade page. The operator picks a ".tar" file, presses
// Upgrade and watches the percentage the recorder SDK reports, polled every second; Stop
// ends the upload. In recorder mode the recorder is the device chosen in the host's device
// picker; in decoder mode it is the decoder of a login handle, and the parent is told when
// an upgrade starts and ends (UpgradeMessages.h). A start the SDK refuses and an upload that
// fails end with "Upgrade Packet Send Failed!"; every handle is closed when its upgrade ends.

#include <cstdint>

#include "controls/ButtonST.h"
#include "rcframe/RecorderPage.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/TextProgressCtrl.h"

class CSelectDeviceDlg;

class CUpgradeDecoder : public CDialog, public IRecorderPage {
public:
    static constexpr UINT IDD = 538;
    static constexpr int kPathId = 1601;
    static constexpr int kBrowseId = 1602;
    static constexpr int kUpgradeId = 1604;
    static constexpr int kProgressId = 1593;
    static constexpr UINT_PTR kProgressTimer = 1;
    static constexpr UINT kProgressTimerMs = 1000;

    explicit CUpgradeDecoder(CWnd* parent = nullptr);
    ~CUpgradeDecoder() override;

    // Recorder mode; the device id is the hosts' and not used: an upgrade takes its
    // recorder from the device picker.
    void SetRecorderTarget(std::int32_t deviceId);
    // Decoder mode for the decoder of a login handle (above 0).
    void SetDecoderTarget(long decoderHandle);
    void SetDevicePicker(CSelectDeviceDlg* picker) { picker_ = picker; }
    CSelectDeviceDlg* DevicePicker() const { return picker_; }

    bool IsRunning() const { return running_ != 0; }
    long UpgradeHandle() const { return upgradeHandle_; }
    CTextProgressCtrl& Progress() { return progress_; }

    // ---- IRecorderPage: the frame's "Upgrade" page ----
    CDialog& PageWindow() override { return *this; }
    void LoadPage() override {}
    void SetRecorderTarget(std::int32_t deviceId, CWnd* devicePicker) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnBtnBrowse();
    afx_msg void OnBtnUpgrade();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool DecoderMode() const { return decoderHandle_ > 0; }
    bool StartUpgrade();
    void CloseHandle();
    // Back to idle: timer off, handle closed, the end told in decoder mode, Browse on,
    // "Upgrade" on the button.
    void EndRun();
    void PostToParent(UINT message);
    void ShowPrompt(int textIndex);

    long upgradeHandle_ = 0;
    long decoderHandle_ = -1;
    int running_ = 0;
    std::int32_t recorderLoginId_ = -1;
    std::int32_t recorderDeviceHandle_ = 0;
    CSelectDeviceDlg* picker_ = nullptr;
    CTextProgressCtrl progress_;
    CButtonST browseButton_;
    CButtonST upgradeButton_;
    CBrush brush_;
};
