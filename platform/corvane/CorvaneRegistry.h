#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "corvane/Corvane.h"

namespace corvane {

class LiveStream;
class LiveRecorder;
class RecorderSession;

// The SDK's handle tables: device handles, logins, live streams, alarm channels and local
// recordings, all numbered from one counter so that no two handles of any kind are equal.
class CorvaneRegistry {
public:
    static CorvaneRegistry& Instance();

    void Initialise();
    // Takes everything out of the tables and stops it outside the lock: recordings, streams,
    // then sessions (which joins their threads).
    void Cleanup();
    bool IsInitialised();

    int ReserveId();
    int CreateDevice(int deviceType);
    bool DeviceType(int deviceHandle, int* type);
    bool SetMessageCallback(int deviceHandle, CORVANE::DVRMessageCallBack callback, void* user);
    bool MessageCallback(int deviceHandle, CORVANE::DVRMessageCallBack* callback, void** user);
    bool SetAutoSpeed(int deviceHandle, int speed);
    int AutoSpeed(int deviceHandle);

    bool AddSession(std::shared_ptr<RecorderSession> session);
    std::shared_ptr<RecorderSession> FindSession(int loginId);
    // Also takes the session's streams, alarm channels and recordings out; they are stopped
    // before the session is returned.
    std::shared_ptr<RecorderSession> RemoveSession(int deviceHandle, int loginId);

    bool AddStream(int playHandle, std::shared_ptr<LiveStream> stream);
    std::shared_ptr<LiveStream> RemoveStream(int deviceHandle, int playHandle);

    int AddAlarmChannel(int loginId);
    int RemoveAlarmChannel(int alarmHandle);

    bool AddRecording(int loginId, int channel, std::shared_ptr<LiveRecorder> recorder);
    std::shared_ptr<LiveRecorder> RemoveRecording(int loginId, int channel);

private:
    struct Device {
        int type = 0;
        CORVANE::DVRMessageCallBack callback = nullptr;
        void* user = nullptr;
        int autoSpeed = 4;
    };

    std::mutex lock_;  // every table below
    bool initialised_ = false;
    int nextId_ = 0;
    std::map<int, Device> devices_;
    std::map<int, std::shared_ptr<RecorderSession>> sessions_;
    std::map<int, std::shared_ptr<LiveStream>> streams_;
    std::map<int, int> alarmChannels_;  // alarm handle -> login id
    std::map<std::pair<int, int>, std::shared_ptr<LiveRecorder>> recordings_;
};

}  // namespace corvane
