/*
 * Edits one week inside a private copy of the whole block of schedules. The list control holds the
 * working state of the day on screen: ShowDay decodes that day's bytes into rows, and StoreDay
 * encodes the rows back into plans_. SetPlans must come before the dialog opens, because the first
 * ShowDay runs in OnInitDialog. Handlers that leave or copy a day have to store it first, or its
 * latest rows are lost.
 */
#include "recorderpages/schedule/AddWeekPlan.h"

#include <cstdio>
#include <cstring>

#include "controls/MessageBoxes.h"
#include "core/LangTable.h"
#include "recorderpages/RecorderPage.h"
#include "recorderpages/schedule/AddWeekDay.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

BEGIN_MESSAGE_MAP(CAddWeekPlan, CMyDialog)
ON_WM_CTLCOLOR()
ON_CBN_SELCHANGE(1238, &CAddWeekPlan::OnDayChange)
ON_BN_CLICKED(1037, &CAddWeekPlan::OnAdd)
ON_BN_CLICKED(1038, &CAddWeekPlan::OnModify)
ON_BN_CLICKED(1039, &CAddWeekPlan::OnDelete)
ON_BN_CLICKED(1469, &CAddWeekPlan::OnCopy)
ON_BN_CLICKED(1470, &CAddWeekPlan::OnBtnOk)
ON_BN_CLICKED(1471, &CAddWeekPlan::OnBtnCancel)
END_MESSAGE_MAP()

CAddWeekPlan::CAddWeekPlan(CWnd* parent) : CMyDialog(IDD, parent) {}

// The source must hold `count` whole weeks. A negative count is taken as 0 and leaves an empty
// block, for which Day finds nothing. The list is not refreshed here.
void CAddWeekPlan::SetPlans(const std::uint8_t* plans, int channel, int count) {
    count_ = count > 0 ? count : 0;
    channel_ = channel;
    plans_.assign(plans, plans + static_cast<std::size_t>(count_) * kWeekScheduleBytes);
}

void CAddWeekPlan::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1238, dayList_);
    DDX_Control(pDX, 1468, copyTargetList_);
    DDX_Control(pDX, 1236, segmentList_);
}

BOOL CAddWeekPlan::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(Text(595).c_str());
    pageBrush_.CreateSolidBrush(kPageBackground);
    for (int day = 0; day < 7; ++day) {
        dayList_.AddString(Text(382 + day).c_str());
    }
    dayList_.SetCurSel(0);
    // Entry 0 stands for all days, so day d sits at entry d + 1 in this list but at entry d in
    // dayList_. OnCopy relies on that shift.
    copyTargetList_.AddString(Text(381).c_str());
    for (int day = 0; day < 7; ++day) {
        copyTargetList_.AddString(Text(382 + day).c_str());
    }
    copyTargetList_.SetCurSel(0);
    SetDlgItemLangText(this, 1248, 718);
    segmentList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect list;
    segmentList_.GetClientRect(&list);
    // Column 0 has no width and no text; the times live in columns 1 and 2, where Rows and
    // InsertRow expect them.
    segmentList_.InsertColumn(0, "", LVCFMT_LEFT, 0);
    segmentList_.InsertColumn(1, Text(376).c_str(), LVCFMT_LEFT, list.Width() / 2);
    // Takes the remainder so that an odd width is used up: 301 splits into 150 and 151.
    segmentList_.InsertColumn(2, Text(377).c_str(), LVCFMT_LEFT, list.Width() - list.Width() / 2);
    addButton_.SubclassDlgItem(1037, this);
    addButton_.SetBitmaps(389, 0, 387, 0);
    modifyButton_.SubclassDlgItem(1038, this);
    modifyButton_.SetBitmaps(203, 0, 202, 0);
    deleteButton_.SubclassDlgItem(1039, this);
    deleteButton_.SetBitmaps(205, 0, 204, 0);
    copyButton_.SubclassDlgItem(1469, this);
    okButton_.SubclassDlgItem(1470, this);
    cancelButton_.SubclassDlgItem(1471, this);
    CRecorderPage::StylePageButton(copyButton_, 710, 711, 717);
    CRecorderPage::StylePageButton(okButton_, 710, 711, 288);
    CRecorderPage::StylePageButton(cancelButton_, 710, 711, 289);
    font_.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "幼圆");
    // The controls only borrow the font, which is why it is a member that lives as long as the
    // dialog.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->SetFont(&font_, FALSE);
    }
    // Comes last because it needs the selected day and the columns.
    ShowDay();
    return TRUE;
}

HBRUSH CAddWeekPlan::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return pageBrush_;
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPageText);
        return pageBrush_;
    }
    return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// Finds a day by its offset in plans_: channel 1, day 2 starts one week and two day plans in.
// Returns null when the day would end past the block. The pointer goes into plans_ itself, so
// writing through it edits the block, and SetPlans makes it stale.
std::uint8_t* CAddWeekPlan::Day(int day) {
    const std::size_t offset = static_cast<std::size_t>(channel_) * kWeekScheduleBytes +
                               static_cast<std::size_t>(day) * kDayPlanBytes;
    return offset + kDayPlanBytes <= plans_.size() ? plans_.data() + offset : nullptr;
}

std::vector<DaySegment> CAddWeekPlan::Rows() const {
    std::vector<DaySegment> rows;
    for (int i = 0; i < segmentList_.GetItemCount(); ++i) {
        rows.push_back(
            {segmentList_.GetItemText(i, 1).Str(), segmentList_.GetItemText(i, 2).Str()});
    }
    return rows;
}

void CAddWeekPlan::InsertRow(int at, const DaySegment& row) {
    // The texts go to the index the list returns, which need not be the one asked for.
    const int item = segmentList_.InsertItem(at, "");
    segmentList_.SetItemText(item, 1, row.start.c_str());
    segmentList_.SetItemText(item, 2, row.end.c_str());
}

void CAddWeekPlan::ShowDay() {
    const int selected = dayList_.GetCurSel();
    // Remembers which day the rows belong to; OnDayChange needs it once the combo box has moved
    // on. No selection counts as day 0.
    shownDay_ = selected >= 0 ? selected : 0;
    segmentList_.DeleteAllItems();
    std::uint8_t* day = Day(shownDay_);
    if (day == nullptr) {
        return;
    }
    DayPlan plan{};
    std::memcpy(plan.data(), day, kDayPlanBytes);
    for (const DaySegment& row : DaySegmentsOf(plan)) {
        InsertRow(segmentList_.GetItemCount(), row);
    }
}

// Writes the rows now in the list, whatever day they came from, so the caller must pass the day
// they belong to. Does nothing when the block has no such day.
void CAddWeekPlan::StoreDay(int dayIndex) {
    if (std::uint8_t* day = Day(dayIndex)) {
        const DayPlan plan = DayPlanOf(Rows());
        std::memcpy(day, plan.data(), kDayPlanBytes);
    }
}

int CAddWeekPlan::SelectedRow() const {
    return segmentList_.GetNextItem(-1, LVNI_SELECTED);
}

void CAddWeekPlan::OnDayChange() {
    // The combo box already shows the new day while the list still holds the old one. Storing
    // under the combo's selection would overwrite the new day with the old rows.
    StoreDay(shownDay_);
    ShowDay();
}

void CAddWeekPlan::OnAdd() {
    CAddWeekDay segment(nullptr, 0, 0, 0, 0);
    if (segment.DoModal() != IDOK) {
        return;
    }
    // Touching an existing segment counts as crossing it.
    const std::vector<DaySegment> rows = Rows();
    if (IsInsideSegments(segment.StartText(), rows) || IsInsideSegments(segment.EndText(), rows)) {
        ShowWarningMsg(720, FALSE);
        return;
    }
    // The new row exists only in the list for now; a later StoreDay, at the latest the one in
    // OnBtnOk, puts it into the block.
    InsertRow(segmentList_.GetItemCount(), {segment.StartText(), segment.EndText()});
}

void CAddWeekPlan::OnModify() {
    const int row = SelectedRow();
    if (segmentList_.GetItemCount() == 0 || row < 0) {
        return;
    }
    const DaySegment old{segmentList_.GetItemText(row, 1).Str(),
                         segmentList_.GetItemText(row, 2).Str()};
    int startHour = 0;
    int startMinute = 0;
    int endHour = 0;
    int endMinute = 0;
    // "24:00" is read as 24 and 0, which CAddWeekDay then shows as 23:59.
    std::sscanf(old.start.c_str(), "%d:%d", &startHour, &startMinute);
    std::sscanf(old.end.c_str(), "%d:%d", &endHour, &endMinute);
    CAddWeekDay segment(nullptr, startHour, startMinute, endHour, endMinute);
    if (segment.DoModal() == IDOK) {
        // The old row is taken out before the check, or the segment would collide with itself:
        // 08:00 to 10:00 could not become 08:00 to 11:00. On a conflict it goes back to the same
        // place.
        segmentList_.DeleteItem(row);
        const std::vector<DaySegment> rest = Rows();
        if (IsInsideSegments(segment.StartText(), rest) ||
            IsInsideSegments(segment.EndText(), rest)) {
            InsertRow(row, old);
            ShowWarningMsg(720, FALSE);
        } else {
            InsertRow(row, {segment.StartText(), segment.EndText()});
        }
    }
    StoreDay(dayList_.GetCurSel());
}

void CAddWeekPlan::OnDelete() {
    if (segmentList_.GetItemCount() == 0) {
        return;
    }
    if (const int row = SelectedRow(); row >= 0) {
        segmentList_.DeleteItem(row);
    }
    StoreDay(dayList_.GetCurSel());
}

void CAddWeekPlan::OnCopy() {
    // Rows edited since the last store must reach the block first, because the copy is made from
    // the block.
    StoreDay(shownDay_);
    const std::uint8_t* shown = Day(shownDay_);
    const int choice = copyTargetList_.GetCurSel();
    for (int day = 0; shown != nullptr && day < 7; ++day) {
        // Choice 3 copies to day 2, and choice 0 to the six other days. The shown day is skipped,
        // as it would be copied onto itself.
        if (day != shownDay_ && (choice == 0 || choice - 1 == day)) {
            std::memcpy(Day(day), shown, kDayPlanBytes);
        }
    }
    ShowWarningMsg(728, FALSE);
}

void CAddWeekPlan::OnBtnOk() {
    // Picks up rows from OnAdd that are still only in the list.
    StoreDay(dayList_.GetCurSel());
    EndDialog(IDOK);
}
