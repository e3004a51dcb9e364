/*
 * Runs a dialog on two threads: the GUI thread handles timer ticks, buttons and messages, while a
 * worker counts to 100%, reports by message and then asks for a box. Atomic flags tell each side
 * whether the worker runs, should stop or has its box up. With a screenshot path the handlers
 * chain into an unattended run: start, picture at 50%, picture with the box up, close. The worker
 * must be stopped before the window or the object goes away.
 */
#include "DemoDialog.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>

namespace {

bool SaveScreen(const std::string& path) {
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    bool saved = !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
    std::printf("winui-demo: screenshot %s %s\n", path.c_str(), saved ? "saved" : "FAILED");
    return saved;
}

// "shot.png" -> "shot-progress.png"
std::string WithSuffix(const std::string& path, const char* suffix) {
    size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a directory: "out.d/shot" becomes
    // "out.d/shot-progress", not "out-progress.d/shot".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return path + suffix;
    }
    return path.substr(0, dot) + suffix + path.substr(dot);
}

constexpr UINT kDemoTemplate = 9900;
constexpr UINT kTickTimer = 1;
constexpr UINT kWorkerProgress = WM_USER + 1;
constexpr UINT kWorkerDone = WM_USER + 2;
constexpr int kTicksBeforeShot = 3;  // timer ticks with the box up before the screen is saved

}  // namespace

BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(1005, &CDemoDialog::OnStartWorker)
ON_BN_CLICKED(1007, &CDemoDialog::OnShowBox)
ON_MESSAGE(kWorkerProgress, &CDemoDialog::OnWorkerProgress)
ON_MESSAGE(kWorkerDone, &CDemoDialog::OnWorkerDone)
END_MESSAGE_MAP()

CDemoDialog::CDemoDialog(std::string screenshotPath)
    : CDialog(kDemoTemplate), screenshotPath_(std::move(screenshotPath)) {}

// Destroying a std::thread that is still joinable ends the program. After OnDestroy has joined the
// worker, this second call finds nothing to wait for.
CDemoDialog::~CDemoDialog() {
    StopWorker();
}

BOOL CDemoDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(1002, "Gate 3");
    auto* streams = static_cast<CComboBox*>(GetDlgItem(1003));
    for (const char* stream : {"Main stream", "Sub stream"}) {
        streams->AddString(stream);
    }
    streams->SetCurSel(1);
    CheckDlgButton(1004, BST_CHECKED);
    chineseFont_.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                            "宋体");
    GetDlgItem(1008)->SetFont(&chineseFont_);
    SetTimer(kTickTimer, 200, nullptr);
    if (!screenshotPath_.empty()) {
        StartWorker();
    }
    return TRUE;
}

void CDemoDialog::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTickTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    ++ticks_;
    CString text;
    text.Format("Timer ticks: %d%s", ticks_, boxUp_ ? " (box up)" : "");
    SetDlgItemText(1001, text);
    if (screenshotPath_.empty() || !boxUp_) {
        return;
    }
    // The timer keeps ticking inside the box's modal loop: once the box has been up a while, save
    // the screen and end the demo.
    if (ticksAtBox_ < 0) {
        ticksAtBox_ = ticks_;
    }
    // If the box is first seen at tick 12, the picture is taken at tick 15, about 600 ms later.
    // The equality test makes it happen once, since ticks_ keeps growing.
    if (ticks_ - ticksAtBox_ == kTicksBeforeShot) {
        RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreen(screenshotPath_);
        if (HWND box = ::GetActiveWindow(); box != nullptr && box != m_hWnd) {
            ::PostMessage(box, WM_COMMAND, IDOK, 0);
        }
        PostMessage(WM_COMMAND, IDOK, 0);
    }
}

void CDemoDialog::OnStartWorker() {
    StartWorker();
}

void CDemoDialog::OnShowBox() {
    AfxMessageBox("A message box from the GUI thread.", MB_OK | MB_ICONINFORMATION);
}

LRESULT CDemoDialog::OnWorkerProgress(WPARAM wParam, LPARAM) {
    CString text;
    text.Format("Worker: %d%% (sent from its own thread)", static_cast<int>(wParam));
    SetDlgItemText(1006, text);
    // The worker counts in tens, so it hits 50 exactly. It stays blocked in SendMessage until this
    // returns, so the picture shows the 50% text.
    if (!screenshotPath_.empty() && wParam == 50) {
        RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreen(WithSuffix(screenshotPath_, "-progress"));
    }
    return 0;
}

LRESULT CDemoDialog::OnWorkerDone(WPARAM, LPARAM) {
    SetDlgItemText(1006, "Worker: done; its box is up");
    GetDlgItem(1005)->EnableWindow(TRUE);
    return 0;
}

void CDemoDialog::OnDestroy() {
    KillTimer(kTickTimer);
    StopWorker();
    CDialog::OnDestroy();
}

void CDemoDialog::StartWorker() {
    if (workerRunning_) {
        return;
    }
    // Joins a worker that has already finished, because assigning to a joinable std::thread ends
    // the program. It also raises stopWorker_, which is why the flag is cleared only afterwards.
    StopWorker();
    GetDlgItem(1005)->EnableWindow(FALSE);
    stopWorker_ = false;
    // Set before the thread starts, so that a StopWorker call right after this cannot mistake a
    // worker that has not begun for one that has ended.
    workerRunning_ = true;
    worker_ = std::thread([this] { WorkerLoop(); });
}

void CDemoDialog::StopWorker() {
    stopWorker_ = true;
    if (worker_.joinable()) {
        // The worker may be sending to this window: wait in the way that keeps serving it.
        winui::WaitOnGuiThread([this] { return !workerRunning_; }, 40);
        worker_.join();
    }
}

void CDemoDialog::WorkerLoop() {
    HWND hwnd = m_hWnd;
    for (int percent = 0; percent <= 100 && !stopWorker_; percent += 10) {
        ::SendMessage(hwnd, kWorkerProgress, static_cast<WPARAM>(percent), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    if (!stopWorker_) {
        ::PostMessage(hwnd, kWorkerDone, 0, 0);
        boxUp_ = true;
        // A box asked for by this thread: the GUI thread shows it while this thread waits.
        AfxMessageBox("The worker has finished.", MB_OK | MB_ICONINFORMATION);
        boxUp_ = false;
    }
    // Must stay the last step: StopWorker joins once it sees this, and a plain join no longer
    // serves messages sent to the window.
    workerRunning_ = false;
}
