/*
 * Runs a modal OK/Cancel box: title and text are kept from construction and put into the window
 * when the dialog initialises.
 */
#include "controls/MessageBoxDlg.h"

#include "controls/WarringDlg.h"

#include <utility>

namespace {
constexpr int kOkCaption = 288;
constexpr int kCancelCaption = 289;
}  // namespace

BEGIN_MESSAGE_MAP(CMessageBoxDlg, CMyDialog)
ON_BN_CLICKED(IDOK, &CMessageBoxDlg::OnOkClicked)
ON_BN_CLICKED(IDCANCEL, &CMessageBoxDlg::OnCancelClicked)
END_MESSAGE_MAP()

CMessageBoxDlg::CMessageBoxDlg(CString title, CString text, CWnd* pParent)
    : CMyDialog(IDD, pParent), title_(std::move(title)), text_(std::move(text)) {}

CMessageBoxDlg::~CMessageBoxDlg() = default;

void CMessageBoxDlg::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, okButton_);
    DDX_Control(pDX, IDCANCEL, cancelButton_);
}

void CMessageBoxDlg::DescribeModalRun(winui::ModalRun& run) const {
    // Uses the stored strings rather than the controls, so no window has to exist yet.
    run.caption = title_.Str();
    run.text = text_.Str();
}

BOOL CMessageBoxDlg::OnInitDialog() {
    // The base call comes first because it runs the data exchange that attaches both button
    // members, which the set-up calls below work on.
    CMyDialog::OnInitDialog();
    SetUpBoxButton(okButton_, kOkCaption);
    SetUpBoxButton(cancelButton_, kCancelCaption);
    SetWindowText(title_);
    SetDlgItemText(kTextId, text_);
    SetFocus();
    return TRUE;
}

void CMessageBoxDlg::OnOkClicked() {
    OnOK();
}

void CMessageBoxDlg::OnCancelClicked() {
    OnCancel();
}
