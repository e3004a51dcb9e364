#pragma once

// IP-camera configuration ids (`IPC_CFG_*`) that the program reads and writes through the
// recorder SDK's camera configuration calls (CORVANE_IPCGetIPCConfig / ..SetIPCConfig), with
// the byte size of each block. A block is opaque here: its layout belongs to the pages that
// edit it. Commands without data have size 0 and are sent with no data. The simulators
// answer the same ids.

#include <cstddef>
#include <cstdint>

namespace corvane {

enum IpcConfigId : std::uint32_t {
    IPC_CFG_GET_DEVICE_INFO = 0x5000,
    IPC_CFG_GET_NETWORK = 0x5010,
    IPC_CFG_SET_NETWORK = 0x5011,
    IPC_CFG_GET_OSD = 0x5030,
    IPC_CFG_SET_OSD = 0x5031,
    IPC_CFG_GET_ENCODE = 0x5040,
    IPC_CFG_SET_ENCODE = 0x5041,
    IPC_CFG_GET_ENCODE_CAPS = 0x5043,
    IPC_CFG_GET_PPPOE = 0x5060,
    IPC_CFG_SET_PPPOE = 0x5061,
    IPC_CFG_GET_DDNS = 0x5070,
    IPC_CFG_SET_DDNS = 0x5071,
    IPC_CFG_GET_SMTP = 0x5080,
    IPC_CFG_SET_SMTP = 0x5081,
    IPC_CFG_GET_FTP = 0x5090,
    IPC_CFG_SET_FTP = 0x5091,
    IPC_CFG_GET_UPNP = 0x5130,
    IPC_CFG_SET_UPNP = 0x5131,
    IPC_CFG_SET_IMAGE_ITEM = 0x5153,
    IPC_CFG_GET_IMAGE = 0x5156,
    IPC_CFG_GET_IMAGE_RANGE = 0x5157,
    IPC_CFG_GET_DAY_NIGHT = 0x5160,
    IPC_CFG_SET_DAY_NIGHT = 0x5161,
    IPC_CFG_GET_COVER = 0x5170,
    IPC_CFG_SET_COVER = 0x5171,
    IPC_CFG_GET_MOTION_ALARM = 0x5180,
    IPC_CFG_SET_MOTION_ALARM = 0x5181,
    IPC_CFG_GET_VIDEO_LOSS = 0x5190,
    IPC_CFG_SET_VIDEO_LOSS = 0x5200,
    IPC_CFG_GET_STORAGE_PARAM = 0x5220,
    IPC_CFG_SET_STORAGE_PARAM = 0x5221,
    IPC_CFG_GET_STORAGE_STREAM = 0x5223,
    IPC_CFG_SET_STORAGE_STREAM = 0x5224,
    IPC_CFG_GET_STORAGE_POLICY = 0x5225,
    IPC_CFG_SET_STORAGE_POLICY = 0x5226,
    IPC_CFG_GET_DISK_LIST = 0x5228,
    IPC_CFG_START_RECORD = 0x5229,
    IPC_CFG_STOP_RECORD = 0x522A,
    IPC_CFG_UNMOUNT_DISK = 0x522B,
    IPC_CFG_FORMAT_DISK = 0x522C,
    IPC_CFG_GET_PTZ = 0x5250,
    IPC_CFG_SET_PTZ = 0x5251,
    IPC_CFG_GET_CRUISE = 0x5256,
    IPC_CFG_SET_CRUISE_POINT = 0x5258,
    IPC_CFG_GET_ALARM_OUTPUT = 0x5263,
    IPC_CFG_SET_ALARM_OUTPUT = 0x5264,
    IPC_CFG_GET_RELAY_STATE = 0x5266,
    IPC_CFG_SET_RELAY_STATE = 0x5267,
    IPC_CFG_GET_TIME_ZONE = 0x5270,
    IPC_CFG_SET_TIME_ZONE = 0x5271,
    IPC_CFG_GET_NTP = 0x5280,
    IPC_CFG_SET_NTP = 0x5281,
    IPC_CFG_GET_USER_AUTH = 0x5290,
    IPC_CFG_SET_USER_AUTH = 0x5291,
    IPC_CFG_GET_SENSOR_ALARM = 0x5320,
    IPC_CFG_SET_SENSOR_ALARM = 0x5321,
    IPC_CFG_RESTART = 0x5330,
    IPC_CFG_FACTORY_RESET = 0x5331,
    IPC_CFG_SET_CLOCK = 0x5332,
    IPC_CFG_GET_VERSION = 0x5333,
};

inline constexpr std::uint32_t kIpcImageItemBytes = 24;
inline constexpr std::uint32_t kIpcImageBytes = 116;
inline constexpr std::uint32_t kIpcImageRangeBytes = 116;

struct IpcConfigSize {
    std::uint32_t id;
    std::uint32_t bytes;  // 0: a command without data
};

// Every id with its block size, sorted by id.
inline constexpr IpcConfigSize kIpcConfigSizes[] = {
    {IPC_CFG_GET_DEVICE_INFO, 168},
    {IPC_CFG_GET_NETWORK, 1412},
    {IPC_CFG_SET_NETWORK, 1412},
    {IPC_CFG_GET_OSD, 908},
    {IPC_CFG_SET_OSD, 908},
    {IPC_CFG_GET_ENCODE, 264},
    {IPC_CFG_SET_ENCODE, 264},
    {IPC_CFG_GET_ENCODE_CAPS, 388},
    {IPC_CFG_GET_PPPOE, 220},
    {IPC_CFG_SET_PPPOE, 220},
    {IPC_CFG_GET_DDNS, 728},
    {IPC_CFG_SET_DDNS, 728},
    {IPC_CFG_GET_SMTP, 1520},
    {IPC_CFG_SET_SMTP, 1520},
    {IPC_CFG_GET_FTP, 172},
    {IPC_CFG_SET_FTP, 172},
    {IPC_CFG_GET_UPNP, 72},
    {IPC_CFG_SET_UPNP, 72},
    {IPC_CFG_SET_IMAGE_ITEM, 24},
    {IPC_CFG_GET_IMAGE, 116},
    {IPC_CFG_GET_IMAGE_RANGE, 116},
    {IPC_CFG_GET_DAY_NIGHT, 20},
    {IPC_CFG_SET_DAY_NIGHT, 20},
    {IPC_CFG_GET_COVER, 92},
    {IPC_CFG_SET_COVER, 92},
    {IPC_CFG_GET_MOTION_ALARM, 1784},
    {IPC_CFG_SET_MOTION_ALARM, 1784},
    {IPC_CFG_GET_VIDEO_LOSS, 192},
    {IPC_CFG_SET_VIDEO_LOSS, 192},
    {IPC_CFG_GET_STORAGE_PARAM, 20},
    {IPC_CFG_SET_STORAGE_PARAM, 20},
    {IPC_CFG_GET_STORAGE_STREAM, 24},
    {IPC_CFG_SET_STORAGE_STREAM, 24},
    {IPC_CFG_GET_STORAGE_POLICY, 12},
    {IPC_CFG_SET_STORAGE_POLICY, 12},
    {IPC_CFG_GET_DISK_LIST, 2440},
    {IPC_CFG_START_RECORD, 0},
    {IPC_CFG_STOP_RECORD, 0},
    {IPC_CFG_UNMOUNT_DISK, 0},
    {IPC_CFG_FORMAT_DISK, 20},
    {IPC_CFG_GET_PTZ, 84},
    {IPC_CFG_SET_PTZ, 84},
    {IPC_CFG_GET_CRUISE, 672},
    {IPC_CFG_SET_CRUISE_POINT, 80},
    {IPC_CFG_GET_ALARM_OUTPUT, 148},
    {IPC_CFG_SET_ALARM_OUTPUT, 148},
    {IPC_CFG_GET_RELAY_STATE, 12},
    {IPC_CFG_SET_RELAY_STATE, 12},
    {IPC_CFG_GET_TIME_ZONE, 68},
    {IPC_CFG_SET_TIME_ZONE, 68},
    {IPC_CFG_GET_NTP, 84},
    {IPC_CFG_SET_NTP, 84},
    {IPC_CFG_GET_USER_AUTH, 96},
    {IPC_CFG_SET_USER_AUTH, 96},
    {IPC_CFG_GET_SENSOR_ALARM, 256},
    {IPC_CFG_SET_SENSOR_ALARM, 256},
    {IPC_CFG_RESTART, 0},
    {IPC_CFG_FACTORY_RESET, 0},
    {IPC_CFG_SET_CLOCK, 8},
    {IPC_CFG_GET_VERSION, 64},
};

// The entry of an id; null for an id that is not one of them.
constexpr const IpcConfigSize* FindIpcConfig(std::uint32_t id) {
    for (const IpcConfigSize& entry : kIpcConfigSizes) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// Whether an id is written without data (start and stop recording, unmount, restart,
// factory reset).
constexpr bool IsIpcCommandWithoutData(std::uint32_t id) {
    const IpcConfigSize* entry = FindIpcConfig(id);
    return entry != nullptr && entry->bytes == 0;
}

// The id whose read gives back what a write of `setId` wrote; 0 for a command or an id
// without a read.
constexpr std::uint32_t IpcConfigReadIdOf(std::uint32_t setId) {
    constexpr std::uint32_t pairs[][2] = {
        {IPC_CFG_SET_NETWORK, IPC_CFG_GET_NETWORK},
        {IPC_CFG_SET_OSD, IPC_CFG_GET_OSD},
        {IPC_CFG_SET_ENCODE, IPC_CFG_GET_ENCODE},
        {IPC_CFG_SET_PPPOE, IPC_CFG_GET_PPPOE},
        {IPC_CFG_SET_DDNS, IPC_CFG_GET_DDNS},
        {IPC_CFG_SET_SMTP, IPC_CFG_GET_SMTP},
        {IPC_CFG_SET_FTP, IPC_CFG_GET_FTP},
        {IPC_CFG_SET_UPNP, IPC_CFG_GET_UPNP},
        {IPC_CFG_SET_DAY_NIGHT, IPC_CFG_GET_DAY_NIGHT},
        {IPC_CFG_SET_COVER, IPC_CFG_GET_COVER},
        {IPC_CFG_SET_MOTION_ALARM, IPC_CFG_GET_MOTION_ALARM},
        {IPC_CFG_SET_VIDEO_LOSS, IPC_CFG_GET_VIDEO_LOSS},
        {IPC_CFG_SET_STORAGE_PARAM, IPC_CFG_GET_STORAGE_PARAM},
        {IPC_CFG_SET_STORAGE_STREAM, IPC_CFG_GET_STORAGE_STREAM},
        {IPC_CFG_SET_STORAGE_POLICY, IPC_CFG_GET_STORAGE_POLICY},
        {IPC_CFG_SET_PTZ, IPC_CFG_GET_PTZ},
        {IPC_CFG_SET_ALARM_OUTPUT, IPC_CFG_GET_ALARM_OUTPUT},
        {IPC_CFG_SET_RELAY_STATE, IPC_CFG_GET_RELAY_STATE},
        {IPC_CFG_SET_TIME_ZONE, IPC_CFG_GET_TIME_ZONE},
        {IPC_CFG_SET_NTP, IPC_CFG_GET_NTP},
        {IPC_CFG_SET_USER_AUTH, IPC_CFG_GET_USER_AUTH},
        {IPC_CFG_SET_SENSOR_ALARM, IPC_CFG_GET_SENSOR_ALARM},
    };
    for (const auto& pair : pairs) {
        if (pair[0] == setId) {
            return pair[1];
        }
    }
    return 0;
}

// Whether an id only writes (a write with or without data that no read gives back).
constexpr bool IsIpcWriteOnly(std::uint32_t id) {
    return IpcConfigReadIdOf(id) != 0 || id == IPC_CFG_SET_CLOCK || id == IPC_CFG_FORMAT_DISK ||
           id == IPC_CFG_SET_IMAGE_ITEM || id == IPC_CFG_SET_CRUISE_POINT ||
           IsIpcCommandWithoutData(id);
}

}  // namespace corvane
