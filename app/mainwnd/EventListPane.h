#pragma once

// What the alarm list and the record-event list panes share: four filter boxes by kind, a
// Clear button and a report list whose newest row is on top. Rows are added on the UI
// thread (the main window hands the recorders' messages over to it).

#include <array>
#include <cstdint>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CEventListPane : public CDialog {
public:
    struct Ids {
        UINT list;
        UINT clear;
        std::array<UINT, 4> boxes;    // kinds 1-4
        std::array<int, 4> boxTexts;  // UI strings
        int typeTitle;                // UI string of column 1
        int category;                 // the rows this pane takes
    };
    CEventListPane(UINT templateId, const Ids& ids, CWnd* parent);

    void AddRow(int category, int kind, const CString& type, const CString& device,
                const CString& channel, const CString& details);
    void InitColumns();
    void LayoutList(std::int32_t extraWidth, std::int32_t extraHeight);
    void SetDeviceType(int code) { deviceType_ = code; }
    int DeviceType() const { return deviceType_; }
    void UpdateFilterBoxes();
    // True when the pane takes rows of this kind now.
    bool Admits(int kind) const;
    CMyLsitCtrl& List() { return list_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnFilterBox(UINT id);
    afx_msg void OnClear(UINT id);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    Ids ids_;
    CBrush brush_;
    CMyLsitCtrl list_;
    std::array<BOOL, 4> filters_{TRUE, TRUE, TRUE, TRUE};
    CFont font_;
    int deviceType_ = 0;
    std::array<CRect, 3> templateBoxes_;  // screen rectangles of boxes 2-4 at the first shift
    std::array<CRect, 3> currentBoxes_;
    CButtonST clear_;
};
