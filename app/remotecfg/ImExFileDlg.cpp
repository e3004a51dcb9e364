/*
 * Lets the user choose or type one path for export and one for import, and posts the path to the
 * parent window when the matching button is pressed. Browsing only fills an edit field; the edit's
 * text at the moment of the click is what counts. The two path members hold the text that the
 * posted messages point to.
 */
#include "remotecfg/ImExFileDlg.h"

#include "core/LangTable.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/RecorderPage.h"
#include "winui/FileDialog.h"

namespace {

constexpr int kExportEdit = 1666;
constexpr int kImportEdit = 1667;
// Pairs of label and pattern separated by bars, with a double bar at the end.
constexpr const char* kFilter = "dat文件(*.dat)|*.dat|*.*|*.*||";
constexpr const char* kTitle = "请选择路径";

}  // namespace

BEGIN_MESSAGE_MAP(CImExFileDlg, CDialog)
ON_BN_CLICKED(1668, &CImExFileDlg::OnBtnBrowseExport)
ON_BN_CLICKED(1669, &CImExFileDlg::OnBtnExport)
ON_BN_CLICKED(1670, &CImExFileDlg::OnBtnBrowseImport)
ON_BN_CLICKED(1671, &CImExFileDlg::OnBtnImport)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CImExFileDlg::CImExFileDlg() : CDialog(IDD) {}

BOOL CImExFileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPageBackground);
    const std::pair<CButtonST*, std::pair<UINT, int>> buttons[] = {
        {&browseExportButton_, {1668, 296}},
        {&exportButton_, {1669, 281}},
        {&browseImportButton_, {1670, 296}},
        {&importButton_, {1671, 282}},
    };
    for (const auto& [button, idAndCaption] : buttons) {
        button->SubclassDlgItem(idAndCaption.first, this);
        CRecorderPage::StylePageButton(*button, 710, 711, idAndCaption.second);
    }
    SetDlgItemLangText(this, 1674, 962);
    SetDlgItemLangText(this, 1675, 963);
    return TRUE;
}

// On cancel `path` is left untouched, so the callers keep the edit's text too.
bool CImExFileDlg::Browse(bool open, std::string& path) {
    // Only saving asks before an existing file is chosen.
    const DWORD flags = open ? OFN_HIDEREADONLY : (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    CFileDialog dialog(open ? TRUE : FALSE, "dat", nullptr, flags, kFilter, this);
    dialog.m_ofn.lpstrTitle = kTitle;
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    path = dialog.GetPathName().Str();
    return true;
}

void CImExFileDlg::OnBtnBrowseExport() {
    if (Browse(false, exportPath_)) {
        SetDlgItemText(kExportEdit, exportPath_.c_str());
    }
}

void CImExFileDlg::OnBtnBrowseImport() {
    if (Browse(true, importPath_)) {
        SetDlgItemText(kImportEdit, importPath_.c_str());
    }
}

void CImExFileDlg::OnBtnExport() {
    // Read again here, so a path typed by hand is taken as well as a browsed one. An empty field
    // is posted as an empty string.
    CString text;
    GetDlgItemText(kExportEdit, text);
    exportPath_ = text.Str();
    if (CWnd* frame = GetParent()) {
        // PostMessage returns before the frame handles the message, so the pointer must refer to
        // the member; the local text would be gone by then.
        frame->PostMessage(WM_RC_CONFIG_FILE, 1, reinterpret_cast<LPARAM>(exportPath_.c_str()));
    }
}

void CImExFileDlg::OnBtnImport() {
    CString text;
    GetDlgItemText(kImportEdit, text);
    importPath_ = text.Str();
    if (CWnd* frame = GetParent()) {
        frame->PostMessage(WM_RC_CONFIG_FILE, 0, reinterpret_cast<LPARAM>(importPath_.c_str()));
    }
}

// Labels get a transparent text background and the page's brush, so they blend into the dialog.
// The brush is a member because Windows uses the handle after this returns.
HBRUSH CImExFileDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return brush_;
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPageText);
        return brush_;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
