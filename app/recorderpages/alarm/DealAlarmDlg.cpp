/*
 * Wraps the linkage form as a popup page that other pages reach through the configuration frame. A
 * page passes in its blocks, a source and a kind; the popup forwards the first two to the form and
 * keeps the kind, which the Back button posts to the frame. The popup holds no linkage of its own:
 * edits stay in the form until StoreLinkage runs, by a direct call or when the popup is hidden.
 */
#include "recorderpages/alarm/DealAlarmDlg.h"

#include "rcframe/RemoteConfigMessages.h"
#include "winui/DC.h"

// A page registered under this kind but of another class also gives null, through the
// dynamic_cast.
CDealAlarmDlg* FindAlarmPopup(const CRecorderPage* page) {
    IRemoteConfigFrame* frame = page != nullptr ? FindRemoteConfigFrame(page) : nullptr;
    return frame != nullptr
               ? dynamic_cast<CDealAlarmDlg*>(frame->FindRecorderPage(RecorderPageKind::DealAlarm))
               : nullptr;
}

namespace {

constexpr int kBackButton = 1216;
constexpr int kTitle = 1120;
constexpr int kFormFrame = 1430;

}  // namespace

BEGIN_MESSAGE_MAP(CDealAlarmDlg, CRecorderPage)
ON_BN_CLICKED(1216, &CDealAlarmDlg::OnBtnBack)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CDealAlarmDlg::CDealAlarmDlg() : CRecorderPage(IDD) {}

void CDealAlarmDlg::SetConfigFrame(CWnd* frame) {
    frame_ = frame;
    // A window that is not a configuration frame becomes null here, and the form then reads no
    // device info.
    form_.SetConfigFrame(dynamic_cast<IRemoteConfigFrame*>(frame));
}

void CDealAlarmDlg::SetDeviceType(std::uint8_t code) {
    // The form ignores the code until its window exists, so it is kept here and OnInitDialog
    // applies it once the form is created.
    deviceType_ = code;
    form_.ShowControlsForDeviceType(code);
}

BOOL CDealAlarmDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    if (GetDlgItem(kBackButton) != nullptr) {
        backButton_.SubclassDlgItem(kBackButton, this);
        StylePageButton(backButton_, 710, 711, 479);
    }
    if (form_.Create(CDealAlarmChildDlg::IDD, this)) {
        CRect area;
        if (CWnd* frame = GetDlgItem(kFormFrame); frame != nullptr) {
            frame->GetWindowRect(&area);
            ScreenToClient(&area);
            // One unit is taken off each side, so the form does not cover the edge of the
            // placeholder it sits in.
            area.DeflateRect(1, 1);
            form_.MoveWindow(&area);
        }
        form_.ShowWindow(SW_SHOW);
        form_.ShowControlsForDeviceType(deviceType_);
    }
    return TRUE;
}

void CDealAlarmDlg::SetLinkage(const AlarmLinkageBlocks& blocks, int source, int kind) {
    kind_ = kind;
    if (m_hWnd == nullptr) {
        return;
    }
    backButton_.SetWindowText(Text(716).c_str());
    form_.SetFocus();  // the form's upload box takes it from here
    form_.SetLinkage(blocks, source);
    // The source is 0-based and the title counts from 1: source 0 is titled with 1.
    SetDlgItemText(kTitle, PageTextWithNumber(699, source + 1).c_str());
}

void CDealAlarmDlg::ShowDefaultLinkage(const AlarmLinkageBlocks& defaults) {
    form_.ShowDefaultLinkage(defaults);
}

void CDealAlarmDlg::ShowDefaultLinkage(const std::uint8_t* triggers, int triggerBytes,
                                       const std::uint8_t* channels, int channelBytes,
                                       const std::uint8_t* ptz, int ptzBytes) {
    // Triggers and channels are required, but a null PTZ block is accepted: it is passed on with
    // size 0 and the form hides its PTZ controls.
    if (triggers == nullptr || channels == nullptr) {
        return;
    }
    // The form only reads the defaults.
    ShowDefaultLinkage({const_cast<std::uint8_t*>(triggers), static_cast<std::size_t>(triggerBytes),
                        const_cast<std::uint8_t*>(channels), static_cast<std::size_t>(channelBytes),
                        const_cast<std::uint8_t*>(ptz),
                        ptz != nullptr ? static_cast<std::size_t>(ptzBytes) : 0});
}

void CDealAlarmDlg::StoreLinkage() {
    form_.StoreLinkage();
}

void CDealAlarmDlg::OnBtnBack() {
    if (frame_ != nullptr && frame_->m_hWnd != nullptr) {
        // Posted rather than sent, so this click handler returns before the frame acts on the
        // message.
        frame_->PostMessage(WM_RC_LINKAGE_BACK, static_cast<WPARAM>(kind_), 0);
    }
}

void CDealAlarmDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CRecorderPage::OnShowWindow(bShow, nStatus);
    if (!bShow) {
        // Writes through the pointers of the last SetLinkage, so those arrays must still be in
        // place when the popup is hidden.
        form_.StoreLinkage();
    } else if (form_.m_hWnd != nullptr) {
        // The popup is filled with its page, before the click that shows it took the focus.
        form_.SetFocus();
        form_.FocusUploadBox();
    }
}
