/*
 * Asks for the two times of one segment and hands them back as text. The constructor's numbers go
 * into the pickers in OnInitDialog, and OnBtnOk turns the pickers back into startText_ and
 * endText_, which stay empty until a valid OK. The end of the day is changed to 23:59 on the way
 * in and back to "24:00" on the way out, and both places must agree.
 */
#include "recorderpages/schedule/AddWeekDay.h"

#include <cstdio>

#include "controls/MessageBoxes.h"
#include "core/LangTable.h"
#include "recorderpages/RecorderPage.h"
#include "winui/DataExchange.h"

namespace {

// A zeroed SYSTEMTIME has month 0 and day 0, which is no date, so a fixed day fills those fields.
// OnBtnOk reads just the hour and minute back.
SYSTEMTIME PickerTime(int hour, int minute) {
    SYSTEMTIME time{};
    time.wYear = 2010;
    time.wMonth = 12;
    time.wDay = 23;
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    return time;
}

std::string TextOf(const SYSTEMTIME& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", time.wHour, time.wMinute);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddWeekDay, CMyDialog)
ON_BN_CLICKED(1470, &CAddWeekDay::OnBtnOk)
ON_BN_CLICKED(1471, &CAddWeekDay::OnBtnCancel)
END_MESSAGE_MAP()

CAddWeekDay::CAddWeekDay(CWnd* parent, int startHour, int startMinute, int endHour, int endMinute)
    : CMyDialog(IDD, parent),
      startHour_(startHour),
      startMinute_(startMinute),
      endHour_(endHour),
      endMinute_(endMinute) {}

void CAddWeekDay::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1190, startPicker_);
    DDX_Control(pDX, 1240, endPicker_);
}

BOOL CAddWeekDay::OnInitDialog() {
    CMyDialog::OnInitDialog();
    const bool change = startHour_ != 0 || startMinute_ != 0 || endHour_ != 0 || endMinute_ != 0;
    SetWindowText(Text(change ? 595 : 596).c_str());
    SetDlgItemLangText(this, 1187, 376);
    SetDlgItemLangText(this, 1491, 377);
    startPicker_.SetFormat("HH:mm");
    endPicker_.SetFormat("HH:mm");
    // Must run before the pickers are set: hour 24 is no valid time of day. An end of 24:00
    // becomes 23:59 here.
    if (endHour_ >= 24) {
        endHour_ = 23;
        endMinute_ = 59;
    }
    SYSTEMTIME time = PickerTime(startHour_, startMinute_);
    startPicker_.SetTime(&time);
    time = PickerTime(endHour_, endMinute_);
    endPicker_.SetTime(&time);
    okButton_.SubclassDlgItem(1470, this);
    cancelButton_.SubclassDlgItem(1471, this);
    CRecorderPage::StylePageButton(okButton_, 710, 711, 288);
    CRecorderPage::StylePageButton(cancelButton_, 710, 711, 289);
    return TRUE;
}

void CAddWeekDay::OnBtnOk() {
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    startPicker_.GetTime(&start);
    endPicker_.GetTime(&end);
    const int from = start.wHour * 60 + start.wMinute;
    const int to = end.wHour * 60 + end.wMinute;
    // Compared as minutes of the day: 08:30 is 510 and 23:59 is 1439. Equal times are refused as
    // well, so a new segment left at 00:00 to 00:00 gets the warning. The dialog stays open, and a
    // segment cannot run past midnight.
    if (from >= to) {
        ShowWarningMsg(721, FALSE);
        return;
    }
    startText_ = TextOf(start);
    endText_ = to == 23 * 60 + 59 ? "24:00" : TextOf(end);
    EndDialog(IDOK);
}
