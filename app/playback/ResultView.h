#pragma once

// The base of the search's result views (file list, event list, backup list): their list with
// a hidden first column, background and bottom band, the list's placing over the view with the
// total label under it, and Esc handed to the parent.

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/MyLsitCtrl.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CResultView : public CDialog {
public:
    CResultView(UINT templateId, UINT listId, CWnd* parent);

    CMyLsitCtrl& List() { return list_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

protected:
    // The brush and the list's look; the titled columns follow the hidden column 0.
    void SetUpList(const std::vector<int>& titleTexts, bool checkBoxes);
    // The list over the view less its bottom 38 pixels, with the column widths `widthsFor`
    // gives for the list's width, and the total label at the bottom right; the list's place
    // (empty while the list does not exist).
    CRect PlaceList(const std::function<std::vector<int>(int width)>& widthsFor);

    CBrush brush_;
    CMyLsitCtrl list_;

private:
    const UINT listId_;
};
