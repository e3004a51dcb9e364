/*
 * Looks a split code up in a table and turns it into a page count and a label.
 */
#include "controls/SplitPages.h"

#include <cstdio>

namespace {

struct SplitRow {
    std::uint32_t code;
    int windowsPerPage;
};

constexpr SplitRow kSplits[] = {
    {0x10000, 1},   {0x20000, 4},    {0x40000, 3},    {0x40001, 6},   {0x80000, 6},
    {0x80001, 9},   {0x100000, 8},   {0x100001, 13},  {0x100002, 16}, {0x400004, 25},
    {0x800003, 36}, {0x1000000, 49}, {0x2000000, 64},
};

constexpr int kLayoutWindows = 128;

}  // namespace

SplitPages GetSplitPages(std::uint32_t splitModeCode) {
    for (const SplitRow& row : kSplits) {
        if (row.code == splitModeCode) {
            // Rounds up so that a partly filled last page counts: 6 windows give (128 + 5) / 6 =
            // 22 pages.
            return {row.windowsPerPage,
                    (kLayoutWindows + row.windowsPerPage - 1) / row.windowsPerPage};
        }
    }
    return {};
}

std::string SplitPageLabel(std::uint32_t splitModeCode, std::uint16_t firstWindow) {
    const SplitPages pages = GetSplitPages(splitModeCode);
    // An unknown code also yields 1 window a page, so the code itself decides. Code 0x80001 with
    // window 20 gives 20 / 9 + 1, "3/15".
    const bool known = pages.windowsPerPage != 1 || splitModeCode == 0x10000;
    char text[32];
    std::snprintf(text, sizeof(text), "%d/%d", known ? firstWindow / pages.windowsPerPage + 1 : 1,
                  pages.pageCount);
    return text;
}
