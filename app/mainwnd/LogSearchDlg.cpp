/*
 * Searches the operation log by time span, user and type, lists the hits and exports the list as
 * text. OnInitDialog fills the combo boxes and sets the span from midnight to now; the picker
 * handlers then keep m_start from passing m_end. OnBtnSearch turns the choices into one query with
 * bound values, in which combo box positions serve as type numbers. OnBtnExport takes its text
 * from the list, not from the database, so the file matches what is shown. A timer gives the
 * search button back after a search.
 */
#include "mainwnd/LogSearchDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>

#include "controls/WarringDlg.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "fileio/SafeSave.h"
#include "mainwnd/CurrentUserInfo.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/FileDialog.h"
#include "winui/MessageBox.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr UINT_PTR kRowsTimer = 1;
constexpr UINT_PTR kNoRowsTimer = 2;

struct TypeRow {
    std::int32_t major;
    std::int32_t minor;
    int textId;
};
// The minor numbers of each major type must run up from 0 without gaps. OnSelchangeLogType adds
// the rows in this order and OnBtnSearch uses the chosen position as the minor number.
constexpr TypeRow kTypeRows[22] = {
    {1, 0, 901},  {1, 1, 379},  {1, 2, 380},  {1, 3, 331},  {1, 4, 433},  {1, 5, 1043},
    {2, 0, 900},  {2, 1, 346},  {2, 2, 343},  {2, 3, 676},  {2, 4, 677},  {2, 5, 447},
    {2, 6, 882},  {2, 7, 292},  {2, 8, 883},  {2, 9, 756},  {2, 10, 418}, {2, 11, 419},
    {2, 12, 442}, {2, 13, 659}, {2, 14, 373}, {2, 15, 298},
};

std::string CurrentUserName() {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    return user.userName;
}

// Orders times from year down to second. Milliseconds are left out, so 10:00:00.500 and
// 10:00:00.000 count as equal, and a span of zero seconds is accepted.
auto Key(const SYSTEMTIME& t) {
    return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::string LogTimeText(const SYSTEMTIME& t) {
    struct tm local {};
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    local.tm_year = t.wYear - 1900;
    local.tm_mon = t.wMonth - 1;
    local.tm_mday = t.wDay;
    local.tm_hour = t.wHour;
    local.tm_min = t.wMinute;
    local.tm_sec = t.wSecond;
    return FormatLogTime(local);
}

// The file name the save dialog offers, kept for the life of the program.
std::string& LastExportFile() {
    static std::string file;
    return file;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLogSearchDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_CBN_SELCHANGE(1613, &CLogSearchDlg::OnSelchangeLogType)
ON_BN_CLICKED(1055, &CLogSearchDlg::OnBtnSearch)
ON_BN_CLICKED(1101, &CLogSearchDlg::OnBtnExport)
ON_NOTIFY(DTN_DATETIMECHANGE, 1189, &CLogSearchDlg::OnStartDateChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 1190, &CLogSearchDlg::OnStartTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 1063, &CLogSearchDlg::OnEndDateChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 1240, &CLogSearchDlg::OnEndTimeChange)
END_MESSAGE_MAP()

CLogSearchDlg::CLogSearchDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CLogSearchDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1612, m_cmbUser);
    DDX_Control(dx, 1613, m_cmbLogType);
    DDX_Control(dx, 1437, m_cmbSubType);
    DDX_Control(dx, 1189, m_dateStart);
    DDX_Control(dx, 1190, m_timeStart);
    DDX_Control(dx, 1063, m_dateEnd);
    DDX_Control(dx, 1240, m_timeEnd);
    DDX_Control(dx, 1055, m_btnSearch);
    DDX_Control(dx, 1101, m_btnExport);
    DDX_Control(dx, 1067, m_listResults);
}

BOOL CLogSearchDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_brushBack.CreateSolidBrush(kBackground);
    SetDlgItemLangText(this, 1111, 651);
    SetDlgItemLangText(this, 1112, 897);
    SetDlgItemLangText(this, 1068, 376);
    SetDlgItemLangText(this, 1114, 377);
    // Each button says what it does.
    const struct {
        CButtonST* button;
        int caption;
        UINT hot;
        UINT normal;
        int tip;
    } buttons[] = {{&m_btnSearch, 934, 670, 669, 659}, {&m_btnExport, 357, 668, 665, 357}};
    for (const auto& b : buttons) {
        b.button->SetWindowText(Text(b.caption).c_str());
        b.button->SetBitmaps(b.hot, 0, b.normal, 0);
        b.button->SetShowText(TRUE);
        b.button->SetAlign(3);
        b.button->SetColor(1, RGB(255, 255, 255));
        b.button->SetColor(3, RGB(255, 255, 255));
        b.button->SetTooltipText(Text(b.tip).c_str());
        b.button->DrawBorder(FALSE);
        b.button->DrawTransparent();
    }
    FillUserCombo();
    for (int text : {898, 709, 899}) {
        m_cmbLogType.AddString(Text(text).c_str());
    }
    m_cmbLogType.SetCurSel(0);
    // Selecting from code raises no CBN_SELCHANGE, so the handler is called by hand to hide the
    // subtype box. Entry 0 does not need the type table, which is built just after.
    OnSelchangeLogType();
    BuildLogTypeTable();

    GetLocalTime(&m_end);
    m_start = m_end;
    m_start.wHour = 0;
    m_start.wMinute = 0;
    m_start.wSecond = 0;
    m_start.wMilliseconds = 0;
    m_dateStart.SetFormat("yyyy-MM-dd");
    m_dateEnd.SetFormat("yyyy-MM-dd");
    m_timeStart.SetFormat("HH:mm:ss");
    m_timeEnd.SetFormat("HH:mm:ss");
    // Both pickers of a pair get the full date and time, because each is later read as a whole
    // SYSTEMTIME.
    m_dateStart.SetTime(&m_start);
    m_timeStart.SetTime(&m_start);
    m_dateEnd.SetTime(&m_end);
    m_timeEnd.SetTime(&m_end);

    m_listResults.SetExtendedStyle(m_listResults.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                                   LVS_EX_GRIDLINES);
    // Column 0 is an empty filler without width, so the shown texts start at column 1.
    m_listResults.InsertColumn(0, "", LVCFMT_LEFT, 0);
    const int titles[] = {341, 651, 897, 324, 902};
    for (int i = 0; i < 5; ++i) {
        m_listResults.InsertColumn(i + 1, Text(titles[i]).c_str(), LVCFMT_LEFT, 80);
    }
    // Replaces the provisional width of 80 with shares of the page width.
    LayoutControls();
    return TRUE;
}

// A user other than the administrator gets just their own name, which OnBtnSearch then uses as a
// filter. The administrator gets string 896 as entry 0, which stands for no user filter, followed
// by the accounts in the database.
void CLogSearchDlg::FillUserCombo() {
    m_cmbUser.ResetContent();
    const std::string current = CurrentUserName();
    if (current != kAdministratorAccountName) {
        m_cmbUser.AddString(current.c_str());
        m_cmbUser.SetCurSel(0);
        return;
    }
    m_cmbUser.AddString(Text(896).c_str());
    m_cmbUser.SetCurSel(0);
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysDBPath()))) {
        // Entry 0 is already there, so the administrator can still search without the list of
        // names.
        return;
    }
    auto records =
        database.OpenRecordset("select * from C_USER_CONFIG_INFO order by User_Level asc");
    if (records == nullptr) {
        return;
    }
    std::string name;
    for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
        db::Error error;
        if (!GetFieldText(*records, "User_Name", &name, &error)) {
            AfxMessageBox(error.message.c_str());
            return;
        }
        m_cmbUser.AddString(name.c_str());
    }
}

// Clearing first lets this be called again without doubling the entries. A text longer than the
// entry's field is cut and still terminated.
void CLogSearchDlg::BuildLogTypeTable() {
    m_logTypes.clear();
    for (const TypeRow& row : kTypeRows) {
        LogTypeEntry entry{};
        entry.majorType = row.major;
        entry.minorType = row.minor;
        std::snprintf(entry.text, sizeof(entry.text), "%s", Text(row.textId).c_str());
        m_logTypes.push_back(entry);
    }
}

// A pair that is not in the table gives an empty text: 2 and 3 find string 676, while 3 and 0 find
// nothing.
CString CLogSearchDlg::GetLogTypeText(std::int32_t majorType, std::int32_t minorType) const {
    for (const LogTypeEntry& entry : m_logTypes) {
        if (entry.majorType == majorType && entry.minorType == minorType) {
            return CString(entry.text);
        }
    }
    return CString();
}

// The position in the log type box is the major type itself: 1 and 2 have subtypes, while 0 or no
// selection hides the subtype box and its label.
void CLogSearchDlg::OnSelchangeLogType() {
    m_cmbSubType.ResetContent();
    const int type = m_cmbLogType.GetCurSel();
    if (type != 1 && type != 2) {
        GetDlgItem(1436)->ShowWindow(SW_HIDE);
        m_cmbSubType.ShowWindow(SW_HIDE);
        return;
    }
    if (m_logTypes.empty()) {
        BuildLogTypeTable();
    }
    SetDlgItemLangText(this, 1436, type == 1 ? 709 : 899);
    for (const LogTypeEntry& entry : m_logTypes) {
        if (entry.majorType == type) {
            m_cmbSubType.AddString(entry.text);
        }
    }
    // Position 0 is the entry with minor type 0, which the search treats as the whole major type.
    m_cmbSubType.SetCurSel(0);
    GetDlgItem(1436)->ShowWindow(SW_SHOW);
    m_cmbSubType.ShowWindow(SW_SHOW);
}

// Splits the width into elevenths: 1100 gives 100, three times 200 and 397, which leaves 3 pixels
// spare. The list starts 120 pixels down, below the search controls.
void CLogSearchDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (m_hWnd == nullptr) {
        return;
    }
    CRect page;
    GetClientRect(&page);
    PlaceWrappedList(this, m_listResults, CRect(0, 120, page.Width(), page.Height() - 4));
    const int w = page.Width();
    m_listResults.SetColumnWidth(0, 0);
    m_listResults.SetColumnWidth(1, w / 11);
    for (int column = 2; column <= 4; ++column) {
        m_listResults.SetColumnWidth(column, 2 * w / 11);
    }
    m_listResults.SetColumnWidth(5, 4 * w / 11 - 3);
    m_listResults.SkinScrollBars();
}

// Handles both pickers of the start time. A value later than the end is undone in the picker that
// changed; otherwise it is stored and copied to the partner, so date and time pickers hold the
// same full value.
void CLogSearchDlg::StartChanged(CDateTimeCtrl& changed, CDateTimeCtrl& other) {
    SYSTEMTIME value{};
    changed.GetTime(&value);
    if (Key(value) > Key(m_end)) {
        changed.SetTime(&m_start);
        return;
    }
    m_start = value;
    other.SetTime(&m_start);
}

// The mirror of StartChanged: with a start of 10:00 on the same day, an end of 09:00 is put back
// to the old end.
void CLogSearchDlg::EndChanged(CDateTimeCtrl& changed, CDateTimeCtrl& other) {
    SYSTEMTIME value{};
    changed.GetTime(&value);
    if (Key(value) < Key(m_start)) {
        changed.SetTime(&m_end);
        return;
    }
    m_end = value;
    other.SetTime(&m_end);
}

void CLogSearchDlg::OnStartDateChange(NMHDR*, LRESULT* result) {
    StartChanged(m_dateStart, m_timeStart);
    *result = 0;
}
void CLogSearchDlg::OnStartTimeChange(NMHDR*, LRESULT* result) {
    StartChanged(m_timeStart, m_dateStart);
    *result = 0;
}
void CLogSearchDlg::OnEndDateChange(NMHDR*, LRESULT* result) {
    EndChanged(m_dateEnd, m_timeEnd);
    *result = 0;
}
void CLogSearchDlg::OnEndTimeChange(NMHDR*, LRESULT* result) {
    EndChanged(m_timeEnd, m_dateEnd);
    *result = 0;
}

void CLogSearchDlg::OnBtnSearch() {
    // From here on every way out must give the button back, either directly or through a timer.
    m_btnSearch.EnableWindow(FALSE);
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    if ((user.rights & USER_RIGHT_LOG_SEARCH) == 0) {
        m_btnSearch.EnableWindow(TRUE);
        AfxMessageBox(Text(895).c_str());
        return;
    }
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
        m_btnSearch.EnableWindow(TRUE);
        return;
    }
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    // Reading the date pickers is enough, since StartChanged and EndChanged keep the time of day
    // in them as well.
    m_dateStart.GetTime(&start);
    m_dateEnd.GetTime(&end);
    std::string sql = "select * from C_LOG_INFO where Log_Time >= ? and Log_Time <= ?";
    // Values are bound in the order of the question marks, so a condition added to the text needs
    // its value added at the same step.
    std::vector<db::Value> values = {LogTimeText(start), LogTimeText(end)};
    // The user condition is left out just for the administrator with entry 0 selected. With
    // nothing selected the name stays empty and the query asks for rows with an empty user.
    if (std::string(user.userName) != kAdministratorAccountName || m_cmbUser.GetCurSel() != 0) {
        CString name;
        if (m_cmbUser.GetCurSel() >= 0) {
            m_cmbUser.GetLBText(m_cmbUser.GetCurSel(), name);
        }
        sql += " and Log_Operate_User = ?";
        values.emplace_back(std::string(name));
    }
    const int type = m_cmbLogType.GetCurSel();
    if (type == 1 || type == 2) {
        sql += " and Log_Major_Type = ?";
        values.emplace_back(type);
        const int sub = m_cmbSubType.GetCurSel();
        // Position 0 covers the whole major type and adds no condition. Type 2 with position 3
        // asks for major 2 and minor 3.
        if (sub > 0) {
            sql += " and Log_Minor_Type = ?";
            values.emplace_back(sub);
        }
    }
    BeginWaitCursor();
    auto records = database.OpenRecordset(sql, values);
    if (records == nullptr) {
        m_btnSearch.EnableWindow(TRUE);
        EndWaitCursor();
        return;
    }
    // Cleared after the query has succeeded, so a search that fails earlier leaves the previous
    // results on screen.
    m_listResults.DeleteAllItems();
    m_nRowCount = 0;
    if (records->RecordCount() == 0) {
        m_btnSearch.EnableWindow(TRUE);
        EndWaitCursor();
        SetTimer(kNoRowsTimer, 1000, nullptr);
        return;
    }
    std::string operatorName, time, major, minor, content;
    bool failed = false;
    for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
        db::Error error;
        if (!GetFieldText(*records, "Log_Operate_User", &operatorName, &error) ||
            !GetFieldText(*records, "Log_Time", &time, &error) ||
            !GetFieldText(*records, "Log_Major_Type", &major, &error) ||
            !GetFieldText(*records, "Log_Minor_Type", &minor, &error) ||
            !GetFieldText(*records, "Log_Content", &content, &error)) {
            // An unreadable field ends the loop. The rows added before it stay in the list, but
            // the search is not logged.
            AfxMessageBox(error.message.c_str());
            failed = true;
            break;
        }
        // m_nRowCount is both the insert position and, plus one, the number shown, so the first
        // row is numbered 1.
        const int row = m_listResults.InsertItem(m_nRowCount, "");
        m_listResults.SetItemText(row, 1, std::to_string(m_nRowCount + 1).c_str());
        m_listResults.SetItemText(row, 2, operatorName.c_str());
        m_listResults.SetItemText(
            row, 3,
            GetLogTypeText(static_cast<std::int32_t>(std::atol(major.c_str())),
                           static_cast<std::int32_t>(std::atol(minor.c_str()))));
        m_listResults.SetItemText(row, 4, time.c_str());
        m_listResults.SetItemText(row, 5, content.c_str());
        ++m_nRowCount;
    }
    if (!failed) {
        m_listResults.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Logged after the rows have been read, so the entry for this search does not appear among
        // its own results.
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOG_SEARCH, Text(659)});
    }
    EndWaitCursor();
    // The button stays disabled for one more second, after a failed read as well, which spaces out
    // repeated searches.
    SetTimer(kRowsTimer, 1000, nullptr);
}

void CLogSearchDlg::OnTimer(UINT_PTR id) {
    if (id == kRowsTimer || id == kNoRowsTimer) {
        m_btnSearch.EnableWindow(TRUE);
        // Windows timers repeat until killed; this makes each of the two fire once per search.
        KillTimer(id);
        return;
    }
    CDialog::OnTimer(id);
}

// Measures the line first and then formats it into a string of that size, so long details are not
// cut. The widths are minimums counted in bytes: short fields give a line of 174 bytes with its
// line end, and a longer field pushes the rest to the right.
std::string CLogSearchDlg::FormatExportLine(const std::string& number, const std::string& user,
                                            const std::string& type, const std::string& time,
                                            const std::string& details) {
    const int length =
        std::snprintf(nullptr, 0, "%10s  %24s  %24s  %24s    %-80s\r\n", number.c_str(),
                      user.c_str(), type.c_str(), time.c_str(), details.c_str());
    // The extra byte takes the terminator that snprintf writes; it is dropped again below.
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), "%10s  %24s  %24s  %24s    %-80s\r\n", number.c_str(),
                  user.c_str(), type.c_str(), time.c_str(), details.c_str());
    line.resize(static_cast<std::size_t>(length));
    return line;
}

void CLogSearchDlg::OnBtnExport() {
    if (m_listResults.GetItemCount() == 0) {
        return;
    }
    // A new file may be named; an existing one is replaced only after the question.
    CFileDialog dialog(FALSE, "txt", LastExportFile().c_str(),
                       OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                       "Binary File(*.txt)|*.txt;||", GetParent());
    dialog.m_ofn.nFilterIndex = 1;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const std::string path(dialog.GetPathName());
    // Remembered before the write, so the same name is offered again even if saving fails.
    LastExportFile() = path;
    // The heading uses the same strings, in the same order, as the list columns 1 to 5, and goes
    // through the same formatter so that it lines up with the rows.
    std::string text = FormatExportLine(Text(341), Text(651), Text(897), Text(324), Text(902));
    for (int row = 0; row < m_listResults.GetItemCount(); ++row) {
        text += FormatExportLine(std::string(m_listResults.GetItemText(row, 1)),
                                 std::string(m_listResults.GetItemText(row, 2)),
                                 std::string(m_listResults.GetItemText(row, 3)),
                                 std::string(m_listResults.GetItemText(row, 4)),
                                 std::string(m_listResults.GetItemText(row, 5)));
    }
    // Written whole through a temporary file: a failure keeps the file that was there.
    if (!fileio::SaveFileReplacing(path, text.data(), text.size())) {
        // A failed save is reported and returns before the log entry, so the log records
        // successful exports.
        ShowWarningMsg(276, FALSE);
        return;
    }
    // Logged under the same type as a search; the content text is what tells the two apart.
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOG_SEARCH, Text(932)});
}

// The brush is a member because the system paints with the returned handle after this call has
// ended. Labels get transparent text so that the page colour shows behind them.
HBRUSH CLogSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return m_brushBack;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return m_brushBack;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
