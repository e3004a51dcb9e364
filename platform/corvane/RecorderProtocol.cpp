/*
 * Translates recorder messages between structs and wire bytes and judges whether received ones are
 * well formed. DecodeHeader only unpacks, so CheckHeader has to follow before the length or
 * command is relied on; CheckCountedList does the same job for counted replies ahead of the record
 * decoders. Matching Encode and Decode functions handle the fields in the same order, and that
 * order is the wire layout: a change to one has to be made in its partner and reach both peers. No
 * state is kept between calls.
 */
#include "corvane/RecorderProtocol.h"

#include <cstring>

#include "corvane/ByteOrder.h"

namespace corvane {

// Repacks the recorder's fields into the camera header and leaves the byte layout to camproto. The
// camera's reserved bytes start at message byte 9, so flags land on byte 9, the reserved word on
// 10-11 and the sequence on 12-15.
void EncodeHeader(const RecMsgHeader& header, std::uint8_t out[kRecHeaderBytes]) {
    camproto::CameraMsgHeader camera;
    camera.command = header.command;
    camera.subId = header.subId;
    camera.payloadLength = header.payloadLength;
    camera.result = header.result;
    camera.reserved[0] = header.flags;
    le::StoreU16(camera.reserved + 1, header.reserved);
    le::StoreU32(camera.reserved + 3, header.sequence);
    camproto::EncodeHeader(camera, out);
}

// Undoes EncodeHeader and accepts whatever the bytes hold; judging the values is left to
// CheckHeader.
RecMsgHeader DecodeHeader(const std::uint8_t in[kRecHeaderBytes]) {
    camproto::CameraMsgHeader camera = camproto::DecodeHeader(in);
    RecMsgHeader header{};
    header.command = camera.command;
    header.subId = camera.subId;
    header.payloadLength = camera.payloadLength;
    header.result = camera.result;
    header.flags = camera.reserved[0];
    header.reserved = le::LoadU16(camera.reserved + 1);
    header.sequence = le::LoadU32(camera.reserved + 3);
    return header;
}

// Returns the first objection as a string literal, which the caller must not free. The result code
// and the sequence are not examined.
const char* CheckHeader(const RecMsgHeader& header) {
    // The limit is spelled out in the text, so the text has to change along with
    // kRecMaxPayloadBytes.
    if (header.payloadLength > kRecMaxPayloadBytes) {
        return "payload length above 131072 bytes";
    }
    // Flags 0x01 pass; 0x03 leaves 0x02 after the mask and is refused. A new flag must join
    // kRecKnownFlags or its messages are rejected here.
    if ((header.flags & ~kRecKnownFlags) != 0) {
        return "unknown header flags";
    }
    if (header.reserved != 0) {
        return "reserved header bytes not zero";
    }
    // Only the high byte is compared: 0xC112 gives group 0xC100 and passes. An unassigned number
    // such as 0xC1FF passes as well, so whoever dispatches commands still needs a case for unknown
    // ones.
    std::uint16_t group = header.command & 0xFF00;
    if (group != 0xC000 && group != 0xC100 && group != 0xC200 && group != 0xC300 &&
        group != 0xC400 && group != 0xC500 && group != 0xE000) {
        return "command outside the recorder range";
    }
    return nullptr;
}

void EncodeDeviceInfo(const RecDeviceInfo& info, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.U8(info.channelCount);
    w.U8(info.audioChannelCount);
    w.U8(info.alarmInputCount);
    w.U8(info.alarmOutputCount);
    w.U8(info.diskCount);
    // Reserved bytes are written too because they hold the later fields in place: 5 single bytes
    // plus these 5 put extraChannelCount at byte 10.
    w.Bytes(info.reserved5, sizeof(info.reserved5));
    w.U8(info.extraChannelCount);
    w.Bytes(info.reserved11, sizeof(info.reserved11));
    w.U8(info.deviceTypeCode);
    w.Bytes(info.serialNumber, sizeof(info.serialNumber));
    w.Bytes(info.deviceName, sizeof(info.deviceName));
    w.Bytes(info.firmwareVersion, sizeof(info.firmwareVersion));
    w.Bytes(info.hardwareVersion, sizeof(info.hardwareVersion));
    w.U32(info.videoStandardMask);
    w.Bytes(info.reserved200, sizeof(info.reserved200));
}

// Fills info field by field and reports a short input only at the end, so info may be partly
// overwritten when the result is false.
bool DecodeDeviceInfo(const std::uint8_t* data, std::size_t size, RecDeviceInfo& info) {
    WireReader r(data, size);
    info.channelCount = r.U8();
    info.audioChannelCount = r.U8();
    info.alarmInputCount = r.U8();
    info.alarmOutputCount = r.U8();
    info.diskCount = r.U8();
    r.Bytes(info.reserved5, sizeof(info.reserved5));
    info.extraChannelCount = r.U8();
    r.Bytes(info.reserved11, sizeof(info.reserved11));
    info.deviceTypeCode = r.U8();
    r.Bytes(info.serialNumber, sizeof(info.serialNumber));
    r.Bytes(info.deviceName, sizeof(info.deviceName));
    r.Bytes(info.firmwareVersion, sizeof(info.firmwareVersion));
    r.Bytes(info.hardwareVersion, sizeof(info.hardwareVersion));
    info.videoStandardMask = r.U32();
    r.Bytes(info.reserved200, sizeof(info.reserved200));
    // Texts from the wire are terminated here whatever the peer sent.
    info.serialNumber[sizeof(info.serialNumber) - 1] = 0;
    // Costs a text that fills its whole field its last character: 64 nonzero bytes leave a
    // deviceName of 63.
    info.deviceName[sizeof(info.deviceName) - 1] = 0;
    info.firmwareVersion[sizeof(info.firmwareVersion) - 1] = 0;
    info.hardwareVersion[sizeof(info.hardwareVersion) - 1] = 0;
    return r.ok();
}

// Writes eight 32-bit fields and one 64-bit field, 40 bytes. dataLength goes out as given, so the
// caller must set it to the number of bytes that will follow, or DecodeFrameHeader refuses the
// frame.
void EncodeFrameHeader(const RecFrameHeader& frame, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.U32(frame.frameType);
    w.U32(frame.channel);
    w.U32(frame.dataLength);
    w.U32(frame.keyFrame);
    w.U32(frame.width);
    w.U32(frame.height);
    w.U32(frame.frameRate);
    w.U32(frame.streamFlags);
    w.U64(frame.timestampUs);
}

// Expects size to cover the whole payload, header and frame data together, not just the 40 header
// bytes.
bool DecodeFrameHeader(const std::uint8_t* data, std::size_t size, RecFrameHeader& frame) {
    WireReader r(data, size);
    frame.frameType = r.U32();
    frame.channel = r.U32();
    frame.dataLength = r.U32();
    frame.keyFrame = r.U32();
    frame.width = r.U32();
    frame.height = r.U32();
    frame.frameRate = r.U32();
    frame.streamFlags = r.U32();
    frame.timestampUs = r.U64();
    // A payload of 1040 bytes must announce exactly 1000. ok() has to be tested first: with fewer
    // than 40 bytes the unsigned subtraction would wrap to a huge number.
    return r.ok() && frame.dataLength == size - kRecFrameHeaderBytes;
}

// The month counts from 1 and the year is written in full, unlike the _qv_time_ record, so a value
// taken from there needs both shifted first.
void EncodeDate(const RecDate& date, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.U8(date.day);
    w.U8(date.month);
    w.U16(date.year);
}

// Seven 4-byte fields make the 28 bytes of kRecFileRecordBytes; a field added here changes the
// item size that CheckCountedList is given.
void EncodeFileRecord(const RecFileRecord& file, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.I32(file.channel);
    w.U32(file.locked);
    w.U32(file.start);
    w.U32(file.end);
    w.U32(file.fileId);
    w.U32(file.sizeBytes);
    w.U32(file.recordType);
}

void EncodeEventRecord(const RecEventRecord& event, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.I32(event.channel);
    w.U32(event.start);
    w.U32(event.end);
    w.U32(event.recordType);
}

void EncodeTimeRecord(const RecTimeRecord& time, std::vector<std::uint8_t>& out) {
    WireWriter w(out);
    w.I32(time.channel);
    w.U32(time.start);
    w.U32(time.end);
}

// Day and month are not range-checked, so a month of 0 or 13 still decodes as true.
bool DecodeDate(const std::uint8_t* data, std::size_t size, RecDate& date) {
    WireReader r(data, size);
    date.day = r.U8();
    date.month = r.U8();
    date.year = r.U16();
    return r.ok();
}

// True means only that enough bytes were there. An end before its start, or a locked value other
// than 0 or 1, comes through unchanged.
bool DecodeFileRecord(const std::uint8_t* data, std::size_t size, RecFileRecord& file) {
    WireReader r(data, size);
    file.channel = r.I32();
    file.locked = r.U32();
    file.start = r.U32();
    file.end = r.U32();
    file.fileId = r.U32();
    file.sizeBytes = r.U32();
    file.recordType = r.U32();
    return r.ok();
}

bool DecodeEventRecord(const std::uint8_t* data, std::size_t size, RecEventRecord& event) {
    WireReader r(data, size);
    event.channel = r.I32();
    event.start = r.U32();
    event.end = r.U32();
    event.recordType = r.U32();
    return r.ok();
}

bool DecodeTimeRecord(const std::uint8_t* data, std::size_t size, RecTimeRecord& time) {
    WireReader r(data, size);
    time.channel = r.I32();
    time.start = r.U32();
    time.end = r.U32();
    return r.ok();
}

// Sets *count only on success. A payload of just a zero count is a valid empty list, while an
// empty payload is refused. itemBytes must not be 0, since it is used as a divisor.
const char* CheckCountedList(const std::vector<std::uint8_t>& payload, std::size_t itemBytes,
                             std::uint32_t maxCount, std::uint32_t* count) {
    WireReader r(payload.data(), payload.size());
    std::uint32_t items = r.U32();
    if (!r.ok()) {
        return "list shorter than its count";
    }
    if (items > maxCount) {
        return "list count above its limit";
    }
    // Dividing avoids the overflow that count times itemBytes could run into. With 28-byte items,
    // an 88-byte payload leaves 84 after the count, which is 3 items and no remainder; 90 bytes
    // leave 86, with 2 over, and are refused.
    if (r.remaining() / itemBytes != items || r.remaining() % itemBytes != 0) {
        return "list length does not match its count";
    }
    *count = items;
    return nullptr;
}

// Returns string literals, so the result stays valid and is never null. The switch runs on a plain
// integer and has a default, so the compiler will not point out a missing RecCommand value; a new
// command needs its case added by hand.
const char* CommandName(std::uint16_t command) {
    switch (command) {
        case REC_CMD_LOGIN:
            return "LOGIN";
        case REC_CMD_LOGOUT:
            return "LOGOUT";
        case REC_CMD_HEARTBEAT:
            return "HEARTBEAT";
        case REC_CMD_GET_DEVICE_INFO:
            return "GET_DEVICE_INFO";
        case REC_CMD_GET_DEVICE_STATUS:
            return "GET_DEVICE_STATUS";
        case REC_CMD_ENTER_CONFIG:
            return "ENTER_CONFIG";
        case REC_CMD_EXIT_CONFIG:
            return "EXIT_CONFIG";
        case REC_CMD_GET_CONFIG:
            return "GET_CONFIG";
        case REC_CMD_SET_CONFIG:
            return "SET_CONFIG";
        case REC_CMD_GET_IPC_CONFIG:
            return "GET_IPC_CONFIG";
        case REC_CMD_SET_IPC_CONFIG:
            return "SET_IPC_CONFIG";
        case REC_CMD_GET_CONFIG_FILE:
            return "GET_CONFIG_FILE";
        case REC_CMD_SET_CONFIG_FILE:
            return "SET_CONFIG_FILE";
        case REC_CMD_MODIFY_PASSWORD:
            return "MODIFY_PASSWORD";
        case REC_CMD_GET_ALL_USERS:
            return "GET_ALL_USERS";
        case REC_CMD_SET_ALL_USERS:
            return "SET_ALL_USERS";
        case REC_CMD_SYNC_TIME:
            return "SYNC_TIME";
        case REC_CMD_SET_TIME:
            return "SET_TIME";
        case REC_CMD_FIND_LOG:
            return "FIND_LOG";
        case REC_CMD_GET_DISK_INFO:
            return "GET_DISK_INFO";
        case REC_CMD_FORMAT_DISK:
            return "FORMAT_DISK";
        case REC_CMD_FORMAT_STATUS:
            return "FORMAT_STATUS";
        case REC_CMD_GET_VIDEO_EFFECT:
            return "GET_VIDEO_EFFECT";
        case REC_CMD_GET_DEFAULT_VIDEO_EFFECT:
            return "GET_DEFAULT_VIDEO_EFFECT";
        case REC_CMD_SET_VIDEO_EFFECT:
            return "SET_VIDEO_EFFECT";
        case REC_CMD_SAVE_VIDEO_EFFECT:
            return "SAVE_VIDEO_EFFECT";
        case REC_CMD_PTZ_CONTROL:
            return "PTZ_CONTROL";
        case REC_CMD_PTZ_PRESET:
            return "PTZ_PRESET";
        case REC_CMD_PTZ_CRUISE:
            return "PTZ_CRUISE";
        case REC_CMD_PTZ_SET_CRUISE:
            return "PTZ_SET_CRUISE";
        case REC_CMD_PTZ_AUTO_SPEED:
            return "PTZ_AUTO_SPEED";
        case REC_CMD_PTZ_TRACK:
            return "PTZ_TRACK";
        case REC_CMD_PTZ_AUTO_SCAN:
            return "PTZ_AUTO_SCAN";
        case REC_CMD_ALARM_SETUP:
            return "ALARM_SETUP";
        case REC_CMD_ALARM_CLOSE:
            return "ALARM_CLOSE";
        case REC_CMD_ALARM_PUSH:
            return "ALARM_PUSH";
        case REC_CMD_FIND_DATES:
            return "FIND_DATES";
        case REC_CMD_FIND_FILES:
            return "FIND_FILES";
        case REC_CMD_FIND_EVENTS:
            return "FIND_EVENTS";
        case REC_CMD_FIND_TIMES:
            return "FIND_TIMES";
        case REC_CMD_LOCK_FILES:
            return "LOCK_FILES";
        case REC_CMD_UNLOCK_FILES:
            return "UNLOCK_FILES";
        case REC_CMD_DELETE_FILES:
            return "DELETE_FILES";
        // Names from here on keep their DATA_ part, which tells DATA_PLAYBACK_CONTROL and its like
        // from the session commands, whose whole REC_CMD_ prefix is dropped.
        case REC_DATA_OPEN:
            return "DATA_OPEN";
        case REC_DATA_LIVE:
            return "DATA_LIVE";
        case REC_DATA_PLAYBACK:
            return "DATA_PLAYBACK";
        case REC_DATA_DOWNLOAD:
            return "DATA_DOWNLOAD";
        case REC_DATA_TALK:
            return "DATA_TALK";
        case REC_DATA_UPGRADE:
            return "DATA_UPGRADE";
        case REC_DATA_FRAME:
            return "DATA_FRAME";
        case REC_DATA_PLAYBACK_CONTROL:
            return "DATA_PLAYBACK_CONTROL";
        case REC_DATA_IDLE:
            return "DATA_IDLE";
        case REC_DATA_END:
            return "DATA_END";
        case REC_DATA_TALK_AUDIO:
            return "DATA_TALK_AUDIO";
        case REC_DATA_UPGRADE_CHUNK:
            return "DATA_UPGRADE_CHUNK";
        // Reached also by commands that CheckHeader lets through, such as 0xC1FF, because it tests
        // only the group.
        default:
            return "unknown";
    }
}

}  // namespace corvane
