#pragma once

// The SD card calls of the SDK on a camera login, answered through the camera network
// library's disk requests. Each takes a login CameraLogins owns.

namespace corvane {

// The camera's 968-byte disk information into `buffer`: 0, or -1 with the last error set
// (the buffer is left as it was).
int CameraGetDiskInfo(int loginId, char* buffer);
// Starts a format with the 16-byte format record: 0 started, -1 refused or not answered.
int CameraFormatDisk(int loginId, const char* record);
// The progress of the running format in percent as the camera reports it (100 done), -1
// when it could not be read. `buffer` (8 bytes) goes out at the front of the request.
int CameraFormatStatus(int loginId, const char* buffer);

}  // namespace corvane
