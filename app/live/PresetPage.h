#pragma once

// The preset page of the PTZ sheet: the presets of the selected window's channel (a recorder's
// stored presets with their names, or a camera's numbered presets), a move to the chosen one,
// and for recorders the preset setup dialog.

#include <atomic>
#include <cstdint>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "live/PtzBlocks.h"
#include "live/PtzContext.h"
#include "winui/Dialog.h"

class CPresetPage : public CDialog {
public:
    static constexpr UINT IDD = 199;
    enum : int { kList = 1036, kSetupButton = 1037, kGotoButton = 1040 };

    explicit CPresetPage(const PtzContext& context, CWnd* parent = nullptr);

    // On the sheet's refresh thread: reads the channel's presets unless the page holds them
    // already, then refills the list on the UI thread.
    void RefreshPresets();
    // Refreshes in flight leave the controls alone from now on.
    void CancelRefresh() { cancelled_ = true; }

    const PtzPresetBlock& Block() const { return block_; }
    CMyLsitCtrl& List() { return list_; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSetup();
    afx_msg void OnGoto();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void FillFromBlock();
    void Apply(const std::function<void()>& change);

    PtzContext context_;
    CMyLsitCtrl list_;
    CButtonST buttons_[4];
    std::atomic<std::int32_t> lastChannel_{-1};
    std::atomic<std::int32_t> lastDevice_{0};
    std::atomic<bool> cancelled_{false};
    PtzPresetBlock block_;  // UI thread only
};
