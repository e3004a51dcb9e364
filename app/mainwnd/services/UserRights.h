#pragma once

#include <cstdint>

// Rights bits of User_Right, as the main window's CheckUserRight and HasUserRight take them.
// Each guarded feature tests its bit before acting and refuses with its own message when the
// bit is clear.
inline constexpr std::int32_t USER_RIGHT_LIVE = 0x1;
inline constexpr std::int32_t USER_RIGHT_PTZ = 0x2;
inline constexpr std::int32_t USER_RIGHT_REMOTE_REPLAY = 0x4;
inline constexpr std::int32_t USER_RIGHT_REMOTE_BACKUP = 0x8;
inline constexpr std::int32_t USER_RIGHT_REMOTE_CONFIG = 0x10;
inline constexpr std::int32_t USER_RIGHT_REMOTE_CONTROL = 0x20;
inline constexpr std::int32_t USER_RIGHT_REMOTE_LOG_SEARCH = 0x40;
inline constexpr std::int32_t USER_RIGHT_TALK = 0x80;
inline constexpr std::int32_t USER_RIGHT_LIVE_SNAP = 0x100;
inline constexpr std::int32_t USER_RIGHT_REPLAY_SNAP = 0x200;
inline constexpr std::int32_t USER_RIGHT_LOCAL_RECORD = 0x400;
inline constexpr std::int32_t USER_RIGHT_LOCAL_REPLAY = 0x800;
inline constexpr std::int32_t USER_RIGHT_BACKUP = 0x1000;
inline constexpr std::int32_t USER_RIGHT_LOCAL_CONFIG = 0x2000;
inline constexpr std::int32_t USER_RIGHT_LOG_SEARCH = 0x4000;
inline constexpr std::int32_t USER_RIGHT_DEVICE_MANAGE = 0x8000;
inline constexpr std::int32_t USER_RIGHT_MAP = 0x10000;
