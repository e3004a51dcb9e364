// The SDK's stream readers: live (also local recording to AVI), playback, download (to AVI)
// and talk. A simulated recorder accepts the stream and then sends the input as it is.
// Input: one byte choosing the reader, then the recorder's bytes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "FuzzFile.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "devsim/RecorderServer.h"

using namespace CORVANE;

namespace {

// Starts a simulated recorder and logs a client in once, then gives each input's remaining bytes
// to the recorder as its data script and opens the stream that the first byte selects. A
// successfully started stream goes through AwaitEnd before it is stopped, so the client has time
// to read the script. The Recorder is static, so its server, login and folder are shared by all
// runs. The script must therefore be replaced before a stream starts, and the cases that write
// files delete them afterwards.
constexpr std::uint32_t kRecorded = 1357372800;  // 2013-01-05 08:00, an hour recorded

_qv_time_ QvOf(std::uint32_t seconds) {
    std::time_t value = seconds;
    struct tm fields {};
    // UTC is used so that the requested times do not depend on the time zone of the machine.
    gmtime_r(&value, &fields);
    _qv_time_ time{};
    time.second = static_cast<std::uint8_t>(fields.tm_sec);
    time.minute = static_cast<std::uint8_t>(fields.tm_min);
    time.hour = static_cast<std::uint8_t>(fields.tm_hour);
    time.day = static_cast<std::uint8_t>(fields.tm_mday);
    // Month and year keep the numbering of struct tm, months from 0 and years from 1900: kRecorded
    // gives month 0, year 113, day 5, hour 8.
    time.month = static_cast<std::uint8_t>(fields.tm_mon);
    time.year = static_cast<std::uint16_t>(fields.tm_year);
    return time;
}

// Discards what it is given; the playback case uses it as well as the live one.
void OnLive(int, _corvane_frame_info, const char*, void*) {}
void OnTalk(_corvane_frame_info, const char*, void*) {}

struct Recorder {
    Recorder() {
        devsim::RecorderOptions options;
        options.audioChannels = 1;
        // One day after the recording starts, so the hour added below lies in the recorder's past.
        options.recordings.now = kRecorded + 86400;
        options.recordings.days = 0;
        options.recordWidth = 352;
        options.recordHeight = 288;
        server = std::make_unique<devsim::RecorderServer>(options);
        // Port 0 lets the system choose a free port, which is why the login below asks the server
        // for its number.
        if (!server->Start("127.0.0.1", 0, nullptr)) {
            __builtin_trap();
        }
        server->Model().Recordings().AddRecording(0, kRecorded, kRecorded + 3600,
                                                  CORVANE_RECORD_SCHEDULE);
        CORVANE_Init();
        CORVANE_SetConnectTime(2000, 1);
        CORVANE_SetReconnect(1000, 0);
        corvane::SetHeartbeatIntervalMs(5000);
        corvane::SetRequestTimeoutMs(2000);
        // The stall limit of 500 ms is shorter than the two seconds AwaitEnd allows.
        corvane::SetStreamStallTimeoutMs(500);
        handle = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
        _corvane_deviceinfo info{};
        login = CORVANE_Login(handle, "127.0.0.1", server->Port(), "admin", "admin", &info);
        // Every reader needs this login, so a failure traps here instead of letting inputs pass
        // without reaching a stream.
        if (login < 1) {
            __builtin_trap();
        }
    }
    // Waits until the recorder has sent everything and closed, then a moment for the
    // client to read it.
    void AwaitEnd(devsim::ConnectionKind kind) {
        // The limit keeps a connection that stays open from holding up the run for good. A steady
        // clock is not moved by changes to the system time.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (server->ConnectionCount(kind) > 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_ptr<devsim::RecorderServer> server;
    int handle = 0;
    int login = 0;
    FuzzFolder folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Recorder recorder;
    if (size < 1) {
        return 0;
    }
    // Every byte value selects a reader: 7 gives 7 % 5 = 2, playback, and a remainder of 4 falls
    // to the default, talk.
    const int reader = data[0] % 5;
    // A one-byte input leaves an empty script, so a stream can also be opened with no scripted
    // data.
    recorder.server->SetDataScript(std::vector<std::uint8_t>(data + 1, data + size));
    const int handle = recorder.handle;
    const int login = recorder.login;
    const _qv_time_ from = QvOf(kRecorded);
    const _qv_time_ to = QvOf(kRecorded + 60);
    switch (reader) {
        case 0: {
            _corvane_clientinfo client{0, 1, 0};
            int play = CORVANE_LivePlay(handle, login, client, OnLive, nullptr);
            // This wait happens even when the play call was refused; the other cases wait only
            // after a successful start.
            recorder.AwaitEnd(devsim::ConnectionKind::Live);
            if (play >= 1) {
                CORVANE_StopLivePlay(handle, play);
            }
            break;
        }
        case 1: {
            const std::string folder = (recorder.folder.Path() / "record").string();
            if (CORVANE_StartLiveRecord(handle, login, 0, 1, 0, 1, folder.c_str(), "Fuzz") == 1) {
                recorder.AwaitEnd(devsim::ConnectionKind::Live);
                CORVANE_StopLiveRecord(handle, 1, 0, login);
            }
            // The removal runs whether or not recording started, so files do not pile up between
            // runs. With the error code, a missing folder does not throw.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            break;
        }
        case 2: {
            const int channel = 0;
            int play = CORVANE_PlayBackByTime(handle, login, &channel, 1, &from, &to, nullptr);
            if (play >= 1) {
                // The callback is set before the wait, so it is in place while the recorder is
                // still sending.
                CORVANE_SetPlayDataCallBack(handle, play, OnLive, nullptr);
                recorder.AwaitEnd(devsim::ConnectionKind::Playback);
                _qv_time_ time{};
                // Asked after the data has arrived but before the stop, while the play handle is
                // still open.
                CORVANE_GetPlayBackOsdTime(handle, play, &time);
                CORVANE_StopPlayBack(handle, play);
            }
            break;
        }
        case 3: {
            const std::string path = (recorder.folder.Path() / "download.avi").string();
            int download = CORVANE_GetFileByTime(handle, login, 0, &from, &to, path.c_str());
            if (download >= 1) {
                recorder.AwaitEnd(devsim::ConnectionKind::Download);
                // Position and status are queried before StopGetFile ends the download they refer
                // to.
                CORVANE_GetDownloadPos(handle, download);
                CORVANE_GetDownLoadStatus(handle);
                CORVANE_StopGetFile(handle, download);
            }
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            break;
        }
        default: {
            if (CORVANE_StartVoiceCom(handle, login, 1, OnTalk, nullptr) >= 1) {
                recorder.AwaitEnd(devsim::ConnectionKind::Talk);
                CORVANE_StopVoiceCom(handle, login);
            }
            break;
        }
    }
    return 0;
}
