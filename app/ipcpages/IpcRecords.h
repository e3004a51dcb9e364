#pragma once

// The request records of the frame's camera queries: a page's local record, cleared, holding
// a block and an i32 flag that the frame sets (1 read, 0 not). Queries numbered below 1640
// put the flag first; those from 1640 put it right behind the block. Records are byte arrays
// with their layout pinned below; integers in them go through the shared little-endian
// reader and writer.

#include <cstddef>
#include <cstdint>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcIds.h"

namespace ipcpages {

inline std::int32_t LoadI32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(le::LoadU32(at));
}
inline void StoreI32(std::uint8_t* at, std::int32_t value) {
    le::StoreU32(at, static_cast<std::uint32_t>(value));
}

// {i32 flag; block}
template <std::size_t N>
struct IpcFlagFirstRecord {
    static constexpr std::size_t kBlockBytes = N;
    std::uint8_t flag[4];
    std::uint8_t block[N];
    std::int32_t Flag() const { return LoadI32(flag); }
    void SetFlag(std::int32_t value) { StoreI32(flag, value); }
};

// {block; i32 flag}
template <std::size_t N>
struct IpcFlagAfterRecord {
    static constexpr std::size_t kBlockBytes = N;
    std::uint8_t block[N];
    std::uint8_t flag[4];
    std::int32_t Flag() const { return LoadI32(flag); }
    void SetFlag(std::int32_t value) { StoreI32(flag, value); }
};

// Below 1640: flag first.
using IpcNetworkRequest = IpcFlagFirstRecord<kParamNetworkBytes>;  // WM_IPC_GET_NETWORK
using IpcPtzRequest = IpcFlagFirstRecord<kParamPtzBytes>;          // WM_IPC_GET_PTZ
using IpcDiskInfoRequest = IpcFlagFirstRecord<kDiskInfoBytes>;     // WM_IPC_GET_DISK_INFO
using IpcDiskFormatRequest = IpcFlagFirstRecord<16>;               // WM_IPC_FORMAT_DISK
using IpcFormatStatusRequest = IpcFlagFirstRecord<8>;              // WM_IPC_GET_FORMAT_STATUS
using IpcLogQuery = IpcFlagFirstRecord<kLogConditionBytes>;        // WM_IPC_FIND_LOG (wParam)

// WM_IPC_GET_RECORD and WM_IPC_SET_RECORD.
struct IpcRecordRequest {
    std::uint8_t flag[4];
    std::uint8_t record[kParamRecordBytes];
    std::uint8_t extra[kParamRecordExtraBytes];
    std::int32_t Flag() const { return LoadI32(flag); }
    void SetFlag(std::int32_t value) { StoreI32(flag, value); }
};

// WM_IPC_GET_TIME and WM_IPC_SET_TIME: the block, then the camera clock as six i32 (year,
// month, day, hour, minute, second). A save with wParam kIpcTimeSettingsOnly writes the block
// and leaves the camera's clock alone (the page's clock is only sent when the operator set it).
inline constexpr unsigned kIpcTimeSettingsOnly = 1;
// The key under which the frame keeps the camera clock of the last time request.
inline constexpr std::uint32_t kIpcCameraClockKey = 0xFFFF0001;
struct IpcTimeRequest {
    std::uint8_t flag[4];
    std::uint8_t block[kParamTimeBytes];
    std::uint8_t clock[24];
    std::int32_t Flag() const { return LoadI32(flag); }
    void SetFlag(std::int32_t value) { StoreI32(flag, value); }
};

// From 1640: flag behind the block.
using IpcDeviceInfoRequest = IpcFlagAfterRecord<kParamDeviceInfoBytes>;  // WM_IPC_GET_DEVICE_INFO
using IpcPppoeRequest = IpcFlagAfterRecord<kParamPppoeBytes>;            // WM_IPC_GET_PPPOE
using IpcDdnsRequest = IpcFlagAfterRecord<kParamDdnsBytes>;              // WM_IPC_GET_DDNS
using IpcAudioRequest = IpcFlagAfterRecord<kParamAudioBytes>;            // WM_IPC_GET_AUDIO
using IpcIspRequest = IpcFlagAfterRecord<kParamIspBytes>;                // WM_IPC_GET_ISP
using IpcDomeIspRequest = IpcFlagAfterRecord<kParamDomeIspBytes>;        // WM_IPC_GET_DOME_ISP
using IpcIrLightRequest = IpcFlagAfterRecord<kParamIrLightBytes>;        // WM_IPC_GET_IR_LIGHT
using IpcPtzAdvanceRequest = IpcFlagAfterRecord<kParamPtzAdvanceBytes>;  // WM_IPC_GET_PTZ_ADVANCE
using IpcCaptureRequest = IpcFlagAfterRecord<kParamCaptureBytes>;        // WM_IPC_GET_CAPTURE
using IpcVersionRequest = IpcFlagAfterRecord<kVersionInfoBytes>;         // WM_IPC_GET_VERSION
using IpcRunStateRequest = IpcFlagAfterRecord<kRunStateBytes>;           // WM_IPC_GET_RUN_STATE

// WM_IPC_GET_COLOR_TO_BLACK and WM_IPC_SET_COLOR_TO_BLACK.
struct IpcColorToBlackRequest {
    std::uint8_t block[kParamColorToBlackBytes];
    std::uint8_t level[kParamColorToBlackLevelBytes];
    std::uint8_t flag[4];
    std::int32_t Flag() const { return LoadI32(flag); }
    void SetFlag(std::int32_t value) { StoreI32(flag, value); }
};

// WM_IPC_SET_STORAGE, selector 0: parameter, policy and stream blocks end to end; selector 4:
// the format block.
inline constexpr std::size_t kIpcStorageSaveRequestBytes = 56;
inline constexpr std::size_t kIpcStorageFormatRequestBytes = 20;

// ---- layouts ----
static_assert(sizeof(IpcNetworkRequest) == 100 && offsetof(IpcNetworkRequest, block) == 4);
static_assert(sizeof(IpcPtzRequest) == 20 && offsetof(IpcPtzRequest, block) == 4);
static_assert(sizeof(IpcDiskInfoRequest) == 972 && offsetof(IpcDiskInfoRequest, block) == 4);
static_assert(sizeof(IpcDiskFormatRequest) == 20);
static_assert(sizeof(IpcFormatStatusRequest) == 12);
static_assert(sizeof(IpcLogQuery) == 56 && offsetof(IpcLogQuery, block) == 4);
static_assert(sizeof(IpcRecordRequest) == 248 && offsetof(IpcRecordRequest, record) == 4 &&
              offsetof(IpcRecordRequest, extra) == 232);
static_assert(sizeof(IpcTimeRequest) == 72 && offsetof(IpcTimeRequest, block) == 4 &&
              offsetof(IpcTimeRequest, clock) == 48);
static_assert(sizeof(IpcDeviceInfoRequest) == 100 && offsetof(IpcDeviceInfoRequest, flag) == 96);
static_assert(sizeof(IpcPppoeRequest) == 140 && offsetof(IpcPppoeRequest, flag) == 136);
static_assert(sizeof(IpcDdnsRequest) == 528 && offsetof(IpcDdnsRequest, flag) == 524);
static_assert(offsetof(IpcAudioRequest, flag) == 12 && offsetof(IpcIspRequest, flag) == 32 &&
              offsetof(IpcDomeIspRequest, flag) == 12 && offsetof(IpcIrLightRequest, flag) == 12 &&
              offsetof(IpcPtzAdvanceRequest, flag) == 8);
static_assert(sizeof(IpcCaptureRequest) == 252 && offsetof(IpcCaptureRequest, flag) == 248);
static_assert(sizeof(IpcVersionRequest) == 188 && offsetof(IpcVersionRequest, flag) == 184);
static_assert(sizeof(IpcRunStateRequest) == 1248 && offsetof(IpcRunStateRequest, flag) == 1244);
static_assert(sizeof(IpcColorToBlackRequest) == 244 &&
              offsetof(IpcColorToBlackRequest, level) == 228 &&
              offsetof(IpcColorToBlackRequest, flag) == 240);

}  // namespace ipcpages
