#pragma once

// What the firmware upgrade page posts to its parent in decoder mode, without parameters:
// an upgrade started, and it ended (completed, failed or stopped). Every start is followed
// by one end.

#include "winui/WinUser.h"

inline constexpr UINT WM_DEC_UPGRADE_STARTED = WM_USER + 120;
inline constexpr UINT WM_DEC_UPGRADE_ENDED = WM_USER + 121;
