#pragma once

// The start page of a recorder session: one row of page labels per category. A click on a
// label sends its id to the frame as WM_COMMAND; entries the recorder's type has not are
// hidden and the rows closed up.

#include <array>
#include <cstdint>

#include "remotecfg/MenuStatic.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CRemoteConfigMenu : public CDialog {
public:
    explicit CRemoteConfigMenu(CWnd* parent = nullptr);
    static constexpr UINT IDD = 355;

    BOOL OnInitDialog() override;
    void ShowEntriesForDeviceType(std::uint8_t deviceTypeCode);
    // Whether the alarm and network rows are closed up now.
    bool RowsClosed() const { return rowsClosed_; }

    static constexpr int kLabelCount = 39;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void MoveLabel(UINT id, const CRect& place);

    CBrush brush_;
    std::array<CMenuStatic, kLabelCount> labels_;
    // Template places of 1148, 1149, 1150, 1152 and of 1640, 1158, 1157, 1159.
    std::array<CRect, 4> alarmPlaces_{};
    std::array<CRect, 4> networkPlaces_{};
    bool rowsClosed_ = false;
    CFont headingFont_;
    CFont labelFont_;
};
