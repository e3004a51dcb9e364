#pragma once

// CIPCUpgradeDlg: sends a firmware file to the camera of the configuration session and shows
// how far the camera got. A worker thread of the page runs the camera library's upload, whose
// status callback reports the camera's percentages on that thread; worker and callback tell
// the page only through its window, so every control and box is served on the GUI thread.
// The main window takes no input while an upload runs, and the library's call lasts until
// the success box is closed. The page owns the worker: destroying the page cancels the
// library's send and joins the worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ipcpages/IpcPage.h"

// What the worker and the status callback share with the page. Written by the GUI thread
// before the start; afterwards only `released` and `cancelled` change.
struct IpcUpgradeJob {
    HWND page = nullptr;       // where progress and the end are posted
    std::int32_t loginId = 0;  // the camera library's session: the SDK's login of the camera
    std::string path;

    // The success box is closed (or the page goes): the callback of the 100 report returns.
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sentPosted{false};
};

// How an upload ended, as the worker posts it (wParam of WM_IPC_UPGRADE_FINISHED).
enum class IpcUpgradeEnd : WPARAM { Sent = 1, Failed = 2 };

// The worker: the library's upload of the job's file, then its end posted to the page unless
// the page cancelled it.
void IpcUpgradeWorker(IpcUpgradeJob* job);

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
    // The camera library's session of the running upload; 0 when idle.
    std::int32_t UploadSession() const { return job_ ? job_->loginId : 0; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnUpgradeStatus(WPARAM percent, LPARAM);
    afx_msg LRESULT OnUpgradeFinished(WPARAM end, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The camera's report, on the worker thread inside the library's call (user: the job).
    static std::int32_t OnStatus(std::int32_t percent, void* user);
    // Cancels the library's send, joins the worker and gives the main window its input back;
    // nothing when idle.
    void CancelUpload();
    // Lets the worker end, joins it and forgets the job.
    void EndUpload();
    void SetProgress(int percent);
    static void EnableMainWindow(bool enable);

    std::unique_ptr<IpcUpgradeJob> job_;
    std::thread worker_;
    bool uploading_ = false;
    CButtonST browseButton_;
    CButtonST upgradeButton_;
};
