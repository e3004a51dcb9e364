#pragma once

// The one-name editor: a channel's new name, a new group's name or a group's new name. The
// caller chooses the use by the caption and label it sets; group names must be unique.

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"

class CModifyChannelDlg : public CMyDialog {
public:
    static constexpr UINT IDD = 346;
    static constexpr int kLabelId = 1120;
    static constexpr int kNameId = 1121;
    static constexpr int kMaxNameLength = 63;

    explicit CModifyChannelDlg(CWnd* parent = nullptr);

    CButtonST m_btnOk;
    CButtonST m_btnCancel;
    CString m_strName;  // the current name; the accepted name after OK
    CString m_strCaption;
    CString m_strLabel;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
