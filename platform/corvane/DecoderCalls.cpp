// The SDK's decoder calls: one control connection per login, requests answered in turn on the
// calling thread; firmware uploads on a data connection and a thread of their own.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/CallCancel.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/CorvaneDecoder.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/FirmwareUpload.h"
#include "corvane/MessageChannel.h"
#include "corvane/RecorderSession.h"

namespace corvane {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Address, port and link id are filled in before the login enters the table and do not change
// afterwards, so they can be read without the lock.
struct DecoderLogin {
    std::shared_ptr<MessageChannel> channel;
    std::string address;
    std::uint16_t port = 0;
    std::uint32_t linkId = 0;
    std::mutex lock;  // one request at a time; sequence
    std::uint32_t sequence = 0;
};

// Held only for table access, not during network traffic, so a slow decoder does not block calls
// to the others.
std::mutex tableLock;  // logins, uploads
std::map<long, std::shared_ptr<DecoderLogin>> logins;
std::map<long, std::shared_ptr<FirmwareUpload>> uploads;

// Sets the last error only on failure. The returned pointer keeps the login alive even if a logout
// removes it from the table meanwhile.
std::shared_ptr<DecoderLogin> FindDecoder(long handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    auto found = logins.find(handle);
    if (found == logins.end()) {
        SetLastError(CORVANE::CORVANE_ERR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

// One request and its answer: a CORVANE_ERR_* code. A broken connection stays broken: the
// decoder ends sessions on reboot, factory reset and network changes.
int Exchange(MessageChannel& channel, std::uint32_t sequence, std::uint16_t command,
             const Bytes& payload, RecMessage* answer) {
    if (channel.IsShutDown()) {
        return CORVANE::CORVANE_ERR_NOT_CONNECTED;
    }
    if (!channel.Send(command, 0, sequence, 0, payload.data(), payload.size())) {
        // After a failed send the stream may hold part of a message, so the channel is given up
        // and later requests fail at the check above.
        channel.Shutdown();
        return CORVANE::CORVANE_ERR_NOT_CONNECTED;
    }
    // One deadline for the request, counted from the send: answers of other requests
    // arriving meanwhile do not restart it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(RequestTimeoutMs());
    // A cancel of the calling thread's calls (the program's end) ends the wait at once.
    CancelHook cancel([&channel] { channel.Shutdown(); });
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The rest is cut to whole milliseconds, so less than one counts as expired. With a 10000
        // ms timeout and a stray answer after 4000 ms, the next wait gets about 6000 ms. A plain
        // timeout leaves the channel open for further requests.
        if (left <= 0) {
            return CORVANE::CORVANE_ERR_TIMEOUT;
        }
        std::string error;
        IoStatus status = cancel.Cancelled() ? IoStatus::Timeout
                                             : channel.Receive(*answer, static_cast<int>(left),
                                                               kRecMaxMessageBytes, &error);
        // Cancellation is tested before the other failures because the hook shuts the channel
        // down, which can make Receive fail; the caller then gets a timeout and not a lost
        // connection.
        if (status == IoStatus::Timeout || cancel.Cancelled()) {
            return CORVANE::CORVANE_ERR_TIMEOUT;
        }
        if (status != IoStatus::Ok) {
            channel.Shutdown();
            return CORVANE::CORVANE_ERR_NOT_CONNECTED;
        }
        // Both numbers must match, so the late answer to request 5 is not taken for the answer to
        // request 6.
        if (answer->header.sequence == sequence && answer->header.command == command) {
            break;
        }
        // A late answer of a request that timed out: skip it.
    }
    return answer->header.result == REC_OK ? CORVANE::CORVANE_ERR_NONE
                                           : ErrorFromResult(answer->header.result);
}

// Looks up the login, runs one exchange and records its outcome as the last error, success
// included. The login's lock is held for the whole exchange, so calls on one decoder queue up
// while other decoders carry on.
int Request(long handle, std::uint16_t command, const Bytes& payload, RecMessage* answer) {
    auto login = FindDecoder(handle);
    if (!login) {
        return CORVANE::CORVANE_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> guard(login->lock);
    // Zero is skipped when the counter wraps: after 0xFFFFFFFF comes 1.
    if (++login->sequence == 0) {
        login->sequence = 1;
    }
    int error = Exchange(*login->channel, login->sequence, command, payload, answer);
    SetLastError(error);
    return error;
}

// Appends a field of exactly size bytes, padded with zeros. With size 8, "abc" gives three letters
// and five zeros; longer text is cut and has no terminator, and null gives a field of zeros.
void PutText(Bytes& out, const char* text, std::size_t size) {
    std::size_t length = text ? strnlen(text, size) : 0;
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), size - length, 0);
}

}  // namespace

bool IsDecoderHandle(long handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    return logins.count(handle) != 0;
}

// No buffer size is passed in, so the caller must provide room for kDecMaxUsers records of
// kDecUserBytes each.
int DecoderGetUsers(long handle, void* buffer, unsigned int* bytesReturned) {
    if (!buffer) {
        SetLastError(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    RecMessage answer;
    if (Request(handle, DEC_CMD_GET_USERS, {}, &answer) != CORVANE::CORVANE_ERR_NONE) {
        return 0;
    }
    // The answer must be whole records and no more than the maximum. This has to precede the copy,
    // since it is what bounds the write into the caller's buffer.
    if (answer.payload.size() % kDecUserBytes != 0 ||
        answer.payload.size() > kDecUserBytes * kDecMaxUsers) {
        SetLastError(CORVANE::CORVANE_ERR_PROTOCOL);
        return 0;
    }
    std::memcpy(buffer, answer.payload.data(), answer.payload.size());
    if (bytesReturned) {
        *bytesReturned = static_cast<unsigned int>(answer.payload.size());
    }
    return 1;
}

// Expects count records of kDecUserBytes each, packed one after the other, and sends them as they
// are.
int DecoderSetUsers(long handle, const void* records, int count) {
    if (!records || count < 1 || count > static_cast<int>(kDecMaxUsers)) {
        SetLastError(CORVANE::CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(records);
    Bytes request(bytes, bytes + static_cast<std::size_t>(count) * kDecUserBytes);
    RecMessage answer;
    return Request(handle, DEC_CMD_SET_USERS, request, &answer) == CORVANE::CORVANE_ERR_NONE ? 1
                                                                                             : 0;
}

// Empties both tables first, so handles stop working at once, then stops the uploads before their
// decoders are logged out.
void CleanupDecoders() {
    std::map<long, std::shared_ptr<DecoderLogin>> ended;
    std::map<long, std::shared_ptr<FirmwareUpload>> stopped;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        ended.swap(logins);
        stopped.swap(uploads);
    }
    for (auto& [handle, upload] : stopped) {
        upload->Stop();
    }
    for (auto& [handle, login] : ended) {
        // Waits for a request still running on this decoder, so that the logout does not mix with
        // it on the connection.
        std::lock_guard<std::mutex> guard(login->lock);
        RecMessage answer;
        // The result is ignored: the channel is shut down whether or not the decoder answers. A
        // silent decoder can hold this up for one request timeout.
        Exchange(*login->channel, ++login->sequence, DEC_CMD_LOGOUT, {}, &answer);
        login->channel->Shutdown();
    }
}

}  // namespace corvane

namespace CORVANE {

using corvane::RecMessage;
using Bytes = std::vector<std::uint8_t>;

// The login record works both ways: it is sent whole with the request, and its outputs are
// overwritten from the reply, only on success.
long CORVANE_Login_Decoder(const char* user, const char* password, const char* address, int port,
                           _net_login* login) {
    if (!address || !login || port < 1 || port > 65535) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    std::string error;
    int fd = corvane::ConnectTcp(address, static_cast<std::uint16_t>(port),
                                 corvane::ConnectWaitMs(), &error);
    if (fd < 0) {
        corvane::SetLastError(CORVANE_ERR_CONNECT_FAILED);
        return 0;
    }
    auto session = std::make_shared<corvane::DecoderLogin>();
    session->channel = std::make_shared<corvane::MessageChannel>(fd);
    session->address = address;
    session->port = static_cast<std::uint16_t>(port);
    Bytes request;
    corvane::PutText(request, user, corvane::kDecTextBytes);
    corvane::PutText(request, password, corvane::kDecTextBytes);
    corvane::WireWriter(request).U32(corvane::kDecProtocolVersion);
    const auto* record = reinterpret_cast<const std::uint8_t*>(login);
    request.insert(request.end(), record, record + sizeof(*login));
    RecMessage answer;
    // The exchange below uses number 1, so the counter starts there and the first Request on this
    // login sends 2. No lock is needed, as no other thread can reach the session yet.
    session->sequence = 1;
    int result = corvane::Exchange(*session->channel, 1, corvane::DEC_CMD_LOGIN, request, &answer);
    // The exact length is checked before anything is read, because the link id and the outputs are
    // taken from fixed offsets.
    if (result == CORVANE_ERR_NONE && answer.payload.size() != corvane::kDecLoginReplyBytes) {
        result = CORVANE_ERR_PROTOCOL;
    }
    if (result != CORVANE_ERR_NONE) {
        session->channel->Shutdown();
        corvane::SetLastError(result);
        return 0;
    }
    session->linkId = corvane::LoadU32(answer.payload.data());
    std::memcpy(login->outputs, answer.payload.data() + 4, sizeof(login->outputs));
    // Decoder handles come from the registry's counter, shared with the recorder handles, though
    // the logins live in the table here.
    long handle = corvane::CorvaneRegistry::Instance().ReserveId();
    {
        std::lock_guard<std::mutex> guard(corvane::tableLock);
        corvane::logins[handle] = session;
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return handle;
}

// Once the handle is known the call succeeds, whatever the decoder answers to the logout.
int CORVANE_Logout_Decoder(long handle) {
    std::shared_ptr<corvane::DecoderLogin> login;
    {
        std::lock_guard<std::mutex> guard(corvane::tableLock);
        auto found = corvane::logins.find(handle);
        if (found == corvane::logins.end()) {
            corvane::SetLastError(CORVANE_ERR_INVALID_HANDLE);
            return 0;
        }
        login = found->second;
        // Erasing first keeps new calls out. A request that found the login earlier but gets its
        // lock after the logout meets a channel that is shut down and fails as not connected.
        corvane::logins.erase(found);
    }
    std::lock_guard<std::mutex> guard(login->lock);
    RecMessage answer;
    corvane::Exchange(*login->channel, ++login->sequence, corvane::DEC_CMD_LOGOUT, {}, &answer);
    login->channel->Shutdown();
    corvane::SetLastError(CORVANE_ERR_NONE);
    return 1;
}

// Returns 0 for success and -1 for failure, unlike CORVANE_Stop_Decode, which returns 1 and 0.
int CORVANE_Switch_Decode(long handle, __tvwall_switch_t* record) {
    if (!record) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return -1;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    RecMessage answer;
    return corvane::Request(handle, corvane::DEC_CMD_SWITCH, Bytes(bytes, bytes + sizeof(*record)),
                            &answer) == CORVANE_ERR_NONE
               ? 0
               : -1;
}

int CORVANE_Stop_Decode(long handle, __tvwall_switch_t* record) {
    if (!record) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    RecMessage answer;
    return corvane::Request(handle, corvane::DEC_CMD_STOP, Bytes(bytes, bytes + sizeof(*record)),
                            &answer) == CORVANE_ERR_NONE
               ? 1
               : 0;
}

int CORVANE_GetDecoderConfig(long handle, unsigned int id, void* buffer, unsigned int size,
                             unsigned int* returned) {
    if (!buffer) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    Bytes request;
    corvane::WireWriter(request).U32(id);
    RecMessage answer;
    if (corvane::Request(handle, corvane::DEC_CMD_GET_CONFIG, request, &answer) !=
        CORVANE_ERR_NONE) {
        return 0;
    }
    // An answer larger than the buffer is refused whole: 120 bytes for a buffer of 100 copies
    // nothing and leaves the returned size unset.
    if (answer.payload.size() > size) {
        corvane::SetLastError(CORVANE_ERR_BUFFER_TOO_SMALL);
        return 0;
    }
    std::memcpy(buffer, answer.payload.data(), answer.payload.size());
    if (returned) {
        *returned = static_cast<unsigned int>(answer.payload.size());
    }
    return 1;
}

// Two kinds of result share the return value: -1 when the call fails, otherwise the signed number
// the decoder sent back. The last error tells a failed call from a decoder that answered -1.
int CORVANE_SetDecoderConfig(long handle, unsigned int id, const void* block, unsigned int size) {
    if (!block || size == 0 || size > corvane::kRecMaxPayloadBytes) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return -1;
    }
    Bytes request;
    corvane::WireWriter(request).U32(id);
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    request.insert(request.end(), bytes, bytes + size);
    RecMessage answer;
    if (corvane::Request(handle, corvane::DEC_CMD_SET_CONFIG, request, &answer) !=
        CORVANE_ERR_NONE) {
        return -1;
    }
    if (answer.payload.size() != 4) {
        corvane::SetLastError(CORVANE_ERR_PROTOCOL);
        return -1;
    }
    return static_cast<std::int32_t>(corvane::LoadU32(answer.payload.data()));
}

int CORVANE_RebootDecoder(long handle) {
    RecMessage answer;
    return corvane::Request(handle, corvane::DEC_CMD_REBOOT, {}, &answer) == CORVANE_ERR_NONE ? 1
                                                                                              : 0;
}

int CORVANE_DecoderExfactorySetUp(long handle) {
    RecMessage answer;
    return corvane::Request(handle, corvane::DEC_CMD_FACTORY_RESET, {}, &answer) == CORVANE_ERR_NONE
               ? 1
               : 0;
}

// Opens a second connection to the decoder, announces the file there and leaves the sending to a
// FirmwareUpload. The handle returned is separate from the login's; logging out does not remove
// it, so it must be closed on its own.
long CORVANE_DecoderUpgrade(long handle, const char* path) {
    auto login = corvane::FindDecoder(handle);
    if (!login) {
        return 0;
    }
    if (!path) {
        corvane::SetLastError(CORVANE_ERR_INVALID_PARAMETER);
        return 0;
    }
    Bytes file;
    // The file is read in full before connecting, so an unreadable file costs no connection and
    // its size is known for the announcement.
    if (!corvane::ReadFirmwareFile(path, corvane::kDecMaxFirmwareBytes, &file)) {
        corvane::SetLastError(CORVANE_ERR_FILE);
        return 0;
    }
    std::string error;
    int fd = corvane::ConnectTcp(login->address, login->port, corvane::ConnectWaitMs(), &error);
    if (fd < 0) {
        corvane::SetLastError(CORVANE_ERR_CONNECT_FAILED);
        return 0;
    }
    auto channel = std::make_shared<corvane::MessageChannel>(fd);
    Bytes request;
    corvane::WireWriter writer(request);
    // The link id from the login reply tells the decoder which login this new connection belongs
    // to.
    writer.U32(login->linkId);
    writer.U32(static_cast<std::uint32_t>(file.size()));
    writer.Text(corvane::FirmwareName(path), 64);
    RecMessage answer;
    // Number 1 is free to use, as the new channel has its own numbering, apart from the login's
    // counter.
    int result = corvane::Exchange(*channel, 1, corvane::DEC_DATA_UPGRADE, request, &answer);
    if (result != CORVANE_ERR_NONE) {
        channel->Shutdown();
        corvane::SetLastError(result);
        return 0;
    }
    long upgradeHandle = corvane::CorvaneRegistry::Instance().ReserveId();
    auto upload = std::make_shared<corvane::FirmwareUpload>(
        channel, corvane::DEC_DATA_UPGRADE_CHUNK, corvane::kDecUpgradeChunkBytes, std::move(file));
    upload->Start(1);
    {
        std::lock_guard<std::mutex> guard(corvane::tableLock);
        corvane::uploads[upgradeHandle] = upload;
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return upgradeHandle;
}

// Unknown or closed handles give -1, so a percentage can be told from a failure.
int CORVANE_GetDecoderUpgradeProgress(long upgradeHandle) {
    std::lock_guard<std::mutex> guard(corvane::tableLock);
    auto found = corvane::uploads.find(upgradeHandle);
    if (found == corvane::uploads.end()) {
        corvane::SetLastError(CORVANE_ERR_INVALID_HANDLE);
        return -1;
    }
    return found->second->Percent();
}

int CORVANE_CloseDecoderUpgradeHandle(long upgradeHandle) {
    std::shared_ptr<corvane::FirmwareUpload> upload;
    {
        std::lock_guard<std::mutex> guard(corvane::tableLock);
        auto found = corvane::uploads.find(upgradeHandle);
        if (found == corvane::uploads.end()) {
            corvane::SetLastError(CORVANE_ERR_INVALID_HANDLE);
            return 0;
        }
        upload = found->second;
        corvane::uploads.erase(found);
    }
    // Stopped after the table lock is released, so other decoder calls need not wait for it. The
    // entry is already gone, so a second close of the same handle reports an invalid handle and
    // does not stop the upload twice.
    upload->Stop();
    return 1;
}

}  // namespace CORVANE
