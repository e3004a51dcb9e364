#pragma once

// A recorder for the SDK's control connection that answers from a script: each message the
// client sends is answered by the next chunk of the script (u16 length, little-endian, then
// the bytes as they go on the wire), and the connection closes when the script ends. The
// first header of a chunk takes the sequence of the message it answers, so that a chunk
// answers whatever the client numbered its request. Drive() runs the client's calls.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"

namespace fuzz {

// Answers one client message: the bytes to send back; `end` true closes the connection.
using Responder =
    std::function<std::vector<std::uint8_t>(const corvane::RecMessage& request, bool* end)>;

class ScriptedRecorder {
public:
    ScriptedRecorder() {
        std::string error;
        listenFd_ = corvane::ListenTcp("127.0.0.1", 0, &port_, &error);
        if (listenFd_ < 0) {
            __builtin_trap();
        }
    }
    ~ScriptedRecorder() { close(listenFd_); }
    std::uint16_t Port() const { return port_; }

    // Serves one connection with `responder` on a thread of its own; Join waits for it.
    void ServeOne(Responder responder) {
        thread_ = std::thread([this, responder = std::move(responder)] {
            int fd = accept(listenFd_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            corvane::MessageChannel channel(fd);
            for (;;) {
                corvane::RecMessage request;
                std::string error;
                if (channel.Receive(request, 2000, corvane::kRecMaxMessageBytes, &error) !=
                    corvane::IoStatus::Ok) {
                    break;
                }
                bool end = false;
                std::vector<std::uint8_t> answer = responder(request, &end);
                if (answer.size() >= corvane::kRecHeaderBytes) {
                    // The sequence word of the first header.
                    corvane::StoreU32(answer.data() + 12, request.header.sequence);
                }
                if (!answer.empty() && !channel.SendRaw(answer.data(), answer.size())) {
                    break;
                }
                if (end) {
                    break;
                }
            }
            channel.Shutdown();
        });
    }
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A responder that hands out the chunks of a script.
inline Responder ScriptResponder(const std::uint8_t* data, std::size_t size) {
    auto script = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
    auto at = std::make_shared<std::size_t>(0);
    return [script, at](const corvane::RecMessage&, bool* end) {
        const std::vector<std::uint8_t>& s = *script;
        std::size_t& pos = *at;
        if (pos + 2 > s.size()) {
            *end = true;
            return std::vector<std::uint8_t>();
        }
        std::size_t length = static_cast<std::size_t>(s[pos] | (s[pos + 1] << 8));
        pos += 2;
        if (length > s.size() - pos) {
            length = s.size() - pos;
        }
        std::vector<std::uint8_t> chunk(s.begin() + static_cast<std::ptrdiff_t>(pos),
                                        s.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
        *end = pos >= s.size();
        return chunk;
    };
}

inline int OnMessage(int, int, char*, unsigned int, void*) {
    return 1;
}

// The client's side: a login, then calls that read each kind of answer. Short waits: a
// script that does not answer a call ends it quickly.
inline void DriveClient(std::uint16_t port) {
    using namespace CORVANE;
    const int handle = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
    CORVANE_SetDVRMessageCallBack(handle, OnMessage, nullptr);
    _corvane_deviceinfo info{};
    const int login = CORVANE_Login(handle, "127.0.0.1", port, "admin", "admin", &info);
    if (login >= 1) {
        int alarms = CORVANE_SetupAlarmChan(handle, login);
        CORVANE_GetDeviceInfo(handle, login, &info);
        std::vector<std::uint8_t> block(65536);
        unsigned int returned = 0;
        CORVANE_GetDVRConfig(handle, login, 0x101, -1, block.data(),
                             static_cast<unsigned int>(block.size()), &returned, 0);
        CORVANE_GetDVRConfig(handle, login, 0x302, 0, block.data(),
                             static_cast<unsigned int>(block.size()), &returned, 0);
        _qv_time_ from{0, 0, 8, 0, 5, 0, 113};
        _qv_time_ to{0, 0, 9, 0, 5, 0, 113};
        int search = CORVANE_FindFile(handle, login, 0, &from, &to);
        if (search >= 1) {
            _corvane_rec_file file{};
            for (int i = 0;
                 i < 64 && CORVANE_FindNextFile(handle, search, &file) == CORVANE_SEARCH_RECORD;
                 ++i) {
            }
            CORVANE_FindClose(handle, search);
        }
        int dates = CORVANE_FindRecDate(handle, login);
        if (dates >= 1) {
            _qv_date_ date{};
            for (int i = 0;
                 i < 64 && CORVANE_FindNextRecDate(handle, dates, &date) == CORVANE_SEARCH_RECORD;
                 ++i) {
            }
            CORVANE_FindRecDateClose(handle, dates);
        }
        std::vector<char> disks(968);
        CORVANE_GetHardDiskInfo(handle, login, disks.data());
        std::vector<std::uint8_t> users(64 * 92);
        CORVANE_GetAllUserInfo(login, users.data(), &returned);
        std::vector<char> logs(1024 * 76);
        std::vector<char> condition(52, 0);
        CORVANE_FindDVRLog(handle, login, condition.data(), logs.data());
        if (alarms >= 1) {
            CORVANE_CloseAlarmChan(handle, alarms);
        }
        CORVANE_Logout(handle, login);
    }
}

inline void InitSdk() {
    CORVANE::CORVANE_Init();
    CORVANE::CORVANE_SetConnectTime(2000, 1);
    CORVANE::CORVANE_SetReconnect(1000, 0);
    corvane::SetHeartbeatIntervalMs(5000);
    corvane::SetRequestTimeoutMs(20);
    corvane::SetStreamStallTimeoutMs(500);
}

}  // namespace fuzz
