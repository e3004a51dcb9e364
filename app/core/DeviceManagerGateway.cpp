// The recorder gateway of CDeviceManager: every call that reaches a device through the
// recorder SDK. The registry lock is held only to copy the session's handle and login id,
// never across the SDK call: a recorder that stops answering would otherwise hold up every
// lookup and call of every other device for the length of its time-out. The session is
// kept from its logout by a use count instead.

#include <cstring>

#include "core/DeviceManager.h"
#include "core/PtzCommands.h"

using namespace CORVANE;

// The caller must hold registryLock_: this method takes no lock, and the pointer comes from the
// device node. Callers copy what they need before they release the lock. An unknown device and a
// device without a session both give null.
const DeviceSession* CDeviceManager::FindLoggedInSession(std::int32_t deviceId) const {
    const CDeviceNode* device = FindDevice(deviceId);
    return device != nullptr ? device->GetSession() : nullptr;
}

// ---- sessions in use -----------------------------------------------------------------------

CDeviceManager::SessionUse::SessionUse(CDeviceManager& manager, std::int32_t deviceId)
    : manager_(manager) {
    // The two locks nest in this order, registryLock_ first and sessionUseLock_ second. Code that
    // needs both must keep it, or two threads could each hold one and wait for the other.
    std::lock_guard guard(manager.registryLock_);
    const DeviceSession* session = manager.FindLoggedInSession(deviceId);
    if (session == nullptr) {
        return;
    }
    handle = session->sdkDeviceHandle;
    loginId = session->loginId;
    // Counted before the registry lock is released: a retirement cannot slip in between.
    std::lock_guard useGuard(manager.sessionUseLock_);
    // Uses are counted per handle and login id, not per device id, so a device that logs in again
    // under a new pair starts a new count while calls on the old session still drain. The first
    // use creates the entry and makes it 1; an overlapping call makes it 2.
    ++manager.sessionUses_[{handle, loginId}];
    held_ = true;
}

// Works from the copied handle and login id and does not look the device up again, so the count
// also comes out even when the device has left the registry meanwhile. The manager must outlive
// the use.
CDeviceManager::SessionUse::~SessionUse() {
    if (!held_) {
        return;
    }
    {
        std::lock_guard guard(manager_.sessionUseLock_);
        auto found = manager_.sessionUses_.find({handle, loginId});
        // The entry is erased at zero because WaitForSessionUses tests whether the key is present,
        // not its number. With two calls in flight, the first to end takes 2 to 1 and leaves the
        // entry; the second takes 1 to 0 and removes it.
        if (found != manager_.sessionUses_.end() && --found->second <= 0) {
            manager_.sessionUses_.erase(found);
        }
    }
    // All waiters are woken because they may be waiting for different keys; each tests its own key
    // again.
    manager_.sessionUseEnded_.notify_all();
}

// Blocks, without a time limit, until no call uses the session. The session must already be out of
// reach of FindLoggedInSession, or a new use could be counted right after the return. A thread
// that holds a use of the same key would wait for itself.
void CDeviceManager::WaitForSessionUses(const SessionKey& key) {
    std::unique_lock lock(sessionUseLock_);
    sessionUseEnded_.wait(lock, [&] { return sessionUses_.count(key) == 0; });
}

// ---- time conversion -----------------------------------------------------------------------

void CDeviceManager::UnixTimeToDdTime(std::uint32_t seconds, _qv_time_& time) {
    // The recorder's form keeps the offsets of struct tm: months count from 0 and years from 1900.
    // 5 March 2024, local time, becomes day 5, month 2, year 124.
    struct tm fields = UnixTimeToLocalTm(seconds);
    time.second = static_cast<std::uint8_t>(fields.tm_sec);
    time.minute = static_cast<std::uint8_t>(fields.tm_min);
    time.hour = static_cast<std::uint8_t>(fields.tm_hour);
    time.day = static_cast<std::uint8_t>(fields.tm_mday);
    time.month = static_cast<std::uint8_t>(fields.tm_mon);
    time.year = static_cast<std::uint16_t>(fields.tm_year);
}

// Undoes UnixTimeToDdTime, so month and year go back without an offset; adding 1 or 1900 here
// would shift the times of search results and playback positions.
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
    // Needs no device and no session. The value says something about a gateway call only if that
    // call reached the SDK, which it does not do without a session.
    return CORVANE_GetLastError();
}

// Hands out a copy with no use counted, so nothing keeps the session from its logout once this
// returns. Calls that need the login to last go through SessionUse. 0 stands for no session here,
// -1 in GetLoginId.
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
    // The pattern of most calls below: `s` is tested before its handle and login id are used, and
    // it lives until the return value has been computed, so the SDK call is over before the use
    // ends. The caller cannot tell the 0 for no session from a 0 of the SDK.
    SessionUse s(*this, deviceId);
    return s ? CORVANE_Get_Device_Type(s.handle, s.loginId) : 0;
}

int CDeviceManager::GetDeviceStatus(std::int32_t deviceId) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_GetDeviceStatus(s.handle, s.loginId) : 0;
}

int CDeviceManager::GetDeviceInfo(std::int32_t deviceId, _corvane_deviceinfo* info) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_GetDeviceInfo(s.handle, s.loginId, info) : 0;
}

// ---- configuration -------------------------------------------------------------------------

int CDeviceManager::EnterDvrConfig(std::int32_t deviceId) {
    SessionUse s(*this, deviceId);
    // The value for no session differs between methods: -2 here and in GetDvrConfig, 0 in
    // ExitDvrConfig and SetDvrConfig, -1 in SyncTime and ChangeTime. A caller has to test for the
    // one that belongs to its method.
    return s ? CORVANE_EnterDVRConfig(s.handle, s.loginId) : -2;
}

int CDeviceManager::ExitDvrConfig(std::int32_t deviceId) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_ExitDVRConfig(s.handle, s.loginId) : 0;
}

int CDeviceManager::GetDvrConfig(std::int32_t deviceId, std::uint32_t configId,
                                 std::int32_t channel, void* buffer, std::uint32_t size,
                                 std::int32_t flag) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return -2;
    }
    unsigned int bytesReturned = 0;
    int result = CORVANE_GetDVRConfig(s.handle, s.loginId, configId, channel, buffer, size,
                                      &bytesReturned, flag);
    // Success gives the byte count the SDK reported, not its own positive result: if 300 bytes of
    // a 512-byte buffer were filled, the caller gets 300. A result of 0 or below is passed on as
    // it is.
    return result > 0 ? static_cast<int>(bytesReturned) : result;
}

int CDeviceManager::SetDvrConfig(std::int32_t deviceId, std::uint32_t configId,
                                 std::int32_t channel, const void* buffer, std::uint32_t size) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    return CORVANE_SetDVRConfig(s.handle, s.loginId, configId, channel, buffer, size) != 0 ? 1 : 0;
}

int CDeviceManager::GetIpcConfig(std::int32_t deviceId, std::uint32_t configId, void* buffer,
                                 std::uint32_t size) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_IPCGetIPCConfig(s.handle, s.loginId, configId, buffer, size) : -2;
}

int CDeviceManager::SetIpcConfig(std::int32_t deviceId, std::uint32_t configId, const void* buffer,
                                 std::uint32_t size) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_IPCSetIPCConfig(s.handle, s.loginId, configId, buffer, size) : -2;
}

// An IP camera's login id is its camera library handle.
int CDeviceManager::GetCameraTime(std::int32_t deviceId, CameraTime* time) {
    SessionUse s(*this, deviceId);
    if (!s || !time) {
        return 0;
    }
    // The camera library's 0 counts as success too, hence the test for >= 0; the caller sees only
    // 1 or 0.
    return kx_net_getSystemTime(s.loginId, 0, time) >= 0 ? 1 : 0;
}

int CDeviceManager::SetCameraTime(std::int32_t deviceId, const CameraTime& time) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    return kx_net_setSystemTime(s.loginId, 0, time) >= 0 ? 1 : 0;
}

int CDeviceManager::SyncTime(std::int32_t deviceId, const char* server, std::uint32_t size) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_SyncTime(s.handle, s.loginId, server, size) : -1;
}

int CDeviceManager::ChangeTime(std::int32_t deviceId, std::uint64_t unixSeconds) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_ChangTime(s.handle, s.loginId, unixSeconds) : -1;
}

int CDeviceManager::ModifyPassword(std::int32_t deviceId, std::uint32_t configId,
                                   std::int32_t channel, const void* record, std::uint32_t size) {
    SessionUse s(*this, deviceId);
    // Only the login id identifies the session in this call. The use is still needed, since a
    // logout in the middle would end that login.
    return s ? CORVANE_ModifyPassword(s.loginId, configId, channel, record, size) : -1;
}

int CDeviceManager::FindDvrLog(std::int32_t deviceId, const char* condition, char* results) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_FindDVRLog(s.handle, s.loginId, condition, results) : 0;
}

int CDeviceManager::GetHardDiskInfo(std::int32_t deviceId, char* buffer) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    // This SDK call reports success as 0, so the result is turned round: 0 becomes 1, and anything
    // else becomes 0, the same as no session.
    return CORVANE_GetHardDiskInfo(s.handle, s.loginId, buffer) == 0 ? 1 : 0;
}

int CDeviceManager::FormatHardDisk(std::int32_t deviceId, const char* record) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_HardDiskFormat(s.handle, s.loginId, record) : 0;
}

int CDeviceManager::GetHardDiskFormatStatus(std::int32_t deviceId, char* buffer) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_HardDiskFormatStatus(s.handle, s.loginId, buffer) : 0;
}

int CDeviceManager::SetConfigFile(std::int32_t deviceId, const char* path) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_SetConfigFile(s.handle, s.loginId, path) : 0;
}

int CDeviceManager::GetConfigFile(std::int32_t deviceId, const char* path) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_GetConfigFile(s.handle, s.loginId, path) : 0;
}

// ---- image levels --------------------------------------------------------------------------

int CDeviceManager::GetVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                   std::uint32_t* brightness, std::uint32_t* contrast,
                                   std::uint32_t* saturation, std::uint32_t* hue,
                                   std::uint32_t* sharpness) {
    SessionUse s(*this, deviceId);
    // With no session the result is -1 and the output levels are not written: the caller's
    // variables keep their old contents.
    return s ? CORVANE_GetVideoEffect(s.handle, s.loginId, channel, brightness, contrast,
                                      saturation, hue, sharpness)
             : -1;
}

int CDeviceManager::GetDefaultVideoEffect(std::int32_t deviceId, std::uint32_t* brightness,
                                          std::uint32_t* contrast, std::uint32_t* saturation,
                                          std::uint32_t* hue, std::uint32_t* sharpness) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_GetDefaultVideoEffect(s.handle, s.loginId, brightness, contrast, saturation,
                                             hue, sharpness)
             : -1;
}

int CDeviceManager::SetVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                   std::uint32_t brightness, std::uint32_t contrast,
                                   std::uint32_t saturation, std::uint32_t hue,
                                   std::uint32_t sharpness) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_SetVideoEffect(s.handle, s.loginId, channel, brightness, contrast,
                                      saturation, hue, sharpness)
             : -1;
}

int CDeviceManager::SaveVideoEffect(std::int32_t deviceId, std::int32_t channel,
                                    std::uint32_t brightness, std::uint32_t contrast,
                                    std::uint32_t saturation, std::uint32_t hue,
                                    std::uint32_t sharpness) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_SaveVideoEffect(s.handle, s.loginId, channel, brightness, contrast,
                                       saturation, hue, sharpness)
             : -1;
}

// ---- PTZ -----------------------------------------------------------------------------------

int CDeviceManager::PtzControl(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                               std::int32_t number, std::int32_t speed) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return -3;
    }
    const int h = s.handle;
    const int l = s.loginId;
    // The plan depends on the device type as well as on the command, so the type is asked for on
    // each call. It names the SDK function to use and the code to give it.
    PtzCommandPlan plan = TranslatePtzCommand(command, CORVANE_Get_Device_Type(h, l));
    switch (plan.call) {
        case PtzSdkCall::Control:
            return CORVANE_PTZControl_Other(h, l, channel, plan.code, speed);
        case PtzSdkCall::Preset:
            return CORVANE_PTZPreset_Other(h, l, channel, plan.code, number);
        case PtzSdkCall::Cruise:
            // The cruise call gets an 8-bit number, so only the low byte is sent: 5 stays 5, but
            // 256 would arrive as 0. Callers must stay within 0 to 255.
            return CORVANE_PTZCruise_Other(h, l, channel, plan.code,
                                           static_cast<std::uint8_t>(number));
        case PtzSdkCall::Track:
            // The track call takes no speed, so the speed is set by a call of its own, ahead of
            // the command that is to use it. The auto scan below works the same way.
            CORVANE_PTZAutoSpeed(h, speed);
            return CORVANE_PTZTrack_Other(h, l, channel, plan.code);
        case PtzSdkCall::AutoScan:
            CORVANE_PTZAutoSpeed(h, speed);
            return CORVANE_PTZAutoScan_Other(h, l, channel, plan.code);
        case PtzSdkCall::None:
            break;
    }
    // A plan that names an SDK call has already returned above, so this covers only the case in
    // which nothing is sent for the command. It gives 0 instead of the -4 for other commands
    // without a call.
    if (command == PTZ_CMD_SAVING_PATTERN_OFF) {
        return 0;
    }
    return -4;  // not a command this gateway sends: reported as refused, never as done
}

int CDeviceManager::SetCruise(std::int32_t deviceId, std::int32_t channel,
                              std::uint8_t cruiseNumber, const _qv_cruise_point_info* points,
                              std::uint16_t pointCount) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_PTZSetCruise_Other(s.handle, s.loginId, channel, cruiseNumber, points,
                                          pointCount)
             : 0;
}

// ---- live video ----------------------------------------------------------------------------

int CDeviceManager::LivePlay(std::int32_t channelKey, std::int32_t streamKind,
                             LiveDataCallBack callback, void* context) {
    ChannelRecord channel{};
    // The key names a channel, and the device is taken from the channel's record. A record with
    // device id 0 has no device to play from and is refused like an unknown key.
    if (!GetChannelRecord(channelKey, channel) || channel.deviceId == 0) {
        return -1;
    }
    SessionUse s(*this, channel.deviceId);
    if (!s) {
        return -1;
    }
    _corvane_clientinfo info{};
    info.channel = channel.channelNumber & 0xFF;
    info.streamKind = streamKind;
    info.reserved = 0;
    return CORVANE_LivePlay(s.handle, s.loginId, info, callback, context);
}

int CDeviceManager::StopLivePlay(std::int32_t deviceId, std::int32_t playHandle) {
    // An id that names something other than a device gives -1, while a device without a session
    // gives 0, so the two cases can be told apart.
    if (GetNodeType(deviceId) != TREE_NODE_DEVICE) {
        return -1;
    }
    // The stop waits for the stream's frame callback to finish, and that callback may
    // itself be waiting for the device manager.
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StopLivePlay(s.handle, playHandle) : 0;
}

int CDeviceManager::StartLiveRecord(std::int32_t deviceId, std::int32_t channel,
                                    std::uint32_t streamKind, std::uint32_t reserved,
                                    std::uint32_t packSeconds, const char* folder,
                                    const char* name) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StartLiveRecord(s.handle, s.loginId, channel, streamKind, reserved,
                                       packSeconds, folder, name)
             : -1;
}

int CDeviceManager::StopLiveRecord(std::int32_t deviceId, std::int32_t channel) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StopLiveRecord(s.handle, deviceId, channel, s.loginId) : 0;
}

// ---- record search -------------------------------------------------------------------------
// Each search keeps one use of the session from open to close: it is not logged out while its
// search runs. The searches differ only in their calls and in the fields of their items.

namespace {

// Reads an opened search to its end, giving each record to `take`, and closes it; false when
// the search did not open (`search` < 0).
template <typename Record, typename Take>
bool ReadSearch(int sdkHandle, int search, int (*next)(int, int, Record*), int (*close)(int, int),
                Take&& take) {
    // A negative search handle is the failure of the open call: there is nothing to read or close.
    // 0 is taken as an opened search.
    if (search < 0) {
        return false;
    }
    Record record{};
    // Any result other than CORVANE_SEARCH_RECORD ends the loop, so the true returned below means
    // that the search was opened, not that it found something. `record` is reused for each step;
    // `take` has to copy what it wants to keep.
    while (next(sdkHandle, search, &record) == CORVANE_SEARCH_RECORD) {
        take(record);
    }
    close(sdkHandle, search);
    return true;
}

// A search's time range in the recorder's form.
struct SearchRange {
    // The open calls get pointers to `from` and `to`, so the object must stay alive until they
    // have returned.
    SearchRange(std::uint32_t start, std::uint32_t end) {
        CDeviceManager::UnixTimeToDdTime(start, from);
        CDeviceManager::UnixTimeToDdTime(end, to);
    }
    _qv_time_ from{};
    _qv_time_ to{};
};

}  // namespace

bool CDeviceManager::FindRecordDates(std::int32_t deviceId, std::vector<_qv_date_>& dates) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return false;
    }
    // The search is opened while the arguments are evaluated, and ReadSearch reads and closes it
    // before `s` ends. Dates are appended; entries already in the vector stay.
    return ReadSearch(s.handle, CORVANE_FindRecDate(s.handle, s.loginId), CORVANE_FindNextRecDate,
                      CORVANE_FindRecDateClose,
                      [&](const _qv_date_& date) { dates.push_back(date); });
}

bool CDeviceManager::FindRecordFiles(std::int32_t deviceId, std::int32_t channel,
                                     std::uint32_t start, std::uint32_t end,
                                     std::vector<RecordFileItem>& files) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return false;
    }
    SearchRange range(start, end);
    return ReadSearch(
        s.handle, CORVANE_FindFile(s.handle, s.loginId, channel, &range.from, &range.to),
        CORVANE_FindNextFile, CORVANE_FindClose, [&](const _corvane_rec_file& record) {
            // Device id and channel are those of the request, not of the record. The times are
            // turned back into Unix seconds, the form in which the caller gave its range.
            RecordFileItem item{};
            item.deviceId = deviceId;
            item.channel = channel;
            item.locked = record.locked;
            item.start = DdTimeToUnixTime(record.start);
            item.end = DdTimeToUnixTime(record.end);
            item.sdkWord5 = record.sizeBytes;
            item.sdkWord6 = record.kind;
            files.push_back(item);
        });
}

bool CDeviceManager::FindRecordEvents(std::int32_t deviceId, std::int32_t channel,
                                      std::uint32_t eventType, std::uint32_t start,
                                      std::uint32_t end, std::vector<RecordEventItem>& events) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return false;
    }
    SearchRange range(start, end);
    // An opened search without matches gives true and leaves `events` as it was; false means no
    // session or a search that did not open.
    return ReadSearch(
        s.handle,
        CORVANE_FindEvent(s.handle, s.loginId, channel, eventType, &range.from, &range.to),
        CORVANE_FindNextEvent, CORVANE_FindEventClose, [&](const _corvane_rec_event& record) {
            RecordEventItem item{};
            item.deviceId = deviceId;
            item.channel = channel;
            item.start = DdTimeToUnixTime(record.start);
            item.end = DdTimeToUnixTime(record.end);
            item.eventType = record.eventType;
            events.push_back(item);
        });
}

bool CDeviceManager::FindRecordTimes(std::int32_t deviceId, std::int32_t channel,
                                     std::uint32_t start, std::uint32_t end,
                                     std::vector<RecordTimeItem>& times) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return false;
    }
    SearchRange range(start, end);
    return ReadSearch(
        s.handle, CORVANE_FindTime(s.handle, s.loginId, channel, &range.from, &range.to),
        CORVANE_FindNextTime, CORVANE_FindTimeClose, [&](const _corvane_rec_time& record) {
            RecordTimeItem item{};
            item.deviceId = deviceId;
            item.channel = channel;
            item.start = DdTimeToUnixTime(record.start);
            item.end = DdTimeToUnixTime(record.end);
            times.push_back(item);
        });
}

// ---- file operations -----------------------------------------------------------------------

int CDeviceManager::LockFile(std::int32_t deviceId, const _corvane_rec_file* files, int count) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    int result = CORVANE_LockFile(s.handle, s.loginId, files, count);
    // The SDK's 0 becomes 1, which leaves 0 to mean no session; other results pass through.
    // DeleteRecFile does the same, but UnlockFile returns the SDK's number unchanged.
    return result == 0 ? 1 : result;
}

int CDeviceManager::UnlockFile(std::int32_t deviceId, const _corvane_rec_file* files, int count) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_UnlockFile(s.handle, s.loginId, files, count) : 0;
}

int CDeviceManager::DeleteRecFile(std::int32_t deviceId, const _corvane_rec_file* files,
                                  int count) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    int result = CORVANE_DeleteRecFile(s.handle, s.loginId, files, count);
    return result == 0 ? 1 : result;
}

// ---- audio codecs --------------------------------------------------------------------------

void CDeviceManager::RememberCodecHandle(std::int32_t deviceId, std::int32_t sdkDeviceHandle) {
    // The handle is kept apart from the session and under a lock of its own, so the decoder calls
    // need neither the registry lock nor a login. A second call for the same device replaces its
    // handle.
    std::lock_guard guard(codecHandlesLock_);
    codecHandles_[deviceId] = sdkDeviceHandle;
}

// Removes by SDK handle, not by device id, so every entry with that handle goes at once. Decoder
// calls for those devices then no longer reach the SDK.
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
    SessionUse s(*this, deviceId);
    return s ? CORVANE_InitAudioEncoder(s.handle, waveFormat, formatBytes) : -1;
}

int CDeviceManager::EncodeAudioFrame(std::int32_t deviceId, int encoder, const char* pcm,
                                     int pcmBytes, char* out, int* outBytes) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_EncodeAudioFrame(s.handle, encoder, pcm, pcmBytes, out, outBytes) : 0;
}

int CDeviceManager::InitAudioDecoder(std::int32_t deviceId, const char* waveFormat,
                                     int formatBytes) {
    std::int32_t h = CodecDeviceHandle(deviceId);
    // No session use is held here, so decoding does not hold back WaitForSessionUses, and it can
    // go on after the session has gone for as long as the handle is remembered. The encoder calls
    // above do go through the session.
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
    SessionUse s(*this, deviceId);
    if (!s) {
        return -1;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    const _qv_time_* until = nullptr;  // an IP camera plays on from the start
    // For an IP camera the end pointer stays null and `end` has no effect. `to` is declared
    // outside this block because `until` still points to it during the SDK call.
    if (CORVANE_Get_Device_Type(s.handle, s.loginId) != CORVANE_DEVICE_IPCAMERA) {
        UnixTimeToDdTime(end, to);
        until = &to;
    }
    return CORVANE_PlayBackByTime(s.handle, s.loginId, channels, count, &from, until, nullptr);
}

int CDeviceManager::StopPlayBack(std::int32_t deviceId, int playHandle) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StopPlayBack(s.handle, playHandle) : 0;
}

int CDeviceManager::PlayBackControl(std::int32_t deviceId, int playHandle, std::uint32_t command,
                                    std::uint32_t value) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    unsigned int unused = 0;
    return CORVANE_PlayBackControl(s.handle, playHandle, command, value, &unused);
}

int CDeviceManager::GetPlayBackOsdTime(std::int32_t deviceId, int playHandle,
                                       std::uint32_t* seconds) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return 0;
    }
    _qv_time_ time{};
    int result = CORVANE_GetPlayBackOsdTime(s.handle, playHandle, &time);
    // `*seconds` is written only when the SDK gave a time, so the caller must look at the result
    // before using it. A null `seconds` is allowed.
    if (result != 0 && seconds != nullptr) {
        *seconds = DdTimeToUnixTime(time);
    }
    return result;
}

// ---- downloads -----------------------------------------------------------------------------

int CDeviceManager::GetFileByTime(std::int32_t deviceId, std::int32_t channel, std::uint32_t start,
                                  std::uint32_t end, const char* path) {
    SessionUse s(*this, deviceId);
    if (!s) {
        return -1;
    }
    _qv_time_ from{};
    _qv_time_ to{};
    UnixTimeToDdTime(start, from);
    UnixTimeToDdTime(end, to);
    // The result is the handle for GetDownloadPos and StopGetFile. The download worker takes only
    // values above 0 as started, so the -1 for no session and a 0 both count as failures there.
    return CORVANE_GetFileByTime(s.handle, s.loginId, channel, &from, &to, path);
}

int CDeviceManager::GetDownloadPos(std::int32_t deviceId, int downloadHandle) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_GetDownloadPos(s.handle, downloadHandle) : 0;
}

int CDeviceManager::StopGetFile(std::int32_t deviceId, int downloadHandle) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StopGetFile(s.handle, downloadHandle) : 0;
}

int CDeviceManager::GetDownloadStatus(std::int32_t deviceId) {
    SessionUse s(*this, deviceId);
    // The status is asked for by device handle alone, so it cannot tell two downloads of one
    // device apart. The download worker runs one item at a time and can therefore pair it with
    // GetDownloadPos.
    return s ? CORVANE_GetDownLoadStatus(s.handle) : 0;
}

// ---- talk ----------------------------------------------------------------------------------

int CDeviceManager::StartVoiceCom(std::int32_t deviceId, VoiceDataCallBack callback,
                                  void* context) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_StartVoiceCom(s.handle, s.loginId, 1, callback, context) : -1;
}

int CDeviceManager::StopVoiceCom(std::int32_t deviceId) {
    // The stop joins the talk's thread, whose callback sets up its encoder through this
    // manager when the recorder's format arrives.
    SessionUse s(*this, deviceId);
    // If the callback calls InitAudioEncoder while the stop waits, it opens a second use of the
    // same session. That works because uses are counted and do not exclude one another: the count
    // goes to 2 and back to 1.
    return s ? CORVANE_StopVoiceCom(s.handle, s.loginId) : 0;
}

int CDeviceManager::VoiceComSendData(std::int32_t deviceId, const char* data,
                                     std::uint32_t length) {
    SessionUse s(*this, deviceId);
    return s ? CORVANE_VoiceComSendData(s.handle, s.loginId, data, length) : -1;
}
