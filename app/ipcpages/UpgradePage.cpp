/*
 * Lets the operator choose a firmware file, starts its upload to the current camera and follows it
 * until it ends. The GUI thread starts the SDK's send and fills job_; a worker thread then polls
 * the SDK and posts percentages and an end message to the page's window. The handlers of those
 * messages move the bar, show the result and release the upload's handle. uploading_ is true from
 * a successful start to that release, and messages that arrive outside this span are ignored. The
 * worker reads job_ by reference, so it has to be joined before job_ is cleared or overwritten.
 */
#include "ipcpages/UpgradePage.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "winui/FileDialog.h"
#include "winui/ProgressCtrl.h"
#include "winui/WinApp.h"

namespace {

constexpr std::uint64_t kBlockBytes = 25600;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

constexpr int kQuestionText = 9;
constexpr int kBadPathText = 3;
constexpr int kSentText = 127;
constexpr int kFailedText = 128;

}  // namespace

// The product is taken in 64 bits, so no block count can overflow it. For a file of 100000 bytes,
// 2 blocks give 51200 * 100 / 100000 = 51, and 4 blocks give 102400 bytes, which covers the file
// and returns 100.
int IpcUpgradePercent(int blocks, std::uint64_t fileBytes) {
    if (blocks < 0) {
        return 0;
    }
    const std::uint64_t sent = static_cast<std::uint64_t>(blocks) * kBlockBytes;
    // This also catches a size of 0, so the division below never has a zero divisor.
    if (sent >= fileBytes) {
        return 100;
    }
    return static_cast<int>(sent * 100 / fileBytes);
}

// Touches the page through PostMessage alone, which does not wait for the receiver. The GUI thread
// may be blocked joining this thread, and a call that waited for it would then never return.
void IpcUpgradeWorker(std::stop_token stop, const IpcUpgradeJob& job) {
    std::mutex lock;
    std::condition_variable_any wake;
    // No percentage equals -1, so the first poll is posted even when it is 0.
    int shown = -1;
    for (;;) {
        const int blocks = CORVANE::CORVANE_GetUpgradeProgress(job.deviceHandle, job.upgradeHandle);
        // Tested after the SDK call, so a stop requested while that call ran still posts nothing.
        if (stop.stop_requested()) {
            return;
        }
        if (blocks < 0) {
            ::PostMessage(job.page, WM_IPC_UPGRADE_FINISHED,
                          static_cast<WPARAM>(IpcUpgradeEnd::Failed), 0);
            return;
        }
        const int percent = IpcUpgradePercent(blocks, job.fileBytes);
        if (percent != shown) {
            shown = percent;
            ::PostMessage(job.page, CIPCUpgradeDlg::WM_IPC_UPGRADE_STATUS,
                          static_cast<WPARAM>(percent), 0);
        }
        // The status message for 100 was posted just before, so the bar is full by the time the
        // end is handled.
        if (percent >= 100) {
            ::PostMessage(job.page, WM_IPC_UPGRADE_FINISHED,
                          static_cast<WPARAM>(IpcUpgradeEnd::Sent), 0);
            return;
        }
        std::unique_lock<std::mutex> hold(lock);
        // The predicate is constantly false, so the wait ends by its 100 ms timeout or at once on
        // a stop request. It returns the predicate's value, which leaves the stop_requested test
        // to tell the two apart.
        if (wake.wait_for(hold, stop, kPollInterval, [] { return false; }) ||
            stop.stop_requested()) {
            return;
        }
    }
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
    // An empty edit has no dot and is turned away here too. The error_code overload reports a
    // failed lookup through its result instead of throwing.
    if (path.find('.') == std::string::npos || !std::filesystem::exists(path, error)) {
        Box(kBadPathText);
        return;
    }
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    CDeviceManager& manager = Manager();
    const std::int32_t device = manager.GetCurrentDeviceId();
    IpcUpgradeJob job;
    job.page = m_hWnd;
    job.loginId = manager.GetLoginId(device);
    job.deviceHandle = manager.GetDeviceHandle(device);
    job.fileBytes = error ? 0 : static_cast<std::uint64_t>(bytes);
    // Without a valid login the SDK is not called, and the zero handle leads to the same box as a
    // refused upload.
    job.upgradeHandle =
        job.loginId > 0 ? CORVANE::CORVANE_Upgrade(job.deviceHandle, job.loginId, path.c_str()) : 0;
    if (job.upgradeHandle <= 0) {
        // Refused before anything was sent: the page stays as it was.
        Box(kFailedText);
        return;
    }
    // An earlier worker must be gone before the assignment below, because it reads job_ itself.
    if (worker_.joinable()) {
        worker_.join();
    }
    job_ = job;
    uploading_ = true;
    EnableMainWindow(false);
    SetProgress(0);
    EnableItems({kUpgradeButton}, false);
    // Started last, when job_ and the page's state are complete. The thread gets a reference to
    // job_, and jthread supplies the stop token as the first argument.
    worker_ = std::jthread(IpcUpgradeWorker, std::cref(job_));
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
    // The worker's last act was this message.
    if (worker_.joinable()) {
        worker_.join();
    }
    // The upload's handle stays open until the operator has read the box.
    Box(static_cast<IpcUpgradeEnd>(end) == IpcUpgradeEnd::Sent ? kSentText : kFailedText);
    // In that case CancelUpload has already closed the handle, cleared job_ and enabled the main
    // window.
    if (!uploading_) {
        return 0;  // the page went while the box was up
    }
    CloseUpload();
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

// Runs from OnDestroy and again from the destructor; the second call finds no worker and
// uploading_ false, and does nothing. Joining comes before closing, so the worker never polls a
// closed handle.
void CIPCUpgradeDlg::CancelUpload() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    if (!uploading_) {
        return;
    }
    CloseUpload();
    uploading_ = false;
    EnableMainWindow(true);
}

// Resetting job_ puts the handle back to 0, so a repeated call closes nothing twice.
void CIPCUpgradeDlg::CloseUpload() {
    if (job_.upgradeHandle > 0) {
        CORVANE::CORVANE_CloseUpgradeHandle(job_.deviceHandle, job_.upgradeHandle);
    }
    job_ = IpcUpgradeJob{};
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
