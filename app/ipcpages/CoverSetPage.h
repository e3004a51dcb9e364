#pragma once

// CIPCCoverSetDlg: the popup in which the operator draws up to four privacy cover rectangles
// over a camera channel's live picture and writes them to the camera (92-byte cover block,
// through the device manager). The OSD page opens it with its cover button.

#include <array>
#include <cstddef>
#include <cstdint>

#include "controls/CoverAreaBlock.h"
#include "controls/SelectCoverStatic.h"
#include "ipcpages/IpcPage.h"
#include "ipcpages/LiveAreaPreview.h"

class CIPCOsdCfgDlg;

namespace ipcpages {
inline constexpr std::size_t kCfgCoverBytes = 92;
using CoverBlock = std::array<std::uint8_t, kCfgCoverBytes>;
// The camera's block and the editor's form carry the same values area by area.
CoverAreaBlock CoverAreasOfBlock(const std::uint8_t* block);
// Size 92, the channel, covering on when area 0 is in use, the four areas; the tail 0.
CoverBlock CoverBlockOfAreas(const CoverAreaBlock& areas, std::int32_t channel);
}  // namespace ipcpages

class CIPCCoverSetDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 767;
    static constexpr int kClearButton = 2420;
    static constexpr int kApplyButton = 2421;
    static constexpr int kCancelButton = 2422;  // hidden, does nothing
    static constexpr int kEditor = 2423;
    static constexpr int kExitButton = 2424;
    static constexpr int kButtonRoom = 50;  // the button row under the editor
    static constexpr UINT_PTR kPreviewTimer = 4;
    static constexpr UINT kPreviewPeriodMs = 120;
    static constexpr LPARAM kCaptureRequester = 3;

    CIPCCoverSetDlg();
    ~CIPCCoverSetDlg() override;

    void FillControls() override {}
    // The OSD page that owns the popup, the camera channel, and the value handed to the editor.
    void SetTarget(CIPCOsdCfgDlg* owner, std::int32_t deviceId, std::int32_t channel,
                   std::int32_t ownerValue);
    // Both of the editor's copies become `areas`; the editor redraws from them.
    void SetAreas(const CoverAreaBlock& areas);
    // Sizes the popup's client to `size` and lays the editor over it less the button row.
    void FitClient(CSize size);
    int StartPreview(std::int32_t deviceId, std::int32_t channel);
    void OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) override;

    void OnBtnApply();
    void OnBtnClear();
    void OnBtnExit();

    CSelectCoverStatic& Editor() { return editor_; }
    const CLiveAreaPreview& Preview() const { return preview_; }
    std::int32_t DeviceId() const { return deviceId_; }
    std::int32_t Channel() const { return channel_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnShown() override {}
    // However the popup goes, the stream it opened goes with it.
    void OnHidden() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& TargetManager() const;
    // Writes the editor's rectangles; false (with string 183 shown) when the camera refused.
    bool Apply();
    void LayOut();

    CIPCOsdCfgDlg* owner_ = nullptr;
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = 0;
    std::int32_t ownerValue_ = 0;
    CSelectCoverStatic editor_;
    CButtonST applyButton_;
    CButtonST clearButton_;
    CButtonST exitButton_;
    CLiveAreaPreview preview_;
};
