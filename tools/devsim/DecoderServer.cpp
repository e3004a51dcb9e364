/*
 * Simulates a network video decoder that clients log in to over TCP on the loopback address, and
 * that can also answer multicast search probes. Each accepted connection is judged by its first
 * message: a login opens a command session, while a firmware upload is admitted if it names the
 * link id of a session still live on another connection. Commands read and change in-memory blocks
 * for device, network, outputs and accounts, which modelLock_ guards; lock_ guards the connection
 * list instead. Switches such as stalling, refusals and foreign answers bend the replies. Start
 * has to come before StartDiscovery, and Stop ends both along with the open connections.
 */
#include "devsim/DecoderServer.h"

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

#include "corvane/ByteOrder.h"
#include "devsim/AcceptLoop.h"
#include "net/UdpSocket.h"

namespace devsim {

using namespace corvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Length of one wait in Receive. The loops around it look at running_ and the stall switch again
// after each slice, so a silent client can't hold up Stop for long.
constexpr int kSliceMs = 50;
constexpr int kMessageWaitMs = 5000;
// Budget for a connection that has not sent its first message; at 50 ms a slice that is 600
// timeouts.
constexpr int kLoginWaitMs = 30000;

std::uint32_t Address(const std::string& dotted) {
    in_addr parsed{};
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) {
        return 0;
    }
    return parsed.s_addr;  // network order, as the blocks carry it
}

// Zeroes the whole field first so that a shorter text leaves no tail of the old one. A text that
// fills the field gets no terminator, which is why reading goes through TextOf with its bound.
void PutText(std::uint8_t* field, const std::string& text, std::size_t size) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

// Stops at the first zero byte or at the field's end, so a field filled to the last byte is read
// whole.
std::string TextOf(const std::uint8_t* field, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(field);
    return std::string(chars, strnlen(chars, size));
}

// A mask whose one bits are contiguous from the top, not empty.
bool ContiguousMask(std::uint32_t networkOrder) {
    std::uint32_t mask = ntohl(networkOrder);
    return mask != 0 && ((~mask + 1) & ~mask) == 0;
}

// Tells whether a single host can own this address under the mask. Both values come in network
// order and are turned round first, since the shifts and comparisons need the first octet on top.
bool UsableAddress(std::uint32_t networkOrder, std::uint32_t maskNetworkOrder) {
    std::uint32_t address = ntohl(networkOrder);
    std::uint32_t mask = ntohl(maskNetworkOrder);
    if (address == 0 || address == 0xFFFFFFFFu || (address >> 28) >= 0xE) {
        return false;
    }
    std::uint32_t host = address & ~mask;
    return mask == 0xFFFFFFFFu || (host != 0 && host != (~mask));
}

}  // namespace

// Fills the blocks before any socket exists; the port in the network block is set later, by Start.
DecoderServer::DecoderServer(DecoderOptions options) : options_(std::move(options)) {
    ResetToDefaults();
}

DecoderServer::~DecoderServer() {
    Stop();
}

void DecoderServer::Log(const char* format, ...) {
    if (!verbose_) {
        return;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "devsim decoder[%u]: %s\n", port_, line);
}

// Rebuilds the blocks, outputs and accounts from options_, both at construction and for a factory
// reset. It takes modelLock_ itself, so a caller must not hold it. Test switches, conflicts and
// the recorded events are left as they are.
void DecoderServer::ResetToDefaults() {
    std::lock_guard<std::mutex> guard(modelLock_);
    deviceInfo_.assign(kDecDeviceInfoBytes, 0);
    StoreU32(deviceInfo_.data(), kDecDeviceInfoBytes);
    PutText(deviceInfo_.data() + 4, options_.name, 64);
    StoreU32(deviceInfo_.data() + 68, options_.channelCount);
    StoreU32(deviceInfo_.data() + 72, options_.deviceId);
    StoreU32(deviceInfo_.data() + 76, options_.subId);
    StoreU32(deviceInfo_.data() + 80, options_.versionNumber);
    PutText(deviceInfo_.data() + 84, options_.mcuVersion, 64);
    PutText(deviceInfo_.data() + 148, options_.kernelVersion, 64);
    PutText(deviceInfo_.data() + 212, options_.hardwareVersion, 64);

    network_.assign(kDecNetworkBytes, 0);
    StoreU32(network_.data() + 4, Address(options_.address));
    StoreU32(network_.data() + 8, Address(options_.mask));
    StoreU32(network_.data() + 12, Address(options_.gateway));
    StoreU16(network_.data() + 16, options_.httpPort);
    // After a factory reset this is the port the listener really has, whatever a network write had
    // stored here.
    StoreU16(network_.data() + 18, port_);
    PutText(network_.data() + 20, options_.macText, 8);
    StoreU32(network_.data() + 28, Address(options_.multicast));

    for (auto& output : outputs_) {
        output.fill(0);
    }
    accounts_.clear();
    Bytes admin(kDecUserBytes, 0);
    StoreU32(admin.data() + 4, 0xFFFFFFFFu);
    PutText(admin.data() + kDecUserNameOffset, "admin", kDecTextBytes);
    PutText(admin.data() + kDecUserPasswordOffset, options_.adminPassword, kDecTextBytes);
    // The admin account goes in first and counts towards kDecMaxUsers. A configured account also
    // called "admin" is skipped below, so it can't replace this one or its password.
    accounts_.push_back(admin);
    for (const auto& [name, password] : options_.accounts) {
        if (accounts_.size() >= kDecMaxUsers || name.empty() || name == "admin") {
            continue;
        }
        Bytes account(kDecUserBytes, 0);
        StoreU32(account.data() + 4, 0x7Cu);
        PutText(account.data() + kDecUserNameOffset, name, kDecTextBytes);
        PutText(account.data() + kDecUserPasswordOffset, password, kDecTextBytes);
        accounts_.push_back(account);
    }
    // Undoes an earlier SetName, so probes report the configured name again.
    reportedName_ = options_.name;
}

// Opens the listener and starts accepting. Calling it while already running succeeds without a
// change and ignores the port asked for.
bool DecoderServer::Start(std::uint16_t port, std::string* error) {
    if (running_) {
        return true;
    }
    listenFd_ = ListenTcp("127.0.0.1", port, &port_, error);
    if (listenFd_ < 0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(modelLock_);
        // The constructor filled the block before the port was known, so it is written in now;
        // SearchReply and config reads take it from here.
        StoreU16(network_.data() + 18, port_);
    }
    // Set before the thread starts, because the accept loop is handed this flag as its sign to
    // keep going.
    running_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    Log("listening on 127.0.0.1:%u", port_);
    return true;
}

// Opens the multicast socket and starts the thread that answers probes. A second call while it
// runs returns true but still fills in the message; a call before Start returns false.
bool DecoderServer::StartDiscovery(std::string* error) {
    auto fail = [&](const char* what) {
        // The text is built before close below, which could overwrite errno.
        if (error) {
            *error = std::string(what) + ": " + std::strerror(errno);
        }
        if (discoveryFd_ >= 0) {
            close(discoveryFd_);
            discoveryFd_ = -1;
        }
        return false;
    };
    if (!running_ || discoveryFd_ >= 0) {
        if (error) {
            *error = running_ ? "discovery already runs" : "start the decoder first";
        }
        return discoveryFd_ >= 0;
    }
    net::UdpSocket discovery;
    if (!discovery.Open()) {
        return fail("socket");
    }
    // From here on discoveryFd_ owns the socket, so the later failures close it through fail and a
    // retry finds it at -1 again.
    discoveryFd_ = discovery.Release();
    // Has to precede Bind, so that other programs on this host can share the search port.
    net::SetReuseAddress(discoveryFd_, true);
    // On Linux a socket bound to any address also gets datagrams for groups that other sockets
    // joined; with this off, just the group joined below counts.
    net::SetMulticastAll(discoveryFd_, false);
    if (!net::Bind(discoveryFd_, {net::kAnyAddress, options_.searchPort})) {
        return fail("bind");
    }
    // An interface address that can't be parsed falls back to any address, which leaves the choice
    // to the system.
    const std::uint32_t interfaceAddress =
        net::ParseIpv4(options_.interfaceAddress).value_or(net::kAnyAddress);
    if (!net::JoinGroup(discoveryFd_, net::ParseIpv4(options_.group).value_or(net::kAnyAddress),
                        interfaceAddress)) {
        return fail("join");
    }
    // Replies leave through the interface the group was joined on, and loopback lets clients on
    // this same host hear them.
    if (!net::SetMulticastInterface(discoveryFd_, interfaceAddress) ||
        !net::SetMulticastTtl(discoveryFd_, options_.ttl) ||
        !net::SetMulticastLoopback(discoveryFd_, true)) {
        return fail("multicast options");
    }
    // Started last, so the loop never sees a half configured socket.
    discoveryThread_ = std::thread([this] { DiscoveryLoop(); });
    Log("answering probes on %s:%u via %s", options_.group.c_str(), options_.searchPort,
        options_.interfaceAddress.c_str());
    return true;
}

// The exchange lets one caller do the work, so the destructor may call it again after an explicit
// Stop. The threads that use the two sockets are joined before these are closed, or a loop could
// go on with a descriptor number the system has given to something else.
void DecoderServer::Stop() {
    if (!running_.exchange(false)) {
        return;
    }
    // With the accept thread gone, no new connection can join the list taken over below.
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    if (discoveryThread_.joinable()) {
        discoveryThread_.join();
    }
    if (discoveryFd_ >= 0) {
        close(discoveryFd_);
        discoveryFd_ = -1;
    }
    close(listenFd_);
    listenFd_ = -1;
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The list is moved out so that the joins run without lock_. A connection thread may want
        // that lock in LinkIsLive, and joining it with the lock held would deadlock.
        connections.swap(connections_);
    }
    // All channels are shut down before the first join, so the threads wind down side by side
    // instead of one after the other.
    for (auto& connection : connections) {
        connection->channel->Shutdown();
    }
    for (auto& connection : connections) {
        if (connection->thread.joinable()) {
            connection->thread.join();
        }
    }
}

void DecoderServer::AcceptLoop() {
    // The first function wraps a new socket in a Connection, the second serves it from start to
    // end.
    AcceptConnections(
        listenFd_, running_, lock_, connections_,
        [](int fd) {
            auto connection = std::make_unique<Connection>();
            connection->channel = std::make_shared<MessageChannel>(fd);
            return connection;
        },
        [this](Connection& connection) {
            Serve(connection);
            connection.channel->Shutdown();
            // Also covers the way out of ServeSession where the login answer could not be sent and
            // the flag was still set.
            connection.session = false;
        },
        [](Connection&) {});
}

// Holds the thread while the simulated stall lasts, and returns whether the connection may go on.
// stalling_ counts the threads held here at the moment. Stop and a channel shutdown both end the
// wait, which is checked every 10 ms.
bool DecoderServer::WaitWhileStalled(Connection& connection) {
    if (stalled_ && running_) {
        ++stalling_;
        while (stalled_ && running_ && !connection.channel->IsShutDown()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        --stalling_;
    }
    return running_ && !connection.channel->IsShutDown();
}

// Handles one connection until it ends. The first message picks the role, and that role stays for
// the connection's life.
void DecoderServer::Serve(Connection& connection) {
    if (!WaitWhileStalled(connection)) {
        return;
    }
    RecMessage first;
    std::string error;
    int waited = 0;
    for (;;) {
        IoStatus status = connection.channel->Receive(first, kSliceMs, kRecMaxMessageBytes, &error,
                                                      kMessageWaitMs);
        if (status == IoStatus::Ok) {
            break;
        }
        // Counts slices rather than clock time. Anything but a timeout, such as a closed
        // connection, ends the wait at once.
        waited += kSliceMs;
        if (status != IoStatus::Timeout || !running_ || waited >= kLoginWaitMs) {
            return;
        }
    }
    if (first.header.command == DEC_CMD_LOGIN) {
        ServeSession(connection, first);
    } else if (first.header.command == DEC_DATA_UPGRADE) {
        ServeUpload(connection, first);
    } else {
        // Any other command as an opening gets one refusal under its own sequence number, and the
        // connection ends.
        connection.channel->Send(first.header.command, first.header.sequence, REC_ERR_NOT_LOGGED_IN,
                                 {});
    }
}

// Checks the login, answers with the link id and the state of the outputs, then reads requests one
// by one until Answer returns false, the channel fails or the server stops.
void DecoderServer::ServeSession(Connection& connection, const RecMessage& login) {
    auto& channel = *connection.channel;
    const std::uint32_t sequence = login.header.sequence;
    // The exact size is demanded first because the reads below use fixed offsets without checks of
    // their own.
    if (login.payload.size() != kDecLoginRequestBytes) {
        channel.Send(DEC_CMD_LOGIN, sequence, REC_ERR_BAD_PARAMETER, {});
        return;
    }
    if (refuseLogins_) {
        channel.Send(DEC_CMD_LOGIN, sequence, REC_ERR_REFUSED, {});
        return;
    }
    const std::string user = TextOf(login.payload.data(), kDecTextBytes);
    const std::string password = TextOf(login.payload.data() + kDecTextBytes, kDecTextBytes);
    // The record follows the two text fields and four more bytes.
    const std::uint8_t* record = login.payload.data() + 2 * kDecTextBytes + 4;
    Bytes reply;
    {
        std::lock_guard<std::mutex> guard(modelLock_);
        // Kept before the credentials are compared, so LastLoginMac also shows a client whose name
        // or password was wrong.
        std::memcpy(lastMac_.data(), record + kDecNetLoginMacOffset, lastMac_.size());
        bool known = false;
        for (const auto& account : accounts_) {
            if (TextOf(account.data() + kDecUserNameOffset, kDecTextBytes) == user &&
                TextOf(account.data() + kDecUserPasswordOffset, kDecTextBytes) == password) {
                known = true;
            }
        }
        if (!known) {
            channel.Send(DEC_CMD_LOGIN, sequence, REC_ERR_BAD_LOGIN, {});
            Log("login of \"%s\" refused", user.c_str());
            return;
        }
        // Numbered under modelLock_, so two logins at once can't share an id. It is set before
        // session is raised, because LinkIsLive compares ids on connections that have that flag.
        connection.linkId = ++nextLink_;
        WireWriter writer(reply);
        writer.U32(connection.linkId);
        for (const auto& output : outputs_) {
            writer.Bytes(output.data(), output.size());
        }
    }
    // Counted before the answer, so that a client holding the handle finds the session.
    connection.session = true;
    ++logins_;
    if (!channel.Send(DEC_CMD_LOGIN, sequence, REC_OK, reply)) {
        return;
    }
    Log("login of \"%s\"", user.c_str());
    while (WaitWhileStalled(connection)) {
        RecMessage request;
        std::string error;
        IoStatus status =
            channel.Receive(request, kSliceMs, kRecMaxMessageBytes, &error, kMessageWaitMs);
        if (status == IoStatus::Timeout) {
            continue;
        }
        // A request that came in as the stall began waits for its end too.
        if (status != IoStatus::Ok || !WaitWhileStalled(connection) ||
            !Answer(connection, request)) {
            break;
        }
    }
    connection.session = false;
}

// Carries out one request and answers it under the request's own command and sequence number. The
// return value tells ServeSession whether to keep the session: false comes from a failed send, a
// logout, a reboot, a factory reset or a network write that changes the road.
bool DecoderServer::Answer(Connection& connection, const RecMessage& request) {
    auto& channel = *connection.channel;
    const std::uint16_t command = request.header.command;
    const std::uint32_t sequence = request.header.sequence;
    const Bytes& payload = request.payload;
    auto answer = [&](std::uint8_t result, const Bytes& body = {}) {
        return channel.Send(command, sequence, result, body);
    };
    // In this mode the request is not carried out. The client gets a run of answers with other
    // sequence numbers, one per interval: request 7 sees 8, 9, 10 and so on until it sends
    // something or the mode is turned off. Logout is exempt, so a client can still leave properly.
    if (command != DEC_CMD_LOGOUT && foreignAnswersMs_.load() > 0) {
        for (std::uint32_t other = sequence + 1; running_ && foreignAnswersMs_.load() > 0;
             ++other) {
            // The counter wraps after 0xFFFFFFFF, and the one number that would match the request
            // has to be left out.
            if (other == sequence) {
                continue;
            }
            if (!channel.Send(command, other, REC_OK, {})) {
                return false;
            }
            ++foreignAnswersSent_;
            if (channel.WaitReadable(foreignAnswersMs_.load())) {
                break;  // the client asks again or leaves
            }
        }
        return true;
    }
    switch (command) {
        case DEC_CMD_LOGOUT:
            ++logouts_;
            answer(REC_OK);
            Log("logout");
            return false;
        case DEC_CMD_HEARTBEAT:
            return answer(REC_OK);
        case DEC_CMD_SWITCH:
        case DEC_CMD_STOP: {
            if (payload.size() != kDecSwitchBytes) {
                return answer(REC_ERR_BAD_PARAMETER);
            }
            const bool stop = command == DEC_CMD_STOP;
            const int output = payload[kDecSwitchWindowOffset];
            // An output number out of range is treated as a refusal, not as a bad parameter, and
            // keeps the index below within outputs_.
            const bool refused = (stop ? refuseStop_.load() : refuseSwitch_.load()) ||
                                 output >= static_cast<int>(kDecOutputCount);
            {
                std::lock_guard<std::mutex> guard(modelLock_);
                // Refused attempts are recorded too, with the last field false.
                switches_.push_back({stop, payload, !refused});
                if (!refused) {
                    auto& state = outputs_[static_cast<std::size_t>(output)];
                    // Clearing is all a stop needs. A switch then fills in an active flag at byte
                    // 0, the address at 4, the port at 8 and the channel at 12, the layout that
                    // ShowSource writes as well.
                    state.fill(0);
                    if (!stop) {
                        state[0] = 1;
                        StoreU32(state.data() + 4,
                                 LoadU32(payload.data() + kDecSwitchAddressOffset));
                        // The request carries the port in 32 bits and the state in 16, so just the
                        // low half is kept.
                        StoreU16(state.data() + 8, static_cast<std::uint16_t>(LoadU32(
                                                       payload.data() + kDecSwitchPortOffset)));
                        StoreU32(state.data() + 12,
                                 LoadU32(payload.data() + kDecSwitchChannelOffset));
                    }
                }
            }
            Log("%s output %d%s", stop ? "stop" : "switch", output, refused ? " refused" : "");
            return answer(refused ? REC_ERR_REFUSED : REC_OK);
        }
        case DEC_CMD_GET_CONFIG: {
            if (payload.size() != 4) {
                return answer(REC_ERR_BAD_PARAMETER);
            }
            std::uint32_t id = LoadU32(payload.data());
            // Held until the answer is sent, because the body is the live block and not a copy.
            std::lock_guard<std::mutex> guard(modelLock_);
            if (id == kDecCfgDeviceInfo) {
                return answer(REC_OK, deviceInfo_);
            }
            if (id == kDecCfgNetwork) {
                return answer(REC_OK, network_);
            }
            return answer(REC_ERR_NOT_FOUND);
        }
        case DEC_CMD_SET_CONFIG: {
            // The payload is the block's id followed by the whole network block, the one block
            // that can be written. A write to the device block is refused, while an unknown id or
            // a wrong length is a bad parameter.
            if (payload.size() != 4 + kDecNetworkBytes ||
                LoadU32(payload.data()) != kDecCfgNetwork) {
                return answer(payload.size() >= 4 && LoadU32(payload.data()) == kDecCfgDeviceInfo
                                  ? REC_ERR_REFUSED
                                  : REC_ERR_BAD_PARAMETER);
            }
            if (refuseWrites_) {
                return answer(REC_ERR_REFUSED);
            }
            // Counts writes that reach ApplyNetwork, including those it turns down.
            ++networkWrites_;
            std::int32_t outcome = ApplyNetwork(payload.data() + 4);
            // The outcome travels in the body of a REC_OK answer, so a conflict or an unusable
            // address is not visible in the result code.
            Bytes body;
            WireWriter(body).I32(outcome);
            Log("network write: %d", outcome);
            // A new road to the decoder ends this session.
            return answer(REC_OK, body) && outcome != kDecSetChanged;
        }
        case DEC_CMD_GET_USERS: {
            Bytes body;
            std::lock_guard<std::mutex> guard(modelLock_);
            for (const auto& account : accounts_) {
                Bytes copy = account;
                // Blanked in the copy, not in the stored record. ApplyUsers takes a blank password
                // as "unchanged", so a client can send this list back without losing any.
                std::memset(copy.data() + kDecUserPasswordOffset, 0, kDecTextBytes);
                body.insert(body.end(), copy.begin(), copy.end());
            }
            return answer(REC_OK, body);
        }
        case DEC_CMD_SET_USERS:
            if (refuseWrites_) {
                return answer(REC_ERR_REFUSED);
            }
            ++userWrites_;
            return answer(ApplyUsers(payload) ? REC_OK : REC_ERR_BAD_PARAMETER);
        case DEC_CMD_REBOOT:
            answer(REC_OK);
            Log("reboot");
            return false;
        case DEC_CMD_FACTORY_RESET:
            // Done before the answer, so a client that has the answer already finds the defaults.
            ResetToDefaults();
            answer(REC_OK);
            Log("factory settings");
            return false;
        default:
            return answer(REC_ERR_UNKNOWN_COMMAND);
    }
}

// Checks a new network block and stores it if it passes; on a conflict or an unusable address the
// old block stays. A change affects what is reported, not the listening socket, which keeps its
// address and port.
std::int32_t DecoderServer::ApplyNetwork(const std::uint8_t* block) {
    const std::uint32_t address = LoadU32(block + 4);
    const std::uint32_t mask = LoadU32(block + 8);
    std::lock_guard<std::mutex> guard(modelLock_);
    // Tested before the mask and address rules, so a listed address is reported as a conflict even
    // if it would also be unusable.
    if (conflicts_.count(address) != 0) {
        return kDecSetConflict;
    }
    if (!ContiguousMask(mask) || !UsableAddress(address, mask)) {
        return kDecSetUnusable;
    }
    // Address, mask, gateway, decoder port or DHCP change the road to the decoder.
    const bool road = std::memcmp(block + 4, network_.data() + 4, 12) != 0 ||
                      std::memcmp(block + 18, network_.data() + 18, 2) != 0 ||
                      std::memcmp(block + 32, network_.data() + 32, 4) != 0;
    // The first four bytes of the stored block are kept, whatever the client sent there.
    std::memcpy(network_.data() + 4, block + 4, kDecNetworkBytes - 4);
    return road ? kDecSetChanged : kDecSetSaved;
}

// Replaces the whole account list, so a name left out of the payload is gone afterwards. The new
// list is built apart and moved in at the end, which leaves the accounts untouched whenever false
// is returned.
bool DecoderServer::ApplyUsers(const Bytes& payload) {
    if (payload.empty() || payload.size() % kDecUserBytes != 0 ||
        payload.size() > kDecUserBytes * kDecMaxUsers) {
        return false;
    }
    std::lock_guard<std::mutex> guard(modelLock_);
    std::vector<Bytes> next;
    for (std::size_t at = 0; at < payload.size(); at += kDecUserBytes) {
        Bytes account(payload.begin() + static_cast<std::ptrdiff_t>(at),
                      payload.begin() + static_cast<std::ptrdiff_t>(at + kDecUserBytes));
        const std::string name = TextOf(account.data() + kDecUserNameOffset, kDecTextBytes);
        // Records without a name are empty slots and are passed over; if nothing else is left, the
        // write fails further down.
        if (name.empty()) {
            continue;
        }
        // Names are unique: a second record of a name is dropped.
        bool repeated = std::any_of(next.begin(), next.end(), [&](const Bytes& kept) {
            return TextOf(kept.data() + kDecUserNameOffset, kDecTextBytes) == name;
        });
        if (repeated) {
            continue;
        }
        if (account[kDecUserPasswordOffset] == 0) {
            // Passwords are never handed out: an empty one keeps what is stored. A name the
            // decoder does not know needs a password.
            bool kept = false;
            for (const auto& stored : accounts_) {
                if (TextOf(stored.data() + kDecUserNameOffset, kDecTextBytes) == name) {
                    std::memcpy(account.data() + kDecUserPasswordOffset,
                                stored.data() + kDecUserPasswordOffset, kDecTextBytes);
                    kept = true;
                }
            }
            if (!kept) {
                // One unknown name without a password rejects the whole list, not just its record.
                return false;
            }
        }
        next.push_back(std::move(account));
    }
    if (next.empty()) {
        return false;
    }
    accounts_ = std::move(next);
    return true;
}

// Looks for an open session with this id. It takes lock_, because the accept side changes the list
// under that lock.
bool DecoderServer::LinkIsLive(std::uint32_t linkId) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& connection : connections_) {
        if (connection->session && !connection->done && connection->linkId == linkId) {
            return true;
        }
    }
    return false;
}

// Receives a firmware image on a connection of its own. The request holds the link id at 0, the
// size at 4 and a name at 8; after the go-ahead the chunks follow, each answered before the next
// is read. If the transfer breaks off, the entry stays in uploads_ with the bytes that arrived.
void DecoderServer::ServeUpload(Connection& connection, const RecMessage& request) {
    auto& channel = *connection.channel;
    const auto& payload = request.payload;
    if (payload.size() != kDecUpgradeRequestBytes) {
        channel.Send(DEC_DATA_UPGRADE, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        return;
    }
    if (LoadU32(payload.data()) == 0 || !LinkIsLive(LoadU32(payload.data()))) {
        channel.Send(DEC_DATA_UPGRADE, request.header.sequence, REC_ERR_NOT_LOGGED_IN, {});
        return;
    }
    const std::uint32_t size = LoadU32(payload.data() + 4);
    // Checked before an entry is made, so a refused size leaves no trace in uploads_.
    if (size == 0 || size > kDecMaxFirmwareBytes) {
        channel.Send(DEC_DATA_UPGRADE, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        return;
    }
    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> guard(modelLock_);
        DecoderUpload upload;
        upload.name = TextOf(payload.data() + 8, 64);
        upload.announced = size;
        uploads_.push_back(std::move(upload));
        // An index is kept instead of a reference, since another upload may grow the vector and
        // move its elements.
        index = uploads_.size() - 1;
    }
    if (!channel.Send(DEC_DATA_UPGRADE, request.header.sequence, REC_OK, {})) {
        return;
    }
    std::size_t stored = 0;
    while (running_ && stored < size) {
        RecMessage chunk;
        std::string error;
        IoStatus status =
            channel.Receive(chunk, kSliceMs, kRecMaxMessageBytes, &error, kMessageWaitMs);
        if (status == IoStatus::Timeout) {
            continue;
        }
        // A chunk may not be empty or run past the announced size: with 8 of 10 bytes stored, a
        // chunk of 3 ends the upload without an answer.
        if (status != IoStatus::Ok || chunk.header.command != DEC_DATA_UPGRADE_CHUNK ||
            chunk.payload.empty() || chunk.payload.size() > kDecUpgradeChunkBytes ||
            stored + chunk.payload.size() > size) {
            return;
        }
        // Simulates a slow decoder by holding back each answer. The wait is cut into 10 ms steps
        // so that Stop or a shutdown can break it; a delay of 25 becomes three steps.
        for (int waited = 0; waited < chunkDelayMs_.load() && running_ && !channel.IsShutDown();
             waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stored += chunk.payload.size();
        {
            std::lock_guard<std::mutex> guard(modelLock_);
            auto& upload = uploads_[index];
            upload.bytes.insert(upload.bytes.end(), chunk.payload.begin(), chunk.payload.end());
            // Set with the bytes under the same lock, so Uploads never returns a finished image
            // that is still marked open.
            upload.complete = stored == size;
        }
        Bytes body;
        // The answer carries the running total, not the size of this chunk.
        WireWriter(body).U32(static_cast<std::uint32_t>(stored));
        if (!channel.Send(DEC_DATA_UPGRADE_CHUNK, chunk.header.sequence, REC_OK, body)) {
            return;
        }
    }
    Log("firmware of %u bytes stored", size);
}

void DecoderServer::DiscoveryLoop() {
    std::uint8_t datagram[2048];
    while (running_) {
        pollfd waiter{discoveryFd_, POLLIN, 0};
        // Wakes at least every 100 ms to look at running_, which is what lets Stop join this
        // thread.
        if (poll(&waiter, 1, 100) <= 0) {
            continue;
        }
        ssize_t got = recv(discoveryFd_, datagram, sizeof(datagram), 0);
        // A datagram must have the exact size, magic and type of a probe. The type test also drops
        // this decoder's own replies, which come back because multicast loopback is on.
        if (got != static_cast<ssize_t>(kDecSearchBytes) || LoadU32(datagram) != kDecSearchMagic ||
            LoadU32(datagram + kDecSearchTypeOffset) != kDecSearchProbe || silent_) {
            continue;
        }
        if (SendToGroup(SearchReply())) {
            ++probesAnswered_;
        }
    }
}

// Builds the reply from the current network block, so an address or port written by a client or
// set by SetReportedAddress shows up in the next answer.
std::vector<std::uint8_t> DecoderServer::SearchReply() {
    Bytes reply(kDecSearchBytes, 0);
    std::lock_guard<std::mutex> guard(modelLock_);
    StoreU32(reply.data(), kDecSearchMagic);
    StoreU32(reply.data() + 4, kDecSearchVersion);
    StoreU32(reply.data() + kDecSearchTypeOffset, kDecSearchReply);
    PutText(reply.data() + kDecSearchNameOffset, reportedName_, kDecSearchNameBytes);
    std::memcpy(reply.data() + kDecSearchMacOffset, options_.mac.data(), 6);
    StoreU16(reply.data() + kDecSearchPortOffset, LoadU16(network_.data() + 18));
    // Address, mask and gateway lie next to each other in both layouts, hence one copy of 12
    // bytes.
    std::memcpy(reply.data() + kDecSearchAddressOffset, network_.data() + 4, 12);
    StoreU32(reply.data() + kDecSearchServerVersionOffset, options_.serverVersion);
    StoreU32(reply.data() + kDecSearchBuildOffset, options_.build);
    StoreU32(reply.data() + kDecSearchKernelOffset, options_.kernel);
    StoreU32(reply.data() + kDecSearchDeviceVersionOffset, options_.deviceVersion);
    return reply;
}

// The reply goes to the whole group, not to the sender of the probe. A datagram sent in part
// counts as a failure and is not added to probesAnswered_.
bool DecoderServer::SendToGroup(const std::vector<std::uint8_t>& datagram) {
    if (discoveryFd_ < 0) {
        return false;
    }
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(options_.searchPort);
    group.sin_addr.s_addr = Address(options_.group);
    return sendto(discoveryFd_, datagram.data(), datagram.size(), 0,
                  reinterpret_cast<sockaddr*>(&group),
                  sizeof(group)) == static_cast<ssize_t>(datagram.size());
}

// Replaces the earlier set. The addresses are stored in the form ApplyNetwork reads from a block,
// so the two can be compared directly.
void DecoderServer::SetConflicts(std::vector<std::string> addresses) {
    std::lock_guard<std::mutex> guard(modelLock_);
    conflicts_.clear();
    for (const auto& address : addresses) {
        conflicts_.insert(Address(address));
    }
}

// Makes an output look busy as if a client had switched it, but without an entry in Switches. An
// output out of range is ignored.
void DecoderServer::ShowSource(int output, const std::string& address, std::uint16_t port,
                               std::uint32_t channel) {
    if (output < 0 || output >= static_cast<int>(kDecOutputCount)) {
        return;
    }
    std::lock_guard<std::mutex> guard(modelLock_);
    auto& state = outputs_[static_cast<std::size_t>(output)];
    state.fill(0);
    state[0] = 1;
    StoreU32(state.data() + 4, Address(address));
    StoreU16(state.data() + 8, port);
    StoreU32(state.data() + 12, channel);
}

// Changes just the address that blocks and search replies show; the listener stays on the loopback
// address.
void DecoderServer::SetReportedAddress(const std::string& address) {
    std::lock_guard<std::mutex> guard(modelLock_);
    StoreU32(network_.data() + 4, Address(address));
}

// Affects search replies alone; the device block keeps the configured name.
void DecoderServer::SetName(const std::string& name) {
    std::lock_guard<std::mutex> guard(modelLock_);
    reportedName_ = name;
}

// Counts logged in connections. An upload's connection never raises session, so it isn't included.
int DecoderServer::SessionCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                          [](const auto& c) { return c->session && !c->done; }));
}

std::array<std::uint8_t, 6> DecoderServer::LastLoginMac() {
    std::lock_guard<std::mutex> guard(modelLock_);
    return lastMac_;
}

std::vector<DecoderSwitchEvent> DecoderServer::Switches() {
    std::lock_guard<std::mutex> guard(modelLock_);
    return switches_;
}

std::vector<DecoderUpload> DecoderServer::Uploads() {
    std::lock_guard<std::mutex> guard(modelLock_);
    return uploads_;
}

// Returns a copy of the output's raw state, or an empty vector for an output out of range.
std::vector<std::uint8_t> DecoderServer::OutputState(int output) {
    std::lock_guard<std::mutex> guard(modelLock_);
    if (output < 0 || output >= static_cast<int>(kDecOutputCount)) {
        return {};
    }
    const auto& state = outputs_[static_cast<std::size_t>(output)];
    return Bytes(state.begin(), state.end());
}

std::vector<std::uint8_t> DecoderServer::NetworkBlock() {
    std::lock_guard<std::mutex> guard(modelLock_);
    return network_;
}

// Returns the records as stored, passwords included, unlike the answer to DEC_CMD_GET_USERS.
std::vector<std::vector<std::uint8_t>> DecoderServer::Accounts() {
    std::lock_guard<std::mutex> guard(modelLock_);
    return accounts_;
}

}  // namespace devsim
