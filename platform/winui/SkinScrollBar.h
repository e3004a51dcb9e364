#pragma once

// CSkinScrollBar: one bitmap-skinned scroll bar of a CSkinScrollWnd (see SkinScrollWnd.h for
// the skin's layout). It keeps no scroll state: it draws the scroll information of the
// window it serves (SB_VERT or SB_HORZ) and asks that window to move with WM_VSCROLL or
// WM_HSCROLL, as a window's own scroll bar does: line steps on the arrows and page steps on
// the track (repeating while held: 250 ms, then every 50 ms), SB_THUMBTRACK with the position
// while the thumb is dragged (also in GetScrollInfo's nTrackPos), SB_THUMBPOSITION and
// SB_ENDSCROLL at the release, and the wheel passed on.

#include "winui/Wnd.h"

class CSkinScrollBar : public CWnd {
public:
    static constexpr int kThickness = 16;  // pixels across
    static constexpr int kMinimumThumb = 8;

    // The parts of the bar, also the columns of the skin.
    enum class Part { None, First, Second, Track, Thumb };

    CSkinScrollBar() = default;

    // A child bar of parent at rect, serving window's bar SB_VERT or SB_HORZ.
    BOOL Create(CWnd* parent, const RECT& rect, HWND window, int bar, HBITMAP skin);

    // The thumb's rectangle for the served window's current information; empty when its
    // range does not go beyond its page.
    CRect ThumbRect() const;
    // The position a drag of the thumb's leading edge to `pixel` (along the bar) asks for.
    int PositionAtThumb(int pixel) const;
    Part PartAt(POINT point) const;

    // Redraws the bar from the served window's information.
    void Refresh();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Track {
        int minimum = 0;
        int limit = 0;   // the largest reachable position
        int length = 0;  // pixels between the arrows
        int thumb = 0;   // thumb length in pixels
        int position = 0;
    };
    Track ReadTrack() const;
    int Length() const;
    void Paint(HDC dc);
    void DrawCell(HDC dc, int column, int row, const RECT& target) const;
    void Step(UINT code);
    void StepForPress();
    void OnButtonDown(POINT point);
    void OnButtonUp();
    void OnMove(POINT point);

    HWND window_ = nullptr;
    int bar_ = 0;  // SB_VERT or SB_HORZ
    HBITMAP skin_ = nullptr;
    Part pressed_ = Part::None;
    Part hot_ = Part::None;
    POINT pressPoint_{};
    int dragOffset_ = 0;  // from the thumb's leading edge to the pointer
    int dragPosition_ = 0;
};
