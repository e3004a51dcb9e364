/*
 * Drives one slider and one mute box on behalf of three audio sources. SetSource picks the source
 * and loads the controls, after which user input goes through SendVolume or SendMute into Post,
 * which builds the bus message for the picked source. These helpers read source_, so it has to be
 * right before they run. OnInitDialog must have attached the controls first, since SetSource does
 * nothing without the slider's window.
 */
#include "playback/AudioDlg.h"

#include <algorithm>

#include "core/BusTypes.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "winui/DC.h"

BEGIN_MESSAGE_MAP(CAudioDlg, CDialog)
ON_WM_HSCROLL()
ON_BN_CLICKED(CAudioDlg::kMuteId, &CAudioDlg::OnMute)
ON_WM_ACTIVATE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAudioDlg::CAudioDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CAudioDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(90, 100, 128));
    slider_.SubclassDlgItem(kSliderId, this);
    mute_.SubclassDlgItem(kMuteId, this);
    slider_.SetRange(0, 100);
    slider_.SetPos(100);
    // WM_SETFONT does not copy the font, so font_ is a member that lives as long as the controls
    // using it.
    font_.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "幼圆");
    slider_.SetFont(&font_);
    mute_.SetFont(&font_);
    mute_.SetWindowText(GetLangTable().GetLangText(336).c_str());
    return TRUE;
}

void CAudioDlg::SetVolumeSlots(std::int32_t* live, std::int32_t* talk, std::int32_t* playback) {
    slots_[kLive] = live;
    slots_[kTalk] = talk;
    slots_[kPlayback] = playback;
}

void CAudioDlg::SetSource(std::int32_t source, std::int32_t volumePercent) {
    if (source < kLive || source > kPlayback || slider_.m_hWnd == nullptr) {
        return;
    }
    // Set before the sends below, because they use it to choose the mailbox, the message type and
    // the array entry.
    source_ = source;
    slider_.EnableWindow(TRUE);
    slider_.SetPos(std::clamp(volumePercent, 0, 100));
    if (muted_[source] != 0) {
        mute_.SetCheck(BST_CHECKED);
        SendMute();
    } else {
        mute_.SetCheck(BST_UNCHECKED);
        SendVolume();
    }
}

std::int32_t CAudioDlg::GetVolume() const {
    return slider_.m_hWnd != nullptr ? slider_.GetPos() : 100;
}

void CAudioDlg::Post(std::uint32_t flags, std::int32_t volume, std::int32_t mute) {
    AudioControl control{};
    control.flags = flags;
    control.volumePercent = volume;
    control.mute = mute;
    // Live and talk share one mailbox and differ in the message type: kTalk gives MAILBOX_LIVE
    // with BUS_TALK_AUDIO.
    const std::int32_t mailbox = source_ == kPlayback ? MAILBOX_PLAYBACK : MAILBOX_LIVE;
    const std::int32_t type = source_ == kLive   ? BUS_LIVE_AUDIO
                              : source_ == kTalk ? BUS_TALK_AUDIO
                                                 : BUS_PLAYBACK_AUDIO;
    GetMessageBus().PostMessageRecord(MAILBOX_UI, mailbox, 0, 0, type, &control, sizeof(control));
}

void CAudioDlg::SendVolume() {
    const std::int32_t volume = GetVolume();
    Post(AUDIO_CONTROL_VOLUME, volume, 0);
    // source_ starts as kLive and SetSource admits just 0 to 2, so the index stays in range; a
    // volume without a slot is posted but not saved.
    if (std::int32_t* slot = slots_[source_]) {
        *slot = volume;
    }
}

void CAudioDlg::SendMute() {
    const std::int32_t muted = mute_.GetCheck() == BST_CHECKED ? 1 : 0;
    muted_[source_] = muted;
    slider_.EnableWindow(muted == 0 ? TRUE : FALSE);
    Post(AUDIO_CONTROL_MUTE, 0, muted);
}

void CAudioDlg::OnHScroll(UINT, UINT, CScrollBar*) {
    SendVolume();
}

void CAudioDlg::OnMute() {
    SendMute();
}

void CAudioDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE) {
        ShowWindow(SW_HIDE);
    }
}

HBRUSH CAudioDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG || controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return brush_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
