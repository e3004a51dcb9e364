#include "controls/ScrollThumb.h"

#include "winui/ScrollBar.h"

#include <algorithm>

namespace scroll_thumb {

double Ratio(int length, int limit) {
    const int track = length - kTrackReserve;
    if (limit <= 0 || track <= 0) {
        return 0.0;
    }
    return static_cast<double>(track) / limit;
}

int Clamp(int thumb, int length) {
    if (thumb + kThumb > length - kArrow) {
        thumb = length - kArrow - kThumb;
    }
    return std::max(thumb, kArrow);
}

int ThumbFor(int length, int position, int limit) {
    return Clamp(static_cast<int>(Ratio(length, limit) * position) + kArrow, length);
}

int PositionFor(int thumb, int length, int limit) {
    const int track = length - kTrackReserve;
    if (track <= 0 || limit <= 0) {
        return 0;
    }
    const double share = static_cast<double>(thumb - kArrow) / track;
    return std::clamp(static_cast<int>(share * limit), 0, limit);
}

}  // namespace scroll_thumb

ScrollPlace ReadScrollPlace(HWND window, int bar) {
    ScrollPlace place;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (window == nullptr || !::GetScrollInfo(window, bar, &info)) {
        return place;
    }
    const int page = static_cast<int>(info.nPage);
    place.limit = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
    place.position = info.nPos;
    return place;
}
