#pragma once

// CSearchItemDlg: the time search view: the time line of the found records, the start
// date-time picker and Play (command 1065 to the main window, which plays the checked
// channels from the picker's moment to the end of that day).

#include <cstdint>

#include "controls/ButtonST.h"
#include "core/BusTypes.h"
#include "playback/StaticList.h"
#include "winui/DateTimeCtrl.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CSearchItemDlg : public CDialog {
public:
    explicit CSearchItemDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 307;
    static constexpr UINT kPlayId = 1065;
    static constexpr int kTimeLineId = 1062;
    static constexpr int kPickerId = 1063;
    static constexpr int kLabelId = 1068;

    void LayoutControls(std::int32_t extraWidth = 0, std::int32_t extraHeight = 0);
    void SetChannelRows(std::uint16_t channelCount);
    void SetRecordTimes(const RecordTimeItem* items, std::int32_t count);
    // The picker keeps its time of day and takes the date of `seconds`.
    void SetDate(std::uint32_t seconds);
    // The picker's date and time (the recorder's wall clock).
    std::uint32_t GetStartTime() const;

    bool HasRecords() const { return hasRecords_ != 0; }
    CStaticList& TimeLine() { return timeLine_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void OnTimeLineDoubleClick();

    CBrush brush_;
    CStaticList timeLine_;
    CButtonST playButton_;
    CDateTimeCtrl picker_;
    int hasRecords_ = 0;
};
