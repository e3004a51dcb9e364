/*
 * Runs a modal message box whose captions come from the string table by index. Each Show function
 * builds the box on the stack and returns what DoModal gives, which is the value a click handler
 * passed to EndDialog. The constructor only keeps the strings; OnInitDialog puts them into the
 * window.
 */
#include "controls/WarringDlg.h"

#include "core/LangTable.h"

#include <utility>

namespace {

constexpr int kWarningTitle = 719;
constexpr int kPromptTitle = 714;
constexpr int kOkCaption = 288;
constexpr int kCancelCaption = 289;

// Text(index) as a CString, the form the window calls and Format take.
CString LangText(int index) {
    return CString(Text(index));
}

}  // namespace

void SetUpBoxButton(CButtonST& button, int captionIndex) {
    DressImageButton(button, CWarringDlg::kButtonHotBitmap, CWarringDlg::kButtonBitmap);
    button.SetWindowText(LangText(captionIndex));
}

BEGIN_MESSAGE_MAP(CWarringDlg, CMyDialog)
ON_BN_CLICKED(IDOK, &CWarringDlg::OnOkClicked)
ON_BN_CLICKED(IDCANCEL, &CWarringDlg::OnCancelClicked)
END_MESSAGE_MAP()

CWarringDlg::CWarringDlg(CString title, CString text, BOOL showCancel, CWnd* pParent)
    : CMyDialog(IDD, pParent),
      showCancel_(showCancel),
      text_(std::move(text)),
      title_(std::move(title)) {}

CWarringDlg::~CWarringDlg() = default;

void CWarringDlg::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    // The buttons are attached here, during the base class's OnInitDialog.
    DDX_Control(pDX, IDOK, okButton_);
    DDX_Control(pDX, IDCANCEL, cancelButton_);
}

// Uses just the stored strings, so it needs no window.
void CWarringDlg::DescribeModalRun(winui::ModalRun& run) const {
    run.caption = title_.Str();
    run.text = text_.Str();
}

BOOL CWarringDlg::OnInitDialog() {
    // Must come first: the button set-up below works on attached controls.
    CMyDialog::OnInitDialog();
    SetUpBoxButton(okButton_, kOkCaption);
    SetUpBoxButton(cancelButton_, kCancelCaption);
    SetDlgItemText(kTextId, text_);
    SetWindowText(title_);
    if (!showCancel_) {
        CRect dialog;
        GetWindowRect(&dialog);
        CRect ok;
        okButton_.GetWindowRect(&ok);
        const int buttonWidth = ok.Width();
        // MoveWindow takes client coordinates for a child. Only left and right are then replaced,
        // so the button keeps its row: in a 300-wide dialog an 80-wide button spans 110 to 190.
        ScreenToClient(&ok);
        ok.left = (dialog.Width() - buttonWidth) / 2;
        ok.right = ok.left + buttonWidth;
        okButton_.MoveWindow(&ok, TRUE);
        // Hidden, not destroyed, so a box with OK alone can still end with IDCANCEL through Esc.
        cancelButton_.ShowWindow(SW_HIDE);
    }
    // The system menu's Close is refused: only the buttons, Esc and the caption button end it.
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        systemMenu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_DISABLED);
    }
    return TRUE;
}

void CWarringDlg::OnOkClicked() {
    EndDialog(IDOK);
}

void CWarringDlg::OnCancelClicked() {
    EndDialog(IDCANCEL);
}

INT_PTR ShowWarningMsg(int textIndex, BOOL showCancel) {
    CWarringDlg box(LangText(kWarningTitle), LangText(textIndex), showCancel, nullptr);
    return box.DoModal();
}

INT_PTR ShowWarningText(const char* text) {
    // The caller's text is shown as given, without a table lookup.
    CWarringDlg box(LangText(kWarningTitle), CString(text), FALSE, nullptr);
    return box.DoModal();
}

INT_PTR ShowPromptMsg(int textIndex) {
    CWarringDlg box(LangText(kPromptTitle), LangText(textIndex), FALSE, nullptr);
    return box.DoModal();
}
