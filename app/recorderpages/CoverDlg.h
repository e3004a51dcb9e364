#pragma once

// CCoverDlg: the privacy-mask area editor of one recorder channel, shown by the remote
// configuration frame in place of the privacy-mask page. The operator draws up to four
// rectangles over the channel's live picture; each save writes that channel's mask straight
// to the recorder, outside the frame's configuration cache. While the preview runs, a timer
// asks the frame for a new picture every 60 ms.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "controls/ButtonST.h"
#include "controls/CoverAreaBlock.h"
#include "controls/SelectCoverStatic.h"
#include "core/ChannelPreview.h"
#include "winui/Dialog.h"
#include "winui/Gdi.h"

class CDeviceManager;

class CCoverDlg : public CDialog {
public:
    static constexpr UINT IDD = 675;
    static constexpr UINT kPreviewTimer = 4;
    static constexpr UINT kPreviewPeriodMs = 60;

    CCoverDlg();
    ~CCoverDlg() override;
    CCoverDlg(const CCoverDlg&) = delete;
    CCoverDlg& operator=(const CCoverDlg&) = delete;

    // The device manager the editor reads channels from and saves through; the program's
    // own when none is set.
    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }

    // Opens the live preview of a channel of a device; 1 when it started, 0 when the device
    // or the channel is unknown or the stream could not be opened. A channel the video area
    // shows is previewed from its stream; any other gets a stream that no window shows.
    int StartPreview(std::int32_t deviceId, std::int32_t channel);
    // Closes the stream the editor opened and stops its timer; safe at any time, also twice.
    void StopPreview();
    // The channel's 68-byte mask as read from the recorder: loaded and shown.
    void SetAreas(const std::uint8_t* block, std::size_t bytes);
    // A packed bitmap (information header, then pixels) as the background.
    void SetPicture(const std::uint8_t* bitmap, std::size_t bytes);

    std::int32_t PreviewDevice() const { return deviceId_; }
    std::int32_t PreviewChannel() const { return channel_; }
    bool TimerRunning() const { return timerRunning_; }
    bool Previewing() const { return preview_ != nullptr && preview_->Running(); }
    CSelectCoverStatic& AreaEditor() { return editor_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnBtnSave();
    afx_msg void OnBtnClear();
    afx_msg void OnBtnClearAll();
    afx_msg void OnBtnBack();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Manager() const;

    CDeviceManager* manager_ = nullptr;
    CSelectCoverStatic editor_;
    CButtonST saveButton_;
    CButtonST clearAllButton_;
    CButtonST clearButton_;
    CButtonST backButton_;
    CBrush background_;
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = -1;
    // Made at each start, on the process-wide bus: the live worker's mailbox.
    std::unique_ptr<CChannelPreview> preview_;
    bool timerRunning_ = false;
};
