#pragma once

// The SDK calls that a camera login answers through the camera network library instead of
// the recorder protocol: configuration sessions, the IPC_CFG_* configuration blocks and
// PTZ control. Each takes a login CameraLogins owns.

#include <cstdint>

namespace corvane {

// CORVANE_EnterDVRConfig on a camera: a camera holds no configuration lock, so a session
// opens while the camera answers its heartbeat (1), else -3 (no connection).
int CameraEnterConfig(int deviceHandle, int loginId);
// Bytes read (1 or more), 0 with the SDK's last error set.
int CameraGetIpcConfig(int loginId, unsigned int configId, void* buffer, unsigned int size);
// 1 written, 0 with the last error set. A command without data has no buffer and size 0.
int CameraSetIpcConfig(int loginId, unsigned int configId, const void* buffer, unsigned int size);
// CORVANE_FindDVRLog on a camera: the camera's log entries matching the 52-byte condition
// into `results` (room for 1024 76-byte entries): their count, at most 1024; -1 with the
// last error set when the camera refused, sent a broken reply or did not answer.
int CameraFindLog(int loginId, const char* condition, char* results);
// One PTZ control code with its value (speed, preset or patrol number) on the camera's
// channel: 0 accepted, -1 refused or not answered.
int CameraPtz(int loginId, int channel, int code, std::uint32_t value);

}  // namespace corvane
