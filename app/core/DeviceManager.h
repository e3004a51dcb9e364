#pragma once

// The one owner of the device registry (regions, devices, the 4096-entry channel table and
// the channel groups) and of the devices' sessions. Devices are addressed by their node id,
// channels by their key (index in the channel table). Every operation runs under one
// recursive lock; lookups hand out copies, never pointers into the registry. Every edit
// rewrites "config/rgn_dev.bin" before it returns, and an edit whose save fails is undone
// and reported as failed, so the registry in memory always matches the file.
//
// The recorder gateway (the operations that call the recorder SDK for a device) and the
// auto-login thread are members of this class as well, kept in files of their own; they
// use registryLock_, FindDevice and the nodes' sessions.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {
class CallCancel;
}

#include "camnet/Halvo.h"
#include "core/BusTypes.h"
#include "core/RegistryRecords.h"
#include "core/TreeNode.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"

// How CDeviceManager::LoadFile ended.
enum class RegistryLoadStatus {
    Loaded,          // the file was read
    CreatedDefault,  // there was no file: an empty one was written
    Damaged,         // the file was unsound: kept aside as "rgn_dev.bin.damaged", an empty
                     // file written in its place, the registry left empty
    Failed,          // nothing read and no file touched (not readable, or the save failed)
};

// Told of the sessions the device manager retires and attaches, so that streams opened on a
// session follow it. Called on the thread that made the change, with no lock of the manager
// held; a listener must not call AddSessionListener or RemoveSessionListener from inside.
class IDeviceSessionListener {
public:
    // The session is logged out: its streams deliver nothing more, but each stays known to
    // the recorder SDK under `sdkDeviceHandle` until it is stopped. The device may be gone.
    virtual void OnSessionRetired(std::int32_t deviceId, std::int32_t sdkDeviceHandle) = 0;
    // The device has a new session.
    virtual void OnSessionAttached(std::int32_t deviceId) = 0;

protected:
    ~IDeviceSessionListener() = default;
};

class CDeviceManager {
public:
    // No tree, no groups, every channel entry zero, id counter 100000.
    CDeviceManager();
    // Stops the auto-login thread and waits for it; frees the sessions (without a logout:
    // at exit the SDK's cleanup ends them) and the tree.
    ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // Reads the registry file into a new tree (a previous one is discarded first). True
    // when the file was read or, when there was none, an empty one was created. False when
    // the file is damaged (it is then kept aside and the registry starts empty and
    // editable) and when it cannot be read at all (then no tree is loaded and every edit
    // fails). New ids start above every id of the file. Sessions of the previous tree are
    // logged out.
    bool Load();
    // Logs every session out and frees it, frees the whole tree and empties the group
    // list; the channel table keeps its contents until the next Load.
    void Clear();

    // The device whose remote configuration window is open; 0 before any was set.
    void SetCurrentDeviceId(std::int32_t id) { currentDeviceId_ = id; }
    std::int32_t GetCurrentDeviceId() const { return currentDeviceId_; }

    // ---- the registry file -------------------------------------------------------------

    // Rewrites the whole file from a tree, a group list and a channel table; the previous
    // file is kept when anything fails. False when an argument is missing or the save
    // failed.
    bool SaveFile(const CTreeNode* root, const std::vector<GroupRecord>* groups,
                  const ChannelRecord* table, int channelRecordCount);
    // Reads the file into `root` (emptied first), `groups` (emptied first) and the table.
    // `idCounter` ends at the largest id of the file (at least 100000), or at 1000000 when
    // an empty file had to be created. True for Loaded and CreatedDefault; `status` (when
    // given) tells which, or why it failed.
    bool LoadFile(CTreeNode* root, std::vector<GroupRecord>* groups, ChannelRecord* table,
                  int channelCapacity, std::int32_t* idCounter,
                  RegistryLoadStatus* status = nullptr);
    // Creates the "config" folder and an empty registry file. Ends the process with exit
    // code 1 when the folder cannot be created.
    bool CreateDefaultFile();

    // ---- lookups -------------------------------------------------------------------------

    // A copy of the first table entry whose key is `key`, in use or not.
    bool GetChannelRecord(std::int32_t key, ChannelRecord& record);
    // Copies each entry of the device to channels[its channel number] (numbers at or above
    // `capacity` are skipped) and returns the highest copied number + 1; 1 when none.
    int GetDeviceChannels(std::int32_t deviceId, ChannelRecord* channels, int capacity);
    // False when the id is not a device.
    bool GetDeviceRecord(std::int32_t id, DeviceRecord& record);
    // TREE_NODE_REGION, TREE_NODE_DEVICE, or TREE_NODE_ROOT for the root, an unknown id or
    // while no tree is loaded.
    std::int32_t GetNodeType(std::int32_t id);
    // Some device has exactly this host text and port.
    bool HostPortExists(const char* host, std::uint16_t port);
    // The node (0 = root) has a direct child device / region of this name.
    bool DeviceNameExists(std::int32_t regionId, const char* name);
    bool RegionNameExists(std::int32_t regionId, const char* name);
    // The id of the last device in tree order with this host text and port; 0 when none.
    std::int32_t FindDeviceByAddress(const char* host, std::uint16_t port);
    // The id of the last logged-in device in tree order whose session has this login id.
    std::int32_t FindDeviceByLoginId(std::int32_t loginId);
    // Appends every region and device, depth first, a parent before its children; false
    // (nothing appended) while no tree is loaded.
    bool EnumDeviceTree(std::vector<DeviceTreeEntry>& entries);
    // Appends a copy of every group in creation order.
    bool GetGroups(std::vector<GroupRecord>& groups);
    // Copies the entries named by the group's non-empty slots, in slot order, at most
    // `maxCount`; returns how many; 0 for an unknown group.
    int GetGroupChannels(std::int32_t groupId, ChannelRecord* channels, int maxCount);
    bool GroupNameExists(const char* name);

    // ---- edits: each saves the file; a failed save undoes the edit and reports failure --

    // The new id, or 0: no tree, parent (0 = root) not a region or the root, a sibling
    // region has the name. The id is used up also when the add fails. New regions list
    // before the parent's devices.
    std::int32_t AddRegion(std::int32_t parentId, const char* name);
    // The new id, or 0: no tree, parent not a region, channel count outside 1-255, the
    // region has a device of that name, some device has this host and port, or the channel
    // table is full. Claims up to `channelCount` free entries in table order, numbered 0, 1,
    // ... and named "channel 01", "channel 02", ...
    std::int32_t AddDevice(std::int32_t parentId, const char* name, const char* host,
                           std::uint16_t port, const char* user, const char* password,
                           int channelCount, std::int32_t deviceType);
    // Channel count and device type stay. A new name must be free in the region; a new host
    // text or port must leave an address that no other device has. A changed host, port,
    // user or password drops the session so that the device logs in again.
    bool ModifyDevice(std::int32_t deviceId, const char* name, const char* host, std::uint16_t port,
                      const char* user, const char* password);
    bool RenameRegion(std::int32_t regionId, const char* name);
    // `key` must be 0-4095 and the entry at that index must carry it.
    bool RenameChannel(std::int32_t key, const char* name);
    // Frees the device's channel entries (and empties every group slot holding their keys)
    // and its session, then removes it; DeleteRegion does so for every device below.
    bool DeleteDevice(std::int32_t deviceId);
    bool DeleteRegion(std::int32_t regionId);
    // The new id (all slots empty), or 0: no tree or a group has the name.
    std::int32_t AddGroup(const char* name);
    // False when any group (this one included) has the name or no group has the id.
    bool RenameGroup(std::int32_t groupId, const char* name);
    // True also when no group has the id.
    bool DeleteGroup(std::int32_t groupId);
    // False when the entry with that key is free or absent, the group does not exist,
    // already holds the key or is full.
    bool AddChannelToGroup(std::int32_t key, std::int32_t groupId);
    // Empties the group's first slot holding the key; true also when there is none.
    bool RemoveChannelFromGroup(std::int32_t key, std::int32_t groupId);

    // ---- sessions ------------------------------------------------------------------------

    // Attaches a copy of `session` to the device (logging out one it had); false when the id is
    // not a device any more, and the caller then logs the login out again.
    bool AttachSession(std::int32_t deviceId, const DeviceSession& session);
    // Registers a listener (once); removing it returns once no call of it runs any more.
    void AddSessionListener(IDeviceSessionListener* listener);
    void RemoveSessionListener(IDeviceSessionListener* listener);

    // ---- auto-login (AutoLogin.cpp) ----------------------------------------------------

    // Starts the thread that, pass after pass, logs in every device without a session and
    // attaches the session to it. True when the thread runs (also when it already ran).
    bool StartAutoLogin();
    // Stops the thread and joins it; past the stop wait the login in flight is cancelled.
    void StopAutoLogin();
    // The thread body; `parameter` is the state of one start of the thread.
    static void AutoLoginThread(void* parameter);

    // ---- recorder gateway (DeviceManagerGateway.cpp) -----------------------------------
    // Each operation finds the device by id and calls the recorder SDK with its session's
    // device handle and login id. The lock is held only to copy them: a recorder that does
    // not answer holds up its own calls alone. A session in use is logged out only once
    // its calls returned. It returns the SDK's result (or what its comment says), and its
    // failure value (in the comments after a '/') when there is no registry, the id is no
    // device or the device has no session.

    // The recorder date-time record of Unix seconds and back, with no zone shift; byte 3
    // of the record is left as it was.
    static void UnixTimeToDdTime(std::uint32_t seconds, CORVANE::_qv_time_& time);
    static std::uint32_t DdTimeToUnixTime(const CORVANE::_qv_time_& time);

    // The SDK's last error of the calling thread; no device, no lock.
    int GetLastError();
    // The session's SDK device handle / 0; its login id / -1.
    std::int32_t GetDeviceHandle(std::int32_t deviceId);
    std::int32_t GetLoginId(std::int32_t deviceId);
    // 0 recorder, 1 IP camera / 0.
    int GetDeviceType(std::int32_t deviceId);
    int GetDeviceStatus(std::int32_t deviceId);                                    // / 0
    int GetDeviceInfo(std::int32_t deviceId, CORVANE::_corvane_deviceinfo* info);  // / 0

    int EnterDvrConfig(std::int32_t deviceId);  // / -2
    int ExitDvrConfig(std::int32_t deviceId);   // / 0
    // The bytes returned when the SDK succeeds, else the SDK's result / -2.
    int GetDvrConfig(std::int32_t deviceId, std::uint32_t configId, std::int32_t channel,
                     void* buffer, std::uint32_t size, std::int32_t flag);
    // 1 when the SDK's result is not 0, else 0 / 0.
    int SetDvrConfig(std::int32_t deviceId, std::uint32_t configId, std::int32_t channel,
                     const void* buffer, std::uint32_t size);
    int GetIpcConfig(std::int32_t deviceId, std::uint32_t configId, void* buffer,
                     std::uint32_t size);  // / -2
    int SetIpcConfig(std::int32_t deviceId, std::uint32_t configId, const void* buffer,
                     std::uint32_t size);  // / -2
    // An IP camera's clock through the camera network library: 1 done, 0 failed. That
    // library is not part of this build yet, so both answer 0.
    int GetCameraTime(std::int32_t deviceId, CameraTime* time);
    int SetCameraTime(std::int32_t deviceId, const CameraTime& time);
    int SyncTime(std::int32_t deviceId, const char* server, std::uint32_t size);  // / -1
    int ChangeTime(std::int32_t deviceId, std::uint64_t unixSeconds);             // / -1
    // The SDK takes the login id only / -1.
    int ModifyPassword(std::int32_t deviceId, std::uint32_t configId, std::int32_t channel,
                       const void* record, std::uint32_t size);
    int FindDvrLog(std::int32_t deviceId, const char* condition, char* results);  // / 0
    // 1 when the SDK returns 0, else 0 / 0.
    int GetHardDiskInfo(std::int32_t deviceId, char* buffer);
    int FormatHardDisk(std::int32_t deviceId, const char* record);     // / 0
    int GetHardDiskFormatStatus(std::int32_t deviceId, char* buffer);  // / 0
    int SetConfigFile(std::int32_t deviceId, const char* path);        // / 0
    int GetConfigFile(std::int32_t deviceId, const char* path);        // / 0

    int GetVideoEffect(std::int32_t deviceId, std::int32_t channel, std::uint32_t* brightness,
                       std::uint32_t* contrast, std::uint32_t* saturation, std::uint32_t* hue,
                       std::uint32_t* sharpness);  // / -1
    int GetDefaultVideoEffect(std::int32_t deviceId, std::uint32_t* brightness,
                              std::uint32_t* contrast, std::uint32_t* saturation,
                              std::uint32_t* hue, std::uint32_t* sharpness);  // / -1
    int SetVideoEffect(std::int32_t deviceId, std::int32_t channel, std::uint32_t brightness,
                       std::uint32_t contrast, std::uint32_t saturation, std::uint32_t hue,
                       std::uint32_t sharpness);  // / -1
    int SaveVideoEffect(std::int32_t deviceId, std::int32_t channel, std::uint32_t brightness,
                        std::uint32_t contrast, std::uint32_t saturation, std::uint32_t hue,
                        std::uint32_t sharpness);  // / -1

    // One PTZ command (core/PtzCommands.h) / -3. A command that is not sent gives -4, but
    // for the end of saving a pattern, which needs no call and gives 0.
    int PtzControl(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                   std::int32_t number, std::int32_t speed);
    int SetCruise(std::int32_t deviceId, std::int32_t channel, std::uint8_t cruiseNumber,
                  const CORVANE::_qv_cruise_point_info* points, std::uint16_t pointCount);  // / 0

    // Starts the live stream of the channel with this key: the play handle / -1 (unknown
    // key, free entry, device not logged in). `callback` runs on an SDK thread.
    int LivePlay(std::int32_t channelKey, std::int32_t streamKind,
                 CORVANE::LiveDataCallBack callback, void* context);
    // -1 no registry or no device; 0 device not logged in.
    int StopLivePlay(std::int32_t deviceId, std::int32_t playHandle);
    // Local recording of a channel by the SDK: `streamKind`, `reserved` and `packSeconds`
    // are passed on as given / -1.
    int StartLiveRecord(std::int32_t deviceId, std::int32_t channel, std::uint32_t streamKind,
                        std::uint32_t reserved, std::uint32_t packSeconds, const char* folder,
                        const char* name);
    int StopLiveRecord(std::int32_t deviceId, std::int32_t channel);  // / 0

    // Searches: each runs the whole search on one session and appends what the recorder
    // found to the list, in its order. True when the search opened (also when it found
    // nothing) / false. Times are recorder seconds; files, events and times carry the
    // device id and the requested channel.
    bool FindRecordDates(std::int32_t deviceId, std::vector<CORVANE::_qv_date_>& dates);
    bool FindRecordFiles(std::int32_t deviceId, std::int32_t channel, std::uint32_t start,
                         std::uint32_t end, std::vector<RecordFileItem>& files);
    // `eventType`: a mask of CORVANE_RECORD_* bits.
    bool FindRecordEvents(std::int32_t deviceId, std::int32_t channel, std::uint32_t eventType,
                          std::uint32_t start, std::uint32_t end,
                          std::vector<RecordEventItem>& events);
    bool FindRecordTimes(std::int32_t deviceId, std::int32_t channel, std::uint32_t start,
                         std::uint32_t end, std::vector<RecordTimeItem>& times);

    // File operations on `count` files of this one device. Lock and delete: 1 when every
    // file was done, else the SDK's result (files not done, or -1) / 0. Unlock: the SDK's
    // result (0 every file done) / 0.
    int LockFile(std::int32_t deviceId, const CORVANE::_corvane_rec_file* files, int count);
    int UnlockFile(std::int32_t deviceId, const CORVANE::_corvane_rec_file* files, int count);
    int DeleteRecFile(std::int32_t deviceId, const CORVANE::_corvane_rec_file* files, int count);

    // Plays [start, end) of `count` channels of the device on one playback: the playback
    // handle / -1. For an IP camera (SDK type 1) no end is passed: it plays on. Frames reach
    // the callback set with CORVANE_SetPlayDataCallBack on the device's SDK handle.
    int PlayBackByTime(std::int32_t deviceId, const int* channels, int count, std::uint32_t start,
                       std::uint32_t end);
    int StopPlayBack(std::int32_t deviceId, int playHandle);  // / 0
    // A CORVANE_PLAY_* command: 1 accepted, 0 not / 0. Not from inside the frame callback.
    int PlayBackControl(std::int32_t deviceId, int playHandle, std::uint32_t command,
                        std::uint32_t value);
    // The time of the last frame shown, in recorder seconds: 1 with *seconds set, 0 before
    // the first frame / 0.
    int GetPlayBackOsdTime(std::int32_t deviceId, int playHandle, std::uint32_t* seconds);

    // Copies [start, end) of a channel into an AVI file at `path`: the download handle / -1.
    int GetFileByTime(std::int32_t deviceId, std::int32_t channel, std::uint32_t start,
                      std::uint32_t end, const char* path);
    int GetDownloadPos(std::int32_t deviceId, int downloadHandle);  // percent / 0
    int StopGetFile(std::int32_t deviceId, int downloadHandle);     // / 0
    // The device's latest download: 1 running, 0 ended, -1 failed / 0.
    int GetDownloadStatus(std::int32_t deviceId);

    // Two-way talk: the talk handle / -1. `callback` (may be null) runs on the talk's SDK
    // thread and may call the gateway.
    int StartVoiceCom(std::int32_t deviceId, CORVANE::VoiceDataCallBack callback, void* context);
    // 1 stopped / 0.
    int StopVoiceCom(std::int32_t deviceId);
    // One encoded frame to the device: 1 sent, 0 not / -1.
    int VoiceComSendData(std::int32_t deviceId, const char* data, std::uint32_t length);

    // Audio codecs of the device's SDK handle; `waveFormat` is the WAVEFORMATEX of a format
    // frame. The encoder handle / -1; encoding: 1 done with *outBytes set, else 0 / 0.
    int InitAudioEncoder(std::int32_t deviceId, const char* waveFormat, int formatBytes);
    int EncodeAudioFrame(std::int32_t deviceId, int encoder, const char* pcm, int pcmBytes,
                         char* out, int* outBytes);
    // The decoder calls run inside the SDK's frame callbacks, which the stop of a stream
    // waits for: they take no registry lock and find the device handle in a table of their
    // own. The decoder handle / -1; decoding: 1 done with
    // *outBytes set, 0 refused / -1. ReleaseAudioDecoder releases encoders as well.
    int InitAudioDecoder(std::int32_t deviceId, const char* waveFormat, int formatBytes);
    int DecodeAudioFrame(std::int32_t deviceId, int decoder, const char* data, int dataBytes,
                         char* out, int* outBytes);
    void ReleaseAudioDecoder(std::int32_t deviceId, int handle);

private:
    // A logged-in session's SDK device handle and login id, copied under the lock; its
    // logout waits until every use of it ended (DeviceManagerGateway.cpp).
    class SessionUse {
    public:
        SessionUse(CDeviceManager& manager, std::int32_t deviceId);
        ~SessionUse();
        SessionUse(const SessionUse&) = delete;
        SessionUse& operator=(const SessionUse&) = delete;
        explicit operator bool() const { return held_; }
        std::int32_t handle = 0;
        std::int32_t loginId = -1;

    private:
        CDeviceManager& manager_;
        bool held_ = false;
    };
    using SessionKey = std::pair<std::int32_t, std::int32_t>;  // {SDK device handle, login id}
    struct RetiredLogin {
        std::int32_t deviceId;
        std::int32_t sdkHandle;
        std::int32_t loginId;
    };

    // What an edit may have to put back when its save fails.
    struct EditSnapshot {
        std::unique_ptr<CTreeNode> root;
        std::vector<GroupRecord> groups;
        std::unique_ptr<std::array<ChannelRecord, kChannelTableSize>> channels;
        // Sessions the edit took off nodes; freed once the save succeeded.
        std::vector<std::pair<std::int32_t, DeviceSession*>> droppedSessions;
    };

    // All of these expect registryLock_ held.
    CTreeNode* FindNode(std::int32_t id) const;
    CRegionNode* FindRegion(std::int32_t id) const;
    CDeviceNode* FindDevice(std::int32_t id) const;
    GroupRecord* FindGroup(std::int32_t id);
    std::int32_t TakeNextId();
    bool BeginEdit(EditSnapshot& before) const;
    bool CommitEdit(EditSnapshot& before);
    void RollBack(EditSnapshot& before);
    void DropSession(CDeviceNode* device, EditSnapshot& edit);
    void ReleaseChannels(CDeviceNode* device, EditSnapshot& edit);
    void DiscardTree();

    // Logs the retired sessions out when a public operation returns, after its lock guard
    // (declared after this) has released the lock.
    struct LogoutOnReturn {
        explicit LogoutOnReturn(CDeviceManager& manager) : manager(manager) {}
        ~LogoutOnReturn() { manager.LogOutRetiredSessions(); }
        LogoutOnReturn(const LogoutOnReturn&) = delete;
        LogoutOnReturn& operator=(const LogoutOnReturn&) = delete;
        CDeviceManager& manager;
    };

    // Expects registryLock_ held: frees a session taken off its node and keeps its login
    // for LogOutRetiredSessions, so that no connection, stream or reconnect outlives it.
    void RetireSession(std::int32_t deviceId, DeviceSession* session);
    // Returns once no gateway call uses the session any more.
    void WaitForSessionUses(const SessionKey& key);
    // Tells every listener, with no lock held.
    void NotifySessionAttached(std::int32_t deviceId);
    // Logs every retired login out of the SDK, outside the lock: a logout waits for the
    // session's callbacks, which may be waiting for the lock.
    void LogOutRetiredSessions();
    // Expects registryLock_ held: the session of a logged-in device, else null.
    const DeviceSession* FindLoggedInSession(std::int32_t deviceId) const;
    // Expects registryLock_ held: keeps the codec table in step with the sessions.
    void RememberCodecHandle(std::int32_t deviceId, std::int32_t sdkDeviceHandle);
    void ForgetCodecHandle(std::int32_t sdkDeviceHandle);
    // The SDK device handle of a logged-in device from the codec table, 0 when none.
    std::int32_t CodecDeviceHandle(std::int32_t deviceId) const;
    // Logs the devices without a session in side by side (at most kAutoLoginParallel at
    // once, no thread when there are none), each login on a thread of its own bound to
    // `cancel`, so that a device that hangs holds up only its own login; returns once every
    // login of the pass has ended.
    void RunAutoLoginPass(int connectTimeoutMs, const std::atomic<bool>& running,
                          const std::shared_ptr<corvane::CallCancel>& cancel);
    void TryLogin(std::int32_t deviceId);
    // Returns once no auto-login thread touches this object any more.
    void WaitForAutoLoginEnd();

    // Guards the tree, the groups, the channel table, the id counter and the sessions; never
    // held across a recorder SDK call that reaches a device. Recursive: operations call one
    // another.
    mutable std::recursive_mutex registryLock_;
    std::unique_ptr<CTreeNode> root_;  // id 0; null while no registry is loaded
    std::vector<GroupRecord> groups_;  // in creation order
    std::array<ChannelRecord, kChannelTableSize> channels_{};
    std::int32_t nextId_ = 100000;  // next id for a region, device or group
    struct AutoLoginRun;            // the stop state of one start of the thread
    WorkerThreadHandle autoLoginThread_ = nullptr;
    std::shared_ptr<AutoLoginRun> autoLoginRun_;
    // Thread bodies that have not returned yet; the destructor waits for 0.
    std::atomic<int> autoLoginThreadsActive_{0};
    // Sessions the registry discarded, waiting for their logout; guarded by registryLock_.
    std::vector<RetiredLogin> retiredLogins_;
    // Gateway calls in flight per session; taken with registryLock_ held or alone.
    std::mutex sessionUseLock_;
    std::condition_variable sessionUseEnded_;
    std::map<SessionKey, int> sessionUses_;
    // Held while listeners are called, so that a removed listener is called no more.
    std::mutex listenersLock_;
    std::vector<IDeviceSessionListener*> listeners_;
    std::atomic<std::int32_t> currentDeviceId_{0};
    // Device id -> SDK device handle of every attached session, for the calls that may not
    // take registryLock_. Written with registryLock_ held; never held across an SDK call.
    mutable std::mutex codecHandlesLock_;
    std::unordered_map<std::int32_t, std::int32_t> codecHandles_;
};

// The process-wide device manager, built on first use.
CDeviceManager& GetDeviceManager();
