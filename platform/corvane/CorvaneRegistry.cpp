/*
 * Keeps a recorder SDK's objects under integer handles, with one mutex guarding the tables, the id
 * counter and the initialised flag. Objects enter through the Add calls, which refuse while the
 * registry is not initialised, and come back as shared pointers, so one that a caller has found
 * stays alive even if another thread removes it meanwhile. Lookups that take a device handle treat
 * an object of another device as not found. Entries leave the tables under the lock, but no Stop
 * call is made while it is held, because stopping can join threads.
 */
#include "corvane/CorvaneRegistry.h"

#include <vector>

#include "corvane/LiveRecorder.h"
#include "corvane/LiveStream.h"
#include "corvane/RecordSearch.h"
#include "corvane/RecorderSession.h"

namespace corvane {

// The registry is built on the first call; C++ guarantees that concurrent first calls still build
// it just once.
CorvaneRegistry& CorvaneRegistry::Instance() {
    static CorvaneRegistry registry;
    return registry;
}

void CorvaneRegistry::Initialise() {
    std::lock_guard<std::mutex> guard(lock_);
    initialised_ = true;
}

bool CorvaneRegistry::IsInitialised() {
    std::lock_guard<std::mutex> guard(lock_);
    return initialised_;
}

// The locals receive the tables' contents, so the objects outlive the locked block and can be
// stopped after it. The id counter is left as it is: handles issued after a later Initialise
// continue from the old numbers, and a stale handle does not match a new object straight away.
void CorvaneRegistry::Cleanup() {
    std::map<int, std::shared_ptr<RecorderSession>> sessions;
    std::map<int, std::shared_ptr<LiveStream>> streams;
    std::map<std::pair<int, int>, std::shared_ptr<LiveRecorder>> recordings;
    std::map<int, std::shared_ptr<DataTask>> tasks;
    std::map<int, Device> devices;
    std::map<int, SearchEntry> searches;
    std::map<int, CodecEntry> codecs;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Clearing the flag in the same locked block as the swaps closes the gap between them: an
        // Add call that gets the lock afterwards is refused and cannot leave an object behind in
        // an emptied table.
        initialised_ = false;
        sessions.swap(sessions_);
        streams.swap(streams_);
        recordings.swap(recordings_);
        tasks.swap(tasks_);
        devices.swap(devices_);
        searches.swap(searches_);
        codecs.swap(codecs_);
        // Alarm channels are plain numbers with nothing to stop, so they are dropped in place.
        alarmChannels_.clear();
    }
    // The lock is free from here on. A thread being joined by one of these stops may itself be
    // waiting for a registry call, and would never finish if the lock were still held.
    for (auto& entry : recordings) {
        entry.second->Stop();
    }
    for (auto& entry : streams) {
        entry.second->Stop();
    }
    for (auto& entry : tasks) {
        entry.second->Stop();
    }
    for (auto& entry : sessions) {
        entry.second->Stop();
    }
}

// Takes the lock itself, and the mutex is not recursive, so callers must reserve their id before
// they lock.
int CorvaneRegistry::ReserveId() {
    std::lock_guard<std::mutex> guard(lock_);
    // Restarting well below the int limit keeps the increment from overflowing. With nextId_ at
    // 0x7FFFFFEF the call returns 0x7FFFFFF0; the next call resets the counter and returns 1. Zero
    // is never handed out, which is why the Create and Add calls can use it for failure.
    if (nextId_ >= 0x7FFFFFF0) {
        nextId_ = 0;
    }
    return ++nextId_;
}

int CorvaneRegistry::CreateDevice(int deviceType) {
    int handle = ReserveId();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return 0;
    }
    // The subscript creates the entry with the defaults of Device, then the type is filled in.
    devices_[handle].type = deviceType;
    return handle;
}

// Writes the type only on success; for an unknown handle the caller's variable keeps its old
// value.
bool CorvaneRegistry::DeviceType(int deviceHandle, int* type) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    if (found == devices_.end()) {
        return false;
    }
    *type = found->second.type;
    return true;
}

bool CorvaneRegistry::SetMessageCallback(int deviceHandle, CORVANE::DVRMessageCallBack callback,
                                         void* user) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    if (found == devices_.end()) {
        return false;
    }
    // Callback and user pointer change under one lock, so a reader in MessageCallback gets a
    // matching pair and not a new function with the old pointer.
    found->second.callback = callback;
    found->second.user = user;
    return true;
}

// Hands the pair out instead of calling it, so the callback can run without the registry lock.
// True means only that the device exists: the callback is null until one has been set.
bool CorvaneRegistry::MessageCallback(int deviceHandle, CORVANE::DVRMessageCallBack* callback,
                                      void** user) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    if (found == devices_.end()) {
        return false;
    }
    *callback = found->second.callback;
    *user = found->second.user;
    return true;
}

bool CorvaneRegistry::SetAutoSpeed(int deviceHandle, int speed) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    if (found == devices_.end()) {
        return false;
    }
    found->second.autoSpeed = speed;
    return true;
}

// A device that never had a speed set answers 4, the default in Device; 0 comes back for an
// unknown handle, or if 0 was stored, since SetAutoSpeed checks no range.
int CorvaneRegistry::AutoSpeed(int deviceHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    return found == devices_.end() ? 0 : found->second.autoSpeed;
}

bool CorvaneRegistry::AddSession(std::shared_ptr<RecorderSession> session) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return false;
    }
    // The session is filed under its own login id, so the id must be final before this call. A
    // session already under that id is replaced without being stopped.
    sessions_[session->LoginId()] = std::move(session);
    return true;
}

std::shared_ptr<RecorderSession> CorvaneRegistry::FindSession(int loginId) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = sessions_.find(loginId);
    return found == sessions_.end() ? nullptr : found->second;
}

// Works in two phases: everything tied to the login leaves the tables under one lock, then the
// collected objects are stopped without it. The session itself is returned still running, and
// ending it is up to the caller.
std::shared_ptr<RecorderSession> CorvaneRegistry::RemoveSession(int deviceHandle, int loginId) {
    std::shared_ptr<RecorderSession> session;
    std::vector<std::shared_ptr<LiveStream>> streams;
    std::vector<std::shared_ptr<LiveRecorder>> recordings;
    std::vector<std::shared_ptr<DataTask>> tasks;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = sessions_.find(loginId);
        // A login id paired with the wrong device handle changes nothing and looks the same as an
        // unknown id.
        if (found == sessions_.end() || found->second->DeviceHandle() != deviceHandle) {
            return nullptr;
        }
        session = found->second;
        sessions_.erase(found);
        // Streams and tasks know their session, so they are matched by pointer; recordings, alarm
        // channels and searches carry only the login id and are matched by that. In each loop
        // erase returns the next valid iterator, so the iterator advances only when nothing was
        // erased.
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->second->Session() == session) {
                streams.push_back(it->second);
                it = streams_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = recordings_.begin(); it != recordings_.end();) {
            if (it->first.first == loginId) {
                recordings.push_back(it->second);
                it = recordings_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = alarmChannels_.begin(); it != alarmChannels_.end();) {
            it = it->second == loginId ? alarmChannels_.erase(it) : std::next(it);
        }
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->second->Session() == session) {
                tasks.push_back(it->second);
                it = tasks_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = searches_.begin(); it != searches_.end();) {
            it = it->second.loginId == loginId ? searches_.erase(it) : std::next(it);
        }
    }
    // Recordings stop before the streams, the same order as in Cleanup.
    for (auto& recording : recordings) {
        recording->Stop();
    }
    for (auto& stream : streams) {
        stream->Stop();
    }
    for (auto& task : tasks) {
        task->Stop();
    }
    return session;
}

bool CorvaneRegistry::AddStream(int playHandle, std::shared_ptr<LiveStream> stream) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return false;
    }
    streams_[playHandle] = std::move(stream);
    return true;
}

std::shared_ptr<LiveStream> CorvaneRegistry::RemoveStream(int deviceHandle, int playHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = streams_.find(playHandle);
    // A stream stores no device handle of its own, so ownership is checked through its session.
    if (found == streams_.end() || found->second->Session()->DeviceHandle() != deviceHandle) {
        return nullptr;
    }
    auto stream = found->second;
    streams_.erase(found);
    return stream;
}

// An alarm channel is just a handle that maps to its login, so one login can hold several.
int CorvaneRegistry::AddAlarmChannel(int loginId) {
    int handle = ReserveId();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return 0;
    }
    alarmChannels_[handle] = loginId;
    return handle;
}

// Returns the login id the channel belonged to, which tells the caller whose alarms to end; 0
// means the handle was unknown or already removed.
int CorvaneRegistry::RemoveAlarmChannel(int alarmHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = alarmChannels_.find(alarmHandle);
    if (found == alarmChannels_.end()) {
        return 0;
    }
    int loginId = found->second;
    alarmChannels_.erase(found);
    return loginId;
}

bool CorvaneRegistry::AddRecording(int loginId, int channel,
                                   std::shared_ptr<LiveRecorder> recorder) {
    std::lock_guard<std::mutex> guard(lock_);
    // One recording per login and channel: while {7, 2} is present, a second recorder for it is
    // refused but {7, 3} is accepted. The check and the insertion share one lock, so two racing
    // callers cannot both succeed.
    if (!initialised_ || recordings_.count({loginId, channel}) != 0) {
        return false;
    }
    recordings_[{loginId, channel}] = std::move(recorder);
    return true;
}

std::shared_ptr<LiveRecorder> CorvaneRegistry::RemoveRecording(int loginId, int channel) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = recordings_.find({loginId, channel});
    if (found == recordings_.end()) {
        return nullptr;
    }
    auto recorder = found->second;
    recordings_.erase(found);
    return recorder;
}

std::vector<std::shared_ptr<LiveRecorder>> CorvaneRegistry::RemoveRecordings(int loginId) {
    std::vector<std::shared_ptr<LiveRecorder>> recordings;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = recordings_.begin(); it != recordings_.end();) {
        if (it->first.first == loginId) {
            // The pointer is moved out before the erase; the loop test reads only the key, which
            // the move leaves intact.
            recordings.push_back(std::move(it->second));
            it = recordings_.erase(it);
        } else {
            ++it;
        }
    }
    return recordings;
}

std::shared_ptr<LiveRecorder> CorvaneRegistry::FindRecording(int loginId, int channel) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = recordings_.find({loginId, channel});
    return found == recordings_.end() ? nullptr : found->second;
}

int CorvaneRegistry::AddSearch(int deviceHandle, int loginId,
                               std::shared_ptr<RecordSearch> search) {
    int handle = ReserveId();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return 0;
    }
    // The device handle is stored beside the search so that FindSearch and RemoveSearch can check
    // the owner; the login id is there for RemoveSession to match.
    searches_[handle] = SearchEntry{deviceHandle, loginId, std::move(search)};
    return handle;
}

std::shared_ptr<RecordSearch> CorvaneRegistry::FindSearch(int deviceHandle, int searchHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = searches_.find(searchHandle);
    if (found == searches_.end() || found->second.deviceHandle != deviceHandle) {
        return nullptr;
    }
    return found->second.search;
}

std::shared_ptr<RecordSearch> CorvaneRegistry::RemoveSearch(int deviceHandle, int searchHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = searches_.find(searchHandle);
    if (found == searches_.end() || found->second.deviceHandle != deviceHandle) {
        return nullptr;
    }
    auto search = found->second.search;
    searches_.erase(found);
    return search;
}

bool CorvaneRegistry::AddTask(int handle, std::shared_ptr<DataTask> task) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return false;
    }
    // Only talks are limited. The scan looks for another talk on the same session object, so a
    // playback on that session, or a talk on a different one, does not get in the way.
    if (task->Kind() == DataTaskKind::Talk) {
        for (const auto& entry : tasks_) {
            if (entry.second->Kind() == DataTaskKind::Talk &&
                entry.second->Session() == task->Session()) {
                return false;
            }
        }
    }
    tasks_[handle] = std::move(task);
    return true;
}

std::shared_ptr<DataTask> CorvaneRegistry::FindTask(int deviceHandle, int handle,
                                                    DataTaskKind kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = tasks_.find(handle);
    // The kind must match as well as the owner: a playback's handle passed to a download call
    // finds nothing, though the handle itself is valid.
    if (found == tasks_.end() || found->second->Kind() != kind ||
        found->second->Session()->DeviceHandle() != deviceHandle) {
        return nullptr;
    }
    return found->second;
}

std::shared_ptr<DataTask> CorvaneRegistry::RemoveTask(int deviceHandle, int handle,
                                                      DataTaskKind kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = tasks_.find(handle);
    if (found == tasks_.end() || found->second->Kind() != kind ||
        found->second->Session()->DeviceHandle() != deviceHandle) {
        return nullptr;
    }
    auto task = found->second;
    tasks_.erase(found);
    return task;
}

int CorvaneRegistry::TalkHandle(int loginId) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : tasks_) {
        if (entry.second->Kind() == DataTaskKind::Talk &&
            entry.second->Session()->LoginId() == loginId) {
            return entry.first;
        }
    }
    return 0;
}

// The device keeps its own reference to the download, so its status can still be asked after
// RemoveTask has taken it out of the task table.
void CorvaneRegistry::NoteDownload(int deviceHandle, std::shared_ptr<DataTask> download) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(deviceHandle);
    if (found != devices_.end()) {
        // This must come before the move below, which would leave the pointer null and make every
        // start look failed.
        found->second.downloadStartFailed = download == nullptr;
        found->second.latestDownload = std::move(download);
    }
}

// Gives -1 if the latest start failed and 0 for an unknown device or one with no download yet;
// otherwise the task answers. The task is asked after the lock is released, and the local copy
// keeps it alive until then.
int CorvaneRegistry::DownloadStatus(int deviceHandle) {
    std::shared_ptr<DataTask> download;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = devices_.find(deviceHandle);
        if (found == devices_.end()) {
            return 0;
        }
        if (found->second.downloadStartFailed) {
            return -1;
        }
        download = found->second.latestDownload;
    }
    return download ? download->Status() : 0;
}

int CorvaneRegistry::AddCodec(int deviceHandle, std::shared_ptr<AudioCodecSlot> codec) {
    int handle = ReserveId();
    std::lock_guard<std::mutex> guard(lock_);
    // A codec needs an existing device as well as an initialised registry; either one lacking
    // gives 0.
    if (!initialised_ || devices_.count(deviceHandle) == 0) {
        return 0;
    }
    codecs_[handle] = CodecEntry{deviceHandle, std::move(codec)};
    return handle;
}

std::shared_ptr<AudioCodecSlot> CorvaneRegistry::FindCodec(int deviceHandle, int codecHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = codecs_.find(codecHandle);
    if (found == codecs_.end() || found->second.deviceHandle != deviceHandle) {
        return nullptr;
    }
    return found->second.codec;
}

bool CorvaneRegistry::RemoveCodec(int deviceHandle, int codecHandle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = codecs_.find(codecHandle);
    if (found == codecs_.end() || found->second.deviceHandle != deviceHandle) {
        return false;
    }
    // Only the table's reference goes: a thread that got the slot from FindCodec can finish its
    // frame before the slot is destroyed.
    codecs_.erase(found);
    return true;
}

}  // namespace corvane
