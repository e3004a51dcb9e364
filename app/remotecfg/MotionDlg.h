#pragma once

// CMotionDlg: the motion area editor, a page of the remote configuration frame. It shows a
// recorder channel's live picture behind a grid of 22 x 15 cells, lets the operator mark
// and clear cells, and posts the channel's whole DVR_CFG_MOTION item to the frame on Save.
// The preview never takes a window of the video area (CChannelPreview). While a preview
// that started runs, g_bMotionPreview is set; only the main window clears it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/SelectStatic.h"
#include "core/ChannelPreview.h"
#include "remotecfg/MotionItem.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"
#include "winui/SliderCtrl.h"

class CDeviceManager;
class CMessageBus;

extern std::atomic<std::int32_t> g_bMotionPreview;

class CMotionDlg : public CDialog {
public:
    static constexpr UINT IDD = 676;
    static constexpr int kAreaRows = motion_item::kRows;
    static constexpr std::size_t kMotionItemBytes = motion_item::kItemBytes;
    static constexpr UINT_PTR kRefreshTimer = 4;
    static constexpr UINT kRefreshMs = 60;

    CMotionDlg();
    ~CMotionDlg() override;

    // The bus and device manager of the preview; null takes the process-wide ones.
    void SetPreviewServices(CMessageBus* bus, CDeviceManager* manager);

    // The enable flag and delay (0xFFFF: always) the next save writes.
    void SetAlarmValues(std::uint8_t enable, std::uint16_t delay);
    // Opens the channel's live picture (channel: 0-based index of the device); false when the
    // device or channel does not exist or the stream could not be opened.
    bool StartPreview(std::int32_t deviceId, std::int32_t channel);
    // Closes what the preview opened, stops the refresh and clears the grid; safe in any
    // state once the window exists. Leaves g_bMotionPreview alone.
    void StopPreview();
    // The channel's 15 row masks and its whole item, as read from the recorder.
    void LoadMotionItem(const motion_item::AreaRows& rows, const std::uint8_t* item);
    // A packed bitmap (information header, then 24-bit pixels) as the grid's background.
    void ShowPicture(const std::uint8_t* bitmap, std::size_t bytes);

    // What the editor holds, for the frame's checks and the tests.
    int PreviewStops() const { return previewStops_; }
    std::int32_t PreviewDevice() const { return preview_ ? preview_->DeviceId() : 0; }
    std::int32_t PreviewChannel() const { return previewChannel_; }
    bool PreviewRunning() const { return preview_ && preview_->Running(); }
    bool RefreshRunning() const { return timerRunning_; }
    std::uint8_t AlarmEnable() const { return alarmEnable_; }
    std::uint16_t AlarmDelay() const { return alarmDelay_; }
    motion_item::AreaRows AreaRows();
    // The item of the last LoadMotionItem, and the one the last save posted.
    const std::vector<std::uint8_t>& Item() const { return loadedItem_; }
    const motion_item::Item& SavedItem() const { return savedItem_; }
    int Saves() const { return saves_; }
    CSelectStatic& Grid() { return grid_; }
    CSliderCtrl& Slider() { return slider_; }

    afx_msg void OnBtnSave();
    afx_msg void OnBtnClear();
    afx_msg void OnBtnErase();
    afx_msg void OnBtnFill();
    afx_msg void OnBtnBack();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void ShowTool(bool erasing);

    CMessageBus* bus_ = nullptr;
    CDeviceManager* manager_ = nullptr;
    std::unique_ptr<CChannelPreview> preview_;
    std::int32_t previewChannel_ = -1;
    bool timerRunning_ = false;
    int previewStops_ = 0;
    std::uint8_t alarmEnable_ = 0;
    std::uint16_t alarmDelay_ = 0;
    std::vector<std::uint8_t> loadedItem_;
    // Stays valid until the next save: the frame reads it when it handles the posted save.
    motion_item::Item savedItem_{};
    int saves_ = 0;

    CBrush brush_;
    CSelectStatic grid_;
    CSliderCtrl slider_;
    CButtonST saveButton_;
    CButtonST clearButton_;
    CButtonST eraseButton_;
    CButtonST fillButton_;
    CButtonST backButton_;
};
