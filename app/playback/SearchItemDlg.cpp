/*
 * Lets the user choose a start moment for playback, either in the picker or by a double click on
 * the time line. The picker holds the chosen moment and the other parts change it: SetDate
 * replaces its date, the double click its time of day, and GetStartTime converts it for the
 * caller. SetRecordTimes decides whether Play does something, since the command is passed to the
 * parent only when records were found.
 */
#include "playback/SearchItemDlg.h"

#include <ctime>

#include "controls/SkinBitmaps.h"
#include "core/LangTable.h"
#include "core/Utilities.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);

// Struct tm counts years from 1900 and months from 0, SYSTEMTIME uses the calendar numbers:
// tm_year 124 with tm_mon 0 becomes year 2024, month 1. The weekday and the milliseconds stay 0.
SYSTEMTIME ToSystemTime(const struct tm& fields) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(fields.tm_year + 1900);
    time.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time.wDay = static_cast<WORD>(fields.tm_mday);
    time.wHour = static_cast<WORD>(fields.tm_hour);
    time.wMinute = static_cast<WORD>(fields.tm_min);
    time.wSecond = static_cast<WORD>(fields.tm_sec);
    return time;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSearchItemDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSearchItemDlg::CSearchItemDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchItemDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTimeLineId, timeLine_);
    DDX_Control(dx, static_cast<int>(kPlayId), playButton_);
    DDX_Control(dx, kPickerId, picker_);
}

BOOL CSearchItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBackground);
    playButton_.SetBitmaps(237, 0, 236, 0);
    playButton_.DrawBorder(FALSE);
    playButton_.DrawTransparent();
    SetDlgItemLangText(this, kLabelId, 376);
    picker_.SetFormat("yyyy-MM-dd   HH:mm:ss");
    // Today, at midnight.
    const std::time_t now = std::time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    // The date stays today's while the time goes back to 00:00:00, so an untouched picker covers
    // the day from its beginning.
    today.tm_hour = 0;
    today.tm_min = 0;
    today.tm_sec = 0;
    const SYSTEMTIME midnight = ToSystemTime(today);
    picker_.SetTime(&midnight);
    return TRUE;
}

HBRUSH CSearchItemDlg::OnCtlColor(CDC* dc, CWnd*, UINT controlType) {
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
    }
    // The same brush serves the dialog and its controls, so label backgrounds merge with the view.
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CSearchItemDlg::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (HBITMAP band = SkinBitmap(641)) {
        const SIZE size = SkinBitmapSize(band);
        StretchSkinBitmap(paint.GetSafeHdc(), 0, client.bottom - 36, client.Width(), 36, band, 0, 0,
                          size.cx, size.cy);
    }
}

// The view does not close itself: it posts the cancel to its parent, which decides what happens.
// The base class version, which would end the dialog, is not called.
void CSearchItemDlg::OnCancel() {
    if (GetParent() != nullptr) {
        GetParent()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

void CSearchItemDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (timeLine_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // SWP_NOMOVE makes the two zeros count for nothing: the time line keeps its place and gets a
    // fixed size of 794 by 450.
    timeLine_.SetWindowPos(nullptr, 0, 0, 794, 450, SWP_NOMOVE | SWP_NOZORDER);
    CRect play;
    playButton_.GetWindowRect(&play);
    playButton_.SetWindowPos(nullptr, client.right - 4 - play.Width(),
                             client.bottom - 6 - play.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect label;
    CWnd* labelWnd = GetDlgItem(kLabelId);
    if (labelWnd != nullptr) {
        labelWnd->GetWindowRect(&label);
        labelWnd->SetWindowPos(nullptr, 4, client.bottom - 6 - label.Height(), 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
    }
    CRect picker;
    picker_.GetWindowRect(&picker);
    // The picker stands 8 pixels after the label, whose width depends on the control: a label 60
    // wide puts it at x 72.
    picker_.SetWindowPos(nullptr, 4 + label.Width() + 8, client.bottom - 10 - picker.Height(), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
}

void CSearchItemDlg::SetChannelRows(std::uint16_t channelCount) {
    timeLine_.SetRowCount(channelCount);
}

// The old segments are removed and the control is hidden while the new ones go in; showing it
// again repaints it. Null items count as no segments, whatever `count` says.
void CSearchItemDlg::SetRecordTimes(const RecordTimeItem* items, std::int32_t count) {
    timeLine_.SetSegments(nullptr, 0);
    if (timeLine_.m_hWnd != nullptr) {
        timeLine_.ShowWindow(SW_HIDE);
    }
    timeLine_.SetSegments(items, items != nullptr ? count : 0);
    if (timeLine_.m_hWnd != nullptr) {
        timeLine_.ShowWindow(SW_SHOW);
    }
    // This flag alone opens Play in OnCommand, and a new search without results closes it again.
    hasRecords_ = items != nullptr && count > 0 ? 1 : 0;
}

void CSearchItemDlg::SetDate(std::uint32_t seconds) {
    if (picker_.m_hWnd == nullptr) {
        return;
    }
    SYSTEMTIME current{};
    // The time of day is read first and written back over the converted date. With 08:15:00 in the
    // picker and a new date of 3 May, the result is 3 May 08:15:00.
    picker_.GetTime(&current);
    SYSTEMTIME moved = ToSystemTime(UnixTimeToLocalTm(seconds));
    moved.wHour = current.wHour;
    moved.wMinute = current.wMinute;
    moved.wSecond = current.wSecond;
    picker_.SetTime(&moved);
}

// Reverses ToSystemTime: 1900 comes off the year and 1 off the month before the conversion.
// Without a picker window the result is 0.
std::uint32_t CSearchItemDlg::GetStartTime() const {
    if (picker_.m_hWnd == nullptr) {
        return 0;
    }
    SYSTEMTIME time{};
    picker_.GetTime(&time);
    struct tm fields {};
    fields.tm_year = time.wYear - 1900;
    fields.tm_mon = time.wMonth - 1;
    fields.tm_mday = time.wDay;
    fields.tm_hour = time.wHour;
    fields.tm_min = time.wMinute;
    fields.tm_sec = time.wSecond;
    return MakeUnixTime(fields);
}

// The time line gives an hour and a minute, so the seconds are set to 0; the picker's date is
// kept. A double click at 13:20 on 3 May selects 3 May 13:20:00.
void CSearchItemDlg::OnTimeLineDoubleClick() {
    int hour = 0;
    int minute = 0;
    timeLine_.GetTimeAtCursor(&hour, &minute);
    SYSTEMTIME time{};
    picker_.GetTime(&time);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = 0;
    picker_.SetTime(&time);
}

BOOL CSearchItemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Play is the main window's, once something was found.
    if (id == static_cast<int>(kPlayId)) {
        // The click counts as handled even when nothing was found, so it does not go on to the
        // base class.
        if (hasRecords_ == 1 && GetParent() != nullptr) {
            GetParent()->SendMessage(WM_COMMAND, wParam, lParam);
        }
        return TRUE;
    }
    if (id == kTimeLineId && HIWORD(wParam) == STN_DBLCLK) {
        OnTimeLineDoubleClick();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
