/*
 * Translates a 28-byte block into controls and back. held_ points at the block everything starts
 * from: LoadPage sets it to the current block or to zeros, FillControls reads it, and BuildBlock
 * copies it and overwrites the fields that have controls. The week rules and the dates share the
 * month bytes, so the selected radio button decides which control supplies them. SavePage builds
 * the block, tests the period, adds the offset and only then applies it; IsPageUnchanged compares
 * a block built the same way.
 */
#include "recorderpages/DSTDlg.h"

#include <cstring>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kEnableCheck = 1181;
constexpr int kOffsetList = 1183;
constexpr int kWeekRadio = 1185;
constexpr int kDateRadio = 1186;
constexpr int kStartDatePicker = 1189;
constexpr int kStartTimePicker = 1190;
constexpr int kUntilLabel = 1191;
constexpr int kEndDatePicker = 1192;
constexpr int kEndTimePicker = 1193;
constexpr int kStartMonthList = 1209;
constexpr int kStartWeekList = 1210;
constexpr int kEndMonthList = 1211;
constexpr int kStartDayList = 1212;
constexpr int kEndWeekList = 1213;
constexpr int kEndDayList = 1214;
constexpr int kWeekLists[] = {kStartMonthList, kStartWeekList, kStartDayList,
                              kEndMonthList,   kEndWeekList,   kEndDayList};
constexpr int kLogTitle = 466;
constexpr int kPeriodRefused = 721;

// A picker holds a real date: the years before 1601 and days a month has not are moved to
// ones it takes; only the fields the page reads back matter.
SYSTEMTIME PickerTime(int year, int month, int day, std::uint32_t seconds) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year < 1601 ? 2000 : year);
    time.wMonth = static_cast<WORD>(month >= 1 && month <= 12 ? month : 1);
    time.wDay = static_cast<WORD>(day >= 1 && day <= 31 ? day : 1);
    // Reverses SecondsOfDay: 9000 gives 2 hours, 30 minutes and 0 seconds. The remainder by 24
    // keeps the hour in range, so 86400 becomes midnight.
    time.wHour = static_cast<WORD>(seconds / 3600 % 24);
    time.wMinute = static_cast<WORD>(seconds % 3600 / 60);
    time.wSecond = static_cast<WORD>(seconds % 60);
    // Day 28 exists in every month, so a date such as 30 February, which passed the range test
    // above, becomes 28 February.
    if (!winui::IsValidSystemTime(time)) {
        time.wDay = 28;
    }
    return time;
}

std::uint32_t SecondsOfDay(const SYSTEMTIME& time) {
    return time.wHour * 3600u + time.wMinute * 60u + time.wSecond;
}

// The captions must have consecutive text numbers, since entry i shows text firstText + i. A
// choice beyond the last entry leaves the list with no selection.
void FillList(CComboBox& list, int firstText, int count, int choice) {
    list.ResetContent();
    for (int i = 0; i < count; ++i) {
        list.AddString(Text(firstText + i).c_str());
    }
    list.SetCurSel(choice);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDSTDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CDSTDlg::OnBtnDefault)
ON_BN_CLICKED(1216, &CDSTDlg::OnBtnApply)
ON_BN_CLICKED(1185, &CDSTDlg::OnWeekMode)
ON_BN_CLICKED(1186, &CDSTDlg::OnDateMode)
END_MESSAGE_MAP()

CDSTDlg::CDSTDlg() : CRecorderPage(IDD) {}

void CDSTDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kOffsetList, offsetList_);
    DDX_Control(pDX, kStartMonthList, startMonthList_);
    DDX_Control(pDX, kStartWeekList, startWeekList_);
    DDX_Control(pDX, kStartDayList, startDayList_);
    DDX_Control(pDX, kEndMonthList, endMonthList_);
    DDX_Control(pDX, kEndWeekList, endWeekList_);
    DDX_Control(pDX, kEndDayList, endDayList_);
    DDX_Control(pDX, kStartDatePicker, startDatePicker_);
    DDX_Control(pDX, kStartTimePicker, startTimePicker_);
    DDX_Control(pDX, kEndDatePicker, endDatePicker_);
    DDX_Control(pDX, kEndTimePicker, endTimePicker_);
}

BOOL CDSTDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    CheckDlgButton(kWeekRadio, BST_CHECKED);
    CheckDlgButton(kDateRadio, BST_UNCHECKED);
    SetLabels({{1180, 467},
               {1182, 470},
               {1184, 471},
               {1187, 468},
               {kUntilLabel, 469},
               {kWeekRadio, 472},
               {kDateRadio, 473}});
    return TRUE;
}

void CDSTDlg::LoadPage() {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_DST, &size);
    // A missing or short block is never read: the page shows what it showed and builds
    // over zeros.
    if (block == nullptr || size < kBlockBytes) {
        // Points back at the page's own zeros so that BuildBlock has 28 readable bytes and does
        // not build on a block from an earlier load.
        held_ = zeroBlock_.data();
        return;
    }
    held_ = block;
    FillControls();
}

void CDSTDlg::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_DST, &size);
    if (block == nullptr || size < kBlockBytes) {
        return;
    }
    // The defaults are held only while the controls are filled. BuildBlock then starts from the
    // current block again, so fields without a control, such as the two years, keep the recorder's
    // values and not the default ones.
    const std::uint8_t* held = held_;
    held_ = block;
    FillControls();
    held_ = held;
}

void CDSTDlg::FillControls() {
    // Bytes 0 to 3 are start month, start date, end month and end date; 4 to 7 are start week,
    // start weekday, end week and end weekday. The years are at 8 and 10, the enable flag at 12,
    // the date mode at 14, the start and end seconds of the day at 16 and 20, and the offset in
    // seconds at 24. Months count from 0.
    const std::uint8_t* b = held_;
    CheckDlgButton(kEnableCheck, le::LoadU16(b + 12) != 0 ? BST_CHECKED : BST_UNCHECKED);
    offsetList_.ResetContent();
    offsetList_.AddString("1");
    offsetList_.AddString("2");
    // 3600 selects entry 0 and 7200 entry 1. An offset of 0 gives -1, which is no selection, and
    // BuildBlock turns that back into 0.
    offsetList_.SetCurSel(static_cast<int>(le::LoadU32(b + 24) / 3600) - 1);
    FillList(startMonthList_, 389, 12, b[0]);
    FillList(endMonthList_, 389, 12, b[2]);
    FillList(startWeekList_, 480, 6, b[4]);
    FillList(endWeekList_, 480, 6, b[6]);
    FillList(startDayList_, 382, 7, b[5]);
    FillList(endDayList_, 382, 7, b[7]);

    const int startYear = le::LoadU16(b + 8);
    const int endYear = le::LoadU16(b + 10);
    // The time pickers are read back only for their time of day, so the month and day passed here
    // merely have to form a date the picker accepts.
    SYSTEMTIME time = PickerTime(startYear, b[0], b[5], le::LoadU32(b + 16));
    startTimePicker_.SetTime(&time);
    // The block counts months from 0 and SYSTEMTIME from 1: a stored 2 is shown as March.
    time = PickerTime(startYear, b[0] + 1, b[1], le::LoadU32(b + 16));
    startDatePicker_.SetTime(&time);
    time = PickerTime(endYear, b[2], b[7], le::LoadU32(b + 20));
    endTimePicker_.SetTime(&time);
    time = PickerTime(endYear, b[2] + 1, b[3], le::LoadU32(b + 20));
    endDatePicker_.SetTime(&time);

    const bool dateMode = le::LoadU16(b + 14) != 0;
    CheckDlgButton(kDateRadio, dateMode ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kWeekRadio, dateMode ? BST_UNCHECKED : BST_CHECKED);
    // CheckDlgButton sends no click notification, so the click is posted here. The button's number
    // alone is a BN_CLICKED command, because that code is 0, and it runs OnWeekMode or OnDateMode
    // to arrange the controls for the mode.
    PostMessage(WM_COMMAND, dateMode ? kDateRadio : kWeekRadio);
}

void CDSTDlg::MoveToDialogRect(int id, int left, int top, int right, int bottom) {
    CRect rect(left, top, right, bottom);
    // The rectangles are in dialog units; this converts them to pixels, so the layout follows the
    // dialog's font.
    MapDialogRect(&rect);
    if (CWnd* control = GetDlgItem(id)) {
        control->MoveWindow(&rect);
    }
}

// Swaps the date pickers for the six lists and moves the time pickers and the end label down to
// make room for the lists. OnDateMode undoes each of these steps, so a control added to one mode
// needs its counterpart in the other.
void CDSTDlg::OnWeekMode() {
    GetDlgItem(kStartDatePicker)->ShowWindow(SW_HIDE);
    GetDlgItem(kEndDatePicker)->ShowWindow(SW_HIDE);
    for (int id : kWeekLists) {
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
    MoveToDialogRect(kStartTimePicker, 240, 150, 310, 162);
    MoveToDialogRect(kEndTimePicker, 240, 200, 310, 212);
    MoveToDialogRect(kUntilLabel, 40, 175, 140, 189);
}

void CDSTDlg::OnDateMode() {
    GetDlgItem(kStartDatePicker)->ShowWindow(SW_SHOW);
    GetDlgItem(kEndDatePicker)->ShowWindow(SW_SHOW);
    for (int id : kWeekLists) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    MoveToDialogRect(kStartTimePicker, 240, 125, 310, 137);
    MoveToDialogRect(kEndTimePicker, 240, 150, 310, 162);
    MoveToDialogRect(kUntilLabel, 40, 150, 140, 164);
}

std::vector<std::uint8_t> CDSTDlg::BuildBlock(bool withOffset) {
    // Starting from the held block carries over the bytes that no control sets, including the
    // years at 8 and 10.
    std::vector<std::uint8_t> block(held_, held_ + kBlockBytes);
    std::uint8_t* b = block.data();
    const bool dateMode = IsDlgButtonChecked(kDateRadio) == BST_CHECKED;
    le::StoreU16(b + 12, IsDlgButtonChecked(kEnableCheck) == BST_CHECKED ? 1 : 0);
    le::StoreU16(b + 14, dateMode ? 1 : 0);

    SYSTEMTIME date{};
    startDatePicker_.GetTime(&date);
    b[1] = static_cast<std::uint8_t>(date.wDay);
    b[5] = static_cast<std::uint8_t>(startDayList_.GetCurSel());
    b[4] = static_cast<std::uint8_t>(startWeekList_.GetCurSel());
    // With dates, the month comes from the picker and is brought back to a count from 0; with week
    // rules, the list index already has that form. The date, week and weekday bytes are written in
    // both modes.
    b[0] = static_cast<std::uint8_t>(dateMode ? date.wMonth - 1 : startMonthList_.GetCurSel());
    endDatePicker_.GetTime(&date);
    b[3] = static_cast<std::uint8_t>(date.wDay);
    b[7] = static_cast<std::uint8_t>(endDayList_.GetCurSel());
    b[6] = static_cast<std::uint8_t>(endWeekList_.GetCurSel());
    b[2] = static_cast<std::uint8_t>(dateMode ? date.wMonth - 1 : endMonthList_.GetCurSel());

    SYSTEMTIME time{};
    startTimePicker_.GetTime(&time);
    le::StoreU32(b + 16, SecondsOfDay(time));
    endTimePicker_.GetTime(&time);
    le::StoreU32(b + 20, SecondsOfDay(time));
    if (withOffset) {
        // Entry 0 gives 3600 and entry 1 gives 7200.
        le::StoreU32(b + 24, static_cast<std::uint32_t>(offsetList_.GetCurSel() * 3600 + 3600));
    }
    return block;
}

bool CDSTDlg::IsPeriodValid(const std::uint8_t* b) {
    const std::uint32_t startTime = le::LoadU32(b + 16);
    const std::uint32_t endTime = le::LoadU32(b + 20);
    // Compares from the coarsest field to the finest and stops at the first difference. Months
    // decide alone when they differ: a start in March (2) and an end in October (9) pass, the
    // reverse does not. The years take no part.
    if (b[2] != b[0]) {
        return b[2] > b[0];
    }
    if (le::LoadU16(b + 14) != 0) {
        if (b[3] != b[1]) {
            return b[3] > b[1];
        }
        // An end equal to the start is accepted, here and in the week rules below.
        return endTime >= startTime;
    }
    // Within one month the week decides before the weekday: week 1, day 5 to week 3, day 0 passes
    // because 3 is greater than 1.
    if (b[6] != b[4]) {
        return b[6] > b[4];
    }
    if (b[7] != b[5]) {
        return b[7] > b[5];
    }
    return endTime >= startTime;
}

bool CDSTDlg::IsPageUnchanged() {
    return IsBlockUnchanged(corvane::DVR_CFG_DST, BuildBlock(true));
}

int CDSTDlg::SavePage() {
    std::vector<std::uint8_t> block = BuildBlock(false);
    // Tested before the session, so a refused period is reported without contacting the recorder.
    // The test does not read the offset, which is why it can be added afterwards.
    if (!IsPeriodValid(block.data())) {
        ShowWarningMsg(kPeriodRefused, FALSE);
        return 0;
    }
    le::StoreU32(block.data() + 24,
                 static_cast<std::uint32_t>(offsetList_.GetCurSel() * 3600 + 3600));
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_DST, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CDSTDlg::OnBtnApply() {
    SavePage();
}
