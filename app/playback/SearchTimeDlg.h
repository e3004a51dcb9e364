#pragma once

// CSearchTimeDlg: the search conditions pane of every search view: the calendar of the day
// to search, the record-type boxes of the event search and the Search button (command 1055
// to the main window, which runs the search).

#include <cstdint>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/Calendar.h"
#include "playback/SearchRules.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CSearchTimeDlg : public CDialog {
public:
    explicit CSearchTimeDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 265;
    static constexpr UINT kSearchId = 1055;
    static constexpr int kMotionId = 1083;
    static constexpr int kSensorId = 1084;
    static constexpr int kAllId = 1085;
    static constexpr int kPirId = 1086;
    static constexpr int kScheduleId = 1088;

    // Shows or hides all five type boxes (hidden for the time, file and backup views).
    void ShowRecordTypes(BOOL show);
    // 00:00:00 and 23:59:59 of the calendar's day on the recorder's clock; 0 without a day.
    int GetSelectedDay(std::uint32_t* start, std::uint32_t* end);
    std::uint32_t GetRecordTypeMask();
    void SetRecordMonths(const std::uint32_t* monthMasks, std::int32_t monthCount,
                         std::int32_t firstYear, std::int32_t firstMonth);
    // Adapts the type boxes to the device (the PIR box of cameras); nothing when `flag` is 0.
    void SetSearchDevice(std::int32_t deviceId, int flag);

    bool RecordTypesShown() const { return recordTypesShown_; }
    bool HasPir() const { return hasPir_ != 0; }
    std::int32_t SearchDevice() const { return searchDevice_; }
    Calendar& DayCalendar() { return calendar_; }
    // The masks handed over last.
    const std::vector<std::uint32_t>& RecordMonths() const { return monthMasks_; }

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
    void OnAllClicked();
    void OnTypeClicked(int id);
    void PlaceTypeBoxes();
    bool Checked(int id);
    void Check(int id, bool on);
    void Show(int id, bool show);

    CBrush brush_;
    CButtonST searchButton_;
    Calendar calendar_;
    std::int32_t searchDevice_ = 0;
    int hasPir_ = 0;
    bool recordTypesShown_ = true;
    std::vector<std::uint32_t> monthMasks_;
};
