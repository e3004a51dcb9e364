#pragma once

// The live toolbar under the video area: the split list, the page label and record-all.

#include <cstdint>

#include "tessel/DisplayPort.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"

class CMysheet;

class CLiveDlg : public CDialog {
public:
    explicit CLiveDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 230;
    static constexpr UINT kSplitListId = 1054;
    static constexpr UINT kPageLabelId = 1055;
    static constexpr UINT kRecordAllId = 1053;

    // The sheet whose bindings record-all works on.
    void SetTreeSheet(CMysheet* sheet) { sheet_ = sheet; }

    std::uint32_t GetSplitMode() const { return splitMode_; }
    void LayoutButtons(std::int32_t extraWidth, std::int32_t extraHeight);
    void UpdatePageLabel(_display_port first);
    // Stops every local recording when something records; else records every bound window.
    void ToggleRecordAll();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSplitChanged();
    afx_msg void OnRecordAll();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    CComboBox splitList_;
    CMysheet* sheet_ = nullptr;
    std::uint32_t splitMode_ = 0x20000;
};
