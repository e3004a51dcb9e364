/*
 * Runs the login box from the choice of language to a checked user. At start it binds the
 * controls, fills the user list from the database and then lays the remembered record over the
 * defaults. A login passes the typed name and password to the shared current user object; only
 * when that accepts them and both lengths fit is the operation logged, the record saved and the
 * dialog ended with IDOK. The labels come from the shared language table, which must be loaded
 * before they are set.
 */
#include "mainwnd/LoginDlg.h"

#include <cstdio>

#include "controls/WarringDlg.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/MyFileEx.h"
#include "mainwnd/ProgramBoxes.h"
#include "winui/DC.h"
#include "winui/Resources.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr int kBandHeight = 26;

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
ON_CBN_SELCHANGE(1078, &CLoginDlg::OnLanguageChanged)
ON_CBN_SELCHANGE(1071, &CLoginDlg::OnUserChanged)
ON_BN_CLICKED(1073, &CLoginDlg::OnLogin)
ON_BN_CLICKED(1074, &CLoginDlg::OnExit)
ON_BN_CLICKED(1077, &CLoginDlg::OnExit)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(CWnd* parent) : CDialog(IDD, parent) {}

// OnInitDialog names the same folder and file again for EnsureFile. The two must agree, or the
// file made there is not the one read and saved here.
CString CLoginDlg::LoginFilePath() {
    return CString((GetProgramFolder() + "LogFile/Login.dat").c_str());
}

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(kBackground);
    languages_.SubclassDlgItem(1078, this);
    users_.SubclassDlgItem(1071, this);
    password_.SubclassDlgItem(1072, this);
    GetDlgItem(1075)->ShowWindow(SW_HIDE);
    close_.SubclassDlgItem(1077, this);
    close_.SetWindowText("");
    close_.SetBitmaps(700, 0, 709, 0);
    close_.DrawBorder(FALSE);
    close_.DrawTransparent();
    for (CButtonST* button : {&login_, &exit_}) {
        button->SubclassDlgItem(button == &login_ ? 1073 : 1074, this);
        DressImageButton(*button, 708, 707);
    }

    languages_.AddString("简体中文");
    languages_.AddString("English");
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called by hand to load the table and set
    // the labels.
    languages_.SetCurSel(1);
    OnLanguageChanged();

    FillUserList();

    // The file is made when missing, so that even the first login is remembered.
    CMyFileEx file;
    // Without a base folder the current directory would be used, while LoginFilePath starts from
    // the program folder.
    file.SetBaseFolder(GetProgramFolder().c_str());
    file.EnsureFile("Login.dat", "LogFile");
    LoadLoginFile(LoginFilePath());

    // With no readable record languageIndex stays 0 and the first entry is chosen. Any value but 0
    // selects entry 1, so an odd number in the file cannot become a bad index.
    languages_.SetCurSel(m_record.languageIndex == 0 ? 0 : 1);
    // The name is set as text, not looked up, so it need not be among the users listed.
    users_.SetWindowText(m_record.userName);
    OnLanguageChanged();
    // The box is hidden below but still carries the flag: OnLogin reads it back and stores it in
    // the new record.
    CheckDlgButton(1664, m_record.rememberPassword != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemLangText(this, 1664, 280);
    GetDlgItem(1664)->ShowWindow(SW_HIDE);
    users_.LimitText(kMaxNameLength);
    password_.LimitText(kMaxNameLength);
    return TRUE;
}

// Lists users whose User_Login is above 0, highest first. When the database or the query fails the
// list stays empty and the dialog goes on, since a name can also be typed.
void CLoginDlg::FillUserList() {
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetProgramFolder() + "config/SysDB.mdb"))) {
        ShowProgramWarning("Login dlg init dlg open error");
        return;
    }
    std::shared_ptr<db::Recordset> records = database.OpenRecordset(
        "select User_Name from C_USER_CONFIG_INFO where User_Login > 0 order by User_Login desc");
    if (records == nullptr) {
        return;
    }
    std::string name;
    for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
        db::Error error;
        // One unreadable name ends the loop; the names added before it stay in the list.
        if (!GetFieldText(*records, "User_Name", &name, &error)) {
            ShowProgramWarning(error.message);
            break;
        }
        users_.AddString(name.c_str());
    }
}

void CLoginDlg::LoadLoginFile(const CString& path) {
    LoginRecord read;
    if (ReadLoginFile(std::string(path), &read)) {
        m_record = read;
        // The file format has a password field, so a text found there is dropped before anything
        // can use it.
        m_record.password.Empty();
    }
}

void CLoginDlg::SaveLoginFile(const CString& path, const LoginRecord& record) {
    WriteLoginFile(std::string(path), record);
}

void CLoginDlg::OnLanguageChanged() {
    // Index 0 loads 2052; every other result, including -1 for no selection, loads 1033.
    GetLangTable().Load(languages_.GetCurSel() == 0 ? 2052 : 1033);
    // Each pair is a control id and the id of its text.
    const int labels[][2] = {{1079, 372}, {1069, 651}, {1070, 371}, {1075, 375},
                             {1073, 373}, {1074, 298}, {1664, 280}};
    for (const auto& label : labels) {
        SetDlgItemLangText(this, label[0], label[1]);
    }
    GetDlgItem(1664)->ShowWindow(SW_HIDE);
    // Static texts are drawn without a background of their own. Hiding and showing them makes the
    // dialog repaint beneath, so the letters of the former language do not remain under the new
    // ones.
    for (int id : {1079, 1069, 1070}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
}

void CLoginDlg::OnUserChanged() {
    // A remembered password is never kept, so choosing a user always empties the field.
    password_.SetWindowText("");
}

// Enter takes the same path as the login button. The base OnOK is not called, because it would
// close the dialog even after a refused login.
void CLoginDlg::OnOK() {
    OnLogin();
}

void CLoginDlg::OnLogin() {
    CString userName;
    CString password;
    users_.GetWindowText(userName);
    password_.GetWindowText(password);
    if (userName.IsEmpty()) {
        ShowProgramWarning(GetLangTable().GetLangText(723));
        return;
    }
    CurrentUserInfo* user = GetCurrentUserInfo();
    // CheckLogin takes no arguments, so the name and password must be set first. A result of 0
    // leaves the dialog open for another try.
    user->SetLogin(std::string(userName), std::string(password));
    if (user->CheckLogin() == 0) {
        ShowProgramWarning(GetLangTable().GetLangText(743));
        return;
    }
    // Pasted text is not held to the fields' limits.
    const int tooLong = userName.GetLength() > kMaxNameLength   ? 807
                        : password.GetLength() > kMaxNameLength ? 809
                                                                : 0;
    // The chosen text is itself the format, so texts 807 and 809 must each take exactly one int. A
    // name of 40 characters picks 807 and has 32 filled in; the name is tested before the
    // password, and snprintf cuts the result at 99 bytes.
    if (tooLong != 0) {
        char text[100];
        std::snprintf(text, sizeof(text), GetLangTable().GetLangText(tooLong).c_str(),
                      kMaxNameLength);
        CWarringDlg box(GetLangTable().GetLangText(714).c_str(), text, FALSE, this);
        box.DoModal();
        return;
    }
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOGIN, GetLangTable().GetLangText(373)});
    // A fresh record starts with an empty password, and the typed one is not copied into it.
    LoginRecord record;
    record.rememberPassword = IsDlgButtonChecked(1664) == BST_CHECKED ? 1 : 0;
    record.languageIndex = languages_.GetCurSel() == 0 ? 0 : 1;
    record.userName = userName;
    // The outcome of the save is not reported, so a failed write does not stop the login.
    SaveLoginFile(LoginFilePath(), record);
    EndDialog(IDOK);
}

void CLoginDlg::OnExit() {
    EndDialog(IDCANCEL);
}

void CLoginDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    PaintBandFrame(&dc, client.Width(), client.Height(), 704);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    // At a client width of 400 the title runs from 10 to 370, which leaves the last 30 pixels of
    // the band free.
    CRect title(10, 0, client.Width() - 30, kBandHeight);
    dc.DrawText(GetLangTable().GetLangText(874).c_str(), -1, &title,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

HBRUSH CLoginDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return background_;
    }
    if (controlType == CTLCOLOR_STATIC && wnd != nullptr) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        // The member brush is returned, not a new one, so repeated paints create no further GDI
        // objects.
        return background_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

// The three mouse handlers feed drag_ with press, move and release, then pass the event on so that
// default handling still happens.
void CLoginDlg::OnLButtonDown(UINT flags, CPoint point) {
    drag_.ButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CLoginDlg::OnMouseMove(UINT flags, CPoint point) {
    drag_.Move(this, flags, point);
    CDialog::OnMouseMove(flags, point);
}

void CLoginDlg::OnLButtonUp(UINT flags, CPoint point) {
    drag_.ButtonUp();
    CDialog::OnLButtonUp(flags, point);
}
