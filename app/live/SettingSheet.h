#pragma once

// The PTZ, preset, patrol and colour sheet under the device tree.

#include <cstdint>

#include "winui/Dialog.h"

class CSettingSheet : public CDialog {
public:
    explicit CSettingSheet(CWnd* parent = nullptr);
    static constexpr UINT IDD = 663;

    void LayoutPages(std::int32_t extraWidth, std::int32_t extraHeight);
    void OnShowPtzTab();
    // Times the sheet was told the selected window changed.
    int SelectionChanges() const { return selectionChanges_; }
    bool PtzTabShown() const { return ptzTabShown_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnSelectedWindowChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnShowPtzTabMessage(WPARAM, LPARAM);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    int selectionChanges_ = 0;
    bool ptzTabShown_ = false;
};
