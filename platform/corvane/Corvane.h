#pragma once

// The recorder SDK: sessions with recorders over the recorder protocol (PROTOCOL.md),
// configuration, PTZ, live video and alarms. Flat functions with small-integer handles;
// failures are return codes, the reason is kept per thread for CORVANE_GetLastError.
//
// Result conventions: handles and login ids are 1 or more, 0 or below is a failure; calls
// that answer a yes/no return nonzero for success unless their comment says otherwise.
// Searches: the open call returns a search handle (1 or more, -1 failed); the next call
// returns CORVANE_SEARCH_RECORD (85) while it delivered a record.

#include <cstddef>
#include <cstdint>

#include "corvane/RecorderProtocol.h"

namespace CORVANE {

// Recorder date and time: the recorder's wall clock, no zone.
struct _qv_time_ {
    std::uint8_t second;
    std::uint8_t minute;
    std::uint8_t hour;
    std::uint8_t reserved;
    std::uint8_t day;    // 1-31
    std::uint8_t month;  // 0-11
    std::uint16_t year;  // years since 1900
};
static_assert(sizeof(_qv_time_) == 8);

// A date on which the recorder has recordings.
struct _qv_date_ {
    std::uint8_t day;    // 1-31
    std::uint8_t month;  // 1-12
    std::uint16_t year;  // full year
};
static_assert(sizeof(_qv_date_) == 4);
static_assert(offsetof(_qv_date_, year) == 2);

struct _corvane_clientinfo {
    std::int32_t channel;     // 0-based
    std::int32_t streamKind;  // 0 main stream, 1 sub stream
    std::int32_t reserved;
};
static_assert(sizeof(_corvane_clientinfo) == 12);

// A recorded file. The file operations name a file by channel, start and end alone, so
// callers may hand back records whose other words they did not keep.
struct _corvane_rec_file {
    std::uint32_t channel;
    std::uint32_t locked;  // 1 locked
    _qv_time_ start;
    _qv_time_ end;
    std::uint32_t fileIndex;  // 24: the recorder's number of the file
    std::uint32_t sizeBytes;  // 28
    std::uint32_t kind;       // 32: its record type (one CORVANE_RECORD_* bit)
};
static_assert(sizeof(_corvane_rec_file) == 36);
static_assert(offsetof(_corvane_rec_file, start) == 8);
static_assert(offsetof(_corvane_rec_file, fileIndex) == 24);

// A stretch of continuous recording.
struct _corvane_rec_time {
    std::uint32_t channel;
    _qv_time_ start;
    _qv_time_ end;
};
static_assert(sizeof(_corvane_rec_time) == 20);

struct _corvane_rec_event {
    std::uint32_t channel;
    _qv_time_ start;
    _qv_time_ end;
    std::uint32_t eventType;  // one CORVANE_RECORD_* bit
};
static_assert(sizeof(_corvane_rec_event) == 24);
static_assert(offsetof(_corvane_rec_event, eventType) == 20);

// Record types of files and events, and the event search's type mask.
inline constexpr unsigned int CORVANE_RECORD_MANUAL = 0x1;
inline constexpr unsigned int CORVANE_RECORD_SCHEDULE = 0x2;
inline constexpr unsigned int CORVANE_RECORD_MOTION = 0x4;
inline constexpr unsigned int CORVANE_RECORD_SENSOR = 0x8;

using _corvane_deviceinfo = corvane::RecDeviceInfo;

// Handed by value to the frame callbacks: fourteen 32-bit words.
struct _corvane_frame_info {
    std::uint32_t size;          // word 0: 56
    std::uint32_t channel;       // word 1
    std::uint32_t frameType;     // word 2: corvane::RecFrameType
    std::uint32_t dataLength;    // word 3
    std::uint32_t keyFrame;      // word 4
    std::uint32_t width;         // word 5
    std::uint32_t height;        // word 6
    std::uint32_t frameRate;     // word 7, passed on to the decoder
    std::uint32_t streamFlags;   // word 8: 0x40 main stream, 0x80 sub stream
    std::uint32_t reserved9;     // word 9
    std::uint32_t timestampLow;  // words 10-11: microseconds, low word first
    std::uint32_t timestampHigh;
    std::uint32_t reserved12;
    std::uint32_t reserved13;
};
static_assert(sizeof(_corvane_frame_info) == 56);
static_assert(offsetof(_corvane_frame_info, channel) == 4);
static_assert(offsetof(_corvane_frame_info, timestampLow) == 40);

// One point of a PTZ cruise.
struct _qv_cruise_point_info {
    std::int32_t preset;  // 0-based
    std::int32_t speed;   // 1-8
    std::int32_t dwellSeconds;
};
static_assert(sizeof(_qv_cruise_point_info) == corvane::kCruisePointBytes);

// Device types of CORVANE_CreateDeviceHandle.
inline constexpr int CORVANE_DEVICE_RECORDER = 0;
inline constexpr int CORVANE_DEVICE_IPCAMERA = 1;

// CORVANE_GetLastError codes.
enum CorvaneError {
    CORVANE_ERR_NONE = 0,
    CORVANE_ERR_NOT_INITIALISED = 1,
    CORVANE_ERR_INVALID_HANDLE = 2,
    CORVANE_ERR_INVALID_PARAMETER = 3,
    CORVANE_ERR_CONNECT_FAILED = 4,
    CORVANE_ERR_BAD_LOGIN = 5,
    CORVANE_ERR_REFUSED = 6,
    CORVANE_ERR_TIMEOUT = 7,
    CORVANE_ERR_PROTOCOL = 8,
    CORVANE_ERR_NOT_CONNECTED = 9,  // the device dropped; a reconnect may bring it back
    CORVANE_ERR_NO_RIGHT = 10,
    CORVANE_ERR_NOT_FOUND = 11,
    CORVANE_ERR_BUFFER_TOO_SMALL = 12,
    CORVANE_ERR_OLD_PASSWORD = 13,
    CORVANE_ERR_UNSUPPORTED = 14,  // device type not served yet (IP cameras)
    CORVANE_ERR_FILE = 15,
    CORVANE_ERR_AUDIO = 16,  // an audio frame or format the codecs refuse
    CORVANE_ERR_BUSY = 31,
};

// Runs on an SDK thread, one per stream; never after CORVANE_StopLivePlay has returned.
using LiveDataCallBack = void (*)(int playHandle, _corvane_frame_info info, const char* data,
                                  void* user);
// Runs on the playback's SDK thread; never after CORVANE_StopPlayBack has returned.
using PlayDataCallBack = void (*)(int playHandle, _corvane_frame_info info, const char* data,
                                  void* user);
// Runs on the talk's SDK thread; never after CORVANE_StopVoiceCom has returned.
using VoiceDataCallBack = void (*)(_corvane_frame_info info, const char* data, void* user);
// Runs on an SDK thread of the login's session. command 0: alarm entries of 16 bytes;
// command 1: record-status entries of 8 bytes. Returns 1.
using DVRMessageCallBack = int (*)(int command, int loginId, char* buffer, unsigned int length,
                                   void* user);

// ---- lifetime and sessions -------------------------------------------------------------

int CORVANE_Init();
// Logs every session out, stops every stream and joins every SDK thread. Harmless without
// CORVANE_Init.
void CORVANE_Cleanup();
// Connect wait per attempt and number of attempts of a login.
int CORVANE_SetConnectTime(unsigned int waitMs, unsigned int tryTimes);
// enable nonzero: a session that loses its connection logs in again every intervalMs, and
// its live streams and alarm channels resume.
int CORVANE_SetReconnect(unsigned int intervalMs, int enable);
int CORVANE_CreateDeviceHandle(int deviceType);
int CORVANE_Login(int deviceHandle, const char* address, std::uint16_t port, const char* user,
                  const char* password, _corvane_deviceinfo* info);
// Also harmless with a failed login's result.
int CORVANE_Logout(int deviceHandle, int loginId);
int CORVANE_GetLastError();
// 0 recorder, 1 IP camera.
int CORVANE_Get_Device_Type(int deviceHandle, int loginId);
// Nonzero while the session is connected.
int CORVANE_GetDeviceStatus(int deviceHandle, int loginId);
int CORVANE_GetDeviceInfo(int deviceHandle, int loginId, _corvane_deviceinfo* info);

// ---- configuration ---------------------------------------------------------------------

// -1 someone else is editing, -2 no right, -3 no connection, -4 invalid parameter; 1 opened.
int CORVANE_EnterDVRConfig(int deviceHandle, int loginId);
int CORVANE_ExitDVRConfig(int deviceHandle, int loginId);
// channel -1: the whole block with its 12-byte header; 0..: that channel's item. flag 0
// current values, 1 factory defaults. 1 with *bytesReturned set, else 0.
int CORVANE_GetDVRConfig(int deviceHandle, int loginId, unsigned int configId, int channel,
                         void* buffer, unsigned int size, unsigned int* bytesReturned, int flag);
int CORVANE_SetDVRConfig(int deviceHandle, int loginId, unsigned int configId, int channel,
                         const void* buffer, unsigned int size);
// Bytes read (1 or more), 0 on failure.
int CORVANE_IPCGetIPCConfig(int deviceHandle, int loginId, unsigned int configId, void* buffer,
                            unsigned int size);
int CORVANE_IPCSetIPCConfig(int deviceHandle, int loginId, unsigned int configId,
                            const void* buffer, unsigned int size);
int CORVANE_GetConfigFile(int deviceHandle, int loginId, const char* path);
int CORVANE_SetConfigFile(int deviceHandle, int loginId, const char* path);
// record: old password[36], new password[36]. 0 changed, 13 old password wrong, -1 failed.
int CORVANE_ModifyPassword(int loginId, unsigned int configId, int channel, const void* record,
                           unsigned int size);
// 92-byte account records {char user[32], char password[32], u32 level, u32 rights,
// u8 reserved[20]}; the buffer holds 64 of them. Nonzero with the byte count on success.
int CORVANE_GetAllUserInfo(int loginId, void* buffer, unsigned int* bytesReturned);
int CORVANE_SetAllUserInfo(int loginId, const void* records, int count);
int CORVANE_SyncTime(int deviceHandle, int loginId, const char* server, unsigned int size);
int CORVANE_ChangTime(int deviceHandle, int loginId, std::uint64_t unixSeconds);
// condition: 52 bytes; results: room for 1024 entries of 76 bytes. Entries written, 0 none,
// -1 failed.
int CORVANE_FindDVRLog(int deviceHandle, int loginId, const char* condition, char* results);
// 968 bytes; 0 on success.
int CORVANE_GetHardDiskInfo(int deviceHandle, int loginId, char* buffer);
// 16-byte format record; 0 when the format started.
int CORVANE_HardDiskFormat(int deviceHandle, int loginId, const char* record);
// 8-byte buffer; the progress in percent (100 done), -1 failed. A recorder's progress above
// 100 is reported as 100; a camera's as it stands.
int CORVANE_HardDiskFormatStatus(int deviceHandle, int loginId, char* buffer);

int CORVANE_GetVideoEffect(int deviceHandle, int loginId, int channel, unsigned int* brightness,
                           unsigned int* contrast, unsigned int* saturation, unsigned int* hue,
                           unsigned int* sharpness);
int CORVANE_GetDefaultVideoEffect(int deviceHandle, int loginId, unsigned int* brightness,
                                  unsigned int* contrast, unsigned int* saturation,
                                  unsigned int* hue, unsigned int* sharpness);
int CORVANE_SetVideoEffect(int deviceHandle, int loginId, int channel, unsigned int brightness,
                           unsigned int contrast, unsigned int saturation, unsigned int hue,
                           unsigned int sharpness);
int CORVANE_SaveVideoEffect(int deviceHandle, int loginId, int channel, unsigned int brightness,
                            unsigned int contrast, unsigned int saturation, unsigned int hue,
                            unsigned int sharpness);

// ---- PTZ: 0 done, -1 refused or no connection, -4 invalid parameter ----------------------

int CORVANE_PTZControl_Other(int deviceHandle, int loginId, int channel, int command, int speed);
int CORVANE_PTZPreset_Other(int deviceHandle, int loginId, int channel, int command, int number);
int CORVANE_PTZCruise_Other(int deviceHandle, int loginId, int channel, int command,
                            std::uint8_t number);
// Nonzero when the recorder stored the cruise.
int CORVANE_PTZSetCruise_Other(int deviceHandle, int loginId, int channel, std::uint8_t cruise,
                               const _qv_cruise_point_info* points, std::uint16_t count);
// Speed of the next track or auto-scan command of this device handle.
int CORVANE_PTZAutoSpeed(int deviceHandle, int speed);
int CORVANE_PTZTrack_Other(int deviceHandle, int loginId, int channel, int command);
int CORVANE_PTZAutoScan_Other(int deviceHandle, int loginId, int channel, int command);

// ---- live ------------------------------------------------------------------------------

// Play handle (1 or more); -2 when the recorder has no free stream, -1 on other failures.
int CORVANE_LivePlay(int deviceHandle, int loginId, _corvane_clientinfo info,
                     LiveDataCallBack callback, void* user);
// 0 stopped; -1 unknown handle. No callback of the stream runs after it returns.
int CORVANE_StopLivePlay(int deviceHandle, int playHandle);
// Records the channel's live stream (streamKind 0 main, 1 sub) to AVI files in `folder`,
// starting a new file every packSeconds (0: one file). 1 started, -1 failed. On an IP
// camera the recording takes the frames of the channel's play when one runs; otherwise it
// opens the channel itself, and a play of it finds no free stream until the recording
// stops.
int CORVANE_StartLiveRecord(int deviceHandle, int loginId, int channel, unsigned int streamKind,
                            unsigned int reserved, unsigned int packSeconds, const char* folder,
                            const char* name);
// 1 stopped, 0 nothing was recording. `deviceRef` is the caller's own number of the device.
int CORVANE_StopLiveRecord(int deviceHandle, int deviceRef, int channel, int loginId);

// ---- alarms ----------------------------------------------------------------------------

int CORVANE_SetDVRMessageCallBack(int deviceHandle, DVRMessageCallBack callback, void* user);
// Alarm channel handle (1 or more), 0 on failure.
int CORVANE_SetupAlarmChan(int deviceHandle, int loginId);
int CORVANE_CloseAlarmChan(int deviceHandle, int alarmHandle);

// ---- record search ---------------------------------------------------------------------
// Times are the recorder's wall clock. A search asks the recorder once, when it is opened;
// the next calls hand out what it answered, in the recorder's order (by start time).

inline constexpr int CORVANE_SEARCH_RECORD = 85;  // next: a record was delivered
inline constexpr int CORVANE_SEARCH_END = 86;     // next: no more records

// Every date with recordings, ascending.
int CORVANE_FindRecDate(int deviceHandle, int loginId);
int CORVANE_FindNextRecDate(int deviceHandle, int searchHandle, _qv_date_* date);
// Files of a channel that overlap [start, end).
int CORVANE_FindFile(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                     const _qv_time_* end);
int CORVANE_FindNextFile(int deviceHandle, int searchHandle, _corvane_rec_file* file);
// Event records of a channel overlapping [start, end) whose type is in eventTypeMask.
int CORVANE_FindEvent(int deviceHandle, int loginId, int channel, unsigned int eventTypeMask,
                      const _qv_time_* start, const _qv_time_* end);
int CORVANE_FindNextEvent(int deviceHandle, int searchHandle, _corvane_rec_event* event);
// The channel's continuous recording within [start, end), cut to it.
int CORVANE_FindTime(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                     const _qv_time_* end);
int CORVANE_FindNextTime(int deviceHandle, int searchHandle, _corvane_rec_time* time);
// Each closes a search of its own kind: 1 closed, 0 unknown handle.
int CORVANE_FindRecDateClose(int deviceHandle, int searchHandle);
int CORVANE_FindClose(int deviceHandle, int searchHandle);
int CORVANE_FindEventClose(int deviceHandle, int searchHandle);
int CORVANE_FindTimeClose(int deviceHandle, int searchHandle);

// ---- file operations -------------------------------------------------------------------
// `files` holds `count` found-file records; each names a file by channel, start and end.
// 0 when every file was done; n above 0 when n files were not (unknown, or locked for a
// delete: the recorder never deletes a locked file); -1 failed (no connection, no right,
// bad arguments).

int CORVANE_LockFile(int deviceHandle, int loginId, const _corvane_rec_file* files, int count);
int CORVANE_UnlockFile(int deviceHandle, int loginId, const _corvane_rec_file* files, int count);
int CORVANE_DeleteRecFile(int deviceHandle, int loginId, const _corvane_rec_file* files, int count);

// ---- playback --------------------------------------------------------------------------

// CORVANE_PlayBackControl commands and their values.
inline constexpr unsigned int CORVANE_PLAY_PAUSE = 0;     // value 0
inline constexpr unsigned int CORVANE_PLAY_FORWARD = 1;   // speed step 4-10: 1/4x .. 16x
inline constexpr unsigned int CORVANE_PLAY_BACKWARD = 2;  // speed step 9-11: 8x, 16x, 32x
inline constexpr unsigned int CORVANE_PLAY_RESUME = 3;    // value 0: forward at normal speed
inline constexpr unsigned int CORVANE_PLAY_STEP = 5;      // value 0: paused, one frame on
inline constexpr unsigned int CORVANE_PLAY_SEEK = 10;     // value: recorder seconds since 1970

// Plays [start, end) of `count` channels (1-64) of the login's recorder together on one
// playback handle (1 or more); -1 failed (CORVANE_ERR_BUSY when the recorder has no free
// playback, CORVANE_ERR_NOT_CONNECTED when the device is not connected). A null end plays
// 24 hours on. Frames come like live frames, with the recorder's time stamps: per channel
// its video format, then its audio format when it has audio, then frames. The playback
// starts delivering once a callback is set.
int CORVANE_PlayBackByTime(int deviceHandle, int loginId, const int* channels, int count,
                           const _qv_time_* start, const _qv_time_* end, void* reserved);
int CORVANE_SetPlayDataCallBack(int deviceHandle, int playHandle, PlayDataCallBack callback,
                                void* user);
// 1 when the recorder accepted the command (frames after it follow it), 0 otherwise.
// `outValue` may be null; it receives 0. Not to be called from inside the frame callback.
int CORVANE_PlayBackControl(int deviceHandle, int playHandle, unsigned int command,
                            unsigned int value, unsigned int* outValue);
// The time of the last video frame delivered: 1 with *time set, 0 before the first frame.
int CORVANE_GetPlayBackOsdTime(int deviceHandle, int playHandle, _qv_time_* time);
// 1 stopped, 0 unknown handle. No callback of the playback runs after it returns.
int CORVANE_StopPlayBack(int deviceHandle, int playHandle);

// ---- download --------------------------------------------------------------------------

// Copies [start, end) of a channel's recordings into an AVI file at `path` (H.264, with
// the channel's audio). Download handle (1 or more); -1 failed (CORVANE_ERR_NOT_FOUND when
// nothing is recorded in the span, CORVANE_ERR_FILE when the file cannot be written or
// exists already: an existing file is never replaced).
int CORVANE_GetFileByTime(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                          const _qv_time_* end, const char* path);
// Percent done, 0-100; 100 only once every frame arrived and the file is closed. 0 for an
// unknown handle.
int CORVANE_GetDownloadPos(int deviceHandle, int downloadHandle);
// The device handle's latest download: 1 running, 0 ended (complete or stopped; also when
// there is none), -1 failed (connection lost, bad data, file error, or the start failed).
// A completed download answers 1 until CORVANE_GetDownloadPos has reported its 100.
int CORVANE_GetDownLoadStatus(int deviceHandle);
// Ends the download and closes its file, which stays a valid AVI of what arrived; frees
// the handle. 1 stopped, 0 unknown handle.
int CORVANE_StopGetFile(int deviceHandle, int downloadHandle);

// ---- firmware upgrade ------------------------------------------------------------------

// Sends the firmware file at `path` to the login's recorder on a data connection of its own
// and a thread of its own; the recorder updates itself once it holds the whole file. Needs
// the configuration right. Upgrade handle (1 or more); -1 failed (CORVANE_ERR_FILE for a file
// that cannot be read, is empty or above 256 MiB; CORVANE_ERR_REFUSED, _NO_RIGHT or _BUSY as
// the recorder answered). An IP camera's login upgrades through the camera library
// (CORVANE_ERR_BUSY while one runs on the login).
int CORVANE_Upgrade(int deviceHandle, int loginId, const char* path);
// Percent of the file the recorder holds, 0-100 (100 only once it holds all of it); an IP
// camera's progress in blocks of 25600 bytes (every block once it reported 100); -1 once
// the upload failed, and for an unknown handle.
int CORVANE_GetUpgradeProgress(int deviceHandle, int upgradeHandle);
// Ends the upload (a running one stops; the recorder drops what it got) and frees the
// handle. An IP camera's upload is not cut short: it ends with the camera or the login.
// 1 closed, 0 unknown handle.
int CORVANE_CloseUpgradeHandle(int deviceHandle, int upgradeHandle);

// ---- talk and audio codecs -------------------------------------------------------------

// mode 1: two-way talk with the recorder, one per login. The recorder's audio reaches
// `callback` (may be null): first its format (frame type 7, a WAVEFORMATEX), then frames of
// type 3 of at most 1600 samples. Talk handle (1 or more); -1 failed.
int CORVANE_StartVoiceCom(int deviceHandle, int loginId, int mode, VoiceDataCallBack callback,
                          void* user);
// Sends one encoded frame (1-131072 bytes) to the recorder: 1 sent, 0 not.
int CORVANE_VoiceComSendData(int deviceHandle, int loginId, const char* data, unsigned int length);
// 1 stopped, 0 no talk on that login.
int CORVANE_StopVoiceCom(int deviceHandle, int loginId);

// G.711 A-law (format tag 6) and IMA-ADPCM (tag 17), 8 kHz mono, to and from 16-bit PCM.
// `waveFormat` is a WAVEFORMATEX of `formatBytes` bytes, as format frames carry it. Encoders
// and decoders share one handle table: CORVANE_ReleaseAudioDecoder releases either. Handle
// 1 or more; -1 failed (CORVANE_ERR_AUDIO).
int CORVANE_InitAudioEncoder(int deviceHandle, const char* waveFormat, int formatBytes);
int CORVANE_InitAudioDecoder(int deviceHandle, const char* waveFormat, int formatBytes);
// At most 3200 bytes (1600 samples) of PCM; the output needs 1620 bytes for A-law and 840
// for IMA-ADPCM, so a chunk that would encode to more is refused. 1 done with *outBytes
// set; 0 refused, nothing written.
int CORVANE_EncodeAudioFrame(int deviceHandle, int encoder, const char* pcm, int pcmBytes,
                             char* out, int* outBytes);
// One frame to PCM of at most 3200 bytes; a frame that decodes to more is refused. 1 done
// with *outBytes set; 0 refused, nothing written.
int CORVANE_DecodeAudioFrame(int deviceHandle, int decoder, const char* data, int dataBytes,
                             char* out, int* outBytes);
// 1 released, 0 unknown handle.
int CORVANE_ReleaseAudioDecoder(int deviceHandle, int handle);

}  // namespace CORVANE
