#pragma once

// The IP cameras' protocol: the 16-byte message header, every command, the reply slots
// commands and parameter ids are routed to, the device family codes and the fixed records.
// Shared by the camera network library (client), devsim (server) and the program's LAN
// search. PROTOCOL.md beside this file is its description. The recorder protocol
// (corvane/RecorderProtocol.h) frames its messages with the same header.

#include <cstddef>
#include <cstdint>

namespace camproto {

// ---- framing ---------------------------------------------------------------------------

inline constexpr std::size_t kHeaderBytes = 16;
// Payload bytes one message may carry, in both directions.
inline constexpr std::uint32_t kMaxPayloadBytes = 131072;

// In front of every message; every integer little-endian. A request carries 0 in bytes 8-15;
// the camera protocol leaves bytes 9-15 reserved (the recorder protocol uses them).
struct CameraMsgHeader {
    std::uint16_t command = 0;
    std::uint16_t subId = 0;  // parameter id, PTZ control code, channel; 0 otherwise
    std::uint32_t payloadLength = 0;
    std::uint8_t result = 0;  // replies: 0 success, else the camera's refusal code
    std::uint8_t reserved[7] = {};
};
static_assert(sizeof(CameraMsgHeader) == kHeaderBytes);
static_assert(offsetof(CameraMsgHeader, payloadLength) == 4);
static_assert(offsetof(CameraMsgHeader, result) == 8);
static_assert(offsetof(CameraMsgHeader, reserved) == 9);

void EncodeHeader(const CameraMsgHeader& header, std::uint8_t out[kHeaderBytes]);
CameraMsgHeader DecodeHeader(const std::uint8_t in[kHeaderBytes]);
// The payload length read as the signed value the receive side compares.
inline std::int32_t SignedLength(const CameraMsgHeader& header) {
    return static_cast<std::int32_t>(header.payloadLength);
}

// ---- commands --------------------------------------------------------------------------
// 0xA0xx control, 0xA4xx parameters, 0xA8xx device operations, 0xD0xx data connections.

enum CameraCommand : std::uint16_t {
    CAM_CMD_LOGIN = 0xA001,
    CAM_CMD_LOGOUT = 0xA002,
    CAM_CMD_OPEN_STREAM = 0xA003,
    CAM_CMD_CLOSE_STREAM = 0xA004,
    CAM_CMD_START_STREAM = 0xA005,
    CAM_CMD_STOP_STREAM = 0xA006,
    CAM_CMD_PTZ = 0xA007,
    CAM_CMD_SESSION_ID = 0xA009,
    CAM_CMD_UNNAMED_A00A = 0xA00A,
    CAM_CMD_SET_PARAM = 0xA401,
    CAM_CMD_GET_PARAM = 0xA402,
    CAM_CMD_DEFAULT_VIDEO = 0xA403,
    CAM_CMD_QUERY_FILES = 0xA801,
    CAM_CMD_SET_TIME = 0xA802,
    CAM_CMD_GET_TIME = 0xA803,
    CAM_CMD_GET_VERSION = 0xA804,
    CAM_CMD_GET_DISK_INFO = 0xA805,
    CAM_CMD_GET_RUN_STATE = 0xA806,
    CAM_CMD_QUERY_LOG = 0xA807,
    CAM_CMD_DELETE_LOG = 0xA808,
    CAM_CMD_ALARM_REPORT = 0xA809,
    CAM_CMD_ALARM_CONTROL = 0xA80A,
    CAM_CMD_GET_UPGRADE_STATUS = 0xA80B,
    CAM_CMD_HEARTBEAT = 0xA80C,
    CAM_CMD_QUERY_USERS = 0xA80E,
    CAM_CMD_ADD_USER = 0xA80F,
    CAM_CMD_DELETE_USER = 0xA810,
    CAM_CMD_CHANGE_USER = 0xA811,
    CAM_CMD_GET_PLATFORM_TYPE = 0xA812,
    CAM_CMD_SET_POLL_CONFIG = 0xA813,
    CAM_CMD_UNNAMED_A814 = 0xA814,
    CAM_CMD_SEARCH_WIFI = 0xA815,
    CAM_CMD_START_TRANSPARENT = 0xA816,
    CAM_CMD_STOP_TRANSPARENT = 0xA817,
    CAM_CMD_SEND_TRANSPARENT = 0xA818,
    CAM_CMD_TRANSPARENT_DATA = 0xA819,
    CAM_CMD_FORCE_KEY_FRAME = 0xA830,
    CAM_CMD_START_RECORD = 0xA840,
    CAM_CMD_STOP_RECORD = 0xA841,
    CAM_CMD_DELETE_FILE = 0xA842,
    CAM_CMD_RESTART = 0xA843,
    CAM_CMD_DEFAULT_SETTING = 0xA844,
    CAM_CMD_DISK_PARTITION = 0xA845,
    CAM_CMD_DISK_FORMAT = 0xA846,
    CAM_CMD_DISK_FORMAT_STATUS = 0xA847,
    CAM_CMD_FDISK_STATUS = 0xA848,
    CAM_CMD_UNNAMED_A849 = 0xA849,
    CAM_CMD_UNNAMED_A850 = 0xA850,
    CAM_CMD_SEARCH = 0xA851,
    CAM_CMD_SET_IP = 0xA852,
    CAM_CMD_FACTORY_SETTING = 0xA853,
    CAM_CMD_SET_VERSION = 0xA854,
    CAM_CMD_INPUT_FILE = 0xA855,
    CAM_CMD_OUTPUT_FILE = 0xA856,
    CAM_CMD_DEFAULT_CCD = 0xA857,
    CAM_CMD_DEFAULT_ITU = 0xA858,
    CAM_CMD_BEGIN_PLAYBACK = 0xA859,
    CAM_CMD_STOP_PLAYBACK = 0xA860,
    CAM_CMD_SET_CK = 0xA862,
    CAM_CMD_RESTART_3G = 0xA863,
    CAM_CMD_DEFAULT_CMOS = 0xA864,
    CAM_CMD_DEFAULT_3G = 0xA865,
    CAM_CMD_GET_RF_ID = 0xA866,
    CAM_CMD_DEFAULT_BULB = 0xA867,
    // Our own: the recorder SDK stand-in's road to the IPC_CFG_* configuration blocks; the
    // sub-id is the configuration id (PROTOCOL.md, "Configuration blocks").
    CAM_CMD_GET_CONFIG = 0xA870,
    CAM_CMD_SET_CONFIG = 0xA871,

    CAM_DATA_LIVE = 0xD000,
    CAM_DATA_DOWNLOAD = 0xD001,
    CAM_DATA_PLAY_CONTROL = 0xD002,
    CAM_DATA_UPGRADE = 0xD004,
    CAM_DATA_UPGRADE_STATUS = 0xD005,
    CAM_DATA_PICTURE = 0xD008,
    CAM_DATA_3G_INFO = 0xD011,
    CAM_DATA_TALK = 0xD0EF,
};

// ---- routing of received messages ------------------------------------------------------

inline constexpr int kSlotCount = 500;
inline constexpr int kSlotLogin = 1;
inline constexpr int kSlotSessionId = 77;
// CommandRoute results that are not slots.
inline constexpr int kRouteDrop = -1;
inline constexpr int kRouteAlarm = -2;
inline constexpr int kRouteTransparent = -3;
inline constexpr int kRouteByParameter = -4;

// Where the receive side sends a message of this command: a slot 0..499 or a kRoute* value.
int CommandRoute(std::uint16_t command);

// ---- parameters ------------------------------------------------------------------------

// The reply slot of a parameter id, -1 when the id is not in the table. `forGet` refuses
// the set-only id. The two ids wider than 16 bits are not served (see PROTOCOL.md).
int ParameterSlot(std::uint32_t id, bool forGet);
// The parameter ids of the table in ascending order (120 ids), for tests and devsim.
std::size_t ParameterIds(std::uint32_t* out, std::size_t capacity);
inline constexpr std::size_t kParameterIdCount = 120;
inline constexpr std::uint32_t kParameterSetOnly = 0xB403;

// Blocks the program exchanges: id and size in bytes. Other ids have no fixed size; devsim
// stores them as 64-byte blocks.
struct ParameterBlock {
    std::uint32_t id;
    const char* name;
    std::uint32_t size;
};
const ParameterBlock* FindParameterBlock(std::uint32_t id);
inline constexpr std::uint32_t kDefaultParameterBlockBytes = 64;

inline constexpr std::uint32_t IPC_PARAM_NETWORK = 0xB005;
inline constexpr std::uint32_t IPC_PARAM_IO_ALARM = 0xB007;
inline constexpr std::uint32_t IPC_PARAM_PTZ = 0xB009;
inline constexpr std::uint32_t IPC_PARAM_RECORD = 0xB00A;
inline constexpr std::uint32_t IPC_PARAM_MOTION = 0xB00C;
inline constexpr std::uint32_t IPC_PARAM_B00E = 0xB00E;
inline constexpr std::uint32_t IPC_PARAM_PRIVACY_MASK = 0xB012;
inline constexpr std::uint32_t IPC_PARAM_PPPOE = 0xB014;
inline constexpr std::uint32_t IPC_PARAM_RECORD_EXTRA = 0xB015;
inline constexpr std::uint32_t IPC_PARAM_WIFI = 0xB017;
inline constexpr std::uint32_t IPC_PARAM_FTP = 0xB019;
inline constexpr std::uint32_t IPC_PARAM_CAPTURE = 0xB01C;
inline constexpr std::uint32_t IPC_PARAM_B024 = 0xB024;
inline constexpr std::uint32_t IPC_PARAM_DEVICE_INFO = 0xB025;
inline constexpr std::uint32_t IPC_PARAM_AUDIO = 0xB026;
inline constexpr std::uint32_t IPC_PARAM_COLOR_TO_BLACK = 0xB02B;
inline constexpr std::uint32_t IPC_PARAM_PIR = 0xB060;
inline constexpr std::uint32_t IPC_PARAM_TIME = 0xB061;
inline constexpr std::uint32_t IPC_PARAM_DDNS = 0xB06A;
inline constexpr std::uint32_t IPC_PARAM_ISP = 0xB06B;
inline constexpr std::uint32_t IPC_PARAM_DEVICE_MODEL = 0xB090;
inline constexpr std::uint32_t IPC_PARAM_B09A = 0xB09A;
inline constexpr std::uint32_t IPC_PARAM_COLOR_TO_BLACK_LEVEL = 0xB308;
inline constexpr std::uint32_t IPC_PARAM_DOME_ISP = 0xB401;
inline constexpr std::uint32_t IPC_PARAM_CRUISE = 0xB402;
inline constexpr std::uint32_t IPC_PARAM_CRUISE_CLEAR = 0xB403;
inline constexpr std::uint32_t IPC_PARAM_PTZ_ADVANCE = 0xB404;
inline constexpr std::uint32_t IPC_PARAM_IR_LIGHT = 0xB501;

// Fields devsim fills and the program reads.
inline constexpr std::size_t kNetworkAddressOffset = 4;  // IPC_PARAM_NETWORK: IPv4, 4 bytes
inline constexpr std::size_t kNetworkFlagOffset = 55;    // IPC_PARAM_NETWORK: one byte
inline constexpr std::size_t kModelCodeOffset = 4;       // IPC_PARAM_DEVICE_MODEL: u32
// The model code of the cameras that have a PIR sensor.
inline constexpr std::uint32_t kModelCodePir = 0xC10;
// Model codes of the dome cameras whose pages take positions in percent and dome limits.
inline constexpr bool IsDomeModelCode(std::uint32_t code) {
    return code == 0xA10 || code == 0xA11 || code == 0xA20 || code == 0xA21;
}
inline constexpr std::size_t kDeviceNameOffset = 0;  // IPC_PARAM_DEVICE_INFO: 32-byte text
inline constexpr std::size_t kDeviceNameBytes = 32;

// ---- configuration blocks (our own commands) ------------------------------------------

inline constexpr int kSlotGetConfig = 220;
inline constexpr int kSlotSetConfig = 221;

// ---- login -----------------------------------------------------------------------------

inline constexpr std::size_t kLoginRequestBytes = 84;
inline constexpr std::size_t kLoginUserBytes = 24;
inline constexpr std::size_t kLoginPasswordBytes = 26;
inline constexpr std::size_t kLoginTimeOffset = 60;
// Login reply payload: u32 user right at 52, u32 device type word at 56.
inline constexpr std::size_t kLoginReplyBytes = 60;
inline constexpr std::size_t kLoginRightOffset = 52;
inline constexpr std::size_t kLoginTypeOffset = 56;

// Family codes: two characters in the upper 16 bits of the device type word. The library
// accepts the first, then the second (also the family of cameras a LAN search finds).
constexpr std::uint16_t FamilyCode(char first, char second) {
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(first) << 8) |
                                      static_cast<std::uint8_t>(second));
}
inline constexpr std::uint16_t kFamilyFirst = FamilyCode('H', 'C');
inline constexpr std::uint16_t kFamilySecond = FamilyCode('H', 'V');
constexpr std::uint32_t DeviceTypeWord(std::uint16_t family, std::uint16_t model) {
    return (static_cast<std::uint32_t>(family) << 16) | model;
}
constexpr std::uint16_t FamilyOf(std::uint32_t deviceTypeWord) {
    return static_cast<std::uint16_t>(deviceTypeWord >> 16);
}

// ---- records (sizes; layouts in PROTOCOL.md) -------------------------------------------

inline constexpr std::size_t kCameraTimeBytes = 24;
inline constexpr std::size_t kVersionInfoBytes = 184;
inline constexpr std::size_t kRunStateBytes = 1244;
inline constexpr std::size_t kDiskInfoBytes = 968;
inline constexpr std::size_t kUserInfoBytes = 56;
inline constexpr std::size_t kUserNameBytes = 24;
inline constexpr std::size_t kUserPasswordBytes = 28;
inline constexpr std::size_t kUserRightsOffset = 52;
inline constexpr std::size_t kWifiApBytes = 188;
inline constexpr std::size_t kFileRecordBytes = 48;
inline constexpr std::size_t kLogQueryBytes = 52;
inline constexpr std::size_t kLogEntryBytes = 76;
inline constexpr std::size_t kFileQueryBytes = 60;
inline constexpr std::size_t kFileEntryBytes = 52;
inline constexpr std::size_t kTimeSegmentBytes = 116;
inline constexpr std::size_t kTransparentBlockBytes = 1028;
inline constexpr std::size_t kTransparentStartBytes = 16;
inline constexpr std::size_t k3GModuleInfoBytes = 140;
inline constexpr std::size_t kAlarmInfoBytes = 116;
inline constexpr std::size_t kResetRecordBytes = 172;
inline constexpr std::size_t kSetIpRecordBytes = 348;
inline constexpr std::size_t kConfigFileHeaderBytes = 16;
inline constexpr std::size_t kPlatformTypeBytes = 8;
inline constexpr std::size_t kRfIdBytes = 168;
inline constexpr std::size_t kPtzBlockBytes = 32;
inline constexpr std::size_t kMatrixLoginBytes = 24;

// `CameraAlarmInfo` (116 bytes): u32 alarm kind, u32 channel, u32 state (1 on, 0 off),
// 24-byte CameraTime, 80-byte text.
inline constexpr std::uint32_t kAlarmKindMotion = 1;
inline constexpr std::uint32_t kAlarmKindIoInput = 2;
inline constexpr std::uint32_t kAlarmKindPir = 3;

// Keep-alive: the camera closes a control connection that sent nothing for this long.
inline constexpr int kCameraIdleCloseMs = 60000;

// ---- LAN search ------------------------------------------------------------------------

inline constexpr std::uint16_t kSearchSendPort = 18153;   // local port of the request
inline constexpr std::uint16_t kSearchReplyPort = 18152;  // port the request is sent to
inline constexpr int kSearchRepeats = 3;
inline constexpr int kSearchReplyWaitMs = 3000;

inline constexpr std::uint32_t SEARCH_KIND_RECORDER = 1;
inline constexpr std::uint32_t SEARCH_KIND_CAMERA = 2;

// One device of a LAN search reply, 276 bytes, texts NUL-terminated.
struct DeviceSearchRecord {
    std::uint32_t id0 = 0;       // 0: compared when telling repeats apart
    std::uint32_t dataPort = 0;  // 4
    std::uint32_t id8 = 0;       // 8: compared when telling repeats apart
    char name[24] = {};          // 12
    char mac[24] = {};           // 36
    char ip[16] = {};            // 60
    char mask[16] = {};          // 76
    char gateway[16] = {};       // 92
    char id108[24] = {};         // 108: compared when telling repeats apart
    std::uint8_t reserved132[44] = {};
    char id176[24] = {};          // 176: compared when telling repeats apart
    std::uint32_t kind = 0;       // 200: SEARCH_KIND_*
    std::uint32_t modelCode = 0;  // 204: a recorder's model code
    std::uint8_t reserved208[68] = {};
};
static_assert(sizeof(DeviceSearchRecord) == 276);
static_assert(offsetof(DeviceSearchRecord, name) == 12);
static_assert(offsetof(DeviceSearchRecord, mac) == 36);
static_assert(offsetof(DeviceSearchRecord, ip) == 60);
static_assert(offsetof(DeviceSearchRecord, gateway) == 92);
static_assert(offsetof(DeviceSearchRecord, id108) == 108);
static_assert(offsetof(DeviceSearchRecord, id176) == 176);
static_assert(offsetof(DeviceSearchRecord, kind) == 200);
static_assert(offsetof(DeviceSearchRecord, modelCode) == 204);
inline constexpr std::size_t kDeviceSearchRecordBytes = 276;

void EncodeSearchRecord(const DeviceSearchRecord& record, std::uint8_t out[276]);
DeviceSearchRecord DecodeSearchRecord(const std::uint8_t in[276]);

// ---- media -----------------------------------------------------------------------------

// In front of every media packet (24 bytes): on TCP data connections and in every datagram.
struct CameraPacketHeader {
    std::uint32_t frameId = 0;        // equal for every packet of one frame
    std::uint32_t frameLength = 0;    // frame bytes after its 32-byte CameraFrameHeader
    std::uint32_t payloadLength = 0;  // bytes of this packet after the header
    std::uint32_t sequence = 0;       // datagram streams: the stream's datagram count, wrapping
    std::uint32_t blockIndex = 0;     // firmware blocks the client sends
    std::uint8_t singlePacket = 0;    // TCP live: 1 = this packet carries the whole frame
};
inline constexpr std::size_t kPacketHeaderBytes = 24;
inline constexpr std::size_t kMaxPacketPayloadBytes = 1400;
inline constexpr std::size_t kMaxDatagramBytes = kPacketHeaderBytes + kMaxPacketPayloadBytes;
void EncodePacketHeader(const CameraPacketHeader& header, std::uint8_t out[kPacketHeaderBytes]);
CameraPacketHeader DecodePacketHeader(const std::uint8_t in[kPacketHeaderBytes]);

// The start of every assembled frame (32 bytes); byte 13 is the frame type.
inline constexpr std::size_t kFrameHeaderBytes = 32;
inline constexpr std::size_t kMaxFrameBytes = 819200;  // header included
inline constexpr std::size_t kFrameTypeOffset = 13;
inline constexpr std::uint8_t FRAME_TYPE_KEY = 1;
inline constexpr std::uint8_t FRAME_TYPE_DELTA = 2;
inline constexpr std::uint8_t FRAME_TYPE_AUDIO = 3;
inline constexpr std::uint8_t FRAME_TYPE_KEY_REFRESH = 10;  // a key frame on unicast streams
inline constexpr std::uint32_t kCodecH264 = 0x34363248;     // "H264"
inline constexpr std::uint32_t kCodecAlaw = 0x57414C41;     // "ALAW"

struct CameraFrameHeader {
    std::uint32_t codec = kCodecH264;  // 0
    std::uint16_t width = 0;           // 4
    std::uint16_t height = 0;          // 6
    std::uint8_t framesPerSecond = 0;  // 8
    std::uint8_t stream = 0;           // 9: 0 main, 1 sub
    std::uint8_t channel = 0;          // 12
    std::uint8_t frameType = 0;        // 13
    std::uint64_t timeUs = 0;          // 16: microseconds since 1970
    std::uint32_t sequence = 0;        // 24
    std::uint16_t audioRate = 0;       // 28: Hz of an audio frame, else 0
    std::uint16_t audioChannels = 0;   // 30
};
void EncodeFrameHeader(const CameraFrameHeader& header, std::uint8_t out[kFrameHeaderBytes]);
CameraFrameHeader DecodeFrameHeader(const std::uint8_t in[kFrameHeaderBytes]);
// Request payloads of a live stream.
inline constexpr std::size_t kOpenStreamRequestBytes = 28;
inline constexpr std::size_t kLiveRequestBytes = 8;
inline constexpr std::uint32_t STREAM_TRANSPORT_TCP = 1;
inline constexpr std::uint32_t STREAM_TRANSPORT_UDP = 2;
inline constexpr std::uint32_t STREAM_TRANSPORT_MULTICAST = 3;

// The group of a multicast stream (host order) from the camera's IPC_PARAM_NETWORK block
// (its first 92 bytes) and the camera's dotted address: false when the rule gives no
// multicast address (a first octet outside 224..239, a last octet above 255).
bool MulticastGroup(const std::uint8_t network[92], const char* cameraAddress, std::uint32_t stream,
                    std::uint32_t channel, std::uint32_t* group);
// The local port of a multicast stream: camera port - 16 x stream - channel - 1; 0 when
// that is no port.
std::uint16_t MulticastPort(int cameraPort, std::uint32_t stream, std::uint32_t channel);

// Play-control codes of a playback connection: continue and position are the camera's, the
// play modes after them ours.
inline constexpr std::int32_t PLAY_CODE_CONTINUE = 0;  // value 0: the next frames
inline constexpr std::int32_t PLAY_CODE_POSITION = 1;  // value: frame index or time
inline constexpr std::int32_t PLAY_CODE_PAUSE = 2;
inline constexpr std::int32_t PLAY_CODE_RESUME = 3;
inline constexpr std::int32_t PLAY_CODE_FORWARD = 4;   // value: speed step
inline constexpr std::int32_t PLAY_CODE_BACKWARD = 5;  // value: speed step
inline constexpr std::int32_t PLAY_CODE_STEP = 6;      // paused: one frame on

// The fields of a CameraTimeSegment that the SDK stand-in fills and devsim reads (our
// layout): u32 channel at 0, u32 start and u32 end at 4 and 8 in the camera's seconds since
// 1970 (its wall clock read as UTC), the rest zero.
struct TimeSegmentSpan {
    std::uint32_t channel = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
void EncodeTimeSegment(const TimeSegmentSpan& span, std::uint8_t out[kTimeSegmentBytes]);
TimeSegmentSpan DecodeTimeSegment(const std::uint8_t in[kTimeSegmentBytes]);

const char* CommandName(std::uint16_t command);

}  // namespace camproto
