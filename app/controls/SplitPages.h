#pragma once

// The pages of the video area's split layouts: how many windows a split code shows at once
// and how many pages of the 128 windows it makes, and the "page/pages" label of the live
// toolbar and the playback bar.

#include <cstdint>
#include <string>

struct SplitPages {
    int windowsPerPage = 1;
    int pageCount = 128;
};

// A code outside the table counts as one window a page (page 1 of 128 on the labels).
SplitPages GetSplitPages(std::uint32_t splitModeCode);
// "%d/%d": the page of `firstWindow` (counted from 1) and the page count; page 1 of 128 for
// an unknown code.
std::string SplitPageLabel(std::uint32_t splitModeCode, std::uint16_t firstWindow);
