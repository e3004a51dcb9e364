// The kx_net_* exports: handle look-up, argument checks, then the core's operations.

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camnet/media/CameraChannelStream.h"
#include "camnet/media/DataConnection.h"
#include "fileio/SafeSave.h"

using namespace halvo;
using namespace camproto;

namespace {

// Turns flat C calls on a numeric handle into operations on a camera's server record and its
// control session. A call looks its record up through the helper below, which gives null for
// handle 0, and holds the shared pointer until it returns, so the record outlives a
// kx_net_deinitServerInfo made meanwhile on another thread. Requests then go through small helpers
// that fix the payload form and pass a slot number and command to the core, which matches the
// reply by slot. Login puts a session in the record, and calls that need one fail without it.
// Callback registrations live in the session, not in the record.
std::shared_ptr<CameraServerInfo> Record(HalvoHandle handle) {
    return handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
}

// True only when the text and its terminating zero fit in the field. For a field of 16 the longest
// text is 15 characters, just enough for 255.255.255.255. Null does not fit, so callers that allow
// null must test for it first.
bool FitsField(const char* text, std::size_t field) {
    return text && std::strlen(text) < field;
}

// Sends the value exactly as it lies in memory, sizeof(T) bytes, so T must be a plain type whose
// layout is already that of the wire. Structures that need another layout are written field by
// field with le::Writer instead, as in SendUser.
template <typename T>
int SendRecord(HalvoHandle handle, int slot, std::uint16_t command, const T& value,
               ResultMode mode = ResultMode::ZeroOrFail, std::uint32_t subId = 0) {
    auto record = Record(handle);
    return RequestResult(record.get(), slot, command, subId, &value, sizeof(T), mode);
}

// For commands that are a header alone: no payload, sub-id 0, and the reply's result byte turned
// into 0 or -1.
int SendNothing(HalvoHandle handle, int slot, std::uint16_t command) {
    auto record = Record(handle);
    return RequestResult(record.get(), slot, command, 0, nullptr, 0, ResultMode::ZeroOrFail);
}

// Packs the words in the order given, little-endian. The buffer holds 8 bytes, so a caller may
// pass two words at most.
int SendWords(HalvoHandle handle, int slot, std::uint16_t command,
              std::initializer_list<std::int32_t> words) {
    std::uint8_t payload[8];
    le::Writer w(payload, sizeof(payload));
    for (std::int32_t word : words) {
        w.I32(word);
    }
    auto record = Record(handle);
    // The length sent is what was written, not the buffer size: {value} sends 4 bytes and {first,
    // second} sends 8.
    return RequestResult(record.get(), slot, command, 0, payload, w.Position(),
                         ResultMode::ZeroOrFail);
}

// The reading counterpart of SendRecord: sizeof(T) payload bytes are copied straight over the
// caller's structure, so T must match the wire layout. With rawResult a non-zero result byte from
// the camera reaches the caller unchanged instead of becoming -1.
template <typename T>
int GetRecord(HalvoHandle handle, int slot, std::uint16_t command, T* out, bool rawResult = false) {
    if (!out) {
        return -1;
    }
    auto record = Record(handle);
    // The -1 is the sub-id filter and means that a reply with any sub-id is taken.
    return RequestData(record.get(), slot, command, 0, out, sizeof(T), -1, rawResult);
}

// Sends without taking a slot, so no reply is awaited and 0 says only that the message went out,
// not that the camera carried it out.
int SendOnly(HalvoHandle handle, std::uint16_t command, const void* payload, std::size_t length) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    // Counts the send as a running request, which is what WaitIdle looks at, and keeps the session
    // object alive until the send has returned.
    RequestScope scope(session);
    return session->Send(command, 0, payload, length);
}

// Runs one exchange and copies the entries of a list reply to out. The return value is CopyList's
// result or a failure code. With logCodes the log query keeps separate codes, for example -2 for
// no reply, where the other lists report a plain -1. A capacity of 0 sets no limit, so out must
// then have room for as many entries as a reply can carry.
int QueryList(HalvoHandle handle, int slot, std::uint16_t command, const void* query,
              std::size_t queryBytes, int waitMs, std::size_t entryBytes, void* out,
              std::size_t capacity, bool logCodes) {
    if (!out) {
        return logCodes ? -3 : -1;
    }
    auto record = Record(handle);
    Message reply;
    int rc = Exchange(record.get(), slot, command, 0, query, queryBytes, waitMs, &reply);
    switch (rc) {
        case 0:
            // A refused or countless log reply is a failure, not an empty log.
            if (logCodes && (reply.header.result != 0 || reply.payload.size() < 4)) {
                return -1;
            }
            return CopyList(reply, entryBytes, out, capacity);
        // An exchange that ends with nothing queued counts as an empty list, not as a failure.
        case -4:
            return 0;
        case -3:
            return logCodes ? -3 : -1;
        case -2:
            return logCodes ? -2 : -1;
        default:
            return -1;
    }
}

// Asks for a status and returns the 32-bit word at the given byte offset of the reply. A reply too
// short to hold that word reads as 0, while a failed exchange or a non-zero result byte gives -1.
int StatusWord(HalvoHandle handle, int slot, std::uint16_t command, const void* block,
               std::size_t length, std::size_t offset) {
    auto record = Record(handle);
    Message reply;
    if (Exchange(record.get(), slot, command, 0, block, length, GetSettings().requestWaitMs.load(),
                 &reply) != 0 ||
        reply.header.result != 0) {
        return -1;
    }
    return static_cast<int>(reply.U32At(offset));
}

// Holds the text that kx_net_GetIPAddress hands out. Being per thread, the pointer stays valid
// until the same thread resolves again or ends, and calls on other threads do not disturb it. The
// caller must not free it.
thread_local std::string resolvedAddress;

}  // namespace

extern "C" {

// ---- library and handles ---------------------------------------------------------------

int32_t kx_net_initPravik() {
    GetSettings();
    return 0;
}

int32_t kx_net_deinitPravik() {
    // Ends nothing: handles and their sessions stay as they are until kx_net_deinitServerInfo is
    // called for them.
    return 0;
}

int32_t kx_net_setUdpBasePort(int32_t port) {
    GetSettings().udpBasePort = port;
    return 0;
}

HalvoHandle kx_net_initServerInfo(const char* address, int32_t port, const char* user,
                                  const char* password) {
    // Checked before anything is allocated. At most 15 characters of address and 23 each of user
    // and password are accepted, and none may be null. The failure value 0 cannot be mistaken for
    // a handle, since handles start at kFirstHandle.
    if (!FitsField(address, 16) || !FitsField(user, 24) || !FitsField(password, 24)) {
        return 0;
    }
    // Only the record is made here. No connection is opened until kx_net_userLogin.
    auto record = std::make_shared<CameraServerInfo>();
    record->address = address;
    record->port = port;
    record->user = user;
    record->password = password;
    return HandleTable::Instance().Add(std::move(record));
}

int32_t kx_net_deinitServerInfo(HalvoHandle handle) {
    // The handle leaves the table before the logout, so a new call can no longer find the record
    // while its session is being ended. Calls already running keep it through their own shared
    // pointers.
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Remove(handle);
    if (record) {
        Logout(record.get());
    }
    return 0;
}

int32_t kx_net_modifyServerInfo(HalvoHandle handle, const char* address, int32_t port,
                                const char* user, const char* password) {
    auto record = Record(handle);
    // An unknown handle is answered with 0, unlike an over-long text below, which gives -1.
    if (!record) {
        return 0;
    }
    // All three texts are checked before the first is stored, so a refused call changes nothing.
    // Null is allowed here and means that the old value stays.
    if ((address && !FitsField(address, 16)) || (user && !FitsField(user, 24)) ||
        (password && !FitsField(password, 24))) {
        return -1;
    }
    // The record's lock covers the texts and the port together, so a reader that holds it never
    // sees a new address with the old port. A session already running is not touched.
    std::lock_guard<std::mutex> hold(record->lock);
    if (address) {
        record->address = address;
    }
    // Port 0 stands for no change, so a port cannot be set to 0 through this call.
    if (port != 0) {
        record->port = port;
    }
    if (user) {
        record->user = user;
    }
    if (password) {
        record->password = password;
    }
    return 0;
}

int32_t kx_net_GetIPAddress(const char* host, const char** address) {
    if (!address) {
        return -1;
    }
    // Emptied first, so that on failure the caller gets a pointer to an empty string rather than
    // to the address of an earlier look-up.
    resolvedAddress.clear();
    addrinfo hints{};
    // Restricts the answer to IPv4. The cast to sockaddr_in further down relies on it.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A null host is reported as an unknown name without asking the resolver.
    int rc = host ? ::getaddrinfo(host, nullptr, &hints, &found) : EAI_NONAME;
    if (rc != 0) {
        *address = resolvedAddress.c_str();
        // The EAI_ codes are negative on some platforms, such as glibc, and positive on others.
        // Callers get a positive number either way, for example 2 for -2.
        return rc < 0 ? -rc : rc;
    }
    // Only the first address found is used, even when the name has several.
    if (found && found->ai_addr) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        resolvedAddress =
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) ? text : "Not available";
        *address = resolvedAddress.c_str();
    }
    ::freeaddrinfo(found);
    return 0;
}

int32_t kx_net_sendMsgToServer(HalvoHandle handle, int32_t command, int32_t subId,
                               const void* payload, int32_t length) {
    // Tested before the cast to size_t, which would turn -1 into an enormous length.
    if (length < 0) {
        return -1;
    }
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    // Returns once the message is sent. A reply, if the camera gives one, is not collected here.
    return session->Send(static_cast<std::uint32_t>(command), static_cast<std::uint32_t>(subId),
                         payload, static_cast<std::size_t>(length));
}

// ---- session ---------------------------------------------------------------------------

int32_t kx_net_userLogin(HalvoHandle handle) {
    auto record = Record(handle);
    // The local shared pointer keeps the record alive for the whole login, which works on the bare
    // pointer.
    return Login(record.get());
}

int32_t kx_net_userLogout(HalvoHandle handle) {
    auto record = Record(handle);
    return Logout(record.get());
}

int32_t kx_net_getUserRight(HalvoHandle handle) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    // A missing session gives -2 here, where most neighbouring getters give -1.
    return session ? static_cast<int32_t>(session->userRight) : -2;
}

int32_t kx_net_getDeviceType(HalvoHandle handle) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    return session ? static_cast<int32_t>(session->deviceType) : -1;
}

int32_t kx_net_getLoginStatus(HalvoHandle handle) {
    auto record = Record(handle);
    return record ? record->loggedIn.load() : -1;
}

int32_t kx_net_getChannelStatus(HalvoHandle handle, int32_t channel) {
    auto record = Record(handle);
    // The channel is an index into streamOpen, so it must be within 0 to 88 before the array is
    // read.
    if (!record || channel < 0 || channel >= kChannelCount) {
        return -1;
    }
    return record->streamOpen[static_cast<std::size_t>(channel)].load();
}

int32_t kx_net_getServerConnectCount(HalvoHandle handle) {
    auto record = Record(handle);
    return record ? record->connectionCount.load() : -1;
}

int32_t kx_net_getBitRate(HalvoHandle handle, int32_t channel) {
    auto record = Record(handle);
    // Needs a live session although the figure comes from the stream record: after a logout the
    // answer is -1, not the last rate.
    if (!record || !record->Session() || channel < 0 || channel >= kChannelCount) {
        return -1;
    }
    // Stream makes the channel's record on first use, so merely asking about a channel that was
    // never opened creates one.
    auto stream = record->Stream(channel);
    return stream ? stream->BitRate() : 0;
}

// Declares record, session and hold in the calling function, so it can stand only once there, as a
// statement of its own and not as the body of an if. The lock lasts to the end of that function
// and is released before the session pointer. Without a session the function returns -1, so
// callbacks can be registered only once a login has provided one, and a new session object starts
// without them.
#define HALVO_SESSION_OR_FAIL()                          \
    auto record = Record(handle);                        \
    auto session = record ? record->Session() : nullptr; \
    if (!session) {                                      \
        return -1;                                       \
    }                                                    \
    std::lock_guard<std::mutex> hold(session->callbackLock)

int32_t kx_net_registerChannelStreamCallback(HalvoHandle handle, int32_t channel,
                                             CameraStreamCallback callback, void* user) {
    // Checked ahead of the macro because the channel indexes the session's arrays directly.
    if (channel < 0 || channel >= kChannelCount) {
        return -1;
    }
    HALVO_SESSION_OR_FAIL();
    session->streamCallbacks[channel] = callback;
    // Removing the callback also drops its user pointer, so the session does not keep a pointer
    // that nobody uses.
    session->streamUsers[channel] = callback ? user : nullptr;
    return 0;
}

int32_t kx_net_registerServerAlarmInfoCallback(HalvoHandle handle, CameraAlarmCallback callback,
                                               void* user) {
    HALVO_SESSION_OR_FAIL();
    // Goes through the session's setter because this callback and its user pointer are private to
    // the session, unlike the public fields the other registrations write under callbackLock.
    session->SetAlarmCallback(callback, user);
    return 0;
}

int32_t kx_net_registerTransparentCmdCallback(HalvoHandle handle,
                                              CameraTransparentCallback callback, void* user) {
    HALVO_SESSION_OR_FAIL();
    session->SetTransparentCallback(callback, user);
    return 0;
}

int32_t kx_net_registerTalkStreamCallback(HalvoHandle handle, CameraTalkCallback callback,
                                          void* user) {
    HALVO_SESSION_OR_FAIL();
    session->talkCallback = callback;
    session->talkUser = user;
    return 0;
}

int32_t kx_net_registerUpdateStatusCallback(HalvoHandle handle,
                                            CameraUpgradeStatusCallback callback, void* user) {
    HALVO_SESSION_OR_FAIL();
    session->upgradeCallback = callback;
    session->upgradeUser = user;
    return 0;
}

int32_t kx_net_registerServerMsgCallback(HalvoHandle handle, CameraGenericCallback callback,
                                         void* user) {
    HALVO_SESSION_OR_FAIL();
    session->serverMsgCallback = callback;
    session->serverMsgUser = user;
    return 0;
}

int32_t kx_net_registDownloadFileStatusCallback(HalvoHandle handle, CameraGenericCallback callback,
                                                void* user) {
    HALVO_SESSION_OR_FAIL();
    session->downloadCallback = callback;
    session->downloadUser = user;
    return 0;
}

int32_t kx_net_registerQRNRegisterCallback(CameraGenericCallback callback, int32_t ignored) {
    (void)callback;
    (void)ignored;
    // Both arguments are ignored and the callback is not kept, so it is never called from here.
    return 0;
}

// ---- parameters ------------------------------------------------------------------------

int32_t kx_net_getParam(HalvoHandle handle, uint32_t id, void* buffer, int32_t length) {
    auto record = Record(handle);
    // Reading and writing the same id may use different slots, hence the flag. A negative slot
    // means that the id has none, and the call is refused below.
    int slot = ParameterSlot(id, true);
    // The upper bound on length also limits the scratch block, which is allocated from the
    // caller's number.
    if (!record || !record->Session() || slot < 0 || !buffer || length < 0 ||
        static_cast<std::uint32_t>(length) > kMaxPayloadBytes) {
        return -1;
    }
    // Into a scratch block first: a failed read leaves the caller's buffer as it was.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
    // The id serves twice: as the sub-id sent and as the filter on the reply. A reply to another
    // id that reaches the same slot is therefore not taken for this one.
    int rc = RequestData(record.get(), slot, CAM_CMD_GET_PARAM, id, block.data(), block.size(),
                         static_cast<int>(id));
    if (rc == 0 && length > 0) {
        std::memcpy(buffer, block.data(), block.size());
    }
    return rc;
}

int32_t kx_net_setParam(HalvoHandle handle, uint32_t id, const void* block, int32_t length) {
    auto record = Record(handle);
    int slot = ParameterSlot(id, false);
    // A null block is accepted only together with length 0, which sends the header alone.
    if (!record || !record->Session() || slot < 0 || length < 0 ||
        static_cast<std::uint32_t>(length) > kMaxPayloadBytes || (length > 0 && !block)) {
        return -1;
    }
    // As in kx_net_getParam, the id is also the reply filter, so the result byte that is read
    // belongs to this parameter.
    return RequestResult(record.get(), slot, CAM_CMD_SET_PARAM, id, block,
                         static_cast<std::size_t>(length), ResultMode::ZeroOrFail,
                         static_cast<int>(id));
}

// ---- device requests -------------------------------------------------------------------

int32_t kx_net_getSystemTime(HalvoHandle handle, int32_t ignored, CameraTime* time) {
    (void)ignored;
    if (!time) {
        return -1;
    }
    std::uint8_t raw[kCameraTimeBytes];
    auto record = Record(handle);
    int rc = RequestData(record.get(), 14, CAM_CMD_GET_TIME, 0, raw, sizeof(raw));
    // The raw bytes are defined only after a successful read, so they are decoded only then and
    // the caller's time is left alone on failure.
    if (rc == 0) {
        le::Reader r(raw, sizeof(raw));
        // Six little-endian 32-bit words, year first. The reads advance through the block, so
        // their order is the wire layout and must stay the same as in kx_net_setSystemTime.
        time->year = r.I32();
        time->month = r.I32();
        time->day = r.I32();
        time->hour = r.I32();
        time->minute = r.I32();
        time->second = r.I32();
    }
    return rc;
}

int32_t kx_net_setSystemTime(HalvoHandle handle, int32_t ignored, CameraTime time) {
    (void)ignored;
    std::uint8_t raw[kCameraTimeBytes];
    le::Writer w(raw, sizeof(raw));
    w.I32(time.year);
    w.I32(time.month);
    w.I32(time.day);
    w.I32(time.hour);
    w.I32(time.minute);
    w.I32(time.second);
    auto record = Record(handle);
    // The full block size is sent rather than the writer's position, so the fields written above
    // have to fill it completely.
    return RequestResult(record.get(), 15, CAM_CMD_SET_TIME, 0, raw, sizeof(raw),
                         ResultMode::ZeroOrFail);
}

int32_t kx_net_getVersionInfo(HalvoHandle handle, CameraVersionInfo* info) {
    return GetRecord(handle, 16, CAM_CMD_GET_VERSION, info);
}

int32_t kx_net_setVersion(HalvoHandle handle, CameraVersionInfo info) {
    return SendRecord(handle, 88, CAM_CMD_SET_VERSION, info);
}

int32_t kx_net_getSystemStatus(HalvoHandle handle, CameraRunState* state) {
    if (!state) {
        return -1;
    }
    std::uint8_t raw[kRunStateBytes];
    auto record = Record(handle);
    int rc = RequestData(record.get(), 18, CAM_CMD_GET_RUN_STATE, 0, raw, sizeof(raw));
    if (rc == 0) {
        le::Reader r(raw, sizeof(raw));
        // The reads follow the wire order. The four words take bytes 0 to 15, so the byte fields
        // after them begin at offset 16, and moving a line would shift all that follow.
        state->cpuPercent = r.I32();
        state->runHours = r.I32();
        state->runMinutes = r.I32();
        state->memoryPercent = r.I32();
        r.Bytes(state->reserved16);
        r.Bytes(state->diskBytes);
        r.Bytes(state->reserved52);
    }
    return rc;
}

int32_t kx_net_getHarddiskInfo(HalvoHandle handle, CameraDiskInfo* info) {
    // The last argument asks for the raw result, so a non-zero result byte from the camera is
    // returned as it is instead of as -1.
    return GetRecord(handle, 17, CAM_CMD_GET_DISK_INFO, info, true);
}

int32_t kx_net_getUpgradeStatus(HalvoHandle handle, int32_t* status) {
    if (!status) {
        return -1;
    }
    std::uint8_t raw[4];
    auto record = Record(handle);
    int rc = RequestData(record.get(), 31, CAM_CMD_GET_UPGRADE_STATUS, 0, raw, sizeof(raw));
    // The caller's status is written only on success, so it keeps its former value when the
    // request fails.
    if (rc == 0) {
        *status = static_cast<int32_t>(le::LoadU32(raw));
    }
    return rc;
}

int32_t kx_net_getPlatformType(HalvoHandle handle, CameraBlock8* type) {
    return GetRecord(handle, 211, CAM_CMD_GET_PLATFORM_TYPE, type);
}

int32_t kx_net_getRfId(HalvoHandle handle, CameraRfId* id) {
    return GetRecord(handle, 155, CAM_CMD_GET_RF_ID, id);
}

int32_t kx_net_remote_start_hand_record(HalvoHandle handle, int32_t first, int32_t second) {
    return SendWords(handle, 36, CAM_CMD_START_RECORD, {first, second});
}

int32_t kx_net_remote_stop_hand_record(HalvoHandle handle, int32_t first, int32_t second) {
    return SendWords(handle, 37, CAM_CMD_STOP_RECORD, {first, second});
}

// Shared by adding, deleting and changing a user, which differ only in slot and command. The
// fields are written one by one in wire order, so padding in the structure does not matter. A
// deletion sends the whole record too, password and rights included.
static int SendUser(HalvoHandle handle, int slot, std::uint16_t command,
                    const _msg_user_info_t& user) {
    std::uint8_t raw[kUserInfoBytes];
    le::Writer w(raw, sizeof(raw));
    w.Bytes(user.name);
    w.Bytes(user.password);
    w.U32(user.rights);
    auto record = Record(handle);
    return RequestResult(record.get(), slot, command, 0, raw, sizeof(raw), ResultMode::ZeroOrFail);
}

int32_t kx_net_addUser(HalvoHandle handle, _msg_user_info_t user) {
    return SendUser(handle, 26, CAM_CMD_ADD_USER, user);
}

int32_t kx_net_deleteUser(HalvoHandle handle, _msg_user_info_t user) {
    return SendUser(handle, 27, CAM_CMD_DELETE_USER, user);
}

int32_t kx_net_changeUser(HalvoHandle handle, _msg_user_info_t user) {
    return SendUser(handle, 28, CAM_CMD_CHANGE_USER, user);
}

int32_t kx_net_deleteFile(HalvoHandle handle, CameraFileRecord file) {
    return SendRecord(handle, 38, CAM_CMD_DELETE_FILE, file);
}

int32_t kx_net_deleteLog(HalvoHandle handle, CameraLogQuery query) {
    return SendRecord(handle, 22, CAM_CMD_DELETE_LOG, query);
}

int32_t kx_net_alarmControl(HalvoHandle handle, int32_t value) {
    return SendWords(handle, 29, CAM_CMD_ALARM_CONTROL, {value});
}

int32_t kx_net_restartDevice(HalvoHandle handle) {
    return SendNothing(handle, 34, CAM_CMD_RESTART);
}

int32_t kx_net_defaultSetting(HalvoHandle handle) {
    return SendNothing(handle, 19, CAM_CMD_DEFAULT_SETTING);
}

int32_t kx_net_defOutPutSetting(HalvoHandle handle) {
    return SendNothing(handle, 61, CAM_CMD_FACTORY_SETTING);
}

int32_t kx_net_defaultVidioParame(HalvoHandle handle, int32_t value) {
    // Only the low byte travels, as a one-byte payload: 300 is sent as 44. The variable's type
    // decides the payload length, because SendRecord sends sizeof(T) bytes.
    std::uint8_t low = static_cast<std::uint8_t>(value);
    return SendRecord(handle, 89, CAM_CMD_DEFAULT_VIDEO, low);
}

int32_t kx_net_defaultCcdParame(HalvoHandle handle) {
    return SendNothing(handle, 176, CAM_CMD_DEFAULT_CCD);
}

int32_t kx_net_defaultItuParame(HalvoHandle handle) {
    return SendNothing(handle, 177, CAM_CMD_DEFAULT_ITU);
}

int32_t kx_net_defaultCmosParame(HalvoHandle handle) {
    return SendNothing(handle, 147, CAM_CMD_DEFAULT_CMOS);
}

int32_t kx_net_defaultBulbParame(HalvoHandle handle) {
    return SendNothing(handle, 159, CAM_CMD_DEFAULT_BULB);
}

int32_t kx_net_default3gConfig(HalvoHandle handle, int32_t value) {
    return SendWords(handle, 148, CAM_CMD_DEFAULT_3G, {value});
}

int32_t kx_net_restart_3G_module(HalvoHandle handle) {
    return SendNothing(handle, 210, CAM_CMD_RESTART_3G);
}

int32_t kx_net_beginplayback(HalvoHandle handle) {
    return SendNothing(handle, 178, CAM_CMD_BEGIN_PLAYBACK);
}

int32_t kx_net_stopplayback(HalvoHandle handle) {
    return SendNothing(handle, 179, CAM_CMD_STOP_PLAYBACK);
}

int32_t kx_net_setPollConfig(HalvoHandle handle, CameraBlock16 block) {
    return SendRecord(handle, 153, CAM_CMD_SET_POLL_CONFIG, block);
}

int32_t kx_net_sendBidiTransparentCmd(HalvoHandle handle, CameraTransparentBlock block) {
    std::uint8_t raw[kTransparentBlockBytes];
    le::Writer w(raw, sizeof(raw));
    // The length word is sent as the caller gave it and the whole data field follows, so the
    // message has the same size however few bytes are in use.
    w.U32(block.length);
    w.Bytes(block.data);
    auto record = Record(handle);
    return RequestResult(record.get(), 87, CAM_CMD_SEND_TRANSPARENT, 0, raw, sizeof(raw),
                         ResultMode::ZeroOrFail);
}

int32_t kx_net_harddiskFormat(HalvoHandle handle, CameraBlock16 block) {
    // The caller gets the camera's result byte itself rather than 0 or -1.
    return SendRecord(handle, 79, CAM_CMD_DISK_FORMAT, block, ResultMode::Raw);
}

int32_t kx_net_ptzControl(HalvoHandle handle, int32_t code, CameraBlock32 block) {
    // The control code goes into the header as the sub-id, and the block is the payload. The
    // matrix calls below use the same command and slot 12, so they take turns with this one on a
    // session.
    return SendRecord(handle, 12, CAM_CMD_PTZ, block, ResultMode::Raw,
                      static_cast<std::uint32_t>(code));
}

int32_t kx_net_matrixControl(HalvoHandle handle, int32_t code, const CameraBlock32* block) {
    auto record = Record(handle);
    // A null block is allowed and sends the header alone, with the length set to 0 to match.
    return RequestResult(record.get(), 12, CAM_CMD_PTZ, static_cast<std::uint32_t>(code), block,
                         block ? sizeof(*block) : 0, ResultMode::Raw);
}

int32_t kx_net_matrixControl_login(HalvoHandle handle, int32_t code, const CameraBlock24* block) {
    auto record = Record(handle);
    return RequestResult(record.get(), 12, CAM_CMD_PTZ, static_cast<std::uint32_t>(code), block,
                         block ? sizeof(*block) : 0, ResultMode::Raw);
}

int32_t kx_net_matrixControl_loginout(HalvoHandle handle, int32_t code) {
    auto record = Record(handle);
    return RequestResult(record.get(), 12, CAM_CMD_PTZ, static_cast<std::uint32_t>(code), nullptr,
                         0, ResultMode::Raw);
}

int32_t kx_net_harddiskPartition(HalvoHandle handle, CameraBlock12 block) {
    return SendOnly(handle, CAM_CMD_DISK_PARTITION, &block, sizeof(block));
}

int32_t kx_net_setCkCmd(HalvoHandle handle, const CameraBlock12* block) {
    // Unlike the matrix calls, this one has no form without a block, so null is refused before its
    // size is used.
    if (!block) {
        return -1;
    }
    return SendOnly(handle, CAM_CMD_SET_CK, block, sizeof(*block));
}

int32_t kx_net_stopBidiTransparentCmd(HalvoHandle handle) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    // The callback is cleared before the command goes out, so data still arriving while the camera
    // is being told to stop finds no receiver. It stays cleared even when the send fails.
    session->SetTransparentCallback(nullptr, nullptr);
    return session->Send(CAM_CMD_STOP_TRANSPARENT, 0, nullptr, 0);
}

int32_t kx_net_fdiskStatus(HalvoHandle handle, CameraBlock8 block) {
    return StatusWord(handle, 81, CAM_CMD_FDISK_STATUS, &block, sizeof(block), 0);
}

int32_t kx_net_harddiskFormatStatus(HalvoHandle handle, CameraBlock12 block) {
    // The answer is the second word of the reply, at byte 4, whereas kx_net_fdiskStatus reads the
    // first.
    return StatusWord(handle, 80, CAM_CMD_DISK_FORMAT_STATUS, &block, sizeof(block), 4);
}

int32_t kx_net_queryLog(HalvoHandle handle, CameraLogQuery query, CameraLogEntry* out) {
    // The 0 before the last argument means no limit on entries: out must be large enough for
    // whatever one reply can hold. This is the only list that asks for the separate log codes.
    return QueryList(handle, 21, CAM_CMD_QUERY_LOG, &query, sizeof(query),
                     GetSettings().requestWaitMs.load(), kLogEntryBytes, out, 0, true);
}

int32_t kx_net_queryUserInfo(HalvoHandle handle, _msg_user_info_t* out) {
    // At most kHalvoMaxUsers entries are copied, so out must have room for that many whatever the
    // camera announces.
    return QueryList(handle, 25, CAM_CMD_QUERY_USERS, nullptr, 0,
                     GetSettings().requestWaitMs.load(), kUserInfoBytes, out, kHalvoMaxUsers,
                     false);
}

int32_t kx_net_searchWirelessDevice(HalvoHandle handle, WifiApRecord* out) {
    return QueryList(handle, 84, CAM_CMD_SEARCH_WIFI, nullptr, 0,
                     GetSettings().longRequestWaitMs.load(), kWifiApBytes, out,
                     kHalvoMaxAccessPoints, false);
}

int32_t kx_net_queryFileList(HalvoHandle handle, CameraFileQuery query, CameraFileEntry* out) {
    return QueryList(handle, 30, CAM_CMD_QUERY_FILES, &query, sizeof(query),
                     GetSettings().longRequestWaitMs.load(), kFileEntryBytes, out, 0, false);
}

int32_t kx_net_queryFileListByTime(HalvoHandle handle, CameraFileQuery query,
                                   CameraTimeSegment* out) {
    // Command, slot and sub-id are those of kx_net_queryFileList, so only the query's contents can
    // tell the camera which list is wanted. The difference here is the entry size by which the
    // reply is copied.
    return QueryList(handle, 30, CAM_CMD_QUERY_FILES, &query, sizeof(query),
                     GetSettings().longRequestWaitMs.load(), kTimeSegmentBytes, out, 0, false);
}

int32_t kx_net_getHeartbeatStatus(HalvoHandle handle) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        // No session is reported as 0, not connected, and not as an error.
        return 0;
    }
    RequestScope scope(session);
    auto turn = session->TakeTurn(35);
    // The slot must accept messages before the heartbeat is sent. Armed afterwards, it could miss
    // a quick reply. The turn taken above keeps a second heartbeat from emptying the slot
    // meanwhile.
    session->Arm(35);
    std::uint8_t raw[kHeaderBytes];
    CameraMsgHeader header;
    header.command = CAM_CMD_HEARTBEAT;
    EncodeHeader(header, raw);
    if (session->SendRaw(raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        // A failed send marks the camera as not connected, but the wait still follows, and a good
        // reply found there sets the flag back to 1.
        record->connected = 0;
    }
    Message reply;
    switch (session->PopLatestReply(35, GetSettings().requestWaitMs.load(), &reply)) {
        case CameraSession::WaitResult::Got:
            if (reply.header.result == 0) {
                // The first payload word is stored in the record, and kx_net_getServerConnectCount
                // returns it later without asking the camera. It is therefore as old as the last
                // good heartbeat.
                record->connectionCount = static_cast<int>(reply.U32At(0));
                record->connected = 1;
            } else {
                record->connected = 0;
            }
            break;
        case CameraSession::WaitResult::Empty:
            // Returns 0 but leaves the stored connected flag as it was, unlike a time-out, which
            // clears it.
            return 0;
        default:
            record->connected = 0;
            break;
    }
    return record->connected.load();
}

int32_t kx_net_startBidiTransparentCmd(HalvoHandle handle, int32_t first, int32_t second,
                                       int32_t third) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session) {
        return -1;
    }
    std::uint8_t raw[kTransparentStartBytes];
    {
        // Held only while the block is changed and copied to raw. The exchange runs without it, so
        // other users of the block are not held up for the whole wait.
        std::lock_guard<std::mutex> hold(session->transparentLock);
        // Word 0 is not set from the arguments. It is sent as the last successful start left it,
        // or as 0 in a fresh session.
        session->transparentBlock[1] = static_cast<std::uint32_t>(first);
        session->transparentBlock[2] = static_cast<std::uint32_t>(second);
        session->transparentBlock[3] = static_cast<std::uint32_t>(third);
        le::Writer w(raw, sizeof(raw));
        for (std::uint32_t word : session->transparentBlock) {
            w.U32(word);
        }
    }
    Message reply;
    if (Exchange(record.get(), 85, CAM_CMD_START_TRANSPARENT, 0, raw, sizeof(raw),
                 GetSettings().transparentWaitMs.load(), &reply) != 0 ||
        reply.header.result != 0) {
        return -1;
    }
    // The camera's answer replaces all four words, including the three arguments stored above.
    // Words beyond a short reply become 0: after an 8-byte reply words 2 and 3 are 0.
    std::lock_guard<std::mutex> hold(session->transparentLock);
    for (std::size_t i = 0; i < 4; ++i) {
        session->transparentBlock[i] = reply.U32At(4 * i);
    }
    return 0;
}

int32_t kx_net_outputFileCmd(HalvoHandle handle, const char* path) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session || !path) {
        return -1;
    }
    Message reply;
    if (Exchange(record.get(), 91, CAM_CMD_OUTPUT_FILE, 0, nullptr, 0,
                 GetSettings().requestWaitMs.load(), &reply) != 0) {
        return -1;
    }
    // The file is a fixed header followed by the reply's payload. The block starts out zeroed, so
    // header bytes that are not written below are 0.
    std::vector<std::uint8_t> contents(kConfigFileHeaderBytes + reply.payload.size(), 0);
    le::Writer w(contents.data(), kConfigFileHeaderBytes);
    // Header layout: device type at 0, command at 4, two zero bytes at 6, payload length at 8.
    // kx_net_inputFileCmd reads the length from offset 8, so the two must change together.
    w.U32(session->deviceType);
    w.U16(reply.header.command);
    w.Fill(0, 2);
    w.U32(static_cast<std::uint32_t>(reply.payload.size()));
    // An empty vector may give a null pointer, which memcpy must not receive even for 0 bytes.
    if (!reply.payload.empty()) {
        std::memcpy(contents.data() + kConfigFileHeaderBytes, reply.payload.data(),
                    reply.payload.size());
    }
    // A failed export keeps the file that was there.
    return fileio::SaveFileReplacing(path, contents) ? 0 : -1;
}

int32_t kx_net_inputFileCmd(HalvoHandle handle, const char* path) {
    auto record = Record(handle);
    if (!record || !record->Session() || !path) {
        return -1;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return -1;
    }
    std::uint8_t header[kConfigFileHeaderBytes];
    std::vector<std::uint8_t> payload;
    bool ok = std::fread(header, 1, sizeof(header), file) == sizeof(header);
    if (ok) {
        // Only the length is taken from the header. It is compared with the payload limit before
        // the buffer is sized, so a damaged file cannot ask for a huge allocation.
        std::uint32_t length = le::LoadU32(header + 8);
        ok = length <= kMaxPayloadBytes;
        if (ok) {
            payload.resize(length);
            // A length of 0 is valid and skips the read. Otherwise the file must hold all the
            // bytes announced, and a truncated one fails before anything is sent.
            ok = length == 0 || std::fread(payload.data(), 1, length, file) == length;
        }
    }
    // Closed here for good and bad reads alike, and before the exchange, so the file is not kept
    // open while waiting for the camera.
    std::fclose(file);
    if (!ok) {
        return -1;
    }
    Message reply;
    // The camera receives the payload alone. The file header stays behind, since the message has a
    // header of its own.
    if (Exchange(record.get(), 90, CAM_CMD_INPUT_FILE, 0, payload.data(), payload.size(),
                 GetSettings().requestWaitMs.load(), &reply) != 0 ||
        reply.header.result != 0) {
        return -1;
    }
    return 0;
}

int32_t kx_net_get3GModuleInfo(HalvoHandle handle, Camera3GModuleInfo* info) {
    auto record = Record(handle);
    auto session = record ? record->Session() : nullptr;
    if (!session || !info) {
        return -1;
    }
    RequestScope scope(session);
    // This request uses a data connection of its own instead of the control socket, so it needs no
    // slot and no turn, and the reply is read right here.
    int fd = OpenDataConnection(*session, static_cast<int>(kMaxPayloadBytes));
    if (fd < 0) {
        return -1;
    }
    std::uint8_t raw[kHeaderBytes];
    // From here on the function owns the socket, and every return must go through this helper or
    // the descriptor leaks.
    auto done = [&](int rc) {
        ::close(fd);
        return rc;
    };
    CameraMsgHeader request;
    request.command = CAM_DATA_3G_INFO;
    EncodeHeader(request, raw);
    // One buffer serves both directions: the request has been sent in full before the reply's
    // header overwrites it. A partial header counts as failure.
    if (SendAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw)) ||
        ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw))) {
        return done(-1);
    }
    CameraMsgHeader header = DecodeHeader(raw);
    // The announced length is checked before it sizes the payload. The limit also keeps the later
    // cast to int within range.
    if (header.result != 0 || header.payloadLength > kMaxPayloadBytes) {
        return done(-1);
    }
    Message reply;
    reply.payload.resize(header.payloadLength);
    // A camera that closes early gives fewer bytes than announced, which is a failure, and info is
    // still untouched at that point.
    if (ReceiveAll(fd, reply.payload.data(), reply.payload.size()) !=
        static_cast<int>(reply.payload.size())) {
        return done(-1);
    }
    // The sizes need not agree: a shorter reply leaves the rest of info zero, and bytes beyond its
    // size are dropped.
    reply.CopyPayload(info->bytes, sizeof(info->bytes));
    return done(0);
}

}  // extern "C"
