#pragma once

// CAddWeekDay: the start and end of one segment of the week schedule editor, on two "HH:mm"
// pickers. The pickers cannot show 24:00: an end of 23:59 stands for the end of the day.

#include <string>

#include "controls/ButtonST.h"
#include "controls/MyDialog.h"
#include "winui/DateTimeCtrl.h"

class CAddWeekDay : public CMyDialog {
public:
    static constexpr UINT IDD = 386;

    // All four 0: a new segment; otherwise the segment to change.
    CAddWeekDay(CWnd* parent, int startHour, int startMinute, int endHour, int endMinute);

    BOOL OnInitDialog() override;
    // After IDOK: "HH:MM"; the end of the day is "24:00".
    const std::string& StartText() const { return startText_; }
    const std::string& EndText() const { return endText_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    afx_msg void OnBtnOk();
    afx_msg void OnBtnCancel() { EndDialog(IDCANCEL); }
    DECLARE_MESSAGE_MAP()

private:
    int startHour_;
    int startMinute_;
    int endHour_;
    int endMinute_;
    std::string startText_;
    std::string endText_;
    CDateTimeCtrl startPicker_;
    CDateTimeCtrl endPicker_;
    CButtonST okButton_;
    CButtonST cancelButton_;
};
