/*
 * Turns recorded stretches into bars on a 24-hour axis and reads mouse positions back as times on
 * that axis. SetSegments converts the stretches it keeps to pixel edges and stores them by row, so
 * OnPaint only draws what is stored. The counts decide how many bars of a row are valid; entries
 * past them are stale. Mouse moves pass through WindowProc to the tooltip on their way to the base
 * class.
 */
#include "playback/StaticList.h"

#include <cstdio>

#include "core/LangTable.h"
#include "core/Utilities.h"
#include "winui/DC.h"
#include "winui/GdiObject.h"
#include "winui/User32.h"

namespace {

// A pixel stands for kTimeLineScale minutes, so 60 pixels hold that many hours: at a scale of 2
// the labels are two hours apart and the day is 720 pixels wide.
constexpr int kLabelStep = 60;
constexpr int kDayWidth = 1440 / kTimeLineScale;

// The axis takes the first row height, so RowTop(count) is the lower edge of the last row.
int RowTop(int row) {
    return kTimeLineRowHeight * (row + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CStaticList, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CStaticList::CStaticList() : rowLabel_(GetLangTable().GetLangText(290)) {}

void CStaticList::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // The double click reaches the owner as STN_DBLCLK.
    ModifyStyle(0, SS_NOTIFY);
    EnsureTooltip();
}

void CStaticList::EnsureTooltip() {
    if (tooltip_.m_hWnd != nullptr || m_hWnd == nullptr) {
        return;
    }
    tooltip_.Create(this);
    tooltip_.AddTool(this, "");
    tooltip_.SetTipTextColor(kBarColour);
    tooltip_.Activate(TRUE);
}

int CStaticList::SegmentCount(int row) const {
    return row >= 0 && row < kTimeLineMaxRows ? segmentCounts_[static_cast<std::size_t>(row)] : 0;
}

TimeSegment CStaticList::Segment(int row, int index) const {
    // SegmentCount is 0 for a row out of range, so this one test also keeps a bad row away from
    // the array.
    if (index < 0 || index >= SegmentCount(row)) {
        return {};
    }
    return segments_[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)];
}

void CStaticList::SetSegments(const RecordTimeItem* items, int count) {
    // Only the counts are cleared, so null items or a count of 0 leave every row empty.
    segmentCounts_.fill(0);
    for (int i = 0; items != nullptr && i < count; ++i) {
        const RecordTimeItem& item = items[i];
        // Rows and bars beyond what the control keeps are not stored.
        if (item.channel < 0 || item.channel >= kTimeLineMaxRows) {
            continue;
        }
        const auto row = static_cast<std::size_t>(item.channel);
        int& n = segmentCounts_[row];
        if (n >= kTimeLineMaxSegments) {
            continue;
        }
        const struct tm start = UnixTimeToLocalTm(item.start);
        const struct tm end = UnixTimeToLocalTm(item.end);
        // Seconds are dropped: 08:15:40 to 09:40:10 becomes minutes 495 and 580, which are pixels
        // 317 and 360. The n == 0 flag decides which side of midnight is drawn for a stretch that
        // crosses it.
        segments_[row][static_cast<std::size_t>(n)] = TimeLineSegment(
            start.tm_hour * 60 + start.tm_min, end.tm_hour * 60 + end.tm_min, n == 0);
        ++n;
    }
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CStaticList::GetTimeAtCursor(int* hour, int* minute) {
    // The position belongs to the last message fetched, so a double click gives the spot clicked
    // even if the mouse has moved on. The signed casts keep coordinates left of or above the main
    // screen negative.
    const DWORD position = ::GetMessagePos();
    CPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    ScreenToClient(&point);
    TimeLineTimeAt(point.x, hour, minute);
}

void CStaticList::OnMouseMoved(int x, int y) {
    EnsureTooltip();
    if (tooltip_.m_hWnd == nullptr) {
        return;
    }
    // The tooltip needs the mouse move relayed to it to time its display. Off the axis
    // TimeLineTooltip returns false and the old text stays.
    MSG relay{};
    relay.hwnd = m_hWnd;
    relay.message = WM_MOUSEMOVE;
    relay.lParam = MAKELPARAM(x, y);
    tooltip_.RelayEvent(&relay);
    std::string text;
    if (TimeLineTooltip(x, &text)) {
        tooltipText_ = text;
        tooltip_.UpdateTipText(text.c_str(), this);
    }
}

LRESULT CStaticList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        OnMouseMoved(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CStaticList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBackground);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CPen grey(PS_SOLID, 1, kGrey);
    CPen* oldPen = dc.SelectObject(&grey);
    const int margin = kTimeLineMargin;
    char text[64];

    // The hour labels over the axis.
    dc.MoveTo(10, 18);
    dc.LineTo(margin, 18);
    for (int i = 0; i < 24 / kTimeLineScale; ++i) {
        CRect label(margin + kLabelStep * i - 32, 0, margin + kLabelStep * (i + 1), 19);
        dc.FillSolidRect(&label, kBackground);
        std::snprintf(text, sizeof(text), "%2d:00", i * kTimeLineScale);
        dc.DrawText(text, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
        dc.MoveTo(margin + kLabelStep * i, 18);
        dc.LineTo(margin + kLabelStep * (i + 1), 18);
        dc.FillSolidRect(margin + kLabelStep * i, 14, 1, 5, kGrey);
    }
    CRect last(margin + kDayWidth - 35, 0, margin + kDayWidth + 60, 19);
    std::snprintf(text, sizeof(text), "%2d:00", 24);
    dc.DrawText(text, &last, DT_LEFT | DT_TOP | DT_SINGLELINE);
    dc.FillSolidRect(margin + kDayWidth, 14, 1, 5, kGrey);

    // The marks end just above y and include both ends of the day, which makes 13 at a scale of 2.
    const auto ticks = [&](int y) {
        for (int j = 0; j <= 24 / kTimeLineScale; ++j) {
            dc.FillSolidRect(margin + kLabelStep * j, y - 5, 1, 5, kGrey);
        }
    };
    for (int r = 0; r < rowCount_; ++r) {
        const int top = RowTop(r);
        CRect label(0, top, margin, RowTop(r + 1));
        dc.FillSolidRect(&label, kBackground);
        std::snprintf(text, sizeof(text), "%s %2d", rowLabel_.c_str(), r + 1);
        dc.DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.FillSolidRect(margin, top, 1, kTimeLineRowHeight, kGrey);
        dc.MoveTo(10, top - 1);
        dc.LineTo(margin + kDayWidth, top - 1);
        // SetRowCount has no upper check, so this guard keeps the row inside the arrays.
        if (r < kTimeLineMaxRows) {
            const auto row = static_cast<std::size_t>(r);
            for (int s = 0; s < segmentCounts_[row]; ++s) {
                const TimeSegment& bar = segments_[row][static_cast<std::size_t>(s)];
                dc.FillSolidRect(bar.left, top + 2, bar.right - bar.left, 16, kBarColour);
            }
        }
        ticks(top);
    }
    const int bottom = RowTop(rowCount_);
    dc.MoveTo(10, bottom - 1);
    dc.LineTo(margin + kDayWidth, bottom - 1);
    ticks(bottom);
    dc.SelectObject(oldPen);
}
