/*
 * Fills the About box's labels and OK button from the language table at opening.
 */
#include "mainwnd/AboutDlg.h"

#include "core/LangTable.h"

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemLangText(this, 1606, 874);
    SetDlgItemLangText(this, 1657, 950);
    SetDlgItemLangText(this, 1658, 951);
    SetDlgItemLangText(this, IDOK, 288);
    return TRUE;
}
