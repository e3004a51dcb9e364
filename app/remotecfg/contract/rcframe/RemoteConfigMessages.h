/*
 * Fixes the numbers by which hosted pages and their frame address each other. All of them lie
 * between WM_USER (0x400) and WM_APP (0x8000), a range whose meaning depends on the receiving
 * window, so a message sent to the wrong window may be ignored or taken for something else. Both
 * groups share one number space, and each value here is distinct. Only numbers are defined: what
 * wParam, lParam and the result mean has to be agreed between the sending page and the handler.
 */
#pragma once

// Window messages between the remote configuration frame and the pages it hosts. Page
// folders include this header through the frame's contract target, never the frame itself.
// Recorder pages use the WM_RC_* messages, IP-camera pages the WM_IPC_* ones; both are sent
// to the page's parent, the frame, unless a comment says otherwise.

#include "winui/WinDef.h"

// clang-format off

// ---- recorder pages ----
inline constexpr UINT WM_RC_MODIFY_PASSWORD = 0x415;
// This and the next value are 1149 and 1150 in decimal, between WM_IPC_UPGRADE_FINISHED (1135) and
// WM_IPC_OPEN_ENCODE (1447). Convert to one base before checking a new number for a clash.
inline constexpr UINT WM_RC_SHOW_MOTION_EDITOR = 0x47D;
inline constexpr UINT WM_RC_SHOW_COVER_EDITOR = 0x47E;
inline constexpr UINT WM_RC_ENTER_DEVICE = 0x4C8;
// Sent by recorder and camera pages alike.
inline constexpr UINT WM_RC_CAPTURE_PICTURE = 0x54D;
inline constexpr UINT WM_RC_SAVE_MOTION_AREA = 0x54E;
// The return from the motion area editor is the case for which IRecorderPage::SetRestoreFlag takes
// 1.
inline constexpr UINT WM_RC_MOTION_EDITOR_BACK = 0x54F;
inline constexpr UINT WM_RC_CONFIG_FILE = 0x564;
inline constexpr UINT WM_RC_SHOW_ALARM_SCHEDULE = 0x784;
// A message of its own, not a WM_COMMAND id.
inline constexpr UINT WM_RC_SCHEDULE_BACK = 2013;
// 0x263B to 0x263E are 9787 to 9790, far above the camera values, which end at 1925.
inline constexpr UINT WM_RC_LINKAGE_BACK = 0x263B;
inline constexpr UINT WM_RC_ADD_USER = 0x263C;
inline constexpr UINT WM_RC_MODIFY_USER = 0x263D;
inline constexpr UINT WM_RC_NETWORK_SAVED = 0x263E;

// ---- IP-camera pages ----
inline constexpr UINT WM_IPC_OPEN_MOTION_AREA = 1033;
inline constexpr UINT WM_IPC_SET_USER_AUTH = 1088;
inline constexpr UINT WM_IPC_UPGRADE_FINISHED = 1135;
// The WM_IPC_OPEN_* values from here to WM_IPC_OPEN_PIR run without a gap from 1447 to 1477.
// WM_IPC_OPEN_MOTION_AREA (1033) lies outside this run, so a range test on it would miss that
// message.
inline constexpr UINT WM_IPC_OPEN_ENCODE = 1447;
inline constexpr UINT WM_IPC_OPEN_NETWORK = 1448;
inline constexpr UINT WM_IPC_OPEN_TIME = 1449;
inline constexpr UINT WM_IPC_OPEN_PTZ = 1450;
inline constexpr UINT WM_IPC_OPEN_RECORD = 1451;
inline constexpr UINT WM_IPC_OPEN_DISK = 1452;
inline constexpr UINT WM_IPC_OPEN_LOG = 1453;
inline constexpr UINT WM_IPC_OPEN_OSD = 1454;
inline constexpr UINT WM_IPC_OPEN_DEVICE_INFO = 1455;
inline constexpr UINT WM_IPC_OPEN_DEFAULT = 1456;
inline constexpr UINT WM_IPC_OPEN_RESTART = 1457;
inline constexpr UINT WM_IPC_OPEN_UPGRADE = 1458;
inline constexpr UINT WM_IPC_OPEN_RUN_STATE = 1459;
inline constexpr UINT WM_IPC_OPEN_VERSION = 1460;
inline constexpr UINT WM_IPC_OPEN_PPPOE = 1461;
inline constexpr UINT WM_IPC_OPEN_DDNS = 1462;
inline constexpr UINT WM_IPC_OPEN_MAIL = 1463;
inline constexpr UINT WM_IPC_OPEN_CAPTURE = 1464;
inline constexpr UINT WM_IPC_OPEN_AUDIO = 1465;
inline constexpr UINT WM_IPC_OPEN_USER = 1466;
inline constexpr UINT WM_IPC_OPEN_ISP = 1467;
inline constexpr UINT WM_IPC_OPEN_PRIVACY_MASK = 1468;
inline constexpr UINT WM_IPC_OPEN_MOTION = 1469;
inline constexpr UINT WM_IPC_OPEN_IO_ALARM = 1470;
inline constexpr UINT WM_IPC_OPEN_FTP = 1471;
inline constexpr UINT WM_IPC_OPEN_WIFI = 1472;
inline constexpr UINT WM_IPC_OPEN_COLOR_TO_BLACK = 1473;
inline constexpr UINT WM_IPC_OPEN_DOME_ISP = 1474;
inline constexpr UINT WM_IPC_OPEN_IR_LIGHT = 1475;
inline constexpr UINT WM_IPC_OPEN_PTZ_ADVANCE = 1476;
inline constexpr UINT WM_IPC_OPEN_PIR = 1477;
// From here on, where a subject has both a GET and a SET message, SET is GET plus one: network is
// 1626 and 1627, PPPoE 1647 and 1648. Whether GET is odd or even varies, so parity does not tell a
// read from a write.
inline constexpr UINT WM_IPC_SET_ENCODE = 1625;
inline constexpr UINT WM_IPC_GET_NETWORK = 1626;
inline constexpr UINT WM_IPC_SET_NETWORK = 1627;
inline constexpr UINT WM_IPC_GET_PTZ = 1628;
inline constexpr UINT WM_IPC_SET_PTZ = 1629;
inline constexpr UINT WM_IPC_GET_RECORD = 1630;
inline constexpr UINT WM_IPC_SET_RECORD = 1631;
inline constexpr UINT WM_IPC_GET_TIME = 1632;
inline constexpr UINT WM_IPC_SET_TIME = 1633;
inline constexpr UINT WM_IPC_GET_DISK_INFO = 1634;
inline constexpr UINT WM_IPC_FORMAT_DISK = 1635;
inline constexpr UINT WM_IPC_GET_FORMAT_STATUS = 1636;
inline constexpr UINT WM_IPC_FIND_LOG = 1637;
// 1638 is skipped, and OSD has no GET message here. The number below a SET is therefore not always
// a GET.
inline constexpr UINT WM_IPC_SET_OSD = 1639;
inline constexpr UINT WM_IPC_GET_DEVICE_INFO = 1640;
inline constexpr UINT WM_IPC_SET_DEVICE_INFO = 1641;
inline constexpr UINT WM_IPC_DEFAULT_OUTPUT = 1642;
inline constexpr UINT WM_IPC_DEFAULT_SETTING = 1643;
inline constexpr UINT WM_IPC_RESTART = 1644;
inline constexpr UINT WM_IPC_GET_RUN_STATE = 1645;
inline constexpr UINT WM_IPC_GET_VERSION = 1646;
inline constexpr UINT WM_IPC_GET_PPPOE = 1647;
inline constexpr UINT WM_IPC_SET_PPPOE = 1648;
inline constexpr UINT WM_IPC_GET_DDNS = 1649;
inline constexpr UINT WM_IPC_SET_DDNS = 1650;
inline constexpr UINT WM_IPC_GET_SMTP = 1651;
inline constexpr UINT WM_IPC_SET_SMTP = 1652;
inline constexpr UINT WM_IPC_GET_AUDIO = 1653;
inline constexpr UINT WM_IPC_SET_AUDIO = 1654;
inline constexpr UINT WM_IPC_GET_ISP = 1655;
inline constexpr UINT WM_IPC_SET_ISP = 1656;
inline constexpr UINT WM_IPC_GET_CAPTURE = 1657;
inline constexpr UINT WM_IPC_SET_CAPTURE = 1658;
inline constexpr UINT WM_IPC_SET_FTP = 1660;
inline constexpr UINT WM_IPC_GET_COLOR_TO_BLACK = 1661;
inline constexpr UINT WM_IPC_SET_COLOR_TO_BLACK = 1662;
inline constexpr UINT WM_IPC_GET_DOME_ISP = 1663;
inline constexpr UINT WM_IPC_SET_DOME_ISP = 1664;
inline constexpr UINT WM_IPC_GET_IR_LIGHT = 1665;
inline constexpr UINT WM_IPC_SET_IR_LIGHT = 1666;
inline constexpr UINT WM_IPC_GET_PTZ_ADVANCE = 1667;
inline constexpr UINT WM_IPC_SET_PTZ_ADVANCE = 1668;
// From here to WM_IPC_SET_SYSTEM there are only SET messages, on even numbers with gaps, so a
// value cannot be worked out from its position in the list.
inline constexpr UINT WM_IPC_SET_UPNP = 1670;
inline constexpr UINT WM_IPC_SET_DAY_NIGHT = 1672;
inline constexpr UINT WM_IPC_SET_SENSOR_ALARM = 1674;
inline constexpr UINT WM_IPC_SET_MOTION_ALARM = 1678;
inline constexpr UINT WM_IPC_SET_VIDEO_LOSS = 1680;
inline constexpr UINT WM_IPC_SET_ALARM_OUTPUT = 1682;
inline constexpr UINT WM_IPC_SET_RELAY_STATE = 1684;
inline constexpr UINT WM_IPC_SET_STORAGE = 1686;
inline constexpr UINT WM_IPC_SET_SYSTEM = 1690;
// Directly follows WM_RC_SHOW_ALARM_SCHEDULE, which is 0x784 or 1924. Moving either by one would
// make a recorder and a camera message collide.
inline constexpr UINT WM_IPC_MOTION_AREA_BACK = 1925;
// clang-format on
