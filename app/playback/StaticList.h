#pragma once

// CStaticList: the time line of the time search: a 24-hour axis with one row per channel and
// the recorded stretches of each channel drawn as bars, and a tooltip that names the hour and
// minute under the mouse. It keeps at most 32 rows of 360 bars; rows past 32 are drawn
// without bars.

#include <array>
#include <cstdint>
#include <string>

#include "core/BusTypes.h"
#include "playback/SearchRules.h"
#include "winui/Static.h"
#include "winui/ToolTipCtrl.h"

class CStaticList : public CStatic {
public:
    static constexpr COLORREF kBarColour = RGB(0, 128, 255);
    static constexpr COLORREF kGrey = RGB(100, 100, 100);
    static constexpr COLORREF kBackground = RGB(50, 58, 81);

    CStaticList();

    void SetRowCount(int count) { rowCount_ = static_cast<std::uint16_t>(count); }
    int RowCount() const { return rowCount_; }
    // Replaces every bar and repaints at once.
    void SetSegments(const RecordTimeItem* items, int count);
    // The time of day under the mouse cursor.
    void GetTimeAtCursor(int* hour, int* minute);

    int SegmentCount(int row) const;
    TimeSegment Segment(int row, int index) const;
    const std::string& TooltipText() const { return tooltipText_; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void EnsureTooltip();
    void OnMouseMoved(int x, int y);

    std::uint16_t rowCount_ = 16;
    std::array<std::array<TimeSegment, kTimeLineMaxSegments>, kTimeLineMaxRows> segments_{};
    std::array<int, kTimeLineMaxRows> segmentCounts_{};
    CToolTipCtrl tooltip_;
    std::string rowLabel_;
    std::string tooltipText_;
};
