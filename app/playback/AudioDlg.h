#pragma once

// The volume pop-up: a slider (1058) and a mute box (1060) for the live, talk or playback
// audio. A moved slider sends the volume to that source's worker and keeps it in the
// application's volume of the source.

#include <cstdint>

#include "controls/MySliderCtrl.h"
#include "winui/Button.h"
#include "winui/Dialog.h"

class CAudioDlg : public CDialog {
public:
    explicit CAudioDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 272;
    static constexpr UINT kSliderId = 1058;
    static constexpr UINT kMuteId = 1060;
    enum Source : std::int32_t { kLive = 0, kTalk = 1, kPlayback = 2 };

    // Where the volumes of the three sources are kept (the application's).
    void SetVolumeSlots(std::int32_t* live, std::int32_t* talk, std::int32_t* playback);
    void SetSource(std::int32_t source, std::int32_t volumePercent);
    std::int32_t GetSource() const { return source_; }
    std::int32_t GetVolume() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnMute();
    DECLARE_MESSAGE_MAP()

private:
    void SendVolume(std::uint32_t flags);

    CMySliderCtrl slider_;
    CButton mute_;
    std::int32_t source_ = kLive;
    std::int32_t* slots_[3] = {nullptr, nullptr, nullptr};
};
