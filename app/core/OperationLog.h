#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The log table C_LOG_INFO of SysLog.mdb, one row per logged event:
//   Log_Time          TEXT     local time "%Y/%m/%d %H:%M:%S" (zero-padded: text order
//                              is time order)
//   Log_Operate_User  TEXT     the user logged in to the program when the row was written
//   Log_Major_Type    INTEGER  LOG_MAJOR_*
//   Log_Minor_Type    INTEGER  LOG_ALARM_* or LOG_OP_*; 0 is never written (searches use
//                              it for every minor type)
//   Log_Content       TEXT     what happened, in the writer's words

inline constexpr std::int32_t LOG_MAJOR_ALARM = 1;
inline constexpr std::int32_t LOG_MAJOR_OPERATION = 2;

// Minor types of LOG_MAJOR_ALARM.
inline constexpr std::int32_t LOG_ALARM_MOTION = 1;
inline constexpr std::int32_t LOG_ALARM_SENSOR = 2;
inline constexpr std::int32_t LOG_ALARM_VIDEO_LOSS = 3;
inline constexpr std::int32_t LOG_ALARM_OTHER = 4;  // searchable only
inline constexpr std::int32_t LOG_ALARM_PIR = 5;

// Minor types of LOG_MAJOR_OPERATION.
inline constexpr std::int32_t LOG_OP_LIVE = 1;
inline constexpr std::int32_t LOG_OP_PTZ = 2;
inline constexpr std::int32_t LOG_OP_REMOTE_REPLAY = 3;
inline constexpr std::int32_t LOG_OP_REMOTE_BACKUP = 4;
inline constexpr std::int32_t LOG_OP_REMOTE_CONFIG = 5;
inline constexpr std::int32_t LOG_OP_REMOTE_CONTROL = 6;  // searchable only
inline constexpr std::int32_t LOG_OP_LIVE_SNAP = 7;
inline constexpr std::int32_t LOG_OP_REPLAY_SNAP = 8;
inline constexpr std::int32_t LOG_OP_LOCAL_RECORD = 9;
inline constexpr std::int32_t LOG_OP_LOCAL_CONFIG = 10;
inline constexpr std::int32_t LOG_OP_DEVICE_MANAGE = 11;
inline constexpr std::int32_t LOG_OP_USER_MANAGE = 12;
inline constexpr std::int32_t LOG_OP_LOG_SEARCH = 13;
inline constexpr std::int32_t LOG_OP_LOGIN = 14;
inline constexpr std::int32_t LOG_OP_EXIT = 15;

struct OperationLogEntry {
    std::int32_t majorType = 0;
    std::int32_t minorType = 0;
    std::string content;
};

// Appends one row to C_LOG_INFO with the current local time and the logged-in user. Any
// thread (the windows' and the recorder's alarm thread). When the database cannot be
// opened the row is lost; the open failure is all that is shown.
void WriteOperationLog(const OperationLogEntry& entry);

// A local date and time in the form of Log_Time.
std::string FormatLogTime(const struct tm& localTime);

// Where the log writer reads the logged-in user's name: the current-user record sets it
// up when it is first used. Until then rows carry an empty name, as that record would
// give. May be called on any thread.
using OperationLogUserSource = std::string (*)();
void SetOperationLogUserSource(OperationLogUserSource source);
