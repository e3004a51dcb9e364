#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Bus records are copied with memcpy; the layouts below are the little-endian ones.
static_assert(std::endian::native == std::endian::little);

// Request types of the message bus, their mailbox in the comment. Every request of a
// waited type is answered; BUS_LIVE_AUDIO, BUS_PLAYBACK_AUDIO and BUS_TALK_AUDIO never are.
enum BusType : std::int32_t {
    BUS_LIVE_OPEN = 2,              // 7, LiveOpenRequest -> i32 result
    BUS_LIVE_CLOSE = 3,             // 7, LiveOpenRequest -> i32 result
    BUS_LIVE_QUERY = 4,             // 7, i32 key + i32 -> LiveQueryReply
    BUS_LIVE_AUDIO = 5,             // 7, AudioControl, posted
    BUS_SEARCH_DATES = 6,           // 2, parameter = device id -> n x _qv_date_
    BUS_SEARCH_FILES = 7,           // 2, RecordSearchRequest -> n x RecordFileItem
    BUS_SEARCH_EVENTS = 8,          // 2, RecordSearchRequest -> n x RecordEventItem
    BUS_SEARCH_TIMES = 9,           // 2, RecordSearchRequest -> n x RecordTimeItem
    BUS_FILE_LOCK = 10,             // 2, n x RecordFileItem -> i32
    BUS_FILE_UNLOCK = 11,           // 2, n x RecordFileItem -> i32
    BUS_FILE_DELETE = 12,           // 2, n x RecordFileItem -> i32
    BUS_PLAYBACK_START = 13,        // 3, PlaybackStartRequest -> i32
    BUS_PLAYBACK_STOP = 14,         // 3, PlaybackStartRequest with one ChannelRef -> none
    BUS_PLAYBACK_CONTROL = 15,      // 3, PlaybackControlRequest -> i32
    BUS_PLAYBACK_OSD_TIME = 16,     // 3, i32 device id -> u32 seconds
    BUS_PLAYBACK_AUDIO = 17,        // 3, AudioControl, posted
    BUS_DOWNLOAD_QUEUE = 18,        // 4, n x DownloadTask -> i32
    BUS_DOWNLOAD_CANCEL = 19,       // 4, none -> none
    BUS_DOWNLOAD_PROGRESS = 20,     // 4, none -> DownloadProgress
    BUS_PTZ_CONTROL = 21,           // 6, PtzRequest -> i32
    BUS_PTZ_SET_CRUISE = 22,        // 6, CruiseRequest -> i32
    BUS_VIDEO_EFFECT_GET = 23,      // 7, parameter = device id, VideoEffect -> VideoEffect
    BUS_VIDEO_EFFECT_SET = 24,      // 7, parameter = device id, VideoEffect -> 16 bytes
    BUS_VIDEO_EFFECT_SAVE = 25,     // 7, parameter = device id, VideoEffect, posted
    BUS_VIDEO_EFFECT_DEFAULT = 26,  // 7, parameter = device id, VideoEffect -> VideoEffect
    BUS_SPLIT_MODE = 27,            // 7, SplitModeRequest -> none
    BUS_AUDIO_CHANNELS = 28,        // 7: i32 device id, 3: none -> u32 mask
    BUS_RECORD_START = 29,          // 7, n x LiveRecordItem -> i32
    BUS_RECORD_STOP = 30,           // 7, n x LiveRecordItem -> i32
    BUS_TALK_START = 31,            // 7, 348 bytes, first i32 device id -> i32
    BUS_TALK_STOP = 32,             // 7, as BUS_TALK_START -> i32
    BUS_TALK_AUDIO = 33,            // 7, AudioControl, posted
    BUS_CHANNEL_SHOWN = 34,         // 7, parameter = device id, i32 device + i32 channel -> i32
    // Posted by the live and playback workers to themselves when the device manager logs a
    // device's session out or attaches a new one; parameter = device id.
    BUS_SESSION_RETIRED = 35,   // 7 and 3, i32 SDK device handle of the session, posted
    BUS_SESSION_ATTACHED = 36,  // 7, none, posted
};

// Results of BUS_LIVE_OPEN.
enum : std::int32_t {
    LIVE_OPEN_OK = 0,
    LIVE_OPEN_REFUSED = 1,
    LIVE_OPEN_UNKNOWN_KEY = 2,
    LIVE_OPEN_SDK_MINUS_TWO = 4,
};

// Bits of the event type words of searches and events.
enum : std::uint32_t {
    RECORD_TYPE_MANUAL = 0x1,
    RECORD_TYPE_SCHEDULE = 0x2,
    RECORD_TYPE_MOTION = 0x4,
    RECORD_TYPE_SENSOR = 0x8,
    RECORD_TYPE_BEHAVIOR = 0x10,
    RECORD_TYPE_RF = 0x20,
    RECORD_TYPE_COVER = 0x40,
    RECORD_TYPE_PIR = 0x80,
    RECORD_TYPE_VIDEO_LOSS = 0x100,
};

// AudioControl flags, handled in this order.
enum : std::uint32_t {
    AUDIO_CONTROL_SELECT = 1,
    AUDIO_CONTROL_VOLUME = 2,
    AUDIO_CONTROL_MUTE = 4,
};

// Records of the bus: little-endian, laid out exactly as below on every build.

struct ChannelRef {
    std::int32_t deviceId;
    std::int32_t channel;
};
static_assert(sizeof(ChannelRef) == 8);

struct LiveOpenRequest {
    std::int32_t channelKey;
    std::int32_t streamKind;  // 0 main, 1 sub
    std::uint16_t window;
    std::uint8_t reserved[2];
};
static_assert(sizeof(LiveOpenRequest) == 12 && offsetof(LiveOpenRequest, window) == 8);

// The window of an open that shows the stream nowhere: no port of the video area is bound
// (the layout has no such port), the stream is decoded all the same so that its pictures
// can be captured. An open of a channel that already streams leaves its window alone.
constexpr std::uint16_t kLiveNoWindow = 0xFFFF;

struct LiveQueryReply {
    std::int32_t channelKey;  // 255 when no stream of the channel is open
    std::int32_t streamKind;
};
static_assert(sizeof(LiveQueryReply) == 8);

struct AudioControl {
    std::uint32_t flags;
    std::int32_t deviceId;
    std::int32_t channel;
    std::int32_t volumePercent;
    std::int32_t mute;
};
static_assert(sizeof(AudioControl) == 20);

// Followed by `count` ChannelRef records.
struct RecordSearchRequest {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t eventType;
    std::int32_t count;
};
static_assert(sizeof(RecordSearchRequest) == 16);

struct RecordFileItem {
    std::int32_t deviceId;
    std::int32_t channel;
    std::uint32_t locked;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t sdkWord5;  // the last two words of the recorder's file record
    std::uint32_t sdkWord6;
};
static_assert(sizeof(RecordFileItem) == 28 && offsetof(RecordFileItem, sdkWord5) == 20);

struct RecordEventItem {
    std::int32_t deviceId;
    std::int32_t channel;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t eventType;
};
static_assert(sizeof(RecordEventItem) == 20);

struct RecordTimeItem {
    std::int32_t deviceId;
    std::int32_t channel;
    std::uint32_t start;
    std::uint32_t end;
};
static_assert(sizeof(RecordTimeItem) == 16);

// Followed by `count` ChannelRef records; every channel is of the first entry's device.
struct PlaybackStartRequest {
    std::int32_t firstWindow;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t reserved;
    std::int32_t count;
};
static_assert(sizeof(PlaybackStartRequest) == 20);

struct PlaybackControlRequest {
    std::int32_t deviceId;
    std::uint32_t command;
    std::uint32_t value;
};
static_assert(sizeof(PlaybackControlRequest) == 12);

// The recorder's video-effect calls take the levels in the order 8, 11, 10, 9, 12.
struct VideoEffect {
    std::int32_t channel;
    std::uint8_t reserved1[4];
    std::uint8_t levels[5];
    std::uint8_t reserved2[3];
};
static_assert(sizeof(VideoEffect) == 16 && offsetof(VideoEffect, levels) == 8);

struct SplitModeRequest {
    std::uint32_t splitModeCode;
    std::int32_t flag;
    std::uint32_t firstWindow;  // above 132 taken as 0
};
static_assert(sizeof(SplitModeRequest) == 12);

struct LiveRecordItem {
    char recordFolder[256];
    std::uint32_t packSeconds;
    std::uint32_t zero1;
    std::uint32_t zero2;
    std::int32_t deviceId;
    std::int32_t channel;
    std::int32_t channelKey;
    std::uint8_t reserved[4];
    char deviceName[64];
};
static_assert(sizeof(LiveRecordItem) == 348 && offsetof(LiveRecordItem, deviceId) == 268 &&
              offsetof(LiveRecordItem, deviceName) == 284);

struct PtzRequest {
    std::int32_t deviceId;
    std::int32_t channel;
    std::int32_t command;
    std::int32_t number;  // preset or cruise number
    std::int32_t speed;
};
static_assert(sizeof(PtzRequest) == 20);

// Followed by `pointCount` of the recorder's cruise points.
struct CruiseRequest {
    std::int32_t deviceId;
    std::int32_t channel;
    std::uint8_t cruiseNumber;
    std::uint8_t reserved[3];
    std::int32_t pointCount;
};
static_assert(sizeof(CruiseRequest) == 16);

struct DownloadTask {
    char targetFolder[256];
    std::int32_t taskIndex;
    std::uint32_t start;
    std::uint32_t end;
    std::int32_t deviceId;
    std::int32_t channel;
};
static_assert(sizeof(DownloadTask) == 276 && offsetof(DownloadTask, taskIndex) == 256);

struct DownloadProgress {
    std::int32_t taskIndex;
    std::int32_t percent;  // -1 failed
    std::int32_t overallPercent;
};
static_assert(sizeof(DownloadProgress) == 12);

constexpr std::int32_t kTalkRequestSize = 348;
