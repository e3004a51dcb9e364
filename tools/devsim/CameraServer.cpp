/*
 * Plays a network camera over TCP, with datagram streams beside it, and lets its owner script
 * faults, delays and results. Serve reads the first message of a connection and sends it down the
 * control, data or talk path; a control login hands out a session id that a data connection must
 * then present. Control requests pass through Answer, which works out a reply from the shared
 * state under lock_, lets armed overrides change it, and sends it after the lock is released.
 * Setters and getters take the same lock, so they can be called while connections are served. When
 * lock_ and a connection's sendLock are both needed, lock_ comes first. Start must succeed before
 * anything is served, and Stop joins the threads before it closes the descriptors they use.
 */
#include "devsim/CameraServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "byteorder/LittleEndian.h"
#include "corvane/MessageChannel.h"
#include "devsim/AcceptLoop.h"
#include "devsim/CameraWire.h"
#include "devsim/SecretFields.h"
#include "net/UdpSocket.h"

namespace devsim {

using namespace camproto;

namespace {

enum : std::uint8_t {
    kResultOk = 0,
    kResultUnknownUser = 1,
    kResultBadPassword = 2,
    kResultRefused = 3,
    kResultBadParameter = 5,
    kResultUnknownLink = 7,
};

// Reads a fixed-size text field that need not be terminated: it ends at the first zero byte, at
// the field's size or at the end of the data, whichever comes first. A field that starts past the
// data gives an empty string, so short requests need no check by the caller.
std::string TextAt(const Bytes& data, std::size_t offset, std::size_t size) {
    if (offset >= data.size()) {
        return {};
    }
    std::size_t end = offset;
    while (end < data.size() && end < offset + size && data[end] != 0) {
        ++end;
    }
    return std::string(reinterpret_cast<const char*>(data.data()) + offset, end - offset);
}

// The id of the slot-sharing partner, or the next id: a reply to another request.
std::uint16_t OtherSubId(std::uint16_t id) {
    switch (id) {
        case 0xB019:
            return 0xB044;
        case 0xB044:
            return 0xB019;
        case 0xB026:
            return 0xB501;
        case 0xB501:
            return 0xB026;
        case 0xB027:
            return 0xB406;
        case 0xB406:
            return 0xB027;
        case 0xB098:
            return 0xB179;
        case 0xB179:
            return 0xB098;
        default:
            // 0xB100 becomes 0xB101, and 0xFFFF wraps to 0, so the result differs from the id for
            // every input.
            return static_cast<std::uint16_t>(id + 1);
    }
}

// Civil fields of a clock value (seconds, taken as UTC) and back; false for a date or time
// that does not exist.
std::array<std::int32_t, 6> CivilOf(std::int64_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // The reentrant form is needed because connection threads and callers convert times at once,
    // and gmtime shares one static buffer.
    gmtime_r(&value, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

// The range checks catch fields that are wrong on their own; a day that its month lacks shows up
// only after the conversion. On failure the output is left untouched.
bool SecondsOf(const std::int32_t (&civil)[6], std::int64_t* seconds) {
    if (civil[0] < 1900 || civil[1] < 1 || civil[1] > 12 || civil[2] < 1 || civil[2] > 31 ||
        civil[3] < 0 || civil[3] > 23 || civil[4] < 0 || civil[4] > 59 || civil[5] < 0 ||
        civil[5] > 59) {
        return false;
    }
    std::tm fields{};
    fields.tm_year = civil[0] - 1900;
    fields.tm_mon = civil[1] - 1;
    fields.tm_mday = civil[2];
    fields.tm_hour = civil[3];
    fields.tm_min = civil[4];
    fields.tm_sec = civil[5];
    const std::int64_t value = timegm(&fields);
    // timegm normalises instead of failing: 30 February 2024 turns into 1 March, so the day comes
    // back as 1 instead of 30.
    if (CivilOf(value)[2] != civil[2]) {
        return false;  // 30 February and the like
    }
    *seconds = value;
    return true;
}

// A steady clock does not jump when the host's time is set, so the simulated clock built on it
// does not either.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Builds a u32 count followed by that many entries, every entry byte set to the fill: 2 entries of
// 10 bytes give 24 bytes.
Bytes CountedList(std::uint32_t count, std::size_t entryBytes, std::uint8_t fill) {
    Bytes out(4 + count * entryBytes, fill);
    le::StoreU32(out.data(), count);
    return out;
}

}  // namespace

CameraServer::CameraServer(CameraOptions options)
    : options_(std::move(options)), family_(options_.family) {
    // The first user counts as the administrator: Answer refuses to delete whoever stands at the
    // front of the list.
    users_.push_back({options_.user, options_.password, 0xFFFF});
    const std::int32_t start[6] = {2024, 5, 6, 7, 8, 9};
    // Together these start the camera's clock at 2024-05-06 07:08:09, whatever the host's time is.
    // It runs on from the anchor.
    SecondsOf(start, &clockSeconds_);
    clockAnchorMs_ = SteadyMilliseconds();
    configBlob_.assign(300, 0);
    for (std::size_t i = 0; i < configBlob_.size(); ++i) {
        // A repeatable pattern that wraps at 256: bytes 0, 1 and 2 are 1, 8 and 15, and byte 37 is
        // 260 - 256 = 4.
        configBlob_[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
}

CameraServer::~CameraServer() {
    Stop();
}

// A second call while running returns true and keeps the first address and port. Only a failed TCP
// listen makes it fail; without a datagram socket the camera still serves its connections.
bool CameraServer::Start(const std::string& address, std::uint16_t port, std::string* error) {
    if (running_) {
        return true;
    }
    address_ = address;
    listenFd_ = corvane::ListenTcp(address, port, &port_, error);
    if (listenFd_ < 0) {
        return false;
    }
    // Set before the threads start, because their loops end as soon as they see it false.
    running_ = true;
    // Datagram streams leave from the camera's own port.
    net::UdpSocket udp;
    const auto local = net::ParseIpv4(address);
    // port_ holds the port ListenTcp reported, so the datagram socket can bind only after the
    // listen.
    if (local && udp.Open() && net::Bind(udp.Fd(), {*local, port_})) {
        udpFd_ = udp.Release();
    }
    if (udpFd_ >= 0) {
        udpThread_ = std::thread([this] { UdpLoop(); });
    }
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    Trace("camera listening on %s:%u", address.c_str(), port_);
    return true;
}

void CameraServer::Stop() {
    // The exchange lets one caller through; later calls, the destructor's included, return at
    // once.
    if (!running_.exchange(false)) {
        return;
    }
    if (acceptThread_.joinable()) {
        // Joined before the listening descriptor is closed, so the loop cannot use a number the
        // system has already given to another socket.
        acceptThread_.join();
    }
    ::close(listenFd_);
    listenFd_ = -1;
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The list is taken out under the lock, but the joins below run without it: connection
        // threads take lock_ themselves, in Note for one, and could not finish if it were held
        // here.
        connections.swap(connections_);
    }
    // Shutdown wakes threads blocked in a read or a poll while their descriptors stay valid; all
    // are woken before the first join, so they wind down together.
    for (auto& connection : connections) {
        ::shutdown(connection->fd, SHUT_RDWR);
    }
    for (auto& connection : connections) {
        if (connection->thread.joinable()) {
            connection->thread.join();
        }
        ::close(connection->fd);
    }
    // After the connections: none of them can start a datagram stream any more.
    StopUdpStreams(-1);
    // The datagram descriptor outlives its thread for the same reason as the listening one.
    if (udpThread_.joinable()) {
        udpThread_.join();
    }
    if (udpFd_ >= 0) {
        ::close(udpFd_);
        udpFd_ = -1;
    }
}

void CameraServer::AcceptLoop() {
    // After Serve returns, the shutdown tells the client at once that the connection is over,
    // while the descriptor itself stays open until the closing callback or Stop closes it.
    AcceptConnections(
        listenFd_, running_, lock_, connections_,
        [](int fd) {
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            return connection;
        },
        [this](Connection& connection) {
            Serve(connection);
            ::shutdown(connection.fd, SHUT_RDWR);
        },
        [](Connection& connection) { ::close(connection.fd); });
}

// Holds the calling thread while the camera plays dead, checking every 10 ms. False means the
// camera is stopping and the caller must give up. stalling_ counts the threads held here at the
// moment.
bool CameraServer::WaitWhileStalled() {
    if (stalled_ && running_) {
        ++stalling_;
        while (stalled_ && running_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        --stalling_;
    }
    return running_;
}

void CameraServer::Serve(Connection& connection) {
    CameraMsgHeader header;
    Bytes payload;
    if (!WaitWhileStalled() || !ReadMessage(connection.fd, &header, &payload)) {
        return;
    }
    Note(header, payload);
    // Connections are told apart by their first message.
    if (header.command == CAM_CMD_LOGIN) {
        ServeControl(connection, header, payload);
    } else if (header.command == CAM_CMD_SESSION_ID) {
        std::uint32_t link = payload.size() >= 4 ? le::LoadU32(payload.data()) : 0;
        // Ids are handed out by counting up nextLink_, so one at or above it was never issued. A
        // payload under 4 bytes reads as 0, which falls below 0x100 and is refused too.
        bool known = link >= 0x100 && link < nextLink_.load();
        Reply(connection, CAM_CMD_SESSION_ID, 0, known ? kResultOk : kResultUnknownLink, {});
        if (known) {
            ServeData(connection);
        }
    } else if (header.command == CAM_DATA_TALK) {
        ServeTalk(connection);
    } else {
        Trace("camera: connection opened with 0x%04X, closed", header.command);
    }
}

// Checks the login, announces the session id, then answers requests until logout, a failed read or
// the end of the camera.
void CameraServer::ServeControl(Connection& connection, const CameraMsgHeader& header,
                                const Bytes& payload) {
    (void)header;
    std::string user = TextAt(payload, 0, kLoginUserBytes);
    std::string password = TextAt(payload, kLoginUserBytes, kLoginPasswordBytes);
    std::uint8_t result = kResultUnknownUser;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const User& known : users_) {
            if (known.name == user) {
                result = known.password == password ? kResultOk : kResultBadPassword;
            }
        }
    }
    // A forced login result replaces the outcome of the check, in either direction: 0 lets a wrong
    // password in, and 2 turns a right one away.
    if (loginResult_.load() >= 0) {
        result = static_cast<std::uint8_t>(loginResult_.load());
    }
    if (!Fault(CameraFault::NoLoginReply)) {
        Bytes reply(kLoginReplyBytes, 0);
        if (result == kResultOk) {
            le::StoreU32(reply.data() + kLoginRightOffset, options_.userRight);
            le::StoreU32(reply.data() + kLoginTypeOffset,
                         DeviceTypeWord(family_.load(), options_.model));
        } else {
            // A refused login gets a reply with no payload; its reason travels in the result
            // field.
            reply.clear();
        }
        Reply(connection, CAM_CMD_LOGIN, 0, result, reply);
    }
    if (result != kResultOk && !Fault(CameraFault::NoLoginReply)) {
        return;
    }
    // Counted before the session id goes out: a client that has it may open a talk at once,
    // and the talk asks for a control connection.
    ++logins_;
    // From here on Reply paces this connection's messages as control traffic, and SendToLogins
    // includes it. The session id below is the first message sent that way.
    connection.control = true;
    if (!Fault(CameraFault::NoSessionId)) {
        Bytes link(4);
        // The counter moves on before the id is sent, so Serve already knows the id when the
        // client opens a data connection with it.
        le::StoreU32(link.data(), nextLink_++);
        Reply(connection, CAM_CMD_SESSION_ID, 0, kResultOk, link);
    }
    CameraMsgHeader request;
    Bytes body;
    while (WaitWhileStalled() && ReadMessage(connection.fd, &request, &body)) {
        Note(request, body);
        // Checked again because a stall may begin while the read above is waiting. The request is
        // logged by then, so a test can see that it arrived although no answer follows yet.
        if (!WaitWhileStalled()) {
            break;
        }
        if (request.command == CAM_CMD_LOGOUT) {
            break;
        }
        if (!Answer(connection, request, body)) {
            break;
        }
    }
    connection.control = false;
}

// Serves the single request that follows the session id; the connection ends when that job does.
void CameraServer::ServeData(Connection& connection) {
    CameraMsgHeader request;
    Bytes body;
    if (!ReadMessage(connection.fd, &request, &body)) {
        return;
    }
    Note(request, body);
    if (request.command == CAM_DATA_3G_INFO) {
        Bytes info(k3GModuleInfoBytes, 0);
        std::snprintf(reinterpret_cast<char*>(info.data()), info.size(), "3G module ready");
        Reply(connection, CAM_DATA_3G_INFO, 0, kResultOk, info);
    } else if (request.command == CAM_DATA_LIVE && body.size() >= kLiveRequestBytes) {
        // The refusal is sent before any frame, so the client learns of a bad channel from the
        // result, not from a silent stream.
        if (!OwnChannel(body)) {
            Reply(connection, CAM_DATA_LIVE, 0, kResultRefused, {});
            return;
        }
        Reply(connection, CAM_DATA_LIVE, 0, kResultOk, {});
        const int fd = connection.fd;
        auto send = [this, &connection](const Bytes& packet) {
            return SendPaced(connection, packet, TrickleTarget::Live);
        };
        // The pause between frames ends early when the client closes the connection.
        auto wait = [this, fd](int ms) {
            pollfd waiter{fd, POLLIN, 0};
            // Zero from poll means the whole pause passed with nothing to read. A close makes the
            // socket readable, and so does data from the client, so either one ends the stream.
            return ::poll(&waiter, 1, ms) == 0 && running_.load();
        };
        StreamLive(static_cast<int>(le::LoadU32(body.data())), body[4], send, wait, false);
    } else if (request.command == CAM_DATA_UPGRADE) {
        ServeUpgrade(connection, body);
    } else if (request.command == CAM_DATA_PICTURE) {
        ServePicture(connection);
    } else if (request.command == CAM_DATA_DOWNLOAD) {
        ServeDownload(connection);
    } else if (request.command == CAM_DATA_PLAY_CONTROL) {
        ServePlayback(connection, body);
    }
}

// The control flag decides the way out: control replies can be trickled, others go out whole.
// sendLock keeps a whole frame from mixing with one that another thread sends on the same
// connection.
void CameraServer::Reply(Connection& connection, std::uint16_t command, std::uint16_t subId,
                         std::uint8_t result, const Bytes& payload) {
    Bytes frame = Frame(command, subId, result, payload);
    if (connection.control) {
        SendPaced(connection, frame, TrickleTarget::Control);
        return;
    }
    std::lock_guard<std::mutex> guard(connection.sendLock);
    WriteAll(connection.fd, frame.data(), frame.size());
}

bool CameraServer::OwnChannel(const Bytes& request) const {
    // A request too short for a channel reads as the largest u32, and a negative channel becomes a
    // large unsigned number, so one comparison rejects both. With 4 channels, 0 to 3 pass.
    const std::uint32_t channel = request.size() >= 4 ? le::LoadU32(request.data()) : ~0u;
    return channel < static_cast<std::uint32_t>(options_.channels);
}

void CameraServer::SetTrickle(TrickleTarget target, int byteIntervalMs) {
    // SendPaced reads the interval once per message, so a change takes effect from the next
    // message, not within one under way.
    trickleMs_[static_cast<std::size_t>(target)] = byteIntervalMs;
}

// Sends the bytes at once, or one by one with a pause after each when an interval is set: 100
// bytes at 20 ms take about 2 seconds. False means the write failed, the client closed or the
// camera is stopping.
bool CameraServer::SendPaced(Connection& connection, const Bytes& bytes, TrickleTarget target) {
    const int intervalMs = trickleMs_[static_cast<std::size_t>(target)].load();
    if (intervalMs <= 0) {
        std::lock_guard<std::mutex> guard(connection.sendLock);
        return WriteAll(connection.fd, bytes.data(), bytes.size());
    }
    ++tricklesStarted_;
    for (std::uint8_t byte : bytes) {
        {
            // Held for one byte at a time, so the pauses do not block other senders on this
            // connection.
            std::lock_guard<std::mutex> guard(connection.sendLock);
            if (!WriteAll(connection.fd, &byte, 1)) {
                return false;
            }
        }
        ++trickledBytes_;
        // Only the client's close ends the wait: requests it sends meanwhile stay unread.
        pollfd waiter{connection.fd, POLLRDHUP, 0};
        // The pause also follows the last byte, so a client that closes during it gives false
        // although everything was written.
        if (::poll(&waiter, 1, intervalMs) != 0 || !running_.load()) {
            return false;
        }
    }
    return true;
}

bool CameraServer::Fault(CameraFault fault) {
    // Each fault is one bit, numbered by its enum value, so any set of faults can be on together:
    // values 0 and 3 give the mask 9.
    return (faults_.load() & (1u << static_cast<unsigned>(fault))) != 0;
}

void CameraServer::SetFault(CameraFault fault, bool on) {
    unsigned bit = 1u << static_cast<unsigned>(fault);
    if (on) {
        faults_ |= bit;
    } else {
        faults_ &= ~bit;
    }
}

void CameraServer::SetNextResult(std::uint16_t command, std::uint8_t result) {
    std::lock_guard<std::mutex> guard(lock_);
    // Holds for one answer to this command, then is erased; arming it again before that replaces
    // the earlier value.
    nextResult_[command] = result;
}

void CameraServer::SetNextListCount(std::uint16_t command, std::uint32_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    nextListCount_[command] = count;
}

void CameraServer::SetNextPayload(std::uint16_t command, Bytes payload) {
    std::lock_guard<std::mutex> guard(lock_);
    nextPayload_[command] = std::move(payload);
}

// Makes up the block for an id that was never set. It is built anew on each call and not stored,
// so parameters_ holds only blocks that were really written. Callers hold lock_.
std::vector<std::uint8_t> CameraServer::DefaultParameter(std::uint32_t id) {
    const ParameterBlock* known = FindParameterBlock(id);
    Bytes block(known ? known->size : kDefaultParameterBlockBytes, 0);
    if (id == IPC_PARAM_NETWORK) {
        const std::uint8_t address[4] = {127, 0, 0, 1};
        std::memcpy(block.data() + kNetworkAddressOffset, address, 4);
        block[kNetworkFlagOffset] = 1;
    } else if (id == IPC_PARAM_DEVICE_MODEL) {
        le::StoreU32(block.data() + kModelCodeOffset, options_.modelCode);
    } else if (id == IPC_PARAM_DEVICE_INFO) {
        std::snprintf(reinterpret_cast<char*>(block.data() + kDeviceNameOffset), kDeviceNameBytes,
                      "%s", options_.name.c_str());
    } else if (!known) {
        // An unlisted id carries itself in its first four bytes, so blocks of different ids can be
        // told apart.
        le::StoreU32(block.data(), id);
    }
    FillPageParameter(id, block);
    return block;
}

// Handles one control request in three stages: requests that end early, the reply worked out under
// lock_, then faults, stream starts, delays and sending without it. Keep slow work in the last
// stage, or it blocks every other connection and the test's own calls.
bool CameraServer::Answer(Connection& connection, const CameraMsgHeader& request,
                          const Bytes& body) {
    const std::uint16_t command = request.command;
    if (command == CAM_CMD_CLOSE_STREAM) {
        // Closing a stream gets no reply, so the client must not wait for one.
        StopUdpStreams(request.subId);
        return true;
    }
    // SET_CK is let through although its route says drop; it reaches the switch, which marks it as
    // unanswered.
    if (CommandRoute(command) == kRouteDrop && command != CAM_CMD_SET_CK) {
        return true;  // not a request this camera answers
    }
    if (AnswerConfig(connection, request, body)) {
        return true;
    }
    std::uint8_t result = kResultOk;
    std::uint16_t subId = 0;
    Bytes reply;
    bool answer = true;
    int scanDelayMs = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        switch (command) {
            case CAM_CMD_GET_PARAM: {
                subId = request.subId;
                if (ParameterSlot(request.subId, true) < 0) {
                    result = kResultBadParameter;
                } else {
                    auto it = parameters_.find(request.subId);
                    // The reply is a copy, so withholding secrets from it leaves the stored block
                    // whole; Parameter still returns them.
                    reply = it != parameters_.end() ? it->second : DefaultParameter(request.subId);
                    WithholdSecrets(CameraParameterSecretFields(), request.subId, reply);
                }
                break;
            }
            case CAM_CMD_SET_PARAM: {
                subId = request.subId;
                const ParameterBlock* known = FindParameterBlock(request.subId);
                // A listed block must match its size exactly, while an unlisted one is accepted at
                // any length.
                if (ParameterSlot(request.subId, false) < 0 ||
                    (known && body.size() != known->size)) {
                    result = kResultBadParameter;
                } else if (request.subId != kParameterSetOnly) {
                    Bytes kept = body;
                    auto it = parameters_.find(request.subId);
                    // A client that writes back what it read does not have the withheld fields, so
                    // the previous block, stored or default, is passed along with the new one.
                    KeepSecrets(
                        CameraParameterSecretFields(), request.subId, kept,
                        it != parameters_.end() ? it->second : DefaultParameter(request.subId));
                    // A set-only id is answered as a success but never gets here, so a later read
                    // does not find it stored.
                    parameters_[request.subId] = std::move(kept);
                }
                break;
            }
            case CAM_CMD_SET_TIME: {
                le::Reader r(body);
                std::int32_t fields[6];
                for (std::int32_t& field : fields) {
                    field = r.I32();
                }
                std::int64_t seconds = 0;
                // Six fields are read first and checked once: the reader remembers running out of
                // data, so a short body is refused here along with impossible dates.
                if (!r.Ok() || !SecondsOf(fields, &seconds)) {
                    result = kResultBadParameter;
                } else {
                    SetClockSeconds(seconds);
                }
                break;
            }
            case CAM_CMD_GET_TIME: {
                reply.resize(kCameraTimeBytes);
                le::Writer w(reply.data(), reply.size());
                for (std::int32_t field : CivilOf(ClockSeconds())) {
                    w.I32(field);
                }
                break;
            }
            case CAM_CMD_GET_VERSION: {
                reply.assign(kVersionInfoBytes, 0);
                // The text fields start at 0, 48 and 160; snprintf terminates each within its
                // size, and the bytes between them stay zero.
                std::snprintf(reinterpret_cast<char*>(reply.data()), 48, "V1.2.3 devsim");
                std::snprintf(reinterpret_cast<char*>(reply.data() + 48), 64, "2024-05-06 07:08");
                std::snprintf(reinterpret_cast<char*>(reply.data() + 160), 24, "2.4");
                break;
            }
            case CAM_CMD_GET_RUN_STATE: {
                reply.assign(kRunStateBytes, 0);
                le::Writer w(reply.data(), reply.size());
                w.I32(12);
                w.I32(3);
                w.I32(45);
                w.I32(30);
                // 2 GiB, or 2147483648, is one more than a signed 32-bit int can hold, hence the
                // ull factors. The four numbers before it fill bytes 0 to 15, and those up to 44
                // stay zero.
                le::StoreU64(reply.data() + 44, 2ull * 1073741824ull);
                break;
            }
            case CAM_CMD_GET_DISK_INFO:
            case CAM_CMD_DISK_FORMAT:
            case CAM_CMD_DISK_FORMAT_STATUS:
                reply = SdCardReply(command, body, &result);
                break;
            case CAM_CMD_QUERY_USERS: {
                // The size assumes that name, password and rights add up to kUserInfoBytes; a
                // field added to the loop must be counted there too.
                reply.assign(4 + users_.size() * kUserInfoBytes, 0);
                le::Writer w(reply.data(), reply.size());
                w.U32(static_cast<std::uint32_t>(users_.size()));
                for (const User& user : users_) {
                    w.Text(user.name, kUserNameBytes);
                    w.Fill(0, kUserPasswordBytes);  // passwords never leave the camera
                    w.U32(user.rights);
                }
                break;
            }
            case CAM_CMD_ADD_USER:
            case CAM_CMD_DELETE_USER:
            case CAM_CMD_CHANGE_USER: {
                std::string name = TextAt(body, 0, kUserNameBytes);
                std::string password = TextAt(body, kUserNameBytes, kUserPasswordBytes);
                std::uint32_t rights = body.size() >= kUserInfoBytes
                                           ? le::LoadU32(body.data() + kUserRightsOffset)
                                           : 0;
                // One search serves all three commands: adding needs it to find nothing, while
                // deleting and changing need a match. The name is the key, so a change cannot
                // rename a user.
                auto it = users_.begin();
                while (it != users_.end() && it->name != name) {
                    ++it;
                }
                // Tested before the search result is used, so a malformed body changes nothing.
                if (body.size() != kUserInfoBytes || name.empty()) {
                    result = kResultBadParameter;
                } else if (command == CAM_CMD_ADD_USER) {
                    if (it != users_.end()) {
                        result = kResultRefused;
                    } else {
                        users_.push_back({name, password, rights});
                    }
                } else if (it == users_.end()) {
                    result = kResultUnknownUser;
                } else if (command == CAM_CMD_DELETE_USER) {
                    // Reached only when a user was found, so the iterator is valid and begin means
                    // the first user, not an empty list.
                    if (it == users_.begin()) {
                        result = kResultRefused;  // the administrator stays
                    } else {
                        users_.erase(it);
                    }
                } else {
                    if (!password.empty()) {  // an empty password keeps the stored one
                        it->password = password;
                    }
                    it->rights = rights;
                }
                break;
            }
            case CAM_CMD_QUERY_LOG:
                reply = EventLogReply(body);
                break;
            case CAM_CMD_SEARCH_WIFI:
                reply = WifiScanReply();
                // Only noted here; the sleep comes after lock_ is released.
                scanDelayMs = wifiScanDelayMs_;
                break;
            case CAM_CMD_QUERY_FILES:
                reply = CountedList(2, kTimeSegmentBytes, 0x46);
                break;
            case CAM_CMD_HEARTBEAT:
                reply.resize(4);
                le::StoreU32(reply.data(), connectionCount_);
                break;
            case CAM_CMD_START_TRANSPARENT:
                reply = body;
                // The echo is cut or zero-padded to the reply size before its first word is
                // overwritten with 1.
                reply.resize(kTransparentStartBytes);
                le::StoreU32(reply.data(), 1);
                break;
            case CAM_CMD_OUTPUT_FILE:
                reply = configBlob_;
                break;
            case CAM_CMD_INPUT_FILE:
                // The body replaces the whole blob, at any length, and the next OUTPUT_FILE or
                // ExportBlob returns it.
                configBlob_ = body;
                break;
            case CAM_CMD_GET_UPGRADE_STATUS:
                reply.assign(4, 0);
                le::StoreU32(reply.data(), 42);
                break;
            case CAM_CMD_GET_PLATFORM_TYPE:
                reply = {'D', 'S', 'I', 'M', 1, 0, 0, 0};
                break;
            case CAM_CMD_GET_RF_ID:
                reply.assign(kRfIdBytes, 0x52);
                break;
            case CAM_CMD_FDISK_STATUS:
                reply.assign(4, 0);
                le::StoreU32(reply.data(), 1);
                break;
            case CAM_CMD_SET_CK:
                answer = false;
                break;
            case CAM_CMD_OPEN_STREAM:
                reply = body;  // the request, as every open answer carries it
                if (!OwnChannel(body)) {
                    result = kResultRefused;
                }
                break;
            default:
                break;
        }
        // The overrides run in a fixed order: a result empties the reply, a payload then fills it,
        // and a count goes over its first four bytes. A result and a payload armed together thus
        // give an error that carries data. They alter the answer alone: a parameter or user stored
        // above stays stored, which is why SdCardReply looks for an armed result itself before it
        // starts a format.
        if (auto it = nextResult_.find(command); it != nextResult_.end()) {
            result = it->second;
            nextResult_.erase(it);
            reply.clear();
        }
        if (auto it = nextPayload_.find(command); it != nextPayload_.end()) {
            reply = std::move(it->second);
            nextPayload_.erase(it);
        }
        if (auto it = nextListCount_.find(command); it != nextListCount_.end()) {
            if (reply.size() >= 4) {
                le::StoreU32(reply.data(), it->second);
            }
            // Used up even when the reply is too short to hold a count.
            nextListCount_.erase(it);
        }
    }
    // Leaving here also skips the stream starts below, so a dropped open reply does not leave a
    // stream running.
    if (!answer || Fault(CameraFault::Silent) || Fault(CameraFault::DropReplies)) {
        return true;
    }
    // The transport is the u32 at 4, hence at least 8 bytes. The stream starts before the reply is
    // sent, so its first packets may arrive ahead of the answer. A refused channel or an armed
    // error starts none.
    if (command == CAM_CMD_OPEN_STREAM && result == kResultOk && body.size() >= 8 &&
        le::LoadU32(body.data() + 4) == STREAM_TRANSPORT_UDP) {
        StartUdpStream(body);
    }
    if (command == CAM_CMD_OPEN_STREAM && result == kResultOk &&
        body.size() >= kOpenStreamRequestBytes &&
        le::LoadU32(body.data() + 4) == STREAM_TRANSPORT_MULTICAST) {
        StartMulticastStream(body);
    }
    if (Fault(CameraFault::WrongSubId) &&
        (command == CAM_CMD_GET_PARAM || command == CAM_CMD_SET_PARAM)) {
        subId = OtherSubId(subId);
    }
    if (Fault(CameraFault::LateReplies)) {
        // Delays this connection alone, since lock_ is free by now; its later requests wait
        // unread.
        std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs_.load()));
    }
    if (scanDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(scanDelayMs));
    }
    Reply(connection, command, subId, result, reply);
    if (Fault(CameraFault::DuplicateReplies)) {
        Reply(connection, command, subId, result, reply);
    }
    return true;
}

// Keeps the latest 4096 messages by dropping the oldest, so Log and CountReceived cover only those
// in a long run.
void CameraServer::Note(const CameraMsgHeader& header, const Bytes& payload) {
    std::lock_guard<std::mutex> guard(lock_);
    if (log_.size() >= 4096) {
        log_.erase(log_.begin());
    }
    CameraLogEntry entry;
    entry.command = header.command;
    entry.subId = header.subId;
    entry.length = header.payloadLength;
    entry.payload = payload;
    log_.push_back(std::move(entry));
    if (verbose_) {
        std::fprintf(stderr, "devsim camera %u: %s 0x%04X sub 0x%04X, %u bytes\n", port_,
                     CommandName(header.command), header.command, header.subId,
                     header.payloadLength);
    }
}

void CameraServer::SendToLogins(const Bytes& bytes) {
    // Held through the writes, so Stop cannot take the list and close these descriptors in the
    // middle of a send. Pushed messages skip SendPaced and go out whole even while control replies
    // are trickled.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& connection : connections_) {
        if (connection->control && !connection->done) {
            std::lock_guard<std::mutex> send(connection->sendLock);
            WriteAll(connection->fd, bytes.data(), bytes.size());
        }
    }
}

void CameraServer::PushMessage(std::uint16_t command, std::uint16_t subId, const Bytes& payload) {
    SendToLogins(Frame(command, subId, 0, payload));
}

void CameraServer::DropConnections() {
    // The connections are shut down, not closed or removed: each thread sees its read fail and
    // ends by itself, and the descriptor is closed later.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& connection : connections_) {
        ::shutdown(connection->fd, SHUT_RDWR);
    }
}

Bytes CameraServer::Parameter(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = parameters_.find(id);
    return it != parameters_.end() ? it->second : DefaultParameter(id);
}

void CameraServer::SetParameter(std::uint32_t id, Bytes block) {
    std::lock_guard<std::mutex> guard(lock_);
    // Stores the block as given, without the size check and the handling of secrets that a
    // client's SET_PARAM goes through, so a test can plant a block of any length.
    parameters_[id] = std::move(block);
}

std::vector<CameraLogEntry> CameraServer::Log() {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

void CameraServer::ClearLog() {
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
}

int CameraServer::CountReceived(std::uint16_t command, int subId) {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const CameraLogEntry& entry : log_) {
        // A negative subId counts the command under every sub id.
        if (entry.command == command && (subId < 0 || entry.subId == subId)) {
            ++count;
        }
    }
    return count;
}

int CameraServer::ControlConnections() {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (auto& connection : connections_) {
        // A connection stays in the list for a while after its thread is done, so the flag alone
        // would not do.
        if (connection->control && !connection->done) {
            ++count;
        }
    }
    return count;
}

std::vector<CameraServer::User> CameraServer::Users() {
    std::lock_guard<std::mutex> guard(lock_);
    return users_;
}

void CameraServer::SetUsers(std::vector<User> users) {
    std::lock_guard<std::mutex> guard(lock_);
    // The order matters: the first entry becomes the user that cannot be deleted.
    users_ = std::move(users);
}

std::array<std::int32_t, 6> CameraServer::Clock() {
    std::lock_guard<std::mutex> guard(lock_);
    return CivilOf(ClockSeconds());
}

void CameraServer::SetClock(const std::array<std::int32_t, 6>& civil) {
    std::int32_t fields[6];
    std::copy(civil.begin(), civil.end(), fields);
    std::lock_guard<std::mutex> guard(lock_);
    std::int64_t seconds = 0;
    // A date that does not exist is ignored and the clock runs on as before.
    if (SecondsOf(fields, &seconds)) {
        SetClockSeconds(seconds);
    }
}

void CameraServer::SetClockSource(std::function<std::int64_t()> millisecondsNow) {
    std::lock_guard<std::mutex> guard(lock_);
    // The time is read from the old source before the swap and anchored to the new one after it.
    // The two may count from different origins, so keeping the old anchor would make the clock
    // jump.
    const std::int64_t now = ClockSeconds();
    clockSource_ = std::move(millisecondsNow);
    SetClockSeconds(now);
}

// Stores a time together with the source's reading at that moment; ClockSeconds needs both from
// the same source. Callers hold lock_.
void CameraServer::SetClockSeconds(std::int64_t seconds) {
    clockSeconds_ = seconds;
    clockAnchorMs_ = clockSource_ ? clockSource_() : SteadyMilliseconds();
}

std::int64_t CameraServer::ClockSeconds() {
    const std::int64_t now = clockSource_ ? clockSource_() : SteadyMilliseconds();
    // Whole seconds since the anchor are added and the rest is cut off: 1999 ms after the clock is
    // set to 100 it still reads 101. The anchor stays put, so the cut-off parts do not add up to a
    // drift.
    return clockSeconds_ + (now - clockAnchorMs_) / 1000;
}

Bytes CameraServer::ExportBlob() {
    std::lock_guard<std::mutex> guard(lock_);
    return configBlob_;
}

// Prints to stderr when verbose and adds the newline itself, so formats must not end in one.
// Arguments have to match the format as in printf.
void CameraServer::Trace(const char* format, ...) {
    if (!verbose_) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace devsim
