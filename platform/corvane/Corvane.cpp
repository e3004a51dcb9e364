/*
 * Implements the CORVANE_* calls over two back ends: recorder sessions, spoken to by request and
 * reply, and IP cameras, reached through the camera library. A call that serves both asks
 * CameraLogins first whether it owns the device and login pair; otherwise the registry supplies
 * the session, the arguments are packed into a payload, and the answer is checked before it is
 * copied out. Return conventions differ from call to call, while the detailed reason goes into a
 * last error kept per thread. A device handle needs CORVANE_Init first, a login needs a device
 * handle, and plays, recordings and alarm channels need a login.
 */
#include "corvane/Corvane.h"

#include "corvane/IpcConfig.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "corvane/ByteOrder.h"
#include "corvane/CameraCalls.h"
#include "corvane/CameraDisk.h"
#include "corvane/CameraLive.h"
#include "corvane/CameraLogins.h"
#include "corvane/CameraPlayback.h"
#include "corvane/CameraTalk.h"
#include "corvane/CameraUpgrade.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/CorvaneDecoder.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/LiveRecorder.h"
#include "corvane/LiveStream.h"
#include "corvane/RecorderSession.h"
#include "fileio/SafeSave.h"

namespace CORVANE {

using corvane::RecMessage;
using corvane::RecorderSession;
using corvane::WireReader;
using corvane::WireWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Kept per thread, so it has to be read on the thread whose call failed. Some calls succeed
// without resetting it, so it means something only after a failing return value.
thread_local int lastError = CORVANE_ERR_NONE;

// Lets a failure path be a single return: the code goes to lastError and the caller's own failure
// value, such as 0, -1 or -2, comes back.
int Fail(int error, int result) {
    lastError = error;
    return result;
}

corvane::CorvaneRegistry& Registry() {
    return corvane::CorvaneRegistry::Instance();
}

// A login id that exists under another device handle is treated like an unknown one. On success
// lastError is left as it was; on failure it is already set, so callers can return at once.
std::shared_ptr<RecorderSession> FindSession(int deviceHandle, int loginId) {
    auto session = Registry().FindSession(loginId);
    if (!session || session->DeviceHandle() != deviceHandle) {
        // Before CORVANE_Init every lookup would look like a bad handle, so that case gets its own
        // code.
        lastError =
            Registry().IsInitialised() ? CORVANE_ERR_INVALID_HANDLE : CORVANE_ERR_NOT_INITIALISED;
        return nullptr;
    }
    return session;
}

// One request on the session of (deviceHandle, loginId): a CORVANE_ERR_* code, with the
// recorder's refusal mapped too. `reply` gets the answer on success.
int Call(const std::shared_ptr<RecorderSession>& session, std::uint16_t command,
         const Bytes& payload, RecMessage* reply, std::uint16_t subId = 0) {
    RecMessage answer;
    int error = session->Request(command, subId, payload, &answer);
    // The request can succeed as an exchange while the recorder refuses it, so the result in the
    // header is looked at only once an answer has arrived.
    if (error == CORVANE_ERR_NONE && answer.header.result != corvane::REC_OK) {
        error = corvane::ErrorFromResult(answer.header.result);
    }
    // Stored on success as well, so a completed request clears an older error of this thread.
    lastError = error;
    // On failure the reply stays untouched, so callers must test the returned code before reading
    // it.
    if (error == CORVANE_ERR_NONE && reply) {
        *reply = std::move(answer);
    }
    return error;
}

int Call(int deviceHandle, int loginId, std::uint16_t command, const Bytes& payload,
         RecMessage* reply) {
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        // FindSession has just set this on the same thread, so it is the code of the failed
        // lookup.
        return lastError;
    }
    return Call(session, command, payload, reply);
}

// Builds the fixed part of a request from 32-bit words; three of them make the 12 bytes that the
// size limits further down subtract.
Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes out;
    WireWriter w(out);
    for (std::uint32_t word : words) {
        w.U32(word);
    }
    return out;
}

// A file that cannot be opened returns false and leaves the output alone. An empty file is no
// failure here; the caller has to test for it.
bool ReadFile(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

}  // namespace CORVANE

namespace corvane {

// The variable is private to this translation unit, so the camera helpers use this to report
// through CORVANE_GetLastError like the calls here do.
void SetLastError(int error) {
    CORVANE::lastError = error;
}

// Shares FindSession's behaviour: a null result means lastError has been set for the calling
// thread.
std::shared_ptr<RecorderSession> FindLogin(int deviceHandle, int loginId) {
    return CORVANE::FindSession(deviceHandle, loginId);
}

CORVANE::_corvane_frame_info FrameInfoFrom(const RecFrameHeader& frame) {
    // Value-initialised, so a field that is not assigned below reaches the application's callback
    // as zero.
    CORVANE::_corvane_frame_info out{};
    out.size = sizeof(out);
    out.channel = frame.channel;
    out.frameType = frame.frameType;
    out.dataLength = frame.dataLength;
    out.keyFrame = frame.keyFrame;
    out.width = frame.width;
    out.height = frame.height;
    out.frameRate = frame.frameRate;
    out.streamFlags = frame.streamFlags;
    // The 64-bit microsecond time is split in two halves: 5,000,000,000 becomes high 1 and low
    // 705,032,704, as 1 x 4,294,967,296 + 705,032,704 gives it back.
    out.timestampLow = static_cast<std::uint32_t>(frame.timestampUs);
    out.timestampHigh = static_cast<std::uint32_t>(frame.timestampUs >> 32);
    return out;
}

}  // namespace corvane

namespace CORVANE {

// The result is 1 in every case, and the error is cleared for the calling thread alone.
int CORVANE_Init() {
    Registry().Initialise();
    lastError = CORVANE_ERR_NONE;
    return 1;
}

// Camera plays, playbacks, talks and upgrades run on a camera login, so they are stopped before
// CameraLogins is cleaned up. The registry goes last, as it is what the other calls look things up
// in.
void CORVANE_Cleanup() {
    corvane::StopCameraLives();
    corvane::StopCameraPlaybacks();
    corvane::StopCameraTalks();
    corvane::StopCameraUpgrades();
    corvane::CleanupDecoders();
    corvane::CameraLogins::Instance().Cleanup();
    Registry().Cleanup();
}

// The limits are applied while the values are still unsigned: 4,000,000,000 ms becomes 600,000,
// where a cast done first would turn it negative.
int CORVANE_SetConnectTime(unsigned int waitMs, unsigned int tryTimes) {
    corvane::SetConnectSettings(static_cast<int>(waitMs > 600000 ? 600000 : waitMs),
                                static_cast<int>(tryTimes > 100 ? 100 : tryTimes));
    return 1;
}

// Clamped before the cast for the same reason as in CORVANE_SetConnectTime; the longest interval
// is 3,600,000 ms, one hour.
int CORVANE_SetReconnect(unsigned int intervalMs, int enable) {
    corvane::SetReconnectSettings(enable != 0,
                                  static_cast<int>(intervalMs > 3600000 ? 3600000 : intervalMs));
    return 1;
}

// Zero is the failure value. The type is checked here so that CORVANE_Login may treat any device
// that is not a camera as a recorder.
int CORVANE_CreateDeviceHandle(int deviceType) {
    if (!Registry().IsInitialised()) {
        return Fail(CORVANE_ERR_NOT_INITIALISED, 0);
    }
    if (deviceType != CORVANE_DEVICE_RECORDER && deviceType != CORVANE_DEVICE_IPCAMERA) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    return Registry().CreateDevice(deviceType);
}

// Returns the login id, or 0 with the reason in lastError. The caller's info is written only when
// the login has succeeded, and it may be null.
int CORVANE_Login(int deviceHandle, const char* address, std::uint16_t port, const char* user,
                  const char* password, _corvane_deviceinfo* info) {
    if (!Registry().IsInitialised()) {
        return Fail(CORVANE_ERR_NOT_INITIALISED, 0);
    }
    int type = 0;
    if (!Registry().DeviceType(deviceHandle, &type)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    // The camera path passes the address, port and names on as they came; the length checks
    // further down apply to recorders.
    if (type == CORVANE_DEVICE_IPCAMERA) {
        int error = CORVANE_ERR_NONE;
        int loginId = corvane::CameraLogins::Instance().Login(deviceHandle, address, port, user,
                                                              password, &error);
        if (loginId == 0) {
            return Fail(error, 0);
        }
        if (info) {
            *info = _corvane_deviceinfo{};
            info->channelCount = 1;
        }
        lastError = CORVANE_ERR_NONE;
        return loginId;
    }
    // The length tests use >= so that a name or password filling its whole field is refused too:
    // with a field of N bytes, N - 1 characters is the longest accepted.
    if (!address || !user || !password || port == 0 ||
        std::strlen(user) >= corvane::kRecUserBytes ||
        std::strlen(password) >= corvane::kRecPasswordBytes) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    // Reserved before the session exists, because the session and its push sink both carry the id.
    int loginId = Registry().ReserveId();
    corvane::SessionTarget target{address, port, user, password};
    auto session = std::make_shared<RecorderSession>(loginId, deviceHandle, target);
    // Filled in place of the caller's struct, which must stay unchanged if the login or the
    // registration below fails.
    _corvane_deviceinfo received{};
    int error = session->Login(&received);
    if (error != CORVANE_ERR_NONE) {
        session->Stop();
        return Fail(error, 0);
    }
    // The sink captures the two ids and not the session, so the session does not end up owning
    // itself. The callback is looked up for each message, so one set or replaced after the login
    // takes effect with the next push.
    session->SetPushSink([deviceHandle, loginId](std::int32_t command, Bytes& data) {
        DVRMessageCallBack callback = nullptr;
        void* user = nullptr;
        if (Registry().MessageCallback(deviceHandle, &callback, &user) && callback) {
            // The data is lent for the length of the call; an application that needs it later has
            // to copy it.
            callback(command, loginId, reinterpret_cast<char*>(data.data()),
                     static_cast<unsigned int>(data.size()), user);
        }
    });
    // The registry takes the session last, once it is logged in and has its sink. If it refuses,
    // nothing else would end the session, so it is stopped here.
    if (!Registry().AddSession(session)) {
        session->Stop();
        return Fail(CORVANE_ERR_NOT_INITIALISED, 0);
    }
    if (info) {
        *info = received;
    }
    lastError = CORVANE_ERR_NONE;
    return loginId;
}

// Camera logins are tried first and receive the media shutdown as a function to run; an id they do
// not accept is then looked for among the recorder sessions. Returns 1, or 0 when neither knows
// the pair.
int CORVANE_Logout(int deviceHandle, int loginId) {
    // What the camera login started ends with it (records first: one may hold its own play);
    // their handles are unknown afterwards.
    auto stopMedia = [loginId] {
        // RemoveRecordings takes the recorders out of the registry before they are stopped, so
        // CORVANE_StopLiveRecord cannot pick up one of them meanwhile.
        for (auto& recorder : Registry().RemoveRecordings(loginId)) {
            recorder->Stop();
        }
        corvane::StopCameraLives(loginId);
        corvane::StopCameraPlaybacks(loginId);
        // The talk is null when the login has none, which is no error.
        if (auto talk = corvane::RemoveCameraTalk(loginId)) {
            talk->Stop();
        }
        corvane::StopCameraUpgrades(loginId);
    };
    if (corvane::CameraLogins::Instance().Logout(deviceHandle, loginId, stopMedia)) {
        lastError = CORVANE_ERR_NONE;
        return 1;
    }
    auto session = Registry().RemoveSession(deviceHandle, loginId);
    if (!session) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    // The session has left the registry by now, so no new call can find it while it shuts down.
    session->Stop();
    lastError = CORVANE_ERR_NONE;
    return 1;
}

// Reading does not clear the value; it stays until another call on this thread replaces it.
int CORVANE_GetLastError() {
    return lastError;
}

// The login id plays no part, so the type can be asked before any login.
int CORVANE_Get_Device_Type(int deviceHandle, int loginId) {
    (void)loginId;
    int type = 0;
    if (!Registry().DeviceType(deviceHandle, &type)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    return type;
}

// For a recorder, 0 stands for a lost connection as well as an unknown login, but only the unknown
// login sets lastError.
int CORVANE_GetDeviceStatus(int deviceHandle, int loginId) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraLogins::Instance().Status(deviceHandle, loginId);
    }
    auto session = FindSession(deviceHandle, loginId);
    return session && session->IsConnected() ? 1 : 0;
}

int CORVANE_GetDeviceInfo(int deviceHandle, int loginId, _corvane_deviceinfo* info) {
    if (!info) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        // An IP camera is one channel.
        *info = _corvane_deviceinfo{};
        info->channelCount = 1;
        return 1;
    }
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        return 0;
    }
    RecMessage reply;
    if (Call(session, corvane::REC_CMD_GET_DEVICE_INFO, {}, &reply) != CORVANE_ERR_NONE) {
        return 0;
    }
    _corvane_deviceinfo received{};
    // The length has to match exactly, and decoding goes into a local, so a malformed reply leaves
    // the caller's struct unchanged.
    if (reply.payload.size() != corvane::kDeviceInfoBytes ||
        !corvane::DecodeDeviceInfo(reply.payload.data(), reply.payload.size(), received)) {
        return Fail(CORVANE_ERR_PROTOCOL, 0);
    }
    *info = received;
    return 1;
}

// ---- configuration ---------------------------------------------------------------------

int CORVANE_EnterDVRConfig(int deviceHandle, int loginId) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraEnterConfig(deviceHandle, loginId);
    }
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        // An unknown login shares -4 with an invalid parameter; lastError tells the two apart.
        return -4;
    }
    // Translates the error code into this call's own results: -1 when busy, -2 without the right,
    // -4 for a bad parameter and -3 for the rest, a timeout for example. The exact code remains in
    // lastError.
    switch (Call(session, corvane::REC_CMD_ENTER_CONFIG, {}, nullptr)) {
        case CORVANE_ERR_NONE:
            return 1;
        case CORVANE_ERR_BUSY:
            return -1;
        case CORVANE_ERR_NO_RIGHT:
            return -2;
        case CORVANE_ERR_INVALID_PARAMETER:
            return -4;
        default:
            return -3;
    }
}

int CORVANE_ExitDVRConfig(int deviceHandle, int loginId) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        lastError = CORVANE_ERR_NONE;
        return 1;  // nothing held on the camera
    }
    // The error code is turned round into 1 for success and 0 for failure; this pattern recurs in
    // the calls below.
    return Call(deviceHandle, loginId, corvane::REC_CMD_EXIT_CONFIG, {}, nullptr) ==
                   CORVANE_ERR_NONE
               ? 1
               : 0;
}

namespace {

// Sends a request whose answer is one bare block for the caller's buffer. Returns the bytes
// copied, or 0 on failure, so callers can test for a result above zero.
int GetBlock(int deviceHandle, int loginId, std::uint16_t command, const Bytes& request,
             void* buffer, unsigned int size, unsigned int* bytesReturned) {
    if (!buffer) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    RecMessage reply;
    if (Call(deviceHandle, loginId, command, request, &reply) != CORVANE_ERR_NONE) {
        return 0;
    }
    // A block that does not fit is refused whole and not cut: 200 bytes for a buffer of 128 copy
    // nothing, and bytesReturned is not updated.
    if (reply.payload.size() > size) {
        return Fail(CORVANE_ERR_BUFFER_TOO_SMALL, 0);
    }
    // An empty answer has to count as an error, since a length of 0 already means failure to the
    // caller.
    if (reply.payload.empty()) {
        return Fail(CORVANE_ERR_NOT_FOUND, 0);
    }
    std::memcpy(buffer, reply.payload.data(), reply.payload.size());
    if (bytesReturned) {
        *bytesReturned = static_cast<unsigned int>(reply.payload.size());
    }
    return static_cast<int>(reply.payload.size());
}

// Lays out a write as id, channel and size, followed by the data: 100 bytes of data make a request
// of 112. A channel of -1 travels as 0xFFFFFFFF.
Bytes ConfigWrite(unsigned int id, int channel, const void* buffer, unsigned int size) {
    Bytes request = Words({id, static_cast<std::uint32_t>(channel), size});
    WireWriter(request).Bytes(buffer, size);
    return request;
}

}  // namespace

// Returns 1 or 0, not the length, which goes to bytesReturned. Channel and flag reach a recorder
// but are not used for a camera login.
int CORVANE_GetDVRConfig(int deviceHandle, int loginId, unsigned int configId, int channel,
                         void* buffer, unsigned int size, unsigned int* bytesReturned, int flag) {
    if (flag != 0 && flag != 1) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        // A camera's IPC_PARAM_* block passes through bare.
        if (!buffer || size == 0 || size > camproto::kMaxPayloadBytes ||
            camproto::ParameterSlot(configId, true) < 0) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
        }
        // The cast to int cannot overflow, because the size was held to kMaxPayloadBytes above.
        if (kx_net_getParam(loginId, configId, buffer, static_cast<int>(size)) != 0) {
            return Fail(CORVANE_ERR_TIMEOUT, 0);
        }
        // The camera path reports the size that was asked for, as the library call gives back only
        // a status.
        if (bytesReturned) {
            *bytesReturned = size;
        }
        lastError = CORVANE_ERR_NONE;
        return 1;
    }
    // The third word is the flag here, while ConfigWrite puts the data size in that place.
    Bytes request =
        Words({configId, static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(flag)});
    return GetBlock(deviceHandle, loginId, corvane::REC_CMD_GET_CONFIG, request, buffer, size,
                    bytesReturned) > 0
               ? 1
               : 0;
}

int CORVANE_SetDVRConfig(int deviceHandle, int loginId, unsigned int configId, int channel,
                         const void* buffer, unsigned int size) {
    // The 12 bytes left free are the id, channel and size words of ConfigWrite, so the largest
    // accepted block still makes a request within the message limit.
    if (!buffer || size == 0 || size > corvane::kRecMaxMessageBytes - 12) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        // Cameras have a payload limit of their own, and an id without a parameter slot is turned
        // down before anything is sent.
        if (size > camproto::kMaxPayloadBytes || camproto::ParameterSlot(configId, false) < 0) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
        }
        if (kx_net_setParam(loginId, configId, buffer, static_cast<int>(size)) != 0) {
            return Fail(CORVANE_ERR_REFUSED, 0);
        }
        lastError = CORVANE_ERR_NONE;
        return 1;
    }
    return Call(deviceHandle, loginId, corvane::REC_CMD_SET_CONFIG,
                ConfigWrite(configId, channel, buffer, size), nullptr) == CORVANE_ERR_NONE
               ? 1
               : 0;
}

// For a recorder the result is the number of bytes copied, unlike CORVANE_GetDVRConfig, which
// returns 1.
int CORVANE_IPCGetIPCConfig(int deviceHandle, int loginId, unsigned int configId, void* buffer,
                            unsigned int size) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraGetIpcConfig(loginId, configId, buffer, size);
    }
    return GetBlock(deviceHandle, loginId, corvane::REC_CMD_GET_IPC_CONFIG, Words({configId}),
                    buffer, size, nullptr);
}

// A command without data is accepted only with a null buffer and size 0 together; the same id with
// data goes through the ordinary size check.
int CORVANE_IPCSetIPCConfig(int deviceHandle, int loginId, unsigned int configId,
                            const void* buffer, unsigned int size) {
    // Start and stop recording, unmount, restart and factory reset carry no data.
    bool command = corvane::IsIpcCommandWithoutData(configId) && !buffer && size == 0;
    if (!command && (!buffer || size == 0 || size > corvane::kRecMaxMessageBytes - 12)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraSetIpcConfig(loginId, configId, command ? nullptr : buffer,
                                           command ? 0 : size);
    }
    // This call has no channel, so -1 fills that word. For a command without data the request is
    // the 12 header bytes alone.
    return Call(deviceHandle, loginId, corvane::REC_CMD_SET_IPC_CONFIG,
                ConfigWrite(configId, -1, buffer, size), nullptr) == CORVANE_ERR_NONE
               ? 1
               : 0;
}

// The recorder's reply is written to the path byte for byte, and CORVANE_SetConfigFile sends such
// a file back the same way. A failed request returns before the file is touched.
int CORVANE_GetConfigFile(int deviceHandle, int loginId, const char* path) {
    if (!path || !*path) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    RecMessage reply;
    if (Call(deviceHandle, loginId, corvane::REC_CMD_GET_CONFIG_FILE, {}, &reply) !=
        CORVANE_ERR_NONE) {
        return 0;
    }
    // Written beside the target, flushed and renamed over it: a failure keeps the old file.
    if (!fileio::SaveFileReplacing(path, reply.payload.data(), reply.payload.size())) {
        return Fail(CORVANE_ERR_FILE, 0);
    }
    return 1;
}

// A path that is null or cannot be opened gives a file error, while an empty or oversized file
// counts as an invalid parameter. Both are settled before the recorder is contacted.
int CORVANE_SetConfigFile(int deviceHandle, int loginId, const char* path) {
    Bytes content;
    if (!path || !ReadFile(path, content)) {
        return Fail(CORVANE_ERR_FILE, 0);
    }
    // The full message limit applies here with nothing subtracted, because the content is sent
    // without header words.
    if (content.empty() || content.size() > corvane::kRecMaxMessageBytes) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    return Call(deviceHandle, loginId, corvane::REC_CMD_SET_CONFIG_FILE, content, nullptr) ==
                   CORVANE_ERR_NONE
               ? 1
               : 0;
}

// Here 0 is success, 13 a wrong old password and -1 any other failure. There is no device handle,
// so the session is found by login id alone.
int CORVANE_ModifyPassword(int loginId, unsigned int configId, int channel, const void* record,
                           unsigned int size) {
    if (!record || size != corvane::kPasswordChangeBytes) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    auto session = Registry().FindSession(loginId);
    if (!session) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    int error = Call(session, corvane::REC_CMD_MODIFY_PASSWORD,
                     ConfigWrite(configId, channel, record, size), nullptr);
    if (error == CORVANE_ERR_OLD_PASSWORD) {
        return 13;
    }
    return error == CORVANE_ERR_NONE ? 0 : -1;
}

// Decoder handles and login ids arrive through the same parameter, so the decoder test has to come
// first.
int CORVANE_GetAllUserInfo(int loginId, void* buffer, unsigned int* bytesReturned) {
    if (corvane::IsDecoderHandle(loginId)) {
        return corvane::DecoderGetUsers(loginId, buffer, bytesReturned);
    }
    auto session = Registry().FindSession(loginId);
    if (!session) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    // The caller passes no buffer size, so its buffer must have room for the full table of
    // kMaxUserRecords records, however many the recorder returns.
    return GetBlock(session->DeviceHandle(), loginId, corvane::REC_CMD_GET_ALL_USERS, {}, buffer,
                    static_cast<unsigned int>(corvane::kUserRecordBytes * corvane::kMaxUserRecords),
                    bytesReturned) > 0
               ? 1
               : 0;
}

// The records are replaced from one packed array, which must hold count times kUserRecordBytes
// bytes. An empty list is refused.
int CORVANE_SetAllUserInfo(int loginId, const void* records, int count) {
    if (corvane::IsDecoderHandle(loginId)) {
        return corvane::DecoderSetUsers(loginId, records, count);
    }
    auto session = Registry().FindSession(loginId);
    if (!session) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    if (!records || count < 1 || count > static_cast<int>(corvane::kMaxUserRecords)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(records);
    // No count is sent along; the number of records follows from the payload's length.
    Bytes request(bytes, bytes + static_cast<std::size_t>(count) * corvane::kUserRecordBytes);
    return Call(session, corvane::REC_CMD_SET_ALL_USERS, request, nullptr) == CORVANE_ERR_NONE ? 1
                                                                                               : 0;
}

int CORVANE_SyncTime(int deviceHandle, int loginId, const char* server, unsigned int size) {
    if (!server || size == 0) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    Bytes request;
    // strnlen stops at the first zero byte or at size, so the server name need not be terminated:
    // \"pool\" in a 16 byte buffer gives 4 characters.
    WireWriter(request).Text(std::string(server, strnlen(server, size)), corvane::kTimeServerBytes);
    return Call(deviceHandle, loginId, corvane::REC_CMD_SYNC_TIME, request, nullptr) ==
                   CORVANE_ERR_NONE
               ? 1
               : 0;
}

int CORVANE_ChangTime(int deviceHandle, int loginId, std::uint64_t unixSeconds) {
    Bytes request;
    // The time travels as one 64-bit number of seconds, so values beyond 32 bits keep their upper
    // half.
    WireWriter(request).U64(unixSeconds);
    return Call(deviceHandle, loginId, corvane::REC_CMD_SET_TIME, request, nullptr) ==
                   CORVANE_ERR_NONE
               ? 1
               : 0;
}

// Returns the number of entries, where 0 is a valid empty search and -1 a failure. The results
// buffer must have room for kMaxLogEntries entries, since its size is not passed.
int CORVANE_FindDVRLog(int deviceHandle, int loginId, const char* condition, char* results) {
    if (!condition || !results) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraFindLog(loginId, condition, results);
    }
    RecMessage reply;
    // The condition is a fixed binary record and not a string: kLogConditionBytes bytes are read
    // whatever they contain.
    Bytes request(condition, condition + corvane::kLogConditionBytes);
    if (Call(deviceHandle, loginId, corvane::REC_CMD_FIND_LOG, request, &reply) !=
        CORVANE_ERR_NONE) {
        return -1;
    }
    WireReader r(reply.payload.data(), reply.payload.size());
    std::uint32_t count = r.U32();
    // The count is bounded before it is multiplied, which keeps the product small, and must then
    // agree with the data: 3 entries need exactly 3 x kLogEntryBytes bytes after the count word.
    if (!r.ok() || count > corvane::kMaxLogEntries ||
        r.remaining() != count * corvane::kLogEntryBytes) {
        return Fail(CORVANE_ERR_PROTOCOL, -1);
    }
    std::memcpy(results, r.current(), r.remaining());
    return static_cast<int>(count);
}

// Returns 0 on success and -1 on failure. The caller's buffer must hold kDiskInfoBytes.
int CORVANE_GetHardDiskInfo(int deviceHandle, int loginId, char* buffer) {
    if (!buffer) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraGetDiskInfo(loginId, buffer);
    }
    RecMessage reply;
    if (Call(deviceHandle, loginId, corvane::REC_CMD_GET_DISK_INFO, {}, &reply) !=
        CORVANE_ERR_NONE) {
        return -1;
    }
    // The exact match is what bounds the copy below, as the caller gives no buffer size.
    if (reply.payload.size() != corvane::kDiskInfoBytes) {
        return Fail(CORVANE_ERR_PROTOCOL, -1);
    }
    std::memcpy(buffer, reply.payload.data(), reply.payload.size());
    return 0;
}

// The record is read as kDiskFormatBytes raw bytes. A result of 0 means the request was accepted;
// CORVANE_HardDiskFormatStatus reports the percentage.
int CORVANE_HardDiskFormat(int deviceHandle, int loginId, const char* record) {
    if (!record) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraFormatDisk(loginId, record);
    }
    Bytes request(record, record + corvane::kDiskFormatBytes);
    return Call(deviceHandle, loginId, corvane::REC_CMD_FORMAT_DISK, request, nullptr) ==
                   CORVANE_ERR_NONE
               ? 0
               : -1;
}

// The result doubles as the percentage, 0 to 100, with -1 for failure; the whole status record
// also goes to the buffer, which must hold kFormatStatusBytes.
int CORVANE_HardDiskFormatStatus(int deviceHandle, int loginId, char* buffer) {
    RecMessage reply;
    if (!buffer) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraFormatStatus(loginId, buffer);
    }
    if (Call(deviceHandle, loginId, corvane::REC_CMD_FORMAT_STATUS, {}, &reply) !=
        CORVANE_ERR_NONE) {
        return -1;
    }
    if (reply.payload.size() != corvane::kFormatStatusBytes) {
        return Fail(CORVANE_ERR_PROTOCOL, -1);
    }
    std::memcpy(buffer, reply.payload.data(), reply.payload.size());
    std::uint32_t percent = corvane::LoadU32(reply.payload.data());
    // Limited while still unsigned: a word of 0xFFFFFFFF comes back as 100, whereas a plain cast
    // would give -1 and read as a failure. The copy in the buffer keeps the original word.
    return static_cast<int>(percent > 100 ? 100 : percent);
}

namespace {

int ReadEffect(int deviceHandle, int loginId, std::uint16_t command, int channel,
               unsigned int* out[5]) {
    // All five pointers are tested before the request, so the values are delivered together or not
    // at all.
    for (int i = 0; i < 5; ++i) {
        if (!out[i]) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
        }
    }
    RecMessage reply;
    if (Call(deviceHandle, loginId, command, Words({static_cast<std::uint32_t>(channel)}),
             &reply) != CORVANE_ERR_NONE) {
        return 0;
    }
    // Five 32-bit values make 20 bytes; value i starts at byte 4 x i, so saturation, the third, is
    // read from byte 8.
    if (reply.payload.size() != 20) {
        return Fail(CORVANE_ERR_PROTOCOL, 0);
    }
    for (int i = 0; i < 5; ++i) {
        *out[i] = corvane::LoadU32(reply.payload.data() + 4 * i);
    }
    return 1;
}

int WriteEffect(int deviceHandle, int loginId, std::uint16_t command, int channel,
                std::initializer_list<unsigned int> values) {
    Bytes request = Words({static_cast<std::uint32_t>(channel)});
    // The writer appends to the channel word already in the request, giving 24 bytes with five
    // values.
    WireWriter w(request);
    for (unsigned int value : values) {
        w.U32(value);
    }
    return Call(deviceHandle, loginId, command, request, nullptr) == CORVANE_ERR_NONE ? 1 : 0;
}

}  // namespace

int CORVANE_GetVideoEffect(int deviceHandle, int loginId, int channel, unsigned int* brightness,
                           unsigned int* contrast, unsigned int* saturation, unsigned int* hue,
                           unsigned int* sharpness) {
    // The array order is the order on the wire, and it must stay the same as in the value lists of
    // the set and save calls.
    unsigned int* out[5] = {brightness, contrast, saturation, hue, sharpness};
    return ReadEffect(deviceHandle, loginId, corvane::REC_CMD_GET_VIDEO_EFFECT, channel, out);
}

int CORVANE_GetDefaultVideoEffect(int deviceHandle, int loginId, unsigned int* brightness,
                                  unsigned int* contrast, unsigned int* saturation,
                                  unsigned int* hue, unsigned int* sharpness) {
    unsigned int* out[5] = {brightness, contrast, saturation, hue, sharpness};
    // There is no channel to choose here, so the request carries channel 0.
    return ReadEffect(deviceHandle, loginId, corvane::REC_CMD_GET_DEFAULT_VIDEO_EFFECT, 0, out);
}

int CORVANE_SetVideoEffect(int deviceHandle, int loginId, int channel, unsigned int brightness,
                           unsigned int contrast, unsigned int saturation, unsigned int hue,
                           unsigned int sharpness) {
    // Setting and saving send the same payload and differ only in the command, so a change to the
    // layout concerns both.
    return WriteEffect(deviceHandle, loginId, corvane::REC_CMD_SET_VIDEO_EFFECT, channel,
                       {brightness, contrast, saturation, hue, sharpness});
}

int CORVANE_SaveVideoEffect(int deviceHandle, int loginId, int channel, unsigned int brightness,
                            unsigned int contrast, unsigned int saturation, unsigned int hue,
                            unsigned int sharpness) {
    return WriteEffect(deviceHandle, loginId, corvane::REC_CMD_SAVE_VIDEO_EFFECT, channel,
                       {brightness, contrast, saturation, hue, sharpness});
}

// ---- PTZ -------------------------------------------------------------------------------

namespace {

// Returns 0 on success, -4 when the parameters were refused and -1 for anything else, an unknown
// login included.
int PtzCall(int deviceHandle, int loginId, std::uint16_t command, const Bytes& request) {
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    int error = Call(session, command, request, nullptr);
    if (error == CORVANE_ERR_NONE) {
        return 0;
    }
    return error == CORVANE_ERR_INVALID_PARAMETER ? -4 : -1;
}

}  // namespace

// CameraPtz takes one numeric argument, which is the speed here, the preset number or the cruise
// number in the next two calls. Its result is handed back unchanged.
int CORVANE_PTZControl_Other(int deviceHandle, int loginId, int channel, int command, int speed) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraPtz(loginId, channel, command, static_cast<std::uint32_t>(speed));
    }
    return PtzCall(deviceHandle, loginId, corvane::REC_CMD_PTZ_CONTROL,
                   Words({static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(command),
                          static_cast<std::uint32_t>(speed)}));
}

int CORVANE_PTZPreset_Other(int deviceHandle, int loginId, int channel, int command, int number) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraPtz(loginId, channel, command, static_cast<std::uint32_t>(number));
    }
    return PtzCall(deviceHandle, loginId, corvane::REC_CMD_PTZ_PRESET,
                   Words({static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(command),
                          static_cast<std::uint32_t>(number)}));
}

int CORVANE_PTZCruise_Other(int deviceHandle, int loginId, int channel, int command,
                            std::uint8_t number) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraPtz(loginId, channel, command, number);
    }
    return PtzCall(
        deviceHandle, loginId, corvane::REC_CMD_PTZ_CRUISE,
        Words({static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(command), number}));
}

int CORVANE_PTZSetCruise_Other(int deviceHandle, int loginId, int channel, std::uint8_t cruise,
                               const _qv_cruise_point_info* points, std::uint16_t count) {
    // A null list is allowed with a count of 0, which sends a cruise without points.
    if ((count > 0 && !points) || count > corvane::kMaxCruisePoints) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    // The three header words are followed by three words per point, so 2 points make 12 + 24 = 36
    // bytes.
    Bytes request = Words({static_cast<std::uint32_t>(channel), cruise, count});
    WireWriter w(request);
    for (std::uint16_t i = 0; i < count; ++i) {
        w.I32(points[i].preset);
        w.I32(points[i].speed);
        w.I32(points[i].dwellSeconds);
    }
    // Turns PtzCall's 0 for success into 1, and both of its failure values into 0.
    return PtzCall(deviceHandle, loginId, corvane::REC_CMD_PTZ_SET_CRUISE, request) == 0 ? 1 : 0;
}

// Sends nothing: the speed is stored with the device handle, and the track and auto scan calls of
// its logins pick it up.
int CORVANE_PTZAutoSpeed(int deviceHandle, int speed) {
    if (!Registry().SetAutoSpeed(deviceHandle, speed)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    return 0;
}

int CORVANE_PTZTrack_Other(int deviceHandle, int loginId, int channel, int command) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraPtz(loginId, channel, command,
                                  static_cast<std::uint32_t>(Registry().AutoSpeed(deviceHandle)));
    }
    // The speed is read at the time of the call, so a later CORVANE_PTZAutoSpeed takes effect with
    // the next command and does not alter one already sent.
    return PtzCall(deviceHandle, loginId, corvane::REC_CMD_PTZ_TRACK,
                   Words({static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(command),
                          static_cast<std::uint32_t>(Registry().AutoSpeed(deviceHandle))}));
}

int CORVANE_PTZAutoScan_Other(int deviceHandle, int loginId, int channel, int command) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return corvane::CameraPtz(loginId, channel, command,
                                  static_cast<std::uint32_t>(Registry().AutoSpeed(deviceHandle)));
    }
    return PtzCall(deviceHandle, loginId, corvane::REC_CMD_PTZ_AUTO_SCAN,
                   Words({static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(command),
                          static_cast<std::uint32_t>(Registry().AutoSpeed(deviceHandle))}));
}

// ---- live ------------------------------------------------------------------------------

namespace {

// Returns the play handle, -2 when the play cannot be added to the table, or -1 for other
// failures. Channels 0 to 88 and stream kinds 0 and 1 are accepted.
int CameraLivePlay(int deviceHandle, int loginId, _corvane_clientinfo info,
                   LiveDataCallBack callback, void* user) {
    if (!callback || info.channel < 0 || info.channel >= 89 ||
        (info.streamKind != 0 && info.streamKind != 1)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // The handle is needed before the play is built, because the frame callback carries it; a
    // first frame may reach the application before this function has returned.
    int playHandle = Registry().ReserveId();
    auto live = std::make_shared<corvane::CameraLive>(
        loginId, info.channel, info.streamKind,
        [playHandle, callback, user](const corvane::RecFrameHeader& frame,
                                     const std::uint8_t* data) {
            callback(playHandle, corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data),
                     user);
        });
    // Added before it is started, so a refused play has not begun and needs no stop.
    if (!corvane::AddCameraLive(playHandle, deviceHandle, live)) {
        return Fail(CORVANE_ERR_BUSY, -2);
    }
    int error = live->Start();
    if (error != CORVANE_ERR_NONE) {
        // Taken out of the table first, so that CORVANE_StopLivePlay cannot find the failed play
        // while it is being stopped.
        corvane::RemoveCameraLive(deviceHandle, playHandle);
        live->Stop();
        return Fail(error, -1);
    }
    lastError = CORVANE_ERR_NONE;
    return playHandle;
}

}  // namespace

// Returns a play handle above all for use with CORVANE_StopLivePlay; -2 means busy and -1 any
// other failure.
int CORVANE_LivePlay(int deviceHandle, int loginId, _corvane_clientinfo info,
                     LiveDataCallBack callback, void* user) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return CameraLivePlay(deviceHandle, loginId, info, callback, user);
    }
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    if (!callback || info.channel < 0 || info.channel > 255 ||
        (info.streamKind != 0 && info.streamKind != 1)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    int playHandle = Registry().ReserveId();
    auto stream = std::make_shared<corvane::LiveStream>(
        session, info.channel, info.streamKind,
        [playHandle, callback, user](const corvane::RecFrameHeader& frame,
                                     const std::uint8_t* data) {
            callback(playHandle, corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data),
                     user);
        });
    // A recorder stream starts first and is registered afterwards, the reverse of the camera path,
    // so the failure of either step has to stop it.
    int error = stream->Start();
    if (error != CORVANE_ERR_NONE) {
        stream->Stop();
        return Fail(error, error == CORVANE_ERR_BUSY ? -2 : -1);
    }
    if (!Registry().AddStream(playHandle, stream)) {
        stream->Stop();
        return Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    lastError = CORVANE_ERR_NONE;
    return playHandle;
}

int CORVANE_StopLivePlay(int deviceHandle, int playHandle) {
    // A play handle does not tell which kind it is, so the camera table is tried first. Both
    // lookups also take the device handle.
    if (auto live = corvane::RemoveCameraLive(deviceHandle, playHandle)) {
        live->Stop();
        return 0;
    }
    auto stream = Registry().RemoveStream(deviceHandle, playHandle);
    if (!stream) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    // The stream was removed before this stop, so a second call with the same handle finds nothing
    // and returns -1.
    stream->Stop();
    return 0;
}

// Returns 1 once recording runs and -1 on failure. A login has at most one recording per channel,
// and a null name is passed on as an empty one.
int CORVANE_StartLiveRecord(int deviceHandle, int loginId, int channel, unsigned int streamKind,
                            unsigned int reserved, unsigned int packSeconds, const char* folder,
                            const char* name) {
    (void)reserved;
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        if (!folder || !*folder || channel < 0 || channel >= 89 || streamKind > 1) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
        }
        // The recorder gets a reserved handle of its own, so its play is separate from those the
        // application opens.
        corvane::LiveRecorder::CameraSource camera{deviceHandle, loginId, Registry().ReserveId()};
        auto recorder = std::make_shared<corvane::LiveRecorder>(
            camera, channel, static_cast<int>(streamKind), packSeconds, folder, name ? name : "");
        // The channel's place is taken before the start, so of two calls for the same channel the
        // second is refused without opening anything. A failed start has to give the place back.
        if (!Registry().AddRecording(loginId, channel, recorder)) {
            return Fail(CORVANE_ERR_BUSY, -1);  // already recording this channel
        }
        int error = recorder->Start();
        if (error != CORVANE_ERR_NONE) {
            Registry().RemoveRecording(loginId, channel);
            recorder->Stop();
            return Fail(error, -1);
        }
        lastError = CORVANE_ERR_NONE;
        return 1;
    }
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    if (!folder || !*folder || channel < 0 || channel > 255 || streamKind > 1) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    auto recorder = std::make_shared<corvane::LiveRecorder>(
        session, channel, static_cast<int>(streamKind), packSeconds, folder, name ? name : "");
    int error = recorder->Start();
    if (error != CORVANE_ERR_NONE) {
        return Fail(error, -1);
    }
    // Here the recorder is already running when the place is claimed, so one that comes second
    // must be stopped again.
    if (!corvane::CorvaneRegistry::Instance().AddRecording(loginId, channel, recorder)) {
        recorder->Stop();
        return Fail(CORVANE_ERR_BUSY, -1);  // already recording this channel
    }
    lastError = CORVANE_ERR_NONE;
    return 1;
}

int CORVANE_StopLiveRecord(int deviceHandle, int deviceRef, int channel, int loginId) {
    (void)deviceRef;
    // Recordings of both kinds are stored by login id and channel, so either kind of login will
    // do. For an unknown one FindSession has already set lastError.
    if (!FindSession(deviceHandle, loginId) &&
        !corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return 0;
    }
    // Removing is what claims the recorder: if two calls race, one gets it and the other reports
    // not found.
    auto recorder = Registry().RemoveRecording(loginId, channel);
    if (!recorder) {
        return Fail(CORVANE_ERR_NOT_FOUND, 0);
    }
    recorder->Stop();
    return 1;
}

// ---- alarms ----------------------------------------------------------------------------

int CORVANE_SetDVRMessageCallBack(int deviceHandle, DVRMessageCallBack callback, void* user) {
    // The callback belongs to the device handle and so serves its recorder logins alike. The push
    // sink skips a null callback, so passing null ends the delivery.
    if (!Registry().SetMessageCallback(deviceHandle, callback, user)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    return 1;
}

// Opens the channel on the session, then creates a handle that leads back to the login id. Returns
// that handle, or 0 on failure.
int CORVANE_SetupAlarmChan(int deviceHandle, int loginId) {
    auto session = FindSession(deviceHandle, loginId);
    if (!session) {
        return 0;
    }
    int error = session->OpenAlarmChannel();
    if (error != CORVANE_ERR_NONE) {
        return Fail(error, 0);
    }
    int handle = Registry().AddAlarmChannel(loginId);
    if (handle <= 0) {
        // Without a handle the application could never close the channel, so it is closed again
        // here.
        session->CloseAlarmChannel();
        return Fail(CORVANE_ERR_NOT_INITIALISED, 0);
    }
    return handle;
}

int CORVANE_CloseAlarmChan(int deviceHandle, int alarmHandle) {
    int loginId = Registry().RemoveAlarmChannel(alarmHandle);
    // The removed handle yields its login id, and a value of 0 or less means the handle was
    // unknown, in which case no session is looked up.
    auto session = loginId > 0 ? FindSession(deviceHandle, loginId) : nullptr;
    if (!session) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    session->CloseAlarmChannel();
    return 1;
}

}  // namespace CORVANE
