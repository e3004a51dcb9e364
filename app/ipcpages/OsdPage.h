#pragma once

// CIPCOsdCfgDlg: what the camera writes over its picture: the date and time (on or off, in
// one of six formats) and one line of text (on or off, its position and content). Its cover
// button opens the privacy cover popup for the same camera channel. The panel reads the
// 908-byte block on each selection of its tab; the frame writes it and keeps a second,
// never shown object that holds the last block written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ipcpages/IpcPage.h"

class CIPCCoverSetDlg;

namespace ipcpages {
inline constexpr std::size_t kCfgOsdBytes = 908;
}  // namespace ipcpages

class CIPCOsdCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 712;
    static constexpr int kSaveButton = 1656;
    static constexpr int kQueryButton = 1684;  // hidden, does nothing
    static constexpr int kCoverButton = 2215;
    static constexpr int kTimeCheck = 1729;
    static constexpr int kTextCheck = 1730;
    static constexpr int kFormatList = 2214;
    static constexpr int kXEdit = 1804;
    static constexpr int kYEdit = 1805;
    static constexpr int kTextEdit = 1768;
    static constexpr int kTimePositionLabel = 1829;
    static constexpr int kTextPositionLabel = 1833;

    CIPCOsdCfgDlg();
    ~CIPCOsdCfgDlg() override;

    void SetDevice(std::int32_t deviceId, std::int32_t channel) override;
    void SetDeviceType(std::int32_t code) override { deviceType_ = code; }
    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    // The cover popup's pictures pass through the page that owns it.
    void OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) override;
    void OnBtnSave();
    void OnBtnQuery() {}
    void OnBtnCover();

    using Block = std::array<std::uint8_t, ipcpages::kCfgOsdBytes>;
    const Block& Stored() const { return block_; }
    std::int32_t DeviceType() const { return deviceType_; }
    // Null until the cover button was first used.
    CIPCCoverSetDlg* CoverPopup() { return cover_.get(); }
    // For the popup, which writes through the same device manager and asks the same frame.
    CDeviceManager& PageManager() const { return Manager(); }
    CWnd* PageFrame() const { return FrameWindow(); }

protected:
    BOOL OnInitDialog() override;
    void OnHidden() override;
    afx_msg void OnTimeClicked();
    afx_msg void OnTextClicked();
    DECLARE_MESSAGE_MAP()

private:
    void EnableTime(bool enable);
    void EnableText(bool enable);
    // The limit box of a refused coordinate (string 1061 or 1062 with the limit).
    static void LimitBox(int textId, long limit);

    Block block_{};
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = 0;
    std::int32_t deviceType_ = 0;
    CButtonST saveButton_;
    CButtonST queryButton_;
    CButtonST coverButton_;
    std::unique_ptr<CIPCCoverSetDlg> cover_;
};
