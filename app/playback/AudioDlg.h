#pragma once

// The volume pop-up: a slider (1058) and a mute box (1060) for one audio source at a time,
// the live audio, the voice of a talk or the audio of a playback. Each change is posted to
// the worker of that source; a moved slider also becomes the source's saved volume (the
// application's). Each source keeps its own mute state. The pop-up hides itself when it
// loses activation.

#include <cstdint>

#include "controls/MySliderCtrl.h"
#include "winui/Button.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CAudioDlg : public CDialog {
public:
    explicit CAudioDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 272;
    static constexpr UINT kSliderId = 1058;
    static constexpr UINT kMuteId = 1060;
    enum Source : std::int32_t { kLive = 0, kTalk = 1, kPlayback = 2 };

    // Where the saved volumes of the three sources are kept (the application's).
    void SetVolumeSlots(std::int32_t* live, std::int32_t* talk, std::int32_t* playback);
    // Points the pop-up at a source: the slider at its volume, the box at its mute state, and
    // that state (muted) or the volume sent to its worker.
    void SetSource(std::int32_t source, std::int32_t volumePercent);
    std::int32_t GetSource() const { return source_; }
    std::int32_t GetVolume() const;
    bool Muted(std::int32_t source) const {
        return source >= kLive && source <= kPlayback && muted_[source] != 0;
    }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnMute();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void SendVolume();
    void SendMute();
    void Post(std::uint32_t flags, std::int32_t volume, std::int32_t mute);

    CBrush brush_;
    CFont font_;
    CMySliderCtrl slider_;
    CButton mute_;
    std::int32_t source_ = kLive;
    std::int32_t muted_[3] = {0, 0, 0};
    std::int32_t* slots_[3] = {nullptr, nullptr, nullptr};
};
