#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/AudioCodec.h"
#include "corvane/Corvane.h"
#include "corvane/DataTask.h"

namespace corvane {

class LiveStream;
class LiveRecorder;
class RecordSearch;
class RecorderSession;

// One encoder or decoder behind an audio codec handle. Frame callbacks of several streams
// may use codecs at once; each slot has its own lock.
struct AudioCodecSlot {
    std::mutex lock;  // encoder, decoder
    bool isEncoder = false;
    AudioEncoder encoder;
    AudioDecoder decoder;
};

// The SDK's handle tables: device handles, logins, live streams, alarm channels, local
// recordings, searches, playbacks, downloads, talks and audio codecs, all numbered from one
// counter so that no two handles of any kind are equal.
class CorvaneRegistry {
public:
    static CorvaneRegistry& Instance();

    void Initialise();
    // Takes everything out of the tables and stops it outside the lock: recordings, streams,
    // data tasks, then sessions (which joins their threads).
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
    // Also takes the session's streams, data tasks, searches, alarm channels and recordings
    // out; they are stopped before the session is returned.
    std::shared_ptr<RecorderSession> RemoveSession(int deviceHandle, int loginId);

    bool AddStream(int playHandle, std::shared_ptr<LiveStream> stream);
    std::shared_ptr<LiveStream> RemoveStream(int deviceHandle, int playHandle);

    int AddAlarmChannel(int loginId);
    int RemoveAlarmChannel(int alarmHandle);

    bool AddRecording(int loginId, int channel, std::shared_ptr<LiveRecorder> recorder);
    std::shared_ptr<LiveRecorder> RemoveRecording(int loginId, int channel);
    std::shared_ptr<LiveRecorder> FindRecording(int loginId, int channel);
    // Takes every recording of a login out (the caller stops them).
    std::vector<std::shared_ptr<LiveRecorder>> RemoveRecordings(int loginId);

    // Searches: the handle, 0 when not initialised.
    int AddSearch(int deviceHandle, int loginId, std::shared_ptr<RecordSearch> search);
    std::shared_ptr<RecordSearch> FindSearch(int deviceHandle, int searchHandle);
    std::shared_ptr<RecordSearch> RemoveSearch(int deviceHandle, int searchHandle);

    // Playbacks, downloads and talks under the handle of their owner's choice. A login has
    // at most one talk: a second one is refused.
    bool AddTask(int handle, std::shared_ptr<DataTask> task);
    std::shared_ptr<DataTask> FindTask(int deviceHandle, int handle, DataTaskKind kind);
    std::shared_ptr<DataTask> RemoveTask(int deviceHandle, int handle, DataTaskKind kind);
    // The handle of the login's talk, 0 when none.
    int TalkHandle(int loginId);

    // The device's latest download (null: its start failed), for CORVANE_GetDownLoadStatus.
    void NoteDownload(int deviceHandle, std::shared_ptr<DataTask> download);
    int DownloadStatus(int deviceHandle);

    // Audio codecs of a device handle: the handle, 0 when the device handle is unknown.
    int AddCodec(int deviceHandle, std::shared_ptr<AudioCodecSlot> codec);
    std::shared_ptr<AudioCodecSlot> FindCodec(int deviceHandle, int codecHandle);
    bool RemoveCodec(int deviceHandle, int codecHandle);

private:
    struct Device {
        int type = 0;
        CORVANE::DVRMessageCallBack callback = nullptr;
        void* user = nullptr;
        int autoSpeed = 4;
        bool downloadStartFailed = false;
        std::shared_ptr<DataTask> latestDownload;
    };
    struct SearchEntry {
        int deviceHandle = 0;
        int loginId = 0;
        std::shared_ptr<RecordSearch> search;
    };
    struct CodecEntry {
        int deviceHandle = 0;
        std::shared_ptr<AudioCodecSlot> codec;
    };

    std::mutex lock_;  // every table below
    bool initialised_ = false;
    int nextId_ = 0;
    std::map<int, Device> devices_;
    std::map<int, std::shared_ptr<RecorderSession>> sessions_;
    std::map<int, std::shared_ptr<LiveStream>> streams_;
    std::map<int, int> alarmChannels_;  // alarm handle -> login id
    std::map<std::pair<int, int>, std::shared_ptr<LiveRecorder>> recordings_;
    std::map<int, SearchEntry> searches_;
    std::map<int, std::shared_ptr<DataTask>> tasks_;
    std::map<int, CodecEntry> codecs_;
};

}  // namespace corvane
