/*
 * Shows a clock that a one-second timer renews. OnInitDialog places the text control, shows the
 * first time and starts the timer; each tick goes from OnTimer to ShowTime, which reads the clock
 * source and writes the formatted text. The text has no background of its own and lies over the
 * bitmap that OnPaint stretches across the panel.
 */
#include "mainwnd/TimePanel.h"

#include <atomic>
#include <cstdio>

#include "controls/ToolbarBand.h"
#include "winui/DC.h"

namespace {

std::atomic<std::time_t (*)()> g_clockSource{nullptr};

}  // namespace

BEGIN_MESSAGE_MAP(CTimePanel, CDialog)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTimePanel::CTimePanel(CWnd* parent) : CDialog(IDD, parent) {}

// tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000 and 01.
std::string CTimePanel::FormatClock(const std::tm& local) {
    char text[64];
    std::snprintf(text, sizeof(text), " %02d:%02d:%02d\n%04d-%02d-%02d", local.tm_hour,
                  local.tm_min, local.tm_sec, local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

void CTimePanel::SetClockSource(std::time_t (*source)()) {
    g_clockSource = source;
}

BOOL CTimePanel::OnInitDialog() {
    CDialog::OnInitDialog();
    font_.CreateFont(10, 5, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    CRect client;
    GetClientRect(&client);
    if (CWnd* clock = GetDlgItem(1458)) {
        clock->SetFont(&font_);
        clock->SetWindowPos(nullptr, client.right - 140, client.top + 4, 140, 34, SWP_NOZORDER);
        clock->ShowWindow(SW_SHOW);
    }
    ShowTime();
    SetTimer(kClockTimer, 1000, nullptr);
    return TRUE;
}

void CTimePanel::ShowTime() {
    // One load serves both the null test and the call, so a SetClockSource in between cannot put a
    // null under the call.
    std::time_t (*source)() = g_clockSource.load();
    const std::time_t now = source != nullptr ? source() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetDlgItemText(1458, FormatClock(local).c_str());
}

void CTimePanel::OnTimer(UINT_PTR id) {
    if (id == kClockTimer) {
        ShowTime();
        if (CWnd* clock = GetDlgItem(1458)) {
            CRect area;
            clock->GetWindowRect(&area);
            ScreenToClient(&area);
            // OnCtlColor gives the text a null brush, so the old digits would stay under the new
            // ones unless the panel repaints its bitmap there.
            InvalidateRect(&area, TRUE);
            UpdateWindow();
        }
    }
    CDialog::OnTimer(id);
}

void CTimePanel::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    StretchBitmapResource(dc, 235, 0, 0, client.Width(), client.Height());
}

HBRUSH CTimePanel::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(180, 180, 180));
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
