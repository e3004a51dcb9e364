#pragma once

// The time-line view of found records; its play button sends command 1065 to the main window.

#include <cstdint>
#include <ctime>
#include <vector>

#include "core/BusTypes.h"
#include "winui/Dialog.h"

class CSearchItemDlg : public CDialog {
public:
    explicit CSearchItemDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 307;
    static constexpr UINT kPlayId = 1065;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void SetChannelRows(std::uint16_t channelCount) { channelRows_ = channelCount; }
    void SetRecordTimes(const RecordTimeItem* items, std::int32_t count);
    void SetDate(std::uint32_t seconds) { date_ = seconds; }
    std::uint32_t GetStartTime() const { return date_; }

    std::size_t RecordTimeCount() const { return times_.size(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::uint16_t channelRows_ = 0;
    std::uint32_t date_ = 0;
    std::vector<RecordTimeItem> times_;
};
