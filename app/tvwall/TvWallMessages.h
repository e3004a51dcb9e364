#pragma once

// Window messages between the TV wall's windows and of the decoder search.

#include "recorderpages/UpgradeMessages.h"
#include "winui/WinUser.h"

inline constexpr UINT WM_TVWALL_SELECT = WM_USER + 107;
inline constexpr UINT WM_TVWALL_CLOSED = WM_USER + 108;
inline constexpr UINT WM_TVWALL_DROP = WM_USER + 109;
inline constexpr UINT WM_TVWALL_STOP = WM_USER + 117;
// wParam: the datagram (handed to CMulticastSocket::TakeDatagram), lParam: 140.
inline constexpr UINT WM_DEC_SEARCH_REPLY = WM_USER + 118;
inline constexpr UINT WM_DEC_SEARCH_REDRAW = WM_USER + 119;
// WM_DEC_UPGRADE_STARTED and WM_DEC_UPGRADE_ENDED (WM_USER + 120, 121) come from the upgrade
// page's header.
