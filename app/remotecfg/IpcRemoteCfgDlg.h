#pragma once

// The IP camera configuration window: fifteen tabs, each read from the camera when it is
// chosen and handed to its page. The pages write through the frame's requests.

#include <array>
#include <cstdint>
#include <memory>

#include "controls/MyTabCtrl.h"
#include "rcframe/IpcPage.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CDeviceManager;

class CIpcRemoteCfgDlg : public CDialog {
public:
    explicit CIpcRemoteCfgDlg(CWnd* parent = nullptr);
    ~CIpcRemoteCfgDlg() override;
    static constexpr UINT IDD = 753;
    static constexpr int kTabControlId = 2208;
    static constexpr int kEncodeCapsBytes = 388;
    static constexpr int kEncodeBytes = 264;

    BOOL OnInitDialog() override;

    void SetDeviceManager(CDeviceManager* manager) { manager_ = manager; }
    // The camera whose session the frame holds; every read goes to it.
    void SetCamera(std::int32_t deviceId) { camera_ = deviceId; }
    void SetChannel(std::int32_t channel) { channel_ = channel; }
    void SetDeviceType(std::int32_t code) { deviceTypeCode_ = code; }
    // Shows the page of a tab and hides the other pages with a window.
    void ShowPage(int tab);
    // What choosing a tab does: read its blocks and hand them to its page.
    void SelectTab(int tab);
    int CurrentTab() const { return currentTab_; }
    // The encode blocks read at session entry, handed to the encode page; `read` false when
    // a read failed, and the page then shows and writes nothing of them.
    void ShowEncodeBlocks(const std::uint8_t* caps, const std::uint8_t* encode, bool read);
    // Shows the window again after a hide, with the tab and the page it showed then. Nothing
    // is read: the page fills itself again from the blocks it last read.
    void ShowAsLeft();

    // Replaces the page of a kind; install before the window is created.
    void InstallPage(IpcPageKind kind, std::unique_ptr<IIpcPage> page);
    IIpcPage& Page(IpcPageKind kind) { return *pages_[static_cast<int>(kind)]; }
    CMyTabCtrl& Tabs() { return tabs_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTabSelChange(NMHDR* header, LRESULT* result);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Manager() const;
    bool EnsurePageWindow(IpcPageKind kind);

    CDeviceManager* manager_ = nullptr;
    CBrush brush_;
    CMyTabCtrl tabs_;
    std::array<std::unique_ptr<IIpcPage>, kIpcPageKindCount> pages_;
    std::array<IIpcPage*, kIpcTabCount> slots_{};
    int currentTab_ = 0;
    // The slots whose page was on screen at the last hide.
    std::array<bool, kIpcTabCount> shownAtHide_{};
    std::int32_t channel_ = 0;
    std::int32_t camera_ = 0;
    std::int32_t deviceTypeCode_ = 0;
    std::array<std::uint8_t, kEncodeCapsBytes + kEncodeBytes> encodeBlocks_{};
};
