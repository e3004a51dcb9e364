#pragma once

// What the two skinned scroll bars (CVScrollbar, CHScrollBar) share: the message they post
// at every button release, and the thumb's arithmetic. A bar is 16 pixels thick with two
// 16-pixel arrows and a 34-pixel thumb that travels from 16 to length - 50, so the track
// used for the ratio is length - 66.

#include "winui/WinDef.h"
#include "winui/WinUser.h"

// Posted to the scrolled window (wParam 0, lParam 0) at every release of the left button on
// a bar.
constexpr UINT WM_SCROLL_DONE = WM_USER + 112;

namespace scroll_thumb {

constexpr int kArrow = 16;
constexpr int kThumb = 34;
constexpr int kThickness = 16;
constexpr int kTrackReserve = 2 * kArrow + kThumb;  // 66

// Track pixels per scroll unit; 0 for a limit of 0 or a bar too short for its parts.
double Ratio(int length, int limit);
// Keeps the thumb between the arrows; on a bar too short for its parts it rests at 16.
int Clamp(int thumb, int length);
// The thumb's leading edge for a scroll position.
int ThumbFor(int length, int position, int limit);
// The position a thumb at `thumb` stands for, within 0 to limit; 0 when the track has no
// length.
int PositionFor(int thumb, int length, int limit);

}  // namespace scroll_thumb

// The scroll limit (the largest reachable position) and position of a window's bar.
struct ScrollPlace {
    int position = 0;
    int limit = 0;
};
ScrollPlace ReadScrollPlace(HWND window, int bar);
