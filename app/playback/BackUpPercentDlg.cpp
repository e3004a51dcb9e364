/*
 * Polls the download worker and shows its progress until the backup ends. A timer tick leads to
 * Poll, which asks for a DownloadProgress, has BackupStepOf classify it and then moves the bars,
 * closes the box or both. Completion, failure and Cancel pass through Finish, which sets
 * finished_; later ticks and a later Cancel check that flag. SetTotal has to be called before the
 * box is shown.
 */
#include "playback/BackUpPercentDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "playback/BackUpDlg.h"
#include "playback/ResultViewParts.h"
#include "winui/DataExchange.h"

BackupStep BackupStepOf(const DownloadProgress& progress, std::int32_t total) {
    // Tested first, so a failure of the last task is never taken for completion.
    if (progress.percent == -1) {
        return BackupStep::Failed;
    }
    // With a total of 0, total - 1 is -1 and would match a task index of -1; the first condition
    // rules that out. With 3 files, task 2 at 100 completes the backup, task 1 at 100 does not.
    if (total > 0 && progress.taskIndex == total - 1 && progress.percent >= 100) {
        return BackupStep::Complete;
    }
    return BackupStep::Running;
}

std::string BackupTaskLabel(const DownloadProgress& progress, std::int32_t total) {
    const std::int32_t current = progress.taskIndex < 0 ? 1 : progress.taskIndex + 1;
    // Two 32-bit numbers of at most 11 characters, the slash and the terminator need 24 bytes.
    char text[32];
    std::snprintf(text, sizeof(text), "%d/%d", current, total);
    return text;
}

BEGIN_MESSAGE_MAP(CBackUpPercentDlg, CMyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBackUpPercentDlg::CBackUpPercentDlg(CBackUpDlg* owner) : CMyDialog(IDD, nullptr), owner_(owner) {}

CBackUpPercentDlg::~CBackUpPercentDlg() = default;

void CBackUpPercentDlg::DoDataExchange(CDataExchange* dx) {
    CMyDialog::DoDataExchange(dx);
    DDX_Control(dx, 1485, fileBar_);
    DDX_Control(dx, 1486, totalBar_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
}

BOOL CBackUpPercentDlg::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(Text(989).c_str());
    brush_.CreateSolidBrush(kBackgroundColour);
    // The first tick comes about a second from now, so the box opens with both bars at 0 and a
    // label such as "0/3".
    SetTimer(kPollTimer, 1000, nullptr);
    for (CTextProgressCtrl* bar : {&fileBar_, &totalBar_}) {
        bar->SetRange32(0, 100);
        bar->SetPos(0);
        bar->SetBackgroundColour(kBackgroundColour);
        bar->SetTextColour(RGB(255, 255, 255));
    }
    SetDlgItemText(1517, Text(990).c_str());
    SetDlgItemText(1516, Text(991).c_str());
    SetDlgItemText(1487, ("0/" + std::to_string(total_)).c_str());
    cancelButton_.SetBitmaps(316, 0, 315, 0);
    cancelButton_.SetWindowText(Text(289).c_str());
    cancelButton_.SetShowText(TRUE);
    cancelButton_.SetAlign(3);
    cancelButton_.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    cancelButton_.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    cancelButton_.DrawBorder(FALSE);
    return TRUE;
}

HBRUSH CBackUpPercentDlg::OnCtlColor(CDC* dc, CWnd*, UINT) {
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CBackUpPercentDlg::OnTimer(UINT_PTR id) {
    if (id == kPollTimer && !finished_) {
        Poll();
    }
}

void CBackUpPercentDlg::OnDestroy() {
    KillTimer(kPollTimer);
    CMyDialog::OnDestroy();
}

void CBackUpPercentDlg::Finish() {
    // Killing the timer does not remove WM_TIMER messages already in the queue, so OnTimer needs
    // this flag to drop them.
    finished_ = true;
    KillTimer(kPollTimer);
    AskWorker(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_CANCEL, nullptr, 0);
    ShowWindow(SW_HIDE);
}

void CBackUpPercentDlg::Poll() {
    const std::vector<std::uint8_t> answer =
        AskWorker(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_PROGRESS, nullptr, 0);
    DownloadProgress progress{};
    // A short answer changes nothing on screen; the next tick asks again.
    if (answer.size() < sizeof(progress)) {
        return;
    }
    std::memcpy(&progress, answer.data(), sizeof(progress));
    const BackupStep step = BackupStepOf(progress, total_);
    if (step == BackupStep::Failed) {
        // Has to come before the message box: its modal loop dispatches timer messages, and
        // another Poll would otherwise run while the box is open.
        Finish();
        CWarringDlg box(Text(714).c_str(), Text(150).c_str(), FALSE);
        box.DoModal();
        if (owner_ != nullptr) {
            owner_->ClearList();
        }
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_BACKUP, Text(411)});
        EndDialog(IDABORT);
        return;
    }
    SetDlgItemText(1487, BackupTaskLabel(progress, total_).c_str());
    fileBar_.SetPos(progress.percent);
    totalBar_.SetPos(progress.overallPercent);
    if (step == BackupStep::Complete) {
        Finish();
        CWarringDlg box(Text(714).c_str(), Text(837).c_str(), FALSE);
        box.DoModal();
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_BACKUP, Text(411)});
        EndDialog(IDOK);
    }
}

void CBackUpPercentDlg::OnCancel() {
    if (!finished_) {
        Finish();
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_BACKUP, Text(411)});
    }
    EndDialog(IDCANCEL);
}
