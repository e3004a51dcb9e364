/*
 * Translates the camera protocol's headers and records between structs and fixed little-endian
 * layouts, and maps commands and parameter ids to slot numbers. Each encoder has a decoder that
 * visits the fields in the same order; as the sequential readers and writers name no offsets, a
 * field added to one side must be added at the same place on the other. The lookups scan constant
 * tables and the functions keep no state between calls. The last two functions compute a multicast
 * group and port for a stream and channel.
 */
#include "camproto/CameraProtocol.h"

#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"

namespace camproto {

// The fields sit at fixed offsets: command at 0, subId at 2, payloadLength at 4, result at 8 and
// the reserved bytes from 9. The array size in the signature is not enforced by the language, so
// the caller must supply kHeaderBytes bytes.
void EncodeHeader(const CameraMsgHeader& header, std::uint8_t out[kHeaderBytes]) {
    le::StoreU16(out, header.command);
    le::StoreU16(out + 2, header.subId);
    le::StoreU32(out + 4, header.payloadLength);
    out[8] = header.result;
    std::memcpy(out + 9, header.reserved, sizeof(header.reserved));
}

// Every byte pattern decodes. payloadLength is returned as received, so limits on it are for the
// caller to apply.
CameraMsgHeader DecodeHeader(const std::uint8_t in[kHeaderBytes]) {
    CameraMsgHeader header;
    header.command = le::LoadU16(in);
    header.subId = le::LoadU16(in + 2);
    header.payloadLength = le::LoadU32(in + 4);
    header.result = in[8];
    std::memcpy(header.reserved, in + 9, sizeof(header.reserved));
    return header;
}

namespace {

struct Route {
    std::uint16_t command;
    int slot;
};

// CommandRoute takes the first match, so a second row for the same command would never be reached.
// Some rows hold a kRoute constant in place of a plain slot number. CAM_CMD_LOGOUT has a name in
// CommandName but no row here.
constexpr Route kRoutes[] = {
    {CAM_CMD_LOGIN, 1},
    {CAM_CMD_OPEN_STREAM, 3},
    {CAM_CMD_PTZ, 12},
    {CAM_CMD_SESSION_ID, 77},
    {CAM_CMD_UNNAMED_A00A, 184},
    {CAM_CMD_SET_PARAM, kRouteByParameter},
    {CAM_CMD_GET_PARAM, kRouteByParameter},
    {CAM_CMD_DEFAULT_VIDEO, 89},
    {CAM_CMD_QUERY_FILES, 30},
    {CAM_CMD_SET_TIME, 15},
    {CAM_CMD_GET_TIME, 14},
    {CAM_CMD_GET_VERSION, 16},
    {CAM_CMD_GET_DISK_INFO, 17},
    {CAM_CMD_GET_RUN_STATE, 18},
    {CAM_CMD_QUERY_LOG, 21},
    {CAM_CMD_DELETE_LOG, 22},
    {CAM_CMD_ALARM_REPORT, kRouteAlarm},
    {CAM_CMD_ALARM_CONTROL, 29},
    {CAM_CMD_GET_UPGRADE_STATUS, 31},
    {CAM_CMD_HEARTBEAT, 35},
    {CAM_CMD_QUERY_USERS, 25},
    {CAM_CMD_ADD_USER, 26},
    {CAM_CMD_DELETE_USER, 27},
    {CAM_CMD_CHANGE_USER, 28},
    {CAM_CMD_GET_PLATFORM_TYPE, 211},
    {CAM_CMD_SET_POLL_CONFIG, 153},
    {CAM_CMD_UNNAMED_A814, 76},
    {CAM_CMD_SEARCH_WIFI, 84},
    {CAM_CMD_START_TRANSPARENT, 85},
    {CAM_CMD_STOP_TRANSPARENT, 86},
    {CAM_CMD_SEND_TRANSPARENT, 87},
    {CAM_CMD_TRANSPARENT_DATA, kRouteTransparent},
    {CAM_CMD_START_RECORD, 36},
    {CAM_CMD_STOP_RECORD, 37},
    {CAM_CMD_DELETE_FILE, 38},
    {CAM_CMD_RESTART, 34},
    {CAM_CMD_DEFAULT_SETTING, 19},
    {CAM_CMD_DISK_PARTITION, 78},
    {CAM_CMD_DISK_FORMAT, 79},
    {CAM_CMD_DISK_FORMAT_STATUS, 80},
    {CAM_CMD_FDISK_STATUS, 81},
    {CAM_CMD_UNNAMED_A849, 82},
    {CAM_CMD_UNNAMED_A850, 83},
    {CAM_CMD_FACTORY_SETTING, 61},
    {CAM_CMD_SET_VERSION, 88},
    {CAM_CMD_INPUT_FILE, 90},
    {CAM_CMD_OUTPUT_FILE, 91},
    {CAM_CMD_DEFAULT_CCD, 176},
    {CAM_CMD_DEFAULT_ITU, 177},
    {CAM_CMD_BEGIN_PLAYBACK, 178},
    {CAM_CMD_STOP_PLAYBACK, 179},
    {CAM_CMD_RESTART_3G, 210},
    {CAM_CMD_DEFAULT_CMOS, 147},
    {CAM_CMD_DEFAULT_3G, 148},
    {CAM_CMD_GET_RF_ID, 155},
    {CAM_CMD_DEFAULT_BULB, 159},
    {CAM_CMD_GET_CONFIG, kSlotGetConfig},
    {CAM_CMD_SET_CONFIG, kSlotSetConfig},
};

// Ranges of parameter ids whose slots run in step with the id.
struct ParameterRange {
    std::uint32_t first;
    // Inclusive: a range of one id has last equal to first.
    std::uint32_t last;
    int firstSlot;
};

// An id needs a new row as soon as its slot breaks step: 0xB00D gets 40 + 12 = 52, but 0xB00E has
// 54 and not 53. Ids in the gaps, such as 0xB00F, have no slot. Slots can repeat (0xB098 and
// 0xB179 both give 190), so a slot cannot be turned back into an id.
constexpr ParameterRange kParameterRanges[] = {
    {0xB001, 0xB00D, 40},  {0xB00E, 0xB00E, 54},  {0xB010, 0xB015, 55},  {0xB017, 0xB019, 63},
    {0xB01A, 0xB01A, 62},  {0xB01B, 0xB01B, 185}, {0xB01C, 0xB01C, 187}, {0xB01E, 0xB01E, 188},
    {0xB01F, 0xB01F, 195}, {0xB020, 0xB021, 100}, {0xB022, 0xB025, 66},  {0xB026, 0xB02B, 170},
    {0xB02C, 0xB02C, 209}, {0xB02D, 0xB02D, 152}, {0xB02F, 0xB02F, 196}, {0xB030, 0xB030, 102},
    {0xB031, 0xB031, 105}, {0xB032, 0xB032, 134}, {0xB033, 0xB034, 137}, {0xB035, 0xB035, 135},
    {0xB036, 0xB036, 139}, {0xB037, 0xB037, 136}, {0xB038, 0xB039, 144}, {0xB040, 0xB040, 104},
    {0xB041, 0xB041, 146}, {0xB042, 0xB042, 197}, {0xB043, 0xB043, 149}, {0xB044, 0xB044, 65},
    {0xB050, 0xB050, 106}, {0xB05B, 0xB05B, 154}, {0xB05C, 0xB05D, 157}, {0xB060, 0xB061, 161},
    {0xB062, 0xB069, 108}, {0xB06A, 0xB06A, 163}, {0xB06B, 0xB06B, 165}, {0xB070, 0xB070, 130},
    {0xB071, 0xB071, 103}, {0xB072, 0xB075, 116}, {0xB076, 0xB077, 131}, {0xB078, 0xB079, 140},
    {0xB080, 0xB089, 120}, {0xB090, 0xB090, 183}, {0xB091, 0xB092, 142}, {0xB098, 0xB098, 190},
    {0xB09A, 0xB09A, 160}, {0xB100, 0xB101, 150}, {0xB179, 0xB179, 190}, {0xB180, 0xB183, 191},
    {0xB201, 0xB203, 180}, {0xB204, 0xB204, 186}, {0xB205, 0xB205, 189}, {0xB206, 0xB206, 206},
    {0xB208, 0xB208, 208}, {0xB308, 0xB308, 164}, {0xB401, 0xB402, 166}, {0xB403, 0xB403, 168},
    {0xB404, 0xB404, 169}, {0xB406, 0xB406, 171}, {0xB501, 0xB501, 170},
};

// FindParameterBlock hands out pointers into this table. It has fewer entries than
// kParameterRanges has ids, so an id can have a slot and still no block.
constexpr ParameterBlock kBlocks[] = {
    {IPC_PARAM_NETWORK, "IPC_PARAM_NETWORK", 96},
    {IPC_PARAM_IO_ALARM, "IPC_PARAM_IO_ALARM", 272},
    {IPC_PARAM_PTZ, "IPC_PARAM_PTZ", 16},
    {IPC_PARAM_RECORD, "IPC_PARAM_RECORD", 228},
    {IPC_PARAM_MOTION, "IPC_PARAM_MOTION", 408},
    {IPC_PARAM_B00E, "IPC_PARAM_B00E", 20},
    {IPC_PARAM_PRIVACY_MASK, "IPC_PARAM_PRIVACY_MASK", 168},
    {IPC_PARAM_PPPOE, "IPC_PARAM_PPPOE", 136},
    {IPC_PARAM_RECORD_EXTRA, "IPC_PARAM_RECORD_EXTRA", 16},
    {IPC_PARAM_WIFI, "IPC_PARAM_WIFI", 188},
    {IPC_PARAM_FTP, "IPC_PARAM_FTP", 388},
    {IPC_PARAM_CAPTURE, "IPC_PARAM_CAPTURE", 248},
    {IPC_PARAM_B024, "IPC_PARAM_B024", 20},
    {IPC_PARAM_DEVICE_INFO, "IPC_PARAM_DEVICE_INFO", 96},
    {IPC_PARAM_AUDIO, "IPC_PARAM_AUDIO", 12},
    {IPC_PARAM_COLOR_TO_BLACK, "IPC_PARAM_COLOR_TO_BLACK", 228},
    {IPC_PARAM_PIR, "IPC_PARAM_PIR", 268},
    {IPC_PARAM_TIME, "IPC_PARAM_TIME", 44},
    {IPC_PARAM_DDNS, "IPC_PARAM_DDNS", 524},
    {IPC_PARAM_ISP, "IPC_PARAM_ISP", 32},
    {IPC_PARAM_DEVICE_MODEL, "IPC_PARAM_DEVICE_MODEL", 76},
    {IPC_PARAM_B09A, "IPC_PARAM_B09A", 20},
    {IPC_PARAM_COLOR_TO_BLACK_LEVEL, "IPC_PARAM_COLOR_TO_BLACK_LEVEL", 12},
    {IPC_PARAM_DOME_ISP, "IPC_PARAM_DOME_ISP", 12},
    {IPC_PARAM_CRUISE, "IPC_PARAM_CRUISE", 512},
    {IPC_PARAM_CRUISE_CLEAR, "IPC_PARAM_CRUISE_CLEAR", 4},
    {IPC_PARAM_PTZ_ADVANCE, "IPC_PARAM_PTZ_ADVANCE", 8},
    {IPC_PARAM_IR_LIGHT, "IPC_PARAM_IR_LIGHT", 12},
};

}  // namespace

// A command without a row gives kRouteDrop. Callers must tell the kRoute constants from real slots
// before using the result as a slot number.
int CommandRoute(std::uint16_t command) {
    for (const Route& route : kRoutes) {
        if (route.command == command) {
            return route.slot;
        }
    }
    return kRouteDrop;
}

int ParameterSlot(std::uint32_t id, bool forGet) {
    // This id is refused for a get before the table is searched; for a set it is looked up like
    // the others.
    if (forGet && id == kParameterSetOnly) {
        return -1;
    }
    for (const ParameterRange& range : kParameterRanges) {
        if (id >= range.first && id <= range.last) {
            // For example, 0xB023 lies in the range from 0xB022 with first slot 66, so it gets 66
            // + 1 = 67.
            return range.firstSlot + static_cast<int>(id - range.first);
        }
    }
    return -1;
}

// Returns the number of ids in the table even when fewer fit in `out`. A caller can pass null
// first to learn the size, then call again with a large enough array. Ids beyond `capacity` are
// counted but not stored.
std::size_t ParameterIds(std::uint32_t* out, std::size_t capacity) {
    std::size_t count = 0;
    for (const ParameterRange& range : kParameterRanges) {
        // The loop ends only because last is below the largest 32-bit value; with that value as
        // last, id would wrap to 0 and go on.
        for (std::uint32_t id = range.first; id <= range.last; ++id) {
            if (out && count < capacity) {
                out[count] = id;
            }
            ++count;
        }
    }
    return count;
}

// The pointer refers to a constant table that lives as long as the program, so it must not be
// freed. It is null for an id without a block.
const ParameterBlock* FindParameterBlock(std::uint32_t id) {
    for (const ParameterBlock& block : kBlocks) {
        if (block.id == id) {
            return &block;
        }
    }
    return nullptr;
}

void EncodeSearchRecord(const DeviceSearchRecord& record, std::uint8_t out[276]) {
    // Nothing is cleared first, unlike in the packet and frame encoders, so the fields below must
    // add up to kDeviceSearchRecordBytes; a shorter sum would leave old bytes at the end of `out`.
    // Array fields take their length from their declared type, so resizing one in the struct
    // shifts the fields after it.
    le::Writer w(out, kDeviceSearchRecordBytes);
    w.U32(record.id0);
    w.U32(record.dataPort);
    w.U32(record.id8);
    w.Bytes(record.name);
    w.Bytes(record.mac);
    w.Bytes(record.ip);
    w.Bytes(record.mask);
    w.Bytes(record.gateway);
    w.Bytes(record.id108);
    w.Bytes(record.reserved132);
    w.Bytes(record.id176);
    w.U32(record.kind);
    w.U32(record.modelCode);
    w.Bytes(record.reserved208);
}

DeviceSearchRecord DecodeSearchRecord(const std::uint8_t in[276]) {
    DeviceSearchRecord record;
    le::Reader r(in, kDeviceSearchRecordBytes);
    record.id0 = r.U32();
    record.dataPort = r.U32();
    record.id8 = r.U32();
    // Byte fields are copied whole and no NUL is added, so a text that fills its field has no
    // terminator.
    r.Bytes(record.name);
    r.Bytes(record.mac);
    r.Bytes(record.ip);
    r.Bytes(record.mask);
    r.Bytes(record.gateway);
    r.Bytes(record.id108);
    r.Bytes(record.reserved132);
    r.Bytes(record.id176);
    record.kind = r.U32();
    record.modelCode = r.U32();
    r.Bytes(record.reserved208);
    return record;
}

// Returns string literals, which the caller need not free. Commands without a case share "OTHER",
// so the text does not identify a command.
const char* CommandName(std::uint16_t command) {
    switch (command) {
        case CAM_CMD_LOGIN:
            return "LOGIN";
        case CAM_CMD_LOGOUT:
            return "LOGOUT";
        case CAM_CMD_SESSION_ID:
            return "SESSION_ID";
        case CAM_CMD_GET_PARAM:
            return "GET_PARAM";
        case CAM_CMD_SET_PARAM:
            return "SET_PARAM";
        case CAM_CMD_HEARTBEAT:
            return "HEARTBEAT";
        case CAM_CMD_ALARM_REPORT:
            return "ALARM_REPORT";
        case CAM_CMD_TRANSPARENT_DATA:
            return "TRANSPARENT_DATA";
        case CAM_CMD_GET_CONFIG:
            return "GET_CONFIG";
        case CAM_CMD_SET_CONFIG:
            return "SET_CONFIG";
        default:
            return "OTHER";
    }
}

}  // namespace camproto

namespace camproto {

void EncodePacketHeader(const CameraPacketHeader& header, std::uint8_t out[kPacketHeaderBytes]) {
    // The fields take 5 * 4 + 1 = 21 bytes. Clearing first makes the rest of the header zero
    // instead of whatever the caller's buffer held.
    std::memset(out, 0, kPacketHeaderBytes);
    le::Writer w(out, kPacketHeaderBytes);
    w.U32(header.frameId);
    w.U32(header.frameLength);
    w.U32(header.payloadLength);
    w.U32(header.sequence);
    w.U32(header.blockIndex);
    w.U8(header.singlePacket);
}

CameraPacketHeader DecodePacketHeader(const std::uint8_t in[kPacketHeaderBytes]) {
    CameraPacketHeader header;
    le::Reader r(in, kPacketHeaderBytes);
    header.frameId = r.U32();
    header.frameLength = r.U32();
    header.payloadLength = r.U32();
    header.sequence = r.U32();
    header.blockIndex = r.U32();
    header.singlePacket = r.U8();
    return header;
}

void EncodeFrameHeader(const CameraFrameHeader& header, std::uint8_t out[kFrameHeaderBytes]) {
    std::memset(out, 0, kFrameHeaderBytes);
    le::Writer w(out, kFrameHeaderBytes);
    w.U32(header.codec);
    w.U16(header.width);
    w.U16(header.height);
    w.U8(header.framesPerSecond);
    w.U8(header.stream);
    // This gap and the one after frameType keep the later fields in place: channel is at byte 12
    // and timeUs at 16. DecodeFrameHeader skips the same two gaps, so dropping one here would make
    // it read the wrong bytes from there on.
    w.U16(0);
    w.U8(header.channel);
    w.U8(header.frameType);
    w.U16(0);
    w.U64(header.timeUs);
    w.U32(header.sequence);
    w.U16(header.audioRate);
    w.U16(header.audioChannels);
}

CameraFrameHeader DecodeFrameHeader(const std::uint8_t in[kFrameHeaderBytes]) {
    CameraFrameHeader header;
    le::Reader r(in, kFrameHeaderBytes);
    header.codec = r.U32();
    header.width = r.U16();
    header.height = r.U16();
    header.framesPerSecond = r.U8();
    header.stream = r.U8();
    // The gap's content is discarded, so decoding and encoding again turns it into zeros.
    r.Skip(2);
    header.channel = r.U8();
    header.frameType = r.U8();
    r.Skip(2);
    header.timeUs = r.U64();
    header.sequence = r.U32();
    header.audioRate = r.U16();
    header.audioChannels = r.U16();
    return header;
}

void EncodeTimeSegment(const TimeSegmentSpan& span, std::uint8_t out[kTimeSegmentBytes]) {
    // Three 32-bit fields fill the first 12 bytes; the rest of the segment stays zero.
    std::memset(out, 0, kTimeSegmentBytes);
    le::Writer w(out, kTimeSegmentBytes);
    w.U32(span.channel);
    w.U32(span.start);
    w.U32(span.end);
}

// The order of start and end is not checked.
TimeSegmentSpan DecodeTimeSegment(const std::uint8_t in[kTimeSegmentBytes]) {
    TimeSegmentSpan span;
    le::Reader r(in, kTimeSegmentBytes);
    span.channel = r.U32();
    span.start = r.U32();
    span.end = r.U32();
    return span;
}

// Derives an IPv4 multicast group from four address bytes plus stream and channel. `group` is
// written only on success. Bytes 10, 20, 30 and 40 with base 224, stream 1 and channel 2 give 224
// + 100 % 16 = 228, then 60, 70 and 18, packed with 228 in the highest byte.
bool MulticastGroup(const std::uint8_t network[92], const char* cameraAddress, std::uint32_t stream,
                    std::uint32_t channel, std::uint32_t* group) {
    std::uint32_t a, b, c, d, base;
    // When the flag is set, the bytes come from the network block and cameraAddress is not read,
    // so it may be null.
    if (network[kNetworkFlagOffset] != 0) {
        a = network[kNetworkAddressOffset];
        b = network[kNetworkAddressOffset + 1];
        c = network[kNetworkAddressOffset + 2];
        d = network[kNetworkAddressOffset + 3];
        base = 223;
    } else {
        unsigned parts[4];
        // Catches text after the fourth number: sscanf then converts five items instead of four
        // and the address is refused.
        char tail;
        if (!cameraAddress ||
            std::sscanf(cameraAddress, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                        &tail) != 4 ||
            parts[0] > 255 || parts[1] > 255 || parts[2] > 255 || parts[3] > 255) {
            return false;
        }
        a = parts[0];
        b = parts[1];
        c = parts[2];
        d = parts[3];
        base = 224;
    }
    // The 64-bit product keeps a huge stream number from wrapping to a small value that would pass
    // the test below. Channels must stay under 16 for distinct results, since stream 0 with
    // channel 16 gives the same number as stream 1 with channel 0.
    const std::uint64_t last = 16ull * stream + channel;
    const std::uint32_t first = base + (a + b + c + d) % 16;
    // Base 224 stays within the multicast range of 224 to 239. Base 223 falls just below it when
    // the sum is a multiple of 16, and the call then fails.
    if (last > 255 || first < 224 || first > 239) {
        return false;
    }
    *group = first << 24 | ((a + b + c) % 256) << 16 | ((a + b + d) % 256) << 8 |
             static_cast<std::uint32_t>(last);
    return true;
}

// Ports count down from just below the camera's own: 8000 with stream 1 and channel 2 gives 8000 -
// 16 - 2 - 1 = 7981. A result of 0 means that no valid port exists.
std::uint16_t MulticastPort(int cameraPort, std::uint32_t stream, std::uint32_t channel) {
    // Signed 64-bit arithmetic lets a large stream or channel give a negative number, which the
    // next line rejects, instead of wrapping to a plausible port.
    const std::int64_t port = static_cast<std::int64_t>(cameraPort) - 16ll * stream - channel - 1;
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace camproto
