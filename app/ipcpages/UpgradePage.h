#pragma once

// CIPCUpgradeDlg: sends a firmware file to the camera of the configuration session and shows
// how far the camera got. The recorder SDK runs the upload; a worker thread of the page
// follows it and tells the page through its window, so every control and box is served on
// the GUI thread. The main window takes no input while an upload runs. The page owns the
// worker: destroying the page stops and joins it and closes the upload's handle, the SDK's
// way of stopping a send.

#include <cstdint>
#include <stop_token>
#include <thread>

#include "ipcpages/IpcPage.h"

// What the worker reads; written by the GUI thread before each start and only read afterwards.
struct IpcUpgradeJob {
    HWND page = nullptr;  // where progress and the end are posted
    std::int32_t loginId = 0;
    std::int32_t deviceHandle = 0;
    int upgradeHandle = 0;
    std::uint64_t fileBytes = 0;
};

// How an upload ended, as the worker posts it (wParam of WM_IPC_UPGRADE_FINISHED).
enum class IpcUpgradeEnd : WPARAM { Sent = 1, Failed = 2 };

// The camera's percentage of the SDK's progress in 25600-byte blocks; 100 once the blocks
// cover the file.
int IpcUpgradePercent(int blocks, std::uint64_t fileBytes);

// The worker: polls the SDK's progress, posts each change of the percentage and then the end
// to the page. A stop request ends it within one poll and posts nothing more.
void IpcUpgradeWorker(std::stop_token stop, const IpcUpgradeJob& job);

class CIPCUpgradeDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 716;
    static constexpr int kPathEdit = 1802;
    static constexpr int kBrowseButton = 1846;
    static constexpr int kUpgradeButton = 1653;
    static constexpr int kProgress = 1593;
    // Posted by the worker to the page: wParam the camera's percentage.
    static constexpr UINT WM_IPC_UPGRADE_STATUS = WM_APP + 0x144;

    CIPCUpgradeDlg();
    ~CIPCUpgradeDlg() override;

    void FillControls() override {}
    void OnBtnBrowse();
    void OnBtnUpgrade();
    bool Uploading() const { return uploading_; }
    bool WorkerRunning() const { return worker_.joinable(); }
    const IpcUpgradeJob& Job() const { return job_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnUpgradeStatus(WPARAM percent, LPARAM);
    afx_msg LRESULT OnUpgradeFinished(WPARAM end, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Stops and joins the worker, closes the upload's handle and gives the main window its
    // input back; nothing when idle.
    void CancelUpload();
    void CloseUpload();
    void SetProgress(int percent);
    static void EnableMainWindow(bool enable);

    IpcUpgradeJob job_;
    std::jthread worker_;
    bool uploading_ = false;
    CButtonST browseButton_;
    CButtonST upgradeButton_;
};
