#pragma once

// What the complex controls (list view, header, tree view, tab, date-time picker, IP address,
// grid) share beside winui/CommCtrl.h. Win32 names and values.

#include "winui/CommCtrl.h"

using LPINT = int*;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) {
    return index << 12;
}

constexpr UINT ODT_HEADER = 100;
constexpr UINT ODT_TAB = 101;
constexpr UINT ODT_LISTVIEW = 102;
