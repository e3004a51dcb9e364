#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"

namespace corvane {

struct SessionTarget {
    std::string address;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
};

// One login with a recorder: the control connection, its receive thread (replies,
// heartbeats, reconnects) and the thread that hands pushed messages to the owner. The
// owner starts it with Login and ends it with Stop, which joins both threads (a Stop from
// inside the message callback lets the event thread end on its own). Create it with
// std::make_shared: the threads keep it alive.
class RecorderSession : public std::enable_shared_from_this<RecorderSession> {
public:
    // Pushed messages (alarms), on the session's event thread.
    using PushSink = std::function<void(std::int32_t command, std::vector<std::uint8_t>& data)>;

    RecorderSession(int loginId, int deviceHandle, SessionTarget target);
    ~RecorderSession();
    RecorderSession(const RecorderSession&) = delete;
    RecorderSession& operator=(const RecorderSession&) = delete;

    // Connects and logs in; a CORVANE_ERR_* code (0 on success). Starts the threads.
    int Login(RecDeviceInfo* info);
    // Logs out when connected and joins the threads. Safe to call twice.
    void Stop();

    // Sends a request and waits for its reply; a CORVANE_ERR_* code for the transport (the
    // reply's own result is left to the caller).
    int Request(std::uint16_t command, std::uint16_t subId,
                const std::vector<std::uint8_t>& payload, RecMessage* reply);

    void SetPushSink(PushSink sink);
    // Alarm channels: while at least one is open the recorder pushes alarms to this login,
    // also after a reconnect.
    int OpenAlarmChannel();
    void CloseAlarmChannel();

    bool IsConnected() const { return connected_.load(); }
    bool IsStopping() const { return stopping_.load(); }
    std::uint32_t LinkId() const { return linkId_.load(); }
    RecDeviceInfo DeviceInfo() const;
    const SessionTarget& Target() const { return target_; }
    int LoginId() const { return loginId_; }
    int DeviceHandle() const { return deviceHandle_; }
    // How many times the session has logged in again after losing its connection.
    int ReconnectCount() const { return reconnects_.load(); }

private:
    struct Pending {
        bool done = false;
        int error = 0;
        RecMessage reply;
    };

    int Connect(std::shared_ptr<MessageChannel>& channel, RecDeviceInfo& info);
    void ReceiveLoop();
    void EventLoop();
    void LoseConnection(const std::string& why);
    bool WaitStopFor(int milliseconds);
    std::uint32_t NextSequence();

    const int loginId_;
    const int deviceHandle_;
    const SessionTarget target_;

    mutable std::mutex lock_;  // channel_, pending_, info_, events_, pushSink_
    std::condition_variable changed_;
    std::shared_ptr<MessageChannel> channel_;
    std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
    RecDeviceInfo info_{};
    std::deque<std::pair<std::int32_t, std::vector<std::uint8_t>>> events_;
    PushSink pushSink_;
    int alarmChannels_ = 0;

    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> linkId_{0};
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<int> reconnects_{0};
    std::thread receiver_;
    std::thread eventThread_;
    std::mutex stopLock_;
};

// Maps a reply's result byte to a CORVANE_ERR_* code.
int ErrorFromResult(std::uint8_t result);

// Writes one line to the SDK's log (standard error). Never given credentials.
void CorvaneLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace corvane
