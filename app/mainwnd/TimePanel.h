#pragma once

// The clock panel in the title strip: the local time and date, every second.

#include <ctime>
#include <string>

#include "winui/Dialog.h"
#include "winui/Font.h"

class CTimePanel : public CDialog {
public:
    explicit CTimePanel(CWnd* parent = nullptr);
    static constexpr UINT IDD = 742;
    static constexpr UINT_PTR kClockTimer = 1;

    // " hh:mm:ss\nyyyy-mm-dd" of a local time.
    static std::string FormatClock(const std::tm& local);
    // Where the panel reads the time (tests fix it); null restores the system clock.
    static void SetClockSource(std::time_t (*source)());

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void ShowTime();
    CFont font_;
};
