#include "corvane/CorvaneRegistry.h"

#include <vector>

#include "corvane/LiveRecorder.h"
#include "corvane/LiveStream.h"
#include "corvane/RecorderSession.h"

namespace corvane {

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

void CorvaneRegistry::Cleanup() {
    std::map<int, std::shared_ptr<RecorderSession>> sessions;
    std::map<int, std::shared_ptr<LiveStream>> streams;
    std::map<std::pair<int, int>, std::shared_ptr<LiveRecorder>> recordings;
    {
        std::lock_guard<std::mutex> guard(lock_);
        initialised_ = false;
        sessions.swap(sessions_);
        streams.swap(streams_);
        recordings.swap(recordings_);
        devices_.clear();
        alarmChannels_.clear();
    }
    for (auto& entry : recordings) {
        entry.second->Stop();
    }
    for (auto& entry : streams) {
        entry.second->Stop();
    }
    for (auto& entry : sessions) {
        entry.second->Stop();
    }
}

int CorvaneRegistry::ReserveId() {
    std::lock_guard<std::mutex> guard(lock_);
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
    devices_[handle].type = deviceType;
    return handle;
}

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
    found->second.callback = callback;
    found->second.user = user;
    return true;
}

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
    sessions_[session->LoginId()] = std::move(session);
    return true;
}

std::shared_ptr<RecorderSession> CorvaneRegistry::FindSession(int loginId) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = sessions_.find(loginId);
    return found == sessions_.end() ? nullptr : found->second;
}

std::shared_ptr<RecorderSession> CorvaneRegistry::RemoveSession(int deviceHandle, int loginId) {
    std::shared_ptr<RecorderSession> session;
    std::vector<std::shared_ptr<LiveStream>> streams;
    std::vector<std::shared_ptr<LiveRecorder>> recordings;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = sessions_.find(loginId);
        if (found == sessions_.end() || found->second->DeviceHandle() != deviceHandle) {
            return nullptr;
        }
        session = found->second;
        sessions_.erase(found);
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
    }
    for (auto& recording : recordings) {
        recording->Stop();
    }
    for (auto& stream : streams) {
        stream->Stop();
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
    if (found == streams_.end() || found->second->Session()->DeviceHandle() != deviceHandle) {
        return nullptr;
    }
    auto stream = found->second;
    streams_.erase(found);
    return stream;
}

int CorvaneRegistry::AddAlarmChannel(int loginId) {
    int handle = ReserveId();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialised_) {
        return 0;
    }
    alarmChannels_[handle] = loginId;
    return handle;
}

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

}  // namespace corvane
