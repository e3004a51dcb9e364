#pragma once

// CDialog: dialogs from templates, modal (DoModal with a nested loop) or modeless
// (Create(id, parent)). The dialog manager gives Enter to the default button (IDOK without one),
// Esc and WM_CLOSE to IDCANCEL, Tab and the arrows to the next control of the tab order or group.

#include "winui/DialogTemplate.h"
#include "winui/MessageBox.h"
#include "winui/Wnd.h"

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // From a template built in code (kept by the caller while the dialog exists).
    BOOL CreateIndirect(const winui::DialogTemplate* dialogTemplate, CWnd* pParentWnd = nullptr);
    BOOL InitModalIndirect(const winui::DialogTemplate* dialogTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // Fills in what the modal observer is told about this dialog's run.
    virtual void DescribeModalRun(winui::ModalRun& run) const;
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(const winui::DialogTemplate& dialogTemplate, HWND parent);
    const winui::DialogTemplate* indirect_ = nullptr;
};

namespace winui {
// Creates the window of a dialog from a template (no WM_INITDIALOG, no showing): the dialog
// window with its font and every control. Null when a control's class is unknown.
HWND CreateDialogWindow(CDialog* dialog, const DialogTemplate& dialogTemplate, HWND parent);
}  // namespace winui
