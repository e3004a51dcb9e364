/*
 * Runs a firmware upload through the SDK and follows it with a one-second timer. OnBtnUpgrade
 * calls StartUpgrade, which leaves an open handle in upgradeHandle_, and OnTimer polls that handle
 * until it fails or reaches 100. Stop, failure and completion all go through EndRun, which closes
 * the handle and restores the buttons. DecoderMode decides which family of SDK calls is used for
 * starting, polling and closing.
 */
#include "recorderpages/UpgradeDecoder.h"

#include <string>

#include "controls/MessageBoxDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneDecoder.h"
#include "recorderpages/RecorderPage.h"
#include "recorderpages/SelectDeviceDlg.h"
#include "recorderpages/UpgradeMessages.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/FileDialog.h"

namespace {

constexpr COLORREF kBarText = RGB(254, 128, 24);
constexpr int kPromptTitle = 714;
constexpr int kUploadDoneText = 854;
constexpr int kSendFailedText = 128;
constexpr int kUpgradeCaption = 853;
constexpr int kStopCaption = 311;
constexpr int kBrowseCaption = 296;

void StyleButton(CButtonST& button, int captionIndex) {
    button.SetBitmaps(316, 0, 315, 0);
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    button.DrawBorder(FALSE);
    button.SetWindowText(Text(captionIndex).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CUpgradeDecoder, CDialog)
ON_BN_CLICKED(CUpgradeDecoder::kBrowseId, &CUpgradeDecoder::OnBtnBrowse)
ON_BN_CLICKED(CUpgradeDecoder::kUpgradeId, &CUpgradeDecoder::OnBtnUpgrade)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUpgradeDecoder::CUpgradeDecoder(CWnd* parent) : CDialog(IDD, parent) {}

// Closes an upgrade that was still open when the window went away; OnDestroy stops only the timer.
CUpgradeDecoder::~CUpgradeDecoder() {
    CloseHandle();
}

void CUpgradeDecoder::SetRecorderTarget(std::int32_t) {
    decoderHandle_ = -1;
}

void CUpgradeDecoder::SetRecorderTarget(std::int32_t deviceId, CWnd* devicePicker) {
    SetRecorderTarget(deviceId);
    // A window of another type, or none, casts to null, and StartUpgrade then returns without
    // starting in recorder mode.
    SetDevicePicker(dynamic_cast<CSelectDeviceDlg*>(devicePicker));
}

// The mode selects the poll and close calls, so change the target only while no upgrade handle is
// open.
void CUpgradeDecoder::SetDecoderTarget(long decoderHandle) {
    decoderHandle_ = decoderHandle;
    recorderLoginId_ = -1;
}

void CUpgradeDecoder::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgressId, progress_);
    DDX_Control(dx, kBrowseId, browseButton_);
    DDX_Control(dx, kUpgradeId, upgradeButton_);
}

BOOL CUpgradeDecoder::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPageBackground);
    StyleButton(browseButton_, kBrowseCaption);
    StyleButton(upgradeButton_, kUpgradeCaption);
    progress_.SetTextFormat("%d%%");
    progress_.SetTextColour(kBarText);
    progress_.SetSmooth(true);
    progress_.SetRange32(0, 100);
    progress_.SetPos(0);
    running_ = 0;
    return TRUE;
}

void CUpgradeDecoder::OnBtnBrowse() {
    CFileDialog dialog(TRUE, "tar", "*.tar", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Upgrade Files (*.tar)|*.tar|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK) {
        SetDlgItemText(kPathId, dialog.GetPathName());
    }
}

// Returns true only with a handle above 0 in upgradeHandle_. A missing file, picker or login
// returns false silently; a start that was refused or given up also shows the failure prompt.
bool CUpgradeDecoder::StartUpgrade() {
    CString path;
    GetDlgItemText(kPathId, path);
    if (path.IsEmpty()) {
        return false;
    }
    // The start connects to the device: it runs on a thread of its own with the window usable.
    // A start the operator gave up is a failed one; the upgrade it began later is closed.
    const std::string file(path);
    long started = 0;
    if (DecoderMode()) {
        const long decoder = decoderHandle_;
        // The lambdas capture copies and not the page, because the call can finish after the wait
        // was given up. The last one then closes the late handle, which nobody else knows about.
        if (!AwaitDeviceCall<long>(
                [decoder, file] { return CORVANE::CORVANE_DecoderUpgrade(decoder, file.c_str()); },
                &started,
                [](const long& late) {
                    if (late > 0) {
                        CORVANE::CORVANE_CloseDecoderUpgradeHandle(late);
                    }
                })) {
            started = 0;
        }
    } else {
        if (picker_ == nullptr) {
            return false;
        }
        CDeviceManager& manager = picker_->Manager();
        const std::int32_t device = picker_->ChosenDevice();
        recorderLoginId_ = manager.GetLoginId(device);
        if (recorderLoginId_ <= 0) {
            return false;  // not logged in
        }
        // Kept in a member because polling and closing need this device handle along with the
        // upgrade handle, even if the picker's choice changes meanwhile.
        recorderDeviceHandle_ = manager.GetDeviceHandle(device);
        const std::int32_t handle = recorderDeviceHandle_;
        const std::int32_t login = recorderLoginId_;
        // The recorder call returns int where the decoder call returns long, so the result is
        // received here and widened into started.
        int upgrade = 0;
        if (!AwaitDeviceCall<int>(
                [handle, login, file] {
                    return CORVANE::CORVANE_Upgrade(handle, login, file.c_str());
                },
                &upgrade,
                [handle](const int& late) {
                    if (late > 0) {
                        CORVANE::CORVANE_CloseUpgradeHandle(handle, late);
                    }
                })) {
            upgrade = 0;
        }
        started = upgrade;
    }
    upgradeHandle_ = started;
    if (upgradeHandle_ <= 0) {
        // The SDK refused the start: nothing runs that a poll could follow.
        upgradeHandle_ = 0;
        ShowPrompt(kSendFailedText);
        return false;
    }
    return true;
}

// One button does both jobs: it starts when idle and stops when running. The timer and the button
// changes come only after a successful start, so a failed one leaves the page idle.
void CUpgradeDecoder::OnBtnUpgrade() {
    if (running_ == 0) {
        if (!StartUpgrade()) {
            return;
        }
        SetTimer(kProgressTimer, kProgressTimerMs, nullptr);
        progress_.SetPos(0);
        progress_.ShowWindow(SW_SHOW);
        if (DecoderMode()) {
            PostToParent(WM_DEC_UPGRADE_STARTED);
        }
        browseButton_.EnableWindow(FALSE);
        upgradeButton_.SetWindowText(Text(kStopCaption).c_str());
        running_ = 1;
        return;
    }
    EndRun();
}

void CUpgradeDecoder::OnTimer(UINT_PTR id) {
    if (id != kProgressTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // A WM_TIMER already in the queue can still arrive after KillTimer, when the handle has been
    // closed.
    if (running_ == 0) {
        KillTimer(kProgressTimer);
        return;
    }
    const int progress = DecoderMode()
                             ? CORVANE::CORVANE_GetDecoderUpgradeProgress(upgradeHandle_)
                             : CORVANE::CORVANE_GetUpgradeProgress(
                                   recorderDeviceHandle_, static_cast<int>(upgradeHandle_));
    if (progress < 0) {
        // The timer stops before the prompt because the modal box runs its own message loop:
        // further ticks would poll again and stack up more prompts.
        KillTimer(kProgressTimer);
        ShowPrompt(kSendFailedText);
        EndRun();
        return;
    }
    // Keeps the bar within its range: a report of 130 is shown as 100 and also counts as finished
    // below.
    progress_.SetPos(progress > 100 ? 100 : progress);
    if (progress >= 100) {
        KillTimer(kProgressTimer);
        ShowPrompt(kUploadDoneText);
        EndRun();
    }
}

// Zeroing the handle after closing makes a second call do nothing, so EndRun and the destructor
// can both call it.
void CUpgradeDecoder::CloseHandle() {
    if (upgradeHandle_ <= 0) {
        return;
    }
    if (DecoderMode()) {
        CORVANE::CORVANE_CloseDecoderUpgradeHandle(upgradeHandle_);
    } else {
        CORVANE::CORVANE_CloseUpgradeHandle(recorderDeviceHandle_,
                                            static_cast<int>(upgradeHandle_));
    }
    upgradeHandle_ = 0;
}

void CUpgradeDecoder::EndRun() {
    CloseHandle();
    KillTimer(kProgressTimer);
    if (DecoderMode()) {
        PostToParent(WM_DEC_UPGRADE_ENDED);
    }
    browseButton_.EnableWindow(TRUE);
    upgradeButton_.SetWindowText(Text(kUpgradeCaption).c_str());
    running_ = 0;
}

void CUpgradeDecoder::PostToParent(UINT message) {
    if (CWnd* parent = GetParent(); parent != nullptr) {
        // Posted and not sent, so the parent handles the message later and cannot re-enter the
        // page in the middle of a start or an end.
        parent->PostMessage(message, 0, 0);
    }
}

void CUpgradeDecoder::ShowPrompt(int textIndex) {
    CMessageBoxDlg box(Text(kPromptTitle).c_str(), Text(textIndex).c_str(), this);
    box.DoModal();
}

HBRUSH CUpgradeDecoder::OnCtlColor(CDC* dc, CWnd*, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
    }
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CUpgradeDecoder::OnDestroy() {
    // KillTimer needs the window handle, which is gone by the time the destructor runs.
    KillTimer(kProgressTimer);
    CDialog::OnDestroy();
}
