#pragma once

// CIPCVidAlmCfgDlg: the camera's motion alarm (area, sensitivity, arming times) and video
// loss alarm (arming times) on one page; a list chooses which of the two the shared controls
// edit. The motion area is marked on a 22 x 18 cell grid over the camera's live picture. The
// panel reads both blocks on each selection of its tab; the frame writes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "controls/SelectStatic.h"
#include "ipcpages/IpcPage.h"
#include "ipcpages/LiveAreaPreview.h"

namespace ipcpages {
inline constexpr std::size_t kCfgMotionAlarmBytes = 1784;
inline constexpr std::size_t kCfgVideoLossBytes = 192;
}  // namespace ipcpages

// The page's copy of both blocks, motion alarm first.
struct IpcVideoAlarmBlocks {
    std::array<std::uint8_t, ipcpages::kCfgMotionAlarmBytes> motion{};
    std::array<std::uint8_t, ipcpages::kCfgVideoLossBytes> videoLoss{};
    // Motion block zero but its grid, which marks nothing; video loss block zero.
    static IpcVideoAlarmBlocks Empty();
};

class CIPCVidAlmCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 759;
    static constexpr int kTypeList = 2307;
    static constexpr int kSnapshotCheck = 2308;
    static constexpr int kArmCheck = 2310;
    static constexpr int kDayList = 2311;
    static constexpr int kOutputCheck = 2312;
    static constexpr int kSensitivityLabel = 2313;
    static constexpr int kSaveButton = 2314;
    static constexpr int kSlider = 2315;
    static constexpr int kAreaControl = 2316;
    static constexpr int kAreaGroup = 2317;
    static constexpr int kAddButton = 2318;
    static constexpr int kDeleteButton = 2319;
    static constexpr int kClearButton = 2320;
    static constexpr int kSliderValue = 2354;
    static constexpr int kClearTimeEdit = 1802;
    static constexpr int kPickers[4] = {1808, 1809, 1810, 1811};
    static constexpr UINT_PTR kPreviewTimer = 4;
    static constexpr UINT kPreviewPeriodMs = 60;
    // The frame's capture request names this page.
    static constexpr LPARAM kCaptureRequester = 2;

    CIPCVidAlmCfgDlg();
    ~CIPCVidAlmCfgDlg() override;

    // The tab's record: the motion block, then the video loss block.
    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void SetParamBlock(const IpcVideoAlarmBlocks& blocks);
    void FillControls() override;
    int StartLivePreview(std::int32_t deviceId, std::int32_t channel) override;
    void OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) override;
    void OnBtnSave();

    const IpcVideoAlarmBlocks& Blocks() const { return blocks_; }
    int AlarmType() const { return alarmType_; }
    CSelectStatic& AreaControl() { return area_; }
    const CLiveAreaPreview& Preview() const { return preview_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Every showing previews the configured camera's channel 0; the panel fills the page.
    void OnShown() override;
    void OnHidden() override;
    afx_msg void OnTypeChanged();
    afx_msg void OnDayChanged();
    afx_msg void OnArmClicked();
    afx_msg void OnSnapshotClicked();
    afx_msg void OnPickerChanged(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnBtnAdd();
    afx_msg void OnBtnDelete();
    afx_msg void OnBtnClear();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The block the shared controls edit and where its arming entries start.
    std::uint8_t* TypeBlock();
    std::size_t ArmingOffset() const;
    int ShownEntry() const;
    void ShowEntry(const std::uint8_t* entry);
    void ReadEntry(std::uint8_t* entry) const;
    void ShowSliderValue();

    IpcVideoAlarmBlocks blocks_ = IpcVideoAlarmBlocks::Empty();
    int alarmType_ = 0;  // 0 motion, 1 video loss
    CSelectStatic area_;
    CButtonST saveButton_;
    CButtonST addButton_;
    CButtonST deleteButton_;
    CButtonST clearButton_;
    CLiveAreaPreview preview_;
};
