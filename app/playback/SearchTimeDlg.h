#pragma once

// The search conditions pane: calendar, record types and the Search button (command 1055 to
// the main window).

#include <cstdint>
#include <vector>

#include "controls/Calendar.h"
#include "winui/Dialog.h"

class CSearchTimeDlg : public CDialog {
public:
    explicit CSearchTimeDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 265;
    static constexpr UINT kSearchId = 1055;

    void ShowRecordTypes(BOOL show);
    int GetSelectedDay(std::uint32_t* start, std::uint32_t* end);
    std::uint32_t GetRecordTypeMask();
    void SetRecordMonths(const std::uint32_t* monthMasks, std::int32_t monthCount,
                         std::int32_t firstYear, std::int32_t firstMonth);
    void SetSearchDevice(std::int32_t deviceId, int eventSearch);
    bool RecordTypesShown() const { return recordTypesShown_; }
    Calendar& DayCalendar() { return calendar_; }
    // The masks handed over last.
    const std::vector<std::uint32_t>& RecordMonths() const { return monthMasks_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    Calendar calendar_;
    bool recordTypesShown_ = true;
    std::vector<std::uint32_t> monthMasks_;
};
