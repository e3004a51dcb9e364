#include "ipcpages/UpgradePage.h"

#include <filesystem>

#include "camnet/Halvo.h"
#include "camnet/HalvoUpgrade.h"
#include "core/DeviceManager.h"
#include "winui/FileDialog.h"
#include "winui/ProgressCtrl.h"
#include "winui/WinApp.h"

namespace {

constexpr int kQuestionText = 9;
constexpr int kBadPathText = 3;
constexpr int kSentText = 127;
constexpr int kFailedText = 128;

void Release(IpcUpgradeJob& job) {
    {
        std::lock_guard<std::mutex> hold(job.lock);
        job.released = true;
    }
    job.changed.notify_all();
}

}  // namespace

void IpcUpgradeWorker(IpcUpgradeJob* job) {
    const std::int32_t result = kx_net_upgradeSystem(job->loginId, job->path.c_str());
    if (job->cancelled.load() || job->sentPosted.load()) {
        return;
    }
    ::PostMessage(job->page, WM_IPC_UPGRADE_FINISHED,
                  static_cast<WPARAM>(result == 0 ? IpcUpgradeEnd::Sent : IpcUpgradeEnd::Failed),
                  0);
}

std::int32_t CIPCUpgradeDlg::OnStatus(std::int32_t percent, void* user) {
    auto* job = static_cast<IpcUpgradeJob*>(user);
    if (job == nullptr || job->cancelled.load()) {
        return 0;
    }
    ::PostMessage(job->page, WM_IPC_UPGRADE_STATUS, static_cast<WPARAM>(percent), 0);
    if (percent != 100) {
        return 0;
    }
    // The library's call lasts until the operator has read the success box.
    job->sentPosted = true;
    ::PostMessage(job->page, WM_IPC_UPGRADE_FINISHED, static_cast<WPARAM>(IpcUpgradeEnd::Sent), 0);
    std::unique_lock<std::mutex> hold(job->lock);
    job->changed.wait(hold, [&] { return job->released; });
    return 0;
}

BEGIN_MESSAGE_MAP(CIPCUpgradeDlg, CIpcPage)
ON_BN_CLICKED(CIPCUpgradeDlg::kBrowseButton, &CIPCUpgradeDlg::OnBtnBrowse)
ON_BN_CLICKED(CIPCUpgradeDlg::kUpgradeButton, &CIPCUpgradeDlg::OnBtnUpgrade)
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_MESSAGE(CIPCUpgradeDlg::WM_IPC_UPGRADE_STATUS, &CIPCUpgradeDlg::OnUpgradeStatus)
ON_MESSAGE(WM_IPC_UPGRADE_FINISHED, &CIPCUpgradeDlg::OnUpgradeFinished)
END_MESSAGE_MAP()

CIPCUpgradeDlg::CIPCUpgradeDlg() : CIpcPage(IDD, IpcLook::Grey) {}

CIPCUpgradeDlg::~CIPCUpgradeDlg() {
    // The window may go with the base class, after this class's handlers are gone.
    CancelUpload();
}

BOOL CIPCUpgradeDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(browseButton_, kBrowseButton, 130);
    SetUpButton(upgradeButton_, kUpgradeButton, 129);
    SetLabels({{1844, 133}, {1845, 132}, {1847, 131}});
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)); progress != nullptr) {
        progress->SetRange(0, 100);
        progress->SetPos(0);
    }
    ApplyPageFont();
    return TRUE;
}

void CIPCUpgradeDlg::OnBtnBrowse() {
    CFileDialog dialog(TRUE, "ram", nullptr, OFN_HIDEREADONLY,
                       "Data Files (*.ram;*.img;*.tar)|*.ram; *.img;*.tar|All Files (*.*)|*.*|",
                       this);
    dialog.m_ofn.lpstrTitle = "Select Path";
    if (dialog.DoModal() == IDOK) {
        SetItemText(kPathEdit, std::string(dialog.GetPathName().GetString()));
    }
}

void CIPCUpgradeDlg::OnBtnUpgrade() {
    if (uploading_ || !Confirm(kQuestionText)) {
        return;
    }
    const std::string path = ItemText(kPathEdit);
    std::error_code error;
    if (path.find('.') == std::string::npos || !std::filesystem::exists(path, error)) {
        Box(kBadPathText);
        return;
    }
    CDeviceManager& manager = Manager();
    auto job = std::make_unique<IpcUpgradeJob>();
    job->page = m_hWnd;
    job->loginId = manager.GetLoginId(manager.GetCurrentDeviceId());
    job->path = path;
    if (worker_.joinable()) {
        worker_.join();
    }
    kx_net_registerUpdateStatusCallback(job->loginId, &CIPCUpgradeDlg::OnStatus, job.get());
    job_ = std::move(job);
    uploading_ = true;
    EnableMainWindow(false);
    SetProgress(0);
    EnableItems({kUpgradeButton}, false);
    worker_ = std::thread(IpcUpgradeWorker, job_.get());
}

LRESULT CIPCUpgradeDlg::OnUpgradeStatus(WPARAM percent, LPARAM) {
    if (uploading_) {
        SetProgress(static_cast<int>(percent));
    }
    return 0;
}

LRESULT CIPCUpgradeDlg::OnUpgradeFinished(WPARAM end, LPARAM) {
    if (!uploading_) {
        return 0;
    }
    const bool sent = static_cast<IpcUpgradeEnd>(end) == IpcUpgradeEnd::Sent;
    if (!sent) {
        EndUpload();  // the library's call has returned
    }
    // After a 100 report the library's call waits in the callback until the box is closed.
    Box(sent ? kSentText : kFailedText);
    if (!uploading_) {
        return 0;  // the page went while the box was up
    }
    EndUpload();
    uploading_ = false;
    EnableItems({kUpgradeButton}, true);
    SetProgress(0);
    EnableMainWindow(true);
    return 0;
}

void CIPCUpgradeDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CIpcPage::OnShowWindow(bShow, nStatus);
    if (bShow) {
        return;
    }
    SetItemText(kPathEdit, "");
    // A running upload keeps its bar and its disabled button: no second start over it.
    if (!uploading_) {
        SetProgress(0);
        EnableItems({kUpgradeButton}, true);
    }
}

void CIPCUpgradeDlg::OnDestroy() {
    CancelUpload();
    CDialog::OnDestroy();
}

void CIPCUpgradeDlg::CancelUpload() {
    if (job_) {
        // The library shuts the upload's connection, which wakes a blocked send or wait.
        job_->cancelled = true;
        halvo_setUpgradeCancelled(job_->loginId, 1);
        EndUpload();
    }
    if (!uploading_) {
        return;
    }
    uploading_ = false;
    EnableMainWindow(true);
}

void CIPCUpgradeDlg::EndUpload() {
    if (!job_) {
        return;
    }
    Release(*job_);
    if (worker_.joinable()) {
        worker_.join();
    }
    kx_net_registerUpdateStatusCallback(job_->loginId, nullptr, nullptr);
    if (job_->cancelled.load()) {
        halvo_setUpgradeCancelled(job_->loginId, 0);
    }
    job_.reset();
}

void CIPCUpgradeDlg::SetProgress(int percent) {
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)); progress != nullptr) {
        progress->SetPos(percent);
    }
}

void CIPCUpgradeDlg::EnableMainWindow(bool enable) {
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr) {
        main->EnableWindow(enable ? TRUE : FALSE);
    }
}
