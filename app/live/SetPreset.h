#pragma once

// The preset setup dialog of a recorder channel: which of the 128 presets exist and their
// names; Apply writes the whole preset block to the recorder.

#include <cstdint>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "live/PtzBlocks.h"
#include "live/PtzContext.h"
#include "winui/Edit.h"

class CSetPreset : public CMyDialog {
public:
    static constexpr UINT IDD = 464;
    enum : int { kList = 1036, kNameEdit = 1663, kAllButton = 1510, kInvertButton = 1511 };

    CSetPreset(const PtzContext& context, CWnd* parent = nullptr);

    BOOL SetPresetBlock(std::int32_t deviceId, std::int32_t channel, PtzPresetBlock* block);
    // Whether Apply wrote the block (and the caller's block took it).
    bool Written() const { return written_; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    afx_msg void OnListDblClk(NMHDR* header, LRESULT* result);
    afx_msg void OnNameEditDone();
    afx_msg void OnSelectAll();
    afx_msg void OnInvert();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    PtzContext context_;
    CMyLsitCtrl list_;
    CEdit edit_;
    CButtonST buttons_[4];
    std::int32_t deviceId_ = 0;
    std::int32_t channel_ = -1;
    PtzPresetBlock* callerBlock_ = nullptr;
    PtzPresetBlock block_;
    int editRow_ = -1;
    int editColumn_ = -1;
    bool written_ = false;
};
