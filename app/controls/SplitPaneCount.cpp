/*
 * Maps a split code to its pane count with one switch and no state; two codes share 6, and a code
 * without a case, 0x10000 among them, gives 1.
 */
#include "controls/SplitPaneCount.h"

std::uint8_t GetSplitPaneCount(int splitModeCode) {
    switch (splitModeCode) {
        case 0x20000:
            return 4;
        case 0x40001:
        case 0x80000:
            return 6;
        case 0x80001:
            return 9;
        case 0x100000:
            return 8;
        case 0x100001:
            return 13;
        case 0x100002:
            return 16;
        case 0x400004:
            return 25;
        case 0x800003:
            return 36;
        case 0x1000000:
            return 49;
        case 0x2000000:
            return 64;
        default:
            return 1;
    }
}
