#pragma once

// The area editor: the name of a new area, or the new name of an area, unique among the
// areas of its superior area. It only collects and checks; the caller changes the registry.

#include <cstdint>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "winui/Edit.h"
#include "winui/GdiObject.h"

class CAddAreaDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 344;
    static constexpr int kNameId = 1100;
    static constexpr int kParentId = 1101;
    static constexpr int kMaxNameLength = 63;

    explicit CAddAreaDlg(CWnd* parent = nullptr);

    CString m_strParentName;  // shown read-only
    CString m_strAreaName;    // the current name when renaming; the accepted name after OK
    BYTE m_bAccepted = 0;
    CString m_strCaption;
    std::int32_t m_nParentId = 0;  // the area the name must be unique in (0: the top level)

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void Refuse(int textIndex, int argument = -1);

    CEdit parentField_;
    CButtonST okButton_;
    CButtonST cancelButton_;
    CBrush readOnlyBrush_;
};
