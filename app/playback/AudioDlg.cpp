#include "playback/AudioDlg.h"

#include <algorithm>

#include "core/BusTypes.h"
#include "core/MessageBus.h"

BEGIN_MESSAGE_MAP(CAudioDlg, CDialog)
ON_WM_HSCROLL()
ON_BN_CLICKED(CAudioDlg::kMuteId, &CAudioDlg::OnMute)
END_MESSAGE_MAP()

CAudioDlg::CAudioDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CAudioDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    slider_.SubclassDlgItem(kSliderId, this);
    mute_.SubclassDlgItem(kMuteId, this);
    slider_.SetRange(0, 100);
    slider_.SetPos(100);
    return TRUE;
}

void CAudioDlg::SetVolumeSlots(std::int32_t* live, std::int32_t* talk, std::int32_t* playback) {
    slots_[kLive] = live;
    slots_[kTalk] = talk;
    slots_[kPlayback] = playback;
}

void CAudioDlg::SetSource(std::int32_t source, std::int32_t volumePercent) {
    if (source < kLive || source > kPlayback) {
        return;
    }
    source_ = source;
    if (slider_.m_hWnd != nullptr) {
        slider_.SetPos(std::clamp(volumePercent, 0, 100));
        mute_.SetCheck(BST_UNCHECKED);
    }
}

std::int32_t CAudioDlg::GetVolume() const {
    return slider_.m_hWnd != nullptr ? slider_.GetPos() : 100;
}

void CAudioDlg::SendVolume(std::uint32_t flags) {
    AudioControl control{};
    control.flags = flags;
    control.volumePercent = GetVolume();
    control.mute = mute_.GetCheck() == BST_CHECKED ? 1 : 0;
    const std::int32_t mailbox = source_ == kPlayback ? MAILBOX_PLAYBACK : MAILBOX_LIVE;
    const std::int32_t type = source_ == kLive   ? BUS_LIVE_AUDIO
                              : source_ == kTalk ? BUS_TALK_AUDIO
                                                 : BUS_PLAYBACK_AUDIO;
    GetMessageBus().PostMessageRecord(MAILBOX_UI, mailbox, 0, 0, type, &control, sizeof(control));
}

void CAudioDlg::OnHScroll(UINT, UINT, CScrollBar*) {
    SendVolume(AUDIO_CONTROL_VOLUME);
    if (std::int32_t* slot = slots_[source_]) {
        *slot = GetVolume();
    }
}

void CAudioDlg::OnMute() {
    SendVolume(AUDIO_CONTROL_MUTE);
}
