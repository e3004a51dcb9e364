#pragma once

// The recorder protocol spoken between the recorder SDK stand-in and a recorder (devsim).
// PROTOCOL.md beside this file describes it; every constant and wire record lives here, and
// both peers include this header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "camproto/CameraProtocol.h"

namespace corvane {

// ---- framing ---------------------------------------------------------------------------

// The camera protocol's 16-byte header (camproto::CameraMsgHeader) with the recorder's use
// of its reserved bytes 9-15, little-endian.
struct RecMsgHeader {
    std::uint16_t command;
    std::uint16_t subId;
    std::uint32_t payloadLength;  // bytes that follow this header, at most kRecMaxPayloadBytes
    std::uint8_t result;          // replies: RecResult; requests and pushes: 0
    std::uint8_t flags;           // kRecFlagMore
    std::uint16_t reserved;       // 0
    std::uint32_t sequence;       // chosen by the requester, echoed by the reply; 0 in pushes
};
static_assert(sizeof(RecMsgHeader) == 16);
static_assert(offsetof(RecMsgHeader, payloadLength) == 4);
static_assert(offsetof(RecMsgHeader, result) == 8);
static_assert(offsetof(RecMsgHeader, flags) == 9);
static_assert(offsetof(RecMsgHeader, sequence) == 12);

inline constexpr std::size_t kRecHeaderBytes = camproto::kHeaderBytes;
inline constexpr std::uint32_t kRecMaxPayloadBytes = camproto::kMaxPayloadBytes;
// A message longer than one payload travels as fragments: every fragment but the last has
// kRecFlagMore set, all carry the same command, sub-id and sequence. The joined message may
// not exceed kRecMaxMessageBytes.
inline constexpr std::uint8_t kRecFlagMore = 0x01;
inline constexpr std::uint8_t kRecKnownFlags = kRecFlagMore;
inline constexpr std::uint32_t kRecMaxMessageBytes = 4 * 1024 * 1024;

inline constexpr std::uint32_t kRecProtocolVersion = 1;

// ---- commands --------------------------------------------------------------------------
// 0xC0xx session, 0xC1xx configuration and maintenance, 0xC2xx PTZ, 0xC3xx alarms,
// 0xC4xx record search and file operations, 0xE0xx data connections.

enum RecCommand : std::uint16_t {
    REC_CMD_LOGIN = 0xC001,
    REC_CMD_LOGOUT = 0xC002,
    REC_CMD_HEARTBEAT = 0xC003,
    REC_CMD_GET_DEVICE_INFO = 0xC004,
    REC_CMD_GET_DEVICE_STATUS = 0xC005,

    REC_CMD_ENTER_CONFIG = 0xC101,
    REC_CMD_EXIT_CONFIG = 0xC102,
    REC_CMD_GET_CONFIG = 0xC103,
    REC_CMD_SET_CONFIG = 0xC104,
    REC_CMD_GET_IPC_CONFIG = 0xC105,
    REC_CMD_SET_IPC_CONFIG = 0xC106,
    REC_CMD_GET_CONFIG_FILE = 0xC107,
    REC_CMD_SET_CONFIG_FILE = 0xC108,
    REC_CMD_MODIFY_PASSWORD = 0xC109,
    REC_CMD_GET_ALL_USERS = 0xC10A,
    REC_CMD_SET_ALL_USERS = 0xC10B,
    REC_CMD_SYNC_TIME = 0xC10C,
    REC_CMD_SET_TIME = 0xC10D,
    REC_CMD_FIND_LOG = 0xC10E,
    REC_CMD_GET_DISK_INFO = 0xC10F,
    REC_CMD_FORMAT_DISK = 0xC110,
    REC_CMD_FORMAT_STATUS = 0xC111,
    REC_CMD_GET_VIDEO_EFFECT = 0xC112,
    REC_CMD_GET_DEFAULT_VIDEO_EFFECT = 0xC113,
    REC_CMD_SET_VIDEO_EFFECT = 0xC114,
    REC_CMD_SAVE_VIDEO_EFFECT = 0xC115,

    REC_CMD_PTZ_CONTROL = 0xC201,
    REC_CMD_PTZ_PRESET = 0xC202,
    REC_CMD_PTZ_CRUISE = 0xC203,
    REC_CMD_PTZ_SET_CRUISE = 0xC204,
    REC_CMD_PTZ_AUTO_SPEED = 0xC205,
    REC_CMD_PTZ_TRACK = 0xC206,
    REC_CMD_PTZ_AUTO_SCAN = 0xC207,

    REC_CMD_ALARM_SETUP = 0xC301,
    REC_CMD_ALARM_CLOSE = 0xC302,
    REC_CMD_ALARM_PUSH = 0xC380,  // recorder -> client, unsolicited

    REC_CMD_FIND_DATES = 0xC401,
    REC_CMD_FIND_FILES = 0xC402,
    REC_CMD_FIND_EVENTS = 0xC403,
    REC_CMD_FIND_TIMES = 0xC404,
    REC_CMD_LOCK_FILES = 0xC405,
    REC_CMD_UNLOCK_FILES = 0xC406,
    REC_CMD_DELETE_FILES = 0xC407,

    // Data connections: the first message is REC_DATA_OPEN, the second names the kind.
    REC_DATA_OPEN = 0xE000,
    REC_DATA_LIVE = 0xE001,
    REC_DATA_PLAYBACK = 0xE002,
    REC_DATA_DOWNLOAD = 0xE003,
    REC_DATA_TALK = 0xE004,
    REC_DATA_UPGRADE = 0xE005,
    // Traffic of an open data connection.
    REC_DATA_FRAME = 0xE080,             // recorder -> client: live, playback, download, talk
    REC_DATA_PLAYBACK_CONTROL = 0xE081,  // client -> recorder on a playback connection; answered
    REC_DATA_IDLE = 0xE082,              // recorder -> client: nothing was sent for a second
    REC_DATA_END = 0xE083,               // recorder -> client: playback or download at its end
    REC_DATA_TALK_AUDIO = 0xE084,        // client -> recorder on a talk connection
    REC_DATA_UPGRADE_CHUNK = 0xE085,     // client -> recorder on an upgrade connection; answered
};

// Data connection kinds after REC_DATA_OPEN.
inline constexpr std::uint16_t kRecDataKindFirst = 0xE001;
inline constexpr std::uint16_t kRecDataKindLast = 0xE07F;
// A data connection over which the recorder sent nothing for this long gets REC_DATA_IDLE.
inline constexpr int kRecDataIdleMs = 1000;

// ---- results ---------------------------------------------------------------------------

enum RecResult : std::uint8_t {
    REC_OK = 0,
    REC_ERR_BAD_LOGIN = 1,      // unknown user or wrong password
    REC_ERR_REFUSED = 2,        // the recorder will not do it
    REC_ERR_NO_RIGHT = 3,       // the account lacks the right
    REC_ERR_BUSY = 4,           // another client holds the configuration, or no free stream
    REC_ERR_BAD_PARAMETER = 5,  // channel, id or size out of range
    REC_ERR_NOT_FOUND = 6,      // id not served
    REC_ERR_NOT_LOGGED_IN = 7,  // no login on this connection, or unknown link id
    REC_ERR_UNKNOWN_COMMAND = 8,
    REC_ERR_OLD_PASSWORD = 13,  // password change: the old password is wrong
};

// ---- session records -------------------------------------------------------------------

inline constexpr std::size_t kRecUserBytes = 32;
inline constexpr std::size_t kRecPasswordBytes = 32;

// REC_CMD_LOGIN request.
struct RecLoginRequest {
    char user[32];
    char password[32];
    std::uint32_t protocolVersion;
    std::uint32_t reserved;
};
static_assert(sizeof(RecLoginRequest) == 72);

inline constexpr std::size_t kDeviceInfoBytes = 296;

// The recorder's device information (`_corvane_deviceinfo`, 296 bytes). Bytes 0, 1, 2, 3,
// 10 and 19 are read by the program; the rest is this protocol's.
struct RecDeviceInfo {
    std::uint8_t channelCount;       // 0
    std::uint8_t audioChannelCount;  // 1
    std::uint8_t alarmInputCount;    // 2
    std::uint8_t alarmOutputCount;   // 3
    std::uint8_t diskCount;          // 4
    std::uint8_t reserved5[5];
    std::uint8_t extraChannelCount;  // 10: channel count = byte 0 + byte 10
    std::uint8_t reserved11[8];
    std::uint8_t deviceTypeCode;      // 19
    char serialNumber[48];            // 20
    char deviceName[64];              // 68
    char firmwareVersion[32];         // 132
    char hardwareVersion[32];         // 164
    std::uint32_t videoStandardMask;  // 196: bit 0 NTSC, bit 1 PAL
    std::uint8_t reserved200[96];
};
static_assert(sizeof(RecDeviceInfo) == kDeviceInfoBytes);
static_assert(offsetof(RecDeviceInfo, extraChannelCount) == 10);
static_assert(offsetof(RecDeviceInfo, deviceTypeCode) == 19);
static_assert(offsetof(RecDeviceInfo, deviceName) == 68);
static_assert(offsetof(RecDeviceInfo, videoStandardMask) == 196);

// REC_CMD_LOGIN reply: u32 link id, u32 protocol version, u32 heartbeat ms, device info.
inline constexpr std::size_t kRecLoginReplyBytes = 12 + kDeviceInfoBytes;

// ---- frames ----------------------------------------------------------------------------

enum RecFrameType : std::uint32_t {
    REC_FRAME_VIDEO = 1,
    REC_FRAME_AUDIO = 2,
    REC_FRAME_TALK_AUDIO = 3,
    REC_FRAME_VIDEO_FORMAT = 5,  // 40-byte BITMAPINFOHEADER
    REC_FRAME_AUDIO_FORMAT = 6,  // WAVEFORMATEX
    REC_FRAME_TALK_FORMAT = 7,
};

inline constexpr std::uint32_t kRecStreamFlagMain = 0x40;
inline constexpr std::uint32_t kRecStreamFlagSub = 0x80;

// In front of the data of every REC_DATA_FRAME message.
struct RecFrameHeader {
    std::uint32_t frameType;
    std::uint32_t channel;
    std::uint32_t dataLength;  // bytes after this header; equals payload length - 40
    std::uint32_t keyFrame;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frameRate;
    std::uint32_t streamFlags;
    std::uint64_t timestampUs;
};
static_assert(sizeof(RecFrameHeader) == 40);
static_assert(offsetof(RecFrameHeader, timestampUs) == 32);
inline constexpr std::size_t kRecFrameHeaderBytes = 40;

inline constexpr std::size_t kBitmapInfoHeaderBytes = 40;
inline constexpr std::uint32_t kFourccH264 = 0x34363248;  // "H264"
inline constexpr std::size_t kRecWaveFormatBytes = 18;
inline constexpr std::uint16_t kRecWaveFormatAlaw = 6;

// ---- alarms ----------------------------------------------------------------------------

// REC_CMD_ALARM_PUSH payload: i32 message command, then the entries.
inline constexpr std::int32_t kRecMessageAlarm = 0;         // AlarmMessageEntry array
inline constexpr std::int32_t kRecMessageRecordStatus = 1;  // RecordStatusEntry array
inline constexpr std::size_t kAlarmEntryBytes = 16;
inline constexpr std::size_t kRecordStatusEntryBytes = 8;
inline constexpr std::size_t kMaxAlarmEntries = 256;

// ---- record search and file operations -------------------------------------------------
// Times are the recorder's wall clock in seconds since 1970, read as if UTC (no zone).

// A day with recordings (REC_CMD_FIND_DATES), 4 bytes.
struct RecDate {
    std::uint8_t day;    // 1-31
    std::uint8_t month;  // 1-12
    std::uint16_t year;  // e.g. 2013
};
static_assert(sizeof(RecDate) == 4);
static_assert(offsetof(RecDate, year) == 2);

// A recorded file (REC_CMD_FIND_FILES), 28 bytes.
struct RecFileRecord {
    std::int32_t channel;
    std::uint32_t locked;  // 1 locked, 0 not
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t fileId;  // the recorder's number of the file
    std::uint32_t sizeBytes;
    std::uint32_t recordType;  // one record-type bit
};
static_assert(sizeof(RecFileRecord) == 28);
static_assert(offsetof(RecFileRecord, recordType) == 24);

// An event record (REC_CMD_FIND_EVENTS), 16 bytes.
struct RecEventRecord {
    std::int32_t channel;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t recordType;
};
static_assert(sizeof(RecEventRecord) == 16);

// A stretch of continuous recording (REC_CMD_FIND_TIMES), or the file a file operation names
// (channel, start and end exactly as a file search delivered them), 12 bytes.
struct RecTimeRecord {
    std::int32_t channel;
    std::uint32_t start;
    std::uint32_t end;
};
static_assert(sizeof(RecTimeRecord) == 12);

inline constexpr std::size_t kRecDateBytes = 4;
inline constexpr std::size_t kRecFileRecordBytes = 28;
inline constexpr std::size_t kRecEventRecordBytes = 16;
inline constexpr std::size_t kRecTimeRecordBytes = 12;
// A search reply holds at most this many records (the first ones in the recorder's order).
inline constexpr std::uint32_t kMaxSearchRecords = 65536;
// Files named by one file operation request.
inline constexpr std::uint32_t kMaxFileOperationFiles = 1024;

// Per-file results of a file operation reply.
enum RecFileResult : std::uint32_t {
    REC_FILE_DONE = 0,
    REC_FILE_NOT_FOUND = 1,
    REC_FILE_LOCKED = 2,  // a locked file is never deleted
};

// Record-type bits of files and events.
inline constexpr std::uint32_t kRecRecordTypeManual = 0x1;
inline constexpr std::uint32_t kRecRecordTypeSchedule = 0x2;
inline constexpr std::uint32_t kRecRecordTypeMotion = 0x4;
inline constexpr std::uint32_t kRecRecordTypeSensor = 0x8;

void EncodeDate(const RecDate& date, std::vector<std::uint8_t>& out);
void EncodeFileRecord(const RecFileRecord& file, std::vector<std::uint8_t>& out);
void EncodeEventRecord(const RecEventRecord& event, std::vector<std::uint8_t>& out);
void EncodeTimeRecord(const RecTimeRecord& time, std::vector<std::uint8_t>& out);
// Each reads exactly its record's bytes from `data`; false when `size` is short.
bool DecodeDate(const std::uint8_t* data, std::size_t size, RecDate& date);
bool DecodeFileRecord(const std::uint8_t* data, std::size_t size, RecFileRecord& file);
bool DecodeEventRecord(const std::uint8_t* data, std::size_t size, RecEventRecord& event);
bool DecodeTimeRecord(const std::uint8_t* data, std::size_t size, RecTimeRecord& time);

// A search or file-operation reply: u32 count, then count items of `itemBytes`. Why it is
// unacceptable (count above `maxCount`, length not 4 + count x itemBytes), or nullptr.
const char* CheckCountedList(const std::vector<std::uint8_t>& payload, std::size_t itemBytes,
                             std::uint32_t maxCount, std::uint32_t* count);

// ---- playback, download, talk (data connections) --------------------------------------

// Channels of one playback.
inline constexpr std::uint32_t kMaxPlaybackChannels = 64;

// REC_DATA_PLAYBACK_CONTROL commands and their values.
enum RecPlaybackCommand : std::uint32_t {
    REC_PLAY_PAUSE = 0,     // value 0
    REC_PLAY_FORWARD = 1,   // value: speed step 4-10
    REC_PLAY_BACKWARD = 2,  // value: speed step 9-11
    REC_PLAY_RESUME = 3,    // value 0: forward at normal speed
    REC_PLAY_STEP = 5,      // value 0: pause, then one frame forward
    REC_PLAY_SEEK = 10,     // value: recorder time to continue from
};

// Forward speed steps 4..10 are 1/4, 1/2, 1, 2, 4, 8 and 16 times normal speed; backward
// steps 9..11 are 8, 16 and 32 times. Speeds of 8 and above send key frames only.
inline constexpr std::uint32_t kRecSpeedStepNormal = 6;

// Talk: the recorder's audio frames hold at most this many samples (200 ms at 8 kHz).
inline constexpr std::uint32_t kRecTalkFrameMaxSamples = 1600;
inline constexpr std::uint32_t kRecTalkModeTwoWay = 1;

// Firmware upgrade: REC_DATA_UPGRADE carries u32 file bytes and char name[64]; the file
// follows in REC_DATA_UPGRADE_CHUNK messages of 1 to kRecUpgradeChunkBytes, one at a time,
// each answered with u32 bytes stored so far.
inline constexpr std::size_t kRecUpgradeRequestBytes = 4 + 64;
inline constexpr std::size_t kRecUpgradeNameBytes = 64;
inline constexpr std::size_t kRecUpgradeChunkBytes = 65536;
inline constexpr std::uint32_t kRecMaxFirmwareBytes = 256u * 1024u * 1024u;

// ---- other fixed records ---------------------------------------------------------------

inline constexpr std::size_t kLogConditionBytes = 52;
inline constexpr std::size_t kLogEntryBytes = 76;
inline constexpr std::size_t kMaxLogEntries = 1024;
inline constexpr std::size_t kDiskInfoBytes = 968;
inline constexpr std::size_t kDiskFormatBytes = 16;
inline constexpr std::size_t kFormatStatusBytes = 8;
inline constexpr std::size_t kPasswordChangeBytes = 72;
inline constexpr std::size_t kUserRecordBytes = 92;
inline constexpr std::size_t kMaxUserRecords = 64;
inline constexpr std::size_t kTimeServerBytes = 132;
inline constexpr std::size_t kCruisePointBytes = 12;
inline constexpr std::size_t kMaxCruisePoints = 32;
inline constexpr std::size_t kConfigBlockHeaderBytes = 12;

// ---- encoding helpers ------------------------------------------------------------------

void EncodeHeader(const RecMsgHeader& header, std::uint8_t out[kRecHeaderBytes]);
RecMsgHeader DecodeHeader(const std::uint8_t in[kRecHeaderBytes]);

// Why a header is unacceptable, or nullptr when it is fine.
const char* CheckHeader(const RecMsgHeader& header);

void EncodeDeviceInfo(const RecDeviceInfo& info, std::vector<std::uint8_t>& out);
bool DecodeDeviceInfo(const std::uint8_t* data, std::size_t size, RecDeviceInfo& info);

void EncodeFrameHeader(const RecFrameHeader& frame, std::vector<std::uint8_t>& out);
bool DecodeFrameHeader(const std::uint8_t* data, std::size_t size, RecFrameHeader& frame);

const char* CommandName(std::uint16_t command);

}  // namespace corvane
