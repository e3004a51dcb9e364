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
#include "live/PtzListPage.h"

class CPresetPage : public CPtzListPage {
public:
    static constexpr UINT IDD = 199;
    enum : int { kList = 1036, kSetupButton = 1037, kGotoButton = 1040 };

    explicit CPresetPage(const PtzContext& context, CWnd* parent = nullptr);

    // On the sheet's refresh thread: reads the channel's presets unless the page holds them
    // already, then refills the list on the UI thread.
    void RefreshPresets();

    const PtzPresetBlock& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSetup();
    afx_msg void OnGoto();
    DECLARE_MESSAGE_MAP()

private:
    void FillFromBlock();

    CButtonST buttons_[4];
    PtzPresetBlock block_;  // UI thread only
};
