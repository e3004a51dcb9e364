// The recorder gateway of CDeviceManager: every call that reaches a device through the
// recorder SDK. The registry lock is held across each SDK call so that a session cannot be
// discarded while it is in use; StopLivePlay is the exception (below).

#include <cstring>

#include "core/DeviceManager.h"
#include "core/PtzCommands.h"

using namespace CORVANE;

const DeviceSession* CDeviceManager::FindLoggedInSession(std::int32_t deviceId) const {
    const CDeviceNode* device = FindDevice(deviceId);
    return device != nullptr ? device->GetSession() : nullptr;
}

// ---- time conversion -----------------------------------------------------------------------

void CDeviceManager::UnixTimeToDdTime(std::uint32_t seconds, _qv_time_& time) {
    struct tm fields = UnixTimeToLocalTm(seconds);
    time.second = static_cast<std::uint8_t>(fields.tm_sec);
    time.minute = static_cast<std::uint8_t>(fields.tm_min);
    time.hour = static_cast<std::uint8_t>(fields.tm_hour);
    time.day = static_cast<std::uint8_t>(fields.tm_mday);
    time.month = static_cast<std::uint8_t>(fields.tm_mon);
    time.year = static_cast<std::uint16_t>(fields.tm_year);
}

std::uint32_t CDeviceManager::DdTimeToUnixTime(const _qv_time_& time) {
    struct tm fields {};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.day;
    fields.tm_mon = time.month;
    fields.tm_year = time.year;
    return MakeUnixTime(fields);
}

// ---- sessions and device information -------------------------------------------------------

int CDeviceManager::GetLastError() {
    return CORVANE_GetLastError();
}

std::int32_t CDeviceManager::GetDeviceHandle(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* session = FindLoggedInSession(deviceId);
    return session ? session->sdkDeviceHandle : 0;
}

std::int32_t CDeviceManager::GetLoginId(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* session = FindLoggedInSession(deviceId);
    return session ? session->loginId : -1;
}

int CDeviceManager::GetDeviceType(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_Get_Device_Type(s->sdkDeviceHandle, s->loginId) : 0;
}

int CDeviceManager::GetDeviceStatus(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetDeviceStatus(s->sdkDeviceHandle, s->loginId) : 0;
}

int CDeviceManager::GetDeviceInfo(std::int32_t deviceId, _corvane_deviceinfo* info) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetDeviceInfo(s->sdkDeviceHandle, s->loginId, info) : 0;
}

// ---- configuration -------------------------------------------------------------------------

int CDeviceManager::EnterDvrConfig(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_EnterDVRConfig(s->sdkDeviceHandle, s->loginId) : -2;
}

int CDeviceManager::ExitDvrConfig(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_ExitDVRConfig(s->sdkDeviceHandle, s->loginId) : 0;
}

int CDeviceManager::GetDvrConfig(std::int32_t deviceId, std::uint32_t configId,
                                 std::int32_t channel, void* buffer, std::uint32_t size,
                                 std::int32_t flag) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return -2;
    }
    unsigned int bytesReturned = 0;
    int result = CORVANE_GetDVRConfig(s->sdkDeviceHandle, s->loginId, configId, channel, buffer,
                                      size, &bytesReturned, flag);
    return result > 0 ? static_cast<int>(bytesReturned) : result;
}

int CDeviceManager::SetDvrConfig(std::int32_t deviceId, std::uint32_t configId,
                                 std::int32_t channel, const void* buffer, std::uint32_t size) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    return CORVANE_SetDVRConfig(s->sdkDeviceHandle, s->loginId, configId, channel, buffer, size) !=
                   0
               ? 1
               : 0;
}

int CDeviceManager::GetIpcConfig(std::int32_t deviceId, std::uint32_t configId, void* buffer,
                                 std::uint32_t size) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_IPCGetIPCConfig(s->sdkDeviceHandle, s->loginId, configId, buffer, size) : -2;
}

int CDeviceManager::SetIpcConfig(std::int32_t deviceId, std::uint32_t configId, const void* buffer,
                                 std::uint32_t size) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_IPCSetIPCConfig(s->sdkDeviceHandle, s->loginId, configId, buffer, size) : -2;
}

int CDeviceManager::GetCameraTime(std::int32_t deviceId, CameraTime* time) {
    (void)deviceId;
    (void)time;
    return 0;  // the camera network library is not part of this build yet
}

int CDeviceManager::SetCameraTime(std::int32_t deviceId, const CameraTime& time) {
    (void)deviceId;
    (void)time;
    return 0;  // the camera network library is not part of this build yet
}

int CDeviceManager::SyncTime(std::int32_t deviceId, const char* server, std::uint32_t size) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_SyncTime(s->sdkDeviceHandle, s->loginId, server, size) : -1;
}

int CDeviceManager::ChangeTime(std::int32_t deviceId, std::uint64_t unixSeconds) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_ChangTime(s->sdkDeviceHandle, s->loginId, unixSeconds) : -1;
}

int CDeviceManager::ModifyPassword(std::int32_t deviceId, std::uint32_t configId,
                                   std::int32_t channel, const void* record, std::uint32_t size) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_ModifyPassword(s->loginId, configId, channel, record, size) : -1;
}

int CDeviceManager::FindDvrLog(std::int32_t deviceId, const char* condition, char* results) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_FindDVRLog(s->sdkDeviceHandle, s->loginId, condition, results) : 0;
}

int CDeviceManager::GetHardDiskInfo(std::int32_t deviceId, char* buffer) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    return CORVANE_GetHardDiskInfo(s->sdkDeviceHandle, s->loginId, buffer) == 0 ? 1 : 0;
}

int CDeviceManager::FormatHardDisk(std::int32_t deviceId, const char* record) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_HardDiskFormat(s->sdkDeviceHandle, s->loginId, record) : 0;
}

int CDeviceManager::GetHardDiskFormatStatus(std::int32_t deviceId, char* buffer) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_HardDiskFormatStatus(s->sdkDeviceHandle, s->loginId, buffer) : 0;
}

int CDeviceManager::SetConfigFile(std::int32_t deviceId, const char* path) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_SetConfigFile(s->sdkDeviceHandle, s->loginId, path) : 0;
}

int CDeviceManager::GetConfigFile(std::int32_t deviceId, const char* path) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetConfigFile(s->sdkDeviceHandle, s->loginId, path) : 0;
}

// ---- image levels --------------------------------------------------------------------------

int CDeviceManager::GetVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                   std::uint32_t* brightness, std::uint32_t* contrast,
                                   std::uint32_t* saturation, std::uint32_t* hue,
                                   std::uint32_t* sharpness) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetVideoEffect(s->sdkDeviceHandle, s->loginId, channel, brightness, contrast,
                                      saturation, hue, sharpness)
             : -1;
}

int CDeviceManager::GetDefaultVideoEffect(std::int32_t deviceId, std::uint32_t* brightness,
                                          std::uint32_t* contrast, std::uint32_t* saturation,
                                          std::uint32_t* hue, std::uint32_t* sharpness) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetDefaultVideoEffect(s->sdkDeviceHandle, s->loginId, brightness, contrast,
                                             saturation, hue, sharpness)
             : -1;
}

int CDeviceManager::SetVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                   std::uint32_t brightness, std::uint32_t contrast,
                                   std::uint32_t saturation, std::uint32_t hue,
                                   std::uint32_t sharpness) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_SetVideoEffect(s->sdkDeviceHandle, s->loginId, channel, brightness, contrast,
                                      saturation, hue, sharpness)
             : -1;
}

int CDeviceManager::SaveVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                    std::uint32_t brightness, std::uint32_t contrast,
                                    std::uint32_t saturation, std::uint32_t hue,
                                    std::uint32_t sharpness) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_SaveVideoEffect(s->sdkDeviceHandle, s->loginId, channel, brightness,
                                       contrast, saturation, hue, sharpness)
             : -1;
}

// ---- PTZ -----------------------------------------------------------------------------------

int CDeviceManager::PtzControl(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                               std::int32_t number, std::int32_t speed) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return -3;
    }
    const int h = s->sdkDeviceHandle;
    const int l = s->loginId;
    PtzCommandPlan plan = TranslatePtzCommand(command, GetDeviceType(deviceId));
    switch (plan.call) {
        case PtzSdkCall::Control:
            return CORVANE_PTZControl_Other(h, l, channel, plan.code, speed);
        case PtzSdkCall::Preset:
            return CORVANE_PTZPreset_Other(h, l, channel, plan.code, number);
        case PtzSdkCall::Cruise:
            return CORVANE_PTZCruise_Other(h, l, channel, plan.code,
                                           static_cast<std::uint8_t>(number));
        case PtzSdkCall::Track:
            CORVANE_PTZAutoSpeed(h, speed);
            return CORVANE_PTZTrack_Other(h, l, channel, plan.code);
        case PtzSdkCall::AutoScan:
            CORVANE_PTZAutoSpeed(h, speed);
            return CORVANE_PTZAutoScan_Other(h, l, channel, plan.code);
        case PtzSdkCall::None:
            break;
    }
    return -4;  // not a command this gateway sends: reported as refused, never as done
}

int CDeviceManager::SetCruise(std::int32_t deviceId, std::int32_t channel,
                              std::uint8_t cruiseNumber, const _qv_cruise_point_info* points,
                              std::uint16_t pointCount) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_PTZSetCruise_Other(s->sdkDeviceHandle, s->loginId, channel, cruiseNumber,
                                          points, pointCount)
             : 0;
}

// ---- live video ----------------------------------------------------------------------------

int CDeviceManager::LivePlay(std::int32_t channelKey, std::int32_t streamKind,
                             LiveDataCallBack callback, void* context) {
    std::lock_guard guard(registryLock_);
    const ChannelRecord* channel = nullptr;
    for (const ChannelRecord& entry : channels_) {
        if (entry.key == channelKey) {
            channel = &entry;
            break;
        }
    }
    if (channel == nullptr || channel->deviceId == 0) {
        return -1;
    }
    const DeviceSession* s = FindLoggedInSession(channel->deviceId);
    if (s == nullptr) {
        return -1;
    }
    _corvane_clientinfo info{};
    info.channel = channel->channelNumber & 0xFF;
    info.streamKind = streamKind;
    info.reserved = 0;
    return CORVANE_LivePlay(s->sdkDeviceHandle, s->loginId, info, callback, context);
}

int CDeviceManager::StopLivePlay(std::int32_t deviceId, std::int32_t playHandle) {
    int sdkHandle = 0;
    {
        std::lock_guard guard(registryLock_);
        const CDeviceNode* device = FindDevice(deviceId);
        if (device == nullptr) {
            return -1;
        }
        if (device->GetSession() == nullptr) {
            return 0;
        }
        sdkHandle = device->GetSession()->sdkDeviceHandle;
    }
    // Outside the lock: the stop waits for the stream's frame callback to finish, and that
    // callback may itself be waiting for the device manager.
    return CORVANE_StopLivePlay(sdkHandle, playHandle);
}

int CDeviceManager::StartLiveRecord(std::int32_t deviceId, std::int32_t channel,
                                    std::uint32_t streamKind, std::uint32_t reserved,
                                    std::uint32_t packSeconds, const char* folder,
                                    const char* name) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_StartLiveRecord(s->sdkDeviceHandle, s->loginId, channel, streamKind,
                                       reserved, packSeconds, folder, name)
             : -1;
}

int CDeviceManager::StopLiveRecord(std::int32_t deviceId, std::int32_t channel) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_StopLiveRecord(s->sdkDeviceHandle, deviceId, channel, s->loginId) : 0;
}

// ---- record search -------------------------------------------------------------------------
// Each loop keeps the lock from open to close: the session cannot go while its search runs.

bool CDeviceManager::FindRecordDates(std::int32_t deviceId, std::vector<_qv_date_>& dates) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return false;
    }
    const int h = s->sdkDeviceHandle;
    int search = CORVANE_FindRecDate(h, s->loginId);
    if (search < 0) {
        return false;
    }
    _qv_date_ date{};
    while (CORVANE_FindNextRecDate(h, search, &date) == CORVANE_SEARCH_RECORD) {
        dates.push_back(date);
    }
    CORVANE_FindRecDateClose(h, search);
    return true;
}

bool CDeviceManager::FindRecordFiles(std::int32_t deviceId, std::int32_t channel,
                                     std::uint32_t start, std::uint32_t end,
                                     std::vector<RecordFileItem>& files) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return false;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    UnixTimeToDdTime(end, to);
    const int h = s->sdkDeviceHandle;
    int search = CORVANE_FindFile(h, s->loginId, channel, &from, &to);
    if (search < 0) {
        return false;
    }
    _corvane_rec_file record{};
    while (CORVANE_FindNextFile(h, search, &record) == CORVANE_SEARCH_RECORD) {
        RecordFileItem item{};
        item.deviceId = deviceId;
        item.channel = channel;
        item.locked = record.locked;
        item.start = DdTimeToUnixTime(record.start);
        item.end = DdTimeToUnixTime(record.end);
        item.sdkWord5 = record.sizeBytes;
        item.sdkWord6 = record.kind;
        files.push_back(item);
    }
    CORVANE_FindClose(h, search);
    return true;
}

bool CDeviceManager::FindRecordEvents(std::int32_t deviceId, std::int32_t channel,
                                      std::uint32_t eventType, std::uint32_t start,
                                      std::uint32_t end, std::vector<RecordEventItem>& events) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return false;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    UnixTimeToDdTime(end, to);
    const int h = s->sdkDeviceHandle;
    int search = CORVANE_FindEvent(h, s->loginId, channel, eventType, &from, &to);
    if (search < 0) {
        return false;
    }
    _corvane_rec_event record{};
    while (CORVANE_FindNextEvent(h, search, &record) == CORVANE_SEARCH_RECORD) {
        RecordEventItem item{};
        item.deviceId = deviceId;
        item.channel = channel;
        item.start = DdTimeToUnixTime(record.start);
        item.end = DdTimeToUnixTime(record.end);
        item.eventType = record.eventType;
        events.push_back(item);
    }
    CORVANE_FindEventClose(h, search);
    return true;
}

bool CDeviceManager::FindRecordTimes(std::int32_t deviceId, std::int32_t channel,
                                     std::uint32_t start, std::uint32_t end,
                                     std::vector<RecordTimeItem>& times) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return false;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    UnixTimeToDdTime(end, to);
    const int h = s->sdkDeviceHandle;
    int search = CORVANE_FindTime(h, s->loginId, channel, &from, &to);
    if (search < 0) {
        return false;
    }
    _corvane_rec_time record{};
    while (CORVANE_FindNextTime(h, search, &record) == CORVANE_SEARCH_RECORD) {
        RecordTimeItem item{};
        item.deviceId = deviceId;
        item.channel = channel;
        item.start = DdTimeToUnixTime(record.start);
        item.end = DdTimeToUnixTime(record.end);
        times.push_back(item);
    }
    CORVANE_FindTimeClose(h, search);
    return true;
}

// ---- file operations -----------------------------------------------------------------------

int CDeviceManager::LockFile(std::int32_t deviceId, const _corvane_rec_file* files, int count) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    int result = CORVANE_LockFile(s->sdkDeviceHandle, s->loginId, files, count);
    return result == 0 ? 1 : result;
}

int CDeviceManager::UnlockFile(std::int32_t deviceId, const _corvane_rec_file* files, int count) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_UnlockFile(s->sdkDeviceHandle, s->loginId, files, count) : 0;
}

int CDeviceManager::DeleteRecFile(std::int32_t deviceId, const _corvane_rec_file* files,
                                  int count) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    int result = CORVANE_DeleteRecFile(s->sdkDeviceHandle, s->loginId, files, count);
    return result == 0 ? 1 : result;
}

// ---- audio codecs --------------------------------------------------------------------------

void CDeviceManager::RememberCodecHandle(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    std::lock_guard guard(codecHandlesLock_);
    codecHandles_[deviceId] = sdkDeviceHandle;
}

void CDeviceManager::ForgetCodecHandle(std::int32_t sdkDeviceHandle) {
    std::lock_guard guard(codecHandlesLock_);
    std::erase_if(codecHandles_,
                  [sdkDeviceHandle](const auto& entry) { return entry.second == sdkDeviceHandle; });
}

std::int32_t CDeviceManager::CodecDeviceHandle(std::int32_t deviceId) const {
    std::lock_guard guard(codecHandlesLock_);
    auto found = codecHandles_.find(deviceId);
    return found != codecHandles_.end() ? found->second : 0;
}

int CDeviceManager::InitAudioEncoder(std::int32_t deviceId, const char* waveFormat,
                                     int formatBytes) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_InitAudioEncoder(s->sdkDeviceHandle, waveFormat, formatBytes) : -1;
}

int CDeviceManager::EncodeAudioFrame(std::int32_t deviceId, int encoder, const char* pcm,
                                     int pcmBytes, char* out, int* outBytes) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_EncodeAudioFrame(s->sdkDeviceHandle, encoder, pcm, pcmBytes, out, outBytes)
             : 0;
}

int CDeviceManager::InitAudioDecoder(std::int32_t deviceId, const char* waveFormat,
                                     int formatBytes) {
    std::int32_t h = CodecDeviceHandle(deviceId);
    return h > 0 ? CORVANE_InitAudioDecoder(h, waveFormat, formatBytes) : -1;
}

int CDeviceManager::DecodeAudioFrame(std::int32_t deviceId, int decoder, const char* data,
                                     int dataBytes, char* out, int* outBytes) {
    std::int32_t h = CodecDeviceHandle(deviceId);
    return h > 0 ? CORVANE_DecodeAudioFrame(h, decoder, data, dataBytes, out, outBytes) : -1;
}

void CDeviceManager::ReleaseAudioDecoder(std::int32_t deviceId, int handle) {
    std::int32_t h = CodecDeviceHandle(deviceId);
    if (h > 0) {
        CORVANE_ReleaseAudioDecoder(h, handle);
    }
}

// ---- playback ------------------------------------------------------------------------------

int CDeviceManager::PlayBackByTime(std::int32_t deviceId, const int* channels, int count,
                                   std::uint32_t start, std::uint32_t end) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return -1;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    const _qv_time_* until = nullptr;  // an IP camera plays on from the start
    if (CORVANE_Get_Device_Type(s->sdkDeviceHandle, s->loginId) != CORVANE_DEVICE_IPCAMERA) {
        UnixTimeToDdTime(end, to);
        until = &to;
    }
    return CORVANE_PlayBackByTime(s->sdkDeviceHandle, s->loginId, channels, count, &from, until,
                                  nullptr);
}

int CDeviceManager::StopPlayBack(std::int32_t deviceId, int playHandle) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_StopPlayBack(s->sdkDeviceHandle, playHandle) : 0;
}

int CDeviceManager::PlayBackControl(std::int32_t deviceId, int playHandle, std::uint32_t command,
                                    std::uint32_t value) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    unsigned int unused = 0;
    return CORVANE_PlayBackControl(s->sdkDeviceHandle, playHandle, command, value, &unused);
}

int CDeviceManager::GetPlayBackOsdTime(std::int32_t deviceId, int playHandle,
                                       std::uint32_t* seconds) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return 0;
    }
    _qv_time_ time{};
    int result = CORVANE_GetPlayBackOsdTime(s->sdkDeviceHandle, playHandle, &time);
    if (result != 0 && seconds != nullptr) {
        *seconds = DdTimeToUnixTime(time);
    }
    return result;
}

// ---- downloads -----------------------------------------------------------------------------

int CDeviceManager::GetFileByTime(std::int32_t deviceId, std::int32_t channel, std::uint32_t start,
                                  std::uint32_t end, const char* path) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    if (s == nullptr) {
        return -1;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    UnixTimeToDdTime(end, to);
    return CORVANE_GetFileByTime(s->sdkDeviceHandle, s->loginId, channel, &from, &to, path);
}

int CDeviceManager::GetDownloadPos(std::int32_t deviceId, int downloadHandle) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetDownloadPos(s->sdkDeviceHandle, downloadHandle) : 0;
}

int CDeviceManager::StopGetFile(std::int32_t deviceId, int downloadHandle) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_StopGetFile(s->sdkDeviceHandle, downloadHandle) : 0;
}

int CDeviceManager::GetDownloadStatus(std::int32_t deviceId) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_GetDownLoadStatus(s->sdkDeviceHandle) : 0;
}

// ---- talk ----------------------------------------------------------------------------------

int CDeviceManager::StartVoiceCom(std::int32_t deviceId, VoiceDataCallBack callback,
                                  void* context) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_StartVoiceCom(s->sdkDeviceHandle, s->loginId, 1, callback, context) : -1;
}

int CDeviceManager::StopVoiceCom(std::int32_t deviceId) {
    int sdkHandle = 0;
    int loginId = 0;
    {
        std::lock_guard guard(registryLock_);
        const DeviceSession* s = FindLoggedInSession(deviceId);
        if (s == nullptr) {
            return 0;
        }
        sdkHandle = s->sdkDeviceHandle;
        loginId = s->loginId;
    }
    // Outside the lock: the stop joins the talk's thread, whose callback sets up its
    // encoder through this manager when the recorder's format arrives.
    return CORVANE_StopVoiceCom(sdkHandle, loginId);
}

int CDeviceManager::VoiceComSendData(std::int32_t deviceId, const char* data,
                                     std::uint32_t length) {
    std::lock_guard guard(registryLock_);
    const DeviceSession* s = FindLoggedInSession(deviceId);
    return s ? CORVANE_VoiceComSendData(s->sdkDeviceHandle, s->loginId, data, length) : -1;
}
