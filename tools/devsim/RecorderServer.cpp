/*
 * Accepts TCP connections and lets the first message on each decide what it becomes: a login opens
 * a control connection, and a data-open naming a logged-in link id is followed by a request for
 * one kind of stream. Control requests are answered by the model, while live pictures are timed
 * and sent here. The link id ties data connections to their login, so the end of the login shuts
 * them down too. lock_ guards the connection list and the link ids; the test switches and counters
 * are atomics that the serving loops read as they go, so they can change mid-stream. Start comes
 * first, and Stop ends and joins what it began.
 */
#include "devsim/RecorderServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <random>

#include "corvane/ByteOrder.h"
#include "devsim/AcceptLoop.h"
#include "devsim/VideoClip.h"

namespace devsim {

using namespace corvane;

namespace {

// The longest a quiet control connection goes before it looks again at the stop, stall and fault
// switches. It is also the step in which idle time is counted.
constexpr int kSliceMs = 50;
// A message that has begun arrives whole within this; the slice is the wait for its start.
constexpr int kMessageWaitMs = 5000;
constexpr int kLoginWaitMs = 30000;
// Counted in empty slices, so 60000 / 50 = 1200 receives in a row without a request end the login.
constexpr int kIdleLimitMs = 60000;
constexpr std::size_t kMaxRequestBytes = kRecMaxMessageBytes;

}  // namespace

RecorderServer::RecorderServer(RecorderOptions options) : model_(std::move(options)) {}

// The serving threads use the model, the lock and the counters, so they have to be joined before
// those members are destroyed.
RecorderServer::~RecorderServer() {
    Stop();
}

namespace {

constexpr std::uint32_t kLiveFramesPerSecond = 25;

// Searches, changes of the recorder and PTZ commands: what a person watching the log wants
// to see the client do.
bool IsLoggedCommand(std::uint16_t command) {
    switch (command) {
        case REC_CMD_SET_CONFIG:
        case REC_CMD_SET_IPC_CONFIG:
        case REC_CMD_SET_CONFIG_FILE:
        case REC_CMD_MODIFY_PASSWORD:
        case REC_CMD_SET_ALL_USERS:
        case REC_CMD_SYNC_TIME:
        case REC_CMD_SET_TIME:
        case REC_CMD_FORMAT_DISK:
        case REC_CMD_SET_VIDEO_EFFECT:
        case REC_CMD_SAVE_VIDEO_EFFECT:
        case REC_CMD_FIND_LOG:
            return true;
        default:
            // Both tests rest on the numeric order of the command codes: a code added between the
            // two ends of a range is logged without being named here.
            return (command >= REC_CMD_PTZ_CONTROL && command <= REC_CMD_PTZ_AUTO_SCAN) ||
                   (command >= REC_CMD_FIND_DATES && command <= REC_CMD_DELETE_FILES);
    }
}

}  // namespace

void RecorderServer::Log(const char* format, ...) {
    if (!verbose_) {
        return;
    }
    // Text beyond 511 characters is cut. The finished line goes out in one call, which keeps lines
    // from different connection threads apart.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "devsim[%u]: %s\n", port_, line);
}

// On a running server this returns true without looking at the address or port, so moving to
// another port takes a Stop first. After a failed listen nothing has been started and Start may be
// tried again.
bool RecorderServer::Start(const std::string& address, std::uint16_t port, std::string* error) {
    if (running_) {
        return true;
    }
    listenFd_ = ListenTcp(address, port, &port_, error);
    if (listenFd_ < 0) {
        return false;
    }
    // Set before the thread exists, because the loops it leads to run only while this is true.
    running_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    Log("listening on %s:%u (%d channels)", address.c_str(), port_, model_.TotalChannels());
    return true;
}

// The exchange lets one caller do the work; a call on a stopped server returns at once. The order
// matters: the accept thread ends first, so no connection can join the list after it is emptied,
// and the listening socket is closed once nobody accepts on it.
void RecorderServer::Stop() {
    if (!running_.exchange(false)) {
        return;
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    close(listenFd_);
    listenFd_ = -1;
    // The list is moved out so that the joins happen without lock_. A control thread takes that
    // lock in EndLinkData on its way out and would otherwise wait for Stop while Stop waits for
    // it.
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connections.swap(connections_);
    }
    // Shutting down the whole list before the first join lets the threads wind down side by side
    // instead of one after another.
    for (auto& connection : connections) {
        connection->channel->Shutdown();
    }
    for (auto& connection : connections) {
        if (connection->thread.joinable()) {
            connection->thread.join();
        }
    }
    Log("stopped");
}

void RecorderServer::AcceptLoop() {
    AcceptConnections(
        listenFd_, running_, lock_, connections_,
        [](int fd) {
            auto connection = std::make_unique<Connection>();
            connection->channel = std::make_shared<MessageChannel>(fd);
            return connection;
        },
        [this](Connection& connection) {
            Serve(connection);
            // The serve methods end a connection simply by returning; this is where the channel is
            // shut down for them.
            connection.channel->Shutdown();
        },
        [](Connection&) {});
}

// A connection keeps the kind Any until its login or data request has been read, so a fresh one is
// counted only when Any is asked for. The kind is set before the request is checked, so one about
// to be refused counts briefly as well.
int RecorderServer::ConnectionCount(ConnectionKind kind) {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const auto& connection : connections_) {
        if (!connection->done &&
            (kind == ConnectionKind::Any || connection->kind == static_cast<int>(kind))) {
            ++count;
        }
    }
    return count;
}

void RecorderServer::Inject(Fault fault, ConnectionKind target) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& connection : connections_) {
        if (connection->done ||
            (target != ConnectionKind::Any && connection->kind != static_cast<int>(target))) {
            continue;
        }
        // Drop and Reset act at once from the caller's thread. The other faults are left for the
        // serving thread, which sends them between two of its own messages; a second one set
        // before the first is taken replaces it.
        if (fault == Fault::Drop) {
            connection->channel->Shutdown();
        } else if (fault == Fault::Reset) {
            connection->channel->Abort();
        } else {
            connection->pendingFault = static_cast<int>(fault);
        }
    }
}

bool RecorderServer::ApplyPendingFault(Connection& connection) {
    // Taking the fault and clearing it in one step sends it once. True tells the serving loop that
    // a fault took this round's place.
    int fault = connection.pendingFault.exchange(-1);
    if (fault < 0) {
        return false;
    }
    RecMsgHeader header{};
    // The command is one the client expects unasked on that kind of connection, an alarm push or a
    // data frame.
    header.command = connection.kind == static_cast<int>(ConnectionKind::Control)
                         ? REC_CMD_ALARM_PUSH
                         : REC_DATA_FRAME;
    if (fault == static_cast<int>(Fault::Trickle)) {
        // At 50 ms a byte the 1000 payload bytes alone take 50 s, so the loop watches for a stop
        // or a closed channel before each byte.
        header.payloadLength = 1000;
        std::vector<std::uint8_t> message(kRecHeaderBytes + header.payloadLength, 0);
        EncodeHeader(header, message.data());
        Log("trickling a message");
        for (std::uint8_t byte : message) {
            if (!running_ || connection.channel->IsShutDown() ||
                !connection.channel->SendRaw(&byte, 1)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    if (fault == static_cast<int>(Fault::Malformed)) {
        header.flags = 0x80;
        header.payloadLength = 8;
    } else {
        // One byte over the limit, while just 8 payload bytes follow: the announced length is the
        // fault, not the amount sent.
        header.payloadLength = kRecMaxPayloadBytes + 1;
    }
    std::uint8_t raw[kRecHeaderBytes + 8] = {};
    EncodeHeader(header, raw);
    Log("injecting a %s message",
        fault == static_cast<int>(Fault::Malformed) ? "malformed" : "oversized");
    connection.channel->SendRaw(raw, sizeof(raw));
    return true;
}

void RecorderServer::Serve(Connection& connection) {
    // A stalled recorder accepts a connection and leaves its first message (the login) unread.
    if (stalled_) {
        // Counted before the wait begins, so that ControlStalled can tell a test that this
        // connection is held.
        ++stalledControls_;
        const bool goOn = WaitWhileStalled(connection);
        --stalledControls_;
        if (!goOn) {
            return;
        }
    }
    RecMessage first;
    std::string error;
    IoStatus status = IoStatus::Timeout;
    // Waiting in slices lets a stop end the loop early; without one, 30000 / 50 = 600 empty slices
    // use up the time for a login.
    for (int waited = 0; status == IoStatus::Timeout && running_ && waited < kLoginWaitMs;
         waited += kSliceMs) {
        status = connection.channel->Receive(first, kSliceMs, kRecMaxPayloadBytes, &error,
                                             kMessageWaitMs);
    }
    if (status != IoStatus::Ok) {
        if (status != IoStatus::Closed && running_) {
            Log("connection closed before its first message: %s %s", IoStatusName(status),
                error.c_str());
        }
        return;
    }
    if (first.header.command == REC_CMD_LOGIN) {
        connection.kind = static_cast<int>(ConnectionKind::Control);
        ServeControl(connection, first);
        return;
    }
    if (first.header.command == REC_DATA_OPEN) {
        WireReader r(first.payload.data(), first.payload.size());
        std::uint32_t link = r.U32();
        // The payload must be exactly one 32-bit link id; a short or longer one is refused just
        // like an unknown id.
        bool known = r.ok() && r.remaining() == 0 && LinkIsLoggedIn(link);
        connection.channel->Send(REC_DATA_OPEN, first.header.sequence,
                                 known ? REC_OK : REC_ERR_NOT_LOGGED_IN, {});
        if (!known) {
            Log("data connection refused: unknown link id");
            return;
        }
        // Lets EndLinkData find this connection when its login ends.
        connection.linkId = link;
        RecMessage request;
        // A single wait of up to 10 s instead of slices, so Stop depends on the channel's shutdown
        // to cut it short.
        status = connection.channel->Receive(request, 10000, kRecMaxPayloadBytes, &error);
        if (status != IoStatus::Ok) {
            Log("data connection closed before its request: %s %s", IoStatusName(status),
                error.c_str());
            return;
        }
        switch (request.header.command) {
            case REC_DATA_LIVE:
                connection.kind = static_cast<int>(ConnectionKind::Live);
                ServeLive(connection, request);
                return;
            case REC_DATA_PLAYBACK:
                connection.kind = static_cast<int>(ConnectionKind::Playback);
                ServePlayback(connection, request);
                return;
            case REC_DATA_DOWNLOAD:
                connection.kind = static_cast<int>(ConnectionKind::Download);
                ServeDownload(connection, request);
                return;
            case REC_DATA_TALK:
                connection.kind = static_cast<int>(ConnectionKind::Talk);
                ServeTalk(connection, request);
                return;
            case REC_DATA_UPGRADE:
                connection.kind = static_cast<int>(ConnectionKind::Upgrade);
                if (upgrades_.Serve(*connection.channel, request, link, running_)) {
                    Log("firmware upload stored");
                } else {
                    Log("firmware upload refused or incomplete");
                }
                return;
            default:
                break;
        }
        connection.channel->Send(request.header.command, request.header.sequence,
                                 REC_ERR_UNKNOWN_COMMAND, {});
        Log("data connection of unknown kind 0x%04X refused", request.header.command);
        return;
    }
    connection.channel->Send(first.header.command, first.header.sequence, REC_ERR_NOT_LOGGED_IN,
                             {});
    Log("%s before login refused", CommandName(first.header.command));
}

bool RecorderServer::LinkIsLoggedIn(std::uint32_t linkId) {
    std::lock_guard<std::mutex> guard(lock_);
    // Zero stands for no link: connections start with it and ServeControl does not hand it out.
    return linkId != 0 && links_.count(linkId) != 0;
}

void RecorderServer::EndLinkData(std::uint32_t linkId) {
    std::lock_guard<std::mutex> guard(lock_);
    // The id goes first, under the same lock, so a later data-open with it is refused. The data
    // connections are only shut down here; their own threads notice and finish.
    links_.erase(linkId);
    for (auto& connection : connections_) {
        if (connection->linkId == linkId &&
            connection->kind != static_cast<int>(ConnectionKind::Control)) {
            connection->channel->Shutdown();
        }
    }
}

void RecorderServer::ServeControl(Connection& connection, const RecMessage& login) {
    MessageChannel& channel = *connection.channel;
    WireReader r(login.payload.data(), login.payload.size());
    std::string user = r.Text(kRecUserBytes);
    std::string password = r.Text(kRecPasswordBytes);
    // Two values that are not used, read so that the check for leftover bytes covers the whole
    // request.
    r.U32();
    r.U32();
    if (!r.ok() || r.remaining() != 0) {
        channel.Send(REC_CMD_LOGIN, login.header.sequence, REC_ERR_BAD_PARAMETER, {});
        Log("login refused: request of %zu bytes", login.payload.size());
        return;
    }
    LoginContext context;
    // Tested before the credentials, so a switched-off login is refused whatever the account and
    // leaves no failed login in the model's log.
    if (refuseLogins_) {
        ++refusedLogins_;
        channel.Send(REC_CMD_LOGIN, login.header.sequence, REC_ERR_REFUSED, {});
        Log("login refused: logins are switched off");
        return;
    }
    if (!model_.CheckLogin(user, password, &context.account)) {
        channel.Send(REC_CMD_LOGIN, login.header.sequence, REC_ERR_BAD_LOGIN, {});
        Log("login refused: bad credentials");
        model_.AddLog(2, "login failed");
        return;
    }
    {
        // One generator a thread: the servers' locks do not guard one shared by all of them.
        thread_local std::mt19937 random{std::random_device{}()};
        std::lock_guard<std::mutex> guard(lock_);
        do {
            // The upper half comes from a counter and the lower half is random: counter 1 with
            // random 0x3A7C gives 0x00013A7C. The upper half repeats after 65536 steps, hence the
            // check against the ids in use, and a zero result is drawn again.
            context.linkId = (++nextLink_ << 16) ^ (random() & 0xFFFF);
        } while (context.linkId == 0 || links_.count(context.linkId) != 0);
        links_.insert(context.linkId);
    }
    connection.linkId = context.linkId;
    // The link and its upgrade rights are recorded before the reply leaves, because the client may
    // open a data connection as soon as it has read the id.
    upgrades_.NoteLogin(context.linkId, context.account.mayConfigure);
    std::vector<std::uint8_t> reply;
    WireWriter w(reply);
    w.U32(context.linkId);
    w.U32(kRecProtocolVersion);
    w.U32(5000);
    EncodeDeviceInfo(model_.DeviceInfo(), reply);
    channel.Send(REC_CMD_LOGIN, login.header.sequence, REC_OK, reply);
    ++logins_;
    model_.AddLog(2, "login");
    Log("login accepted (link %08X)", context.linkId);

    int idleMs = 0;
    while (running_) {
        // Requests stay unread during a stall, and the idle count stands still, so a long stall
        // does not by itself use up the idle limit.
        if (stalled_) {
            ++stalledControls_;
            while (stalled_ && running_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            --stalledControls_;
            continue;
        }
        if (ApplyPendingFault(connection)) {
            continue;
        }
        RecMessage request;
        std::string error;
        IoStatus status =
            channel.Receive(request, kSliceMs, kMaxRequestBytes, &error, kMessageWaitMs);
        if (status == IoStatus::Timeout) {
            idleMs += kSliceMs;
            if (idleMs >= kIdleLimitMs) {
                Log("closing a login idle for %d ms", idleMs);
                break;
            }
            continue;
        }
        if (status != IoStatus::Ok) {
            // A close that follows our own shutdown of the channel is expected and goes unlogged.
            if (status != IoStatus::Closed || !channel.IsShutDown()) {
                Log("control connection closed: %s%s%s", IoStatusName(status),
                    error.empty() ? "" : ": ", error.c_str());
            }
            break;
        }
        idleMs = 0;
        if (request.header.command == REC_CMD_LOGOUT) {
            channel.Send(REC_CMD_LOGOUT, request.header.sequence, REC_OK, {});
            Log("logout (link %08X)", context.linkId);
            break;
        }
        // Pushes carry sequence 0, so an answer with that number could not be told from one; a
        // second login on the same connection is refused too.
        if (request.header.command == REC_CMD_LOGIN || request.header.sequence == 0) {
            channel.Send(request.header.command, request.header.sequence, REC_ERR_BAD_PARAMETER,
                         {});
            continue;
        }
        Reply answer = model_.Handle(context, request);
        if (answer.result != REC_OK) {
            answer.payload.clear();
        }
        std::uint16_t command = request.header.command;
        // Raises the leading record count, so a reply with 3 records announces 4. Failed searches
        // had their payload cleared above and are left alone by the size test.
        if (corruptSearches_ && command >= REC_CMD_FIND_DATES && command <= REC_CMD_FIND_TIMES &&
            answer.payload.size() >= 4) {
            StoreU32(answer.payload.data(), LoadU32(answer.payload.data()) + 1);
        }
        if (!context.alarms) {
            connection.alarms = false;  // no push follows the answer to a close
        }
        bool sent = channel.Send(request.header.command, request.header.sequence, answer.result,
                                 answer.payload);
        if (IsLoggedCommand(command)) {
            // Names and results only: payloads may carry accounts and passwords.
            Log("%s: result %u", CommandName(command), static_cast<unsigned>(answer.result));
        }
        // Switched on after the answer has gone out, so a push from another thread cannot arrive
        // ahead of the reply to the setup.
        connection.alarms = context.alarms;
        if (sent && request.header.command == REC_CMD_ALARM_SETUP && answer.result == REC_OK) {
            // A new alarm channel gets both current lists at once rather than waiting for the next
            // change. These two are not counted in alarmPushes_.
            channel.Send(REC_CMD_ALARM_PUSH, 0, 0, model_.AlarmMessage());
            channel.Send(REC_CMD_ALARM_PUSH, 0, 0, model_.RecordStatusMessage());
        }
        if (!sent) {
            break;
        }
    }
    // Each way out of the loop passes here, while the refusals further up return before a link
    // exists and have nothing to undo.
    model_.ForgetLogin(context.linkId);
    upgrades_.ForgetLogin(context.linkId);
    EndLinkData(context.linkId);
}

void RecorderServer::PushAlarms(std::uint16_t which) {
    std::vector<std::uint8_t> message =
        which == 0 ? model_.AlarmMessage() : model_.RecordStatusMessage();
    // Held across the sends, so that no connection is taken out of the list under the loop. A push
    // during a stall is dropped, not kept for later.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& connection : connections_) {
        if (!connection->done && connection->alarms && !stalled_) {
            connection->channel->Send(REC_CMD_ALARM_PUSH, 0, 0, message);
            ++alarmPushes_;
        }
    }
}

void RecorderServer::SetAlarms(std::vector<AlarmEntry> alarms) {
    // The model changes first because PushAlarms builds its message from the model.
    model_.SetAlarms(std::move(alarms));
    PushAlarms(0);
}

void RecorderServer::SetRecordStatus(std::vector<RecordStatusEntry> status) {
    model_.SetRecordStatus(std::move(status));
    PushAlarms(1);
}

void RecorderServer::ServeLive(Connection& connection, const RecMessage& request) {
    MessageChannel& channel = *connection.channel;
    WireReader r(request.payload.data(), request.payload.size());
    std::int32_t number = r.I32();
    std::int32_t kind = r.I32();
    r.U32();
    // The request is three 32-bit values: a channel counted from 0, the kind (0 main, 1 sub) and
    // one that is ignored.
    if (!r.ok() || r.remaining() != 0 || number < 0 || number >= model_.TotalChannels() ||
        (kind != 0 && kind != 1)) {
        channel.Send(REC_DATA_LIVE, request.header.sequence, REC_ERR_BAD_PARAMETER, {});
        Log("live request refused: channel index %d kind %d", number, kind);
        return;
    }
    // Counting first and testing afterwards keeps two simultaneous requests from both taking the
    // last place. With a limit of 2, the third request makes the count 3 and takes itself off
    // again.
    if (++liveStreams_ > model_.Options().maxStreams) {
        --liveStreams_;
        channel.Send(REC_DATA_LIVE, request.header.sequence, REC_ERR_BUSY, {});
        Log("live request refused: no free stream");
        return;
    }
    // Gives the place back on every return below. The refusal above has already done so itself,
    // which is why this starts after it.
    struct StreamCount {
        std::atomic<int>& count;
        ~StreamCount() { --count; }
    } streamCount{liveStreams_};
    // This reference keeps the clip alive while the frame pointers below point into it.
    const std::shared_ptr<const VideoClip> clip = model_.Options().liveClip;
    int width = clip ? clip->width : kind == 0 ? 704 : 352;
    int height = clip ? clip->height : kind == 0 ? 576 : 288;
    std::string error;
    // Frames carry and show the recorder's clock.
    auto now = [this] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(since).count() +
            model_.ClockOffsetSeconds() * 1000000);
    };
    VideoTimeline timeline(
        width, height, number, kind == 0,
        model_.Options().cameraLikeVideo ? VideoLook::kCamera : VideoLook::kPattern);
    // A stream starts at the beginning of the current second, with its key frame, as an
    // encoder with one group of pictures a second delivers it.
    std::uint64_t stamp = now() / 1000000 * 1000000;
    // Kept for repeated pictures, while stamp moves on. A stream asked for at 12.74 s starts at
    // 12.00 s, since the division drops the fraction.
    const std::uint64_t startStamp = stamp;
    // The first picture is made before the request is answered, so an encoder failure becomes a
    // refusal instead of an accepted stream without video.
    const EncodedFrame* first =
        clip ? &clip->frames.front()
             : timeline.FrameAt(static_cast<std::int64_t>(stamp), false, &error);
    if (!first) {
        channel.Send(REC_DATA_LIVE, request.header.sequence, REC_ERR_REFUSED, {});
        Log("live request refused: %s", error.c_str());
        return;
    }
    if (!channel.Send(REC_DATA_LIVE, request.header.sequence, REC_OK, {}) ||
        SendScripted(channel)) {
        return;
    }
    Log("live CH%02d %s stream started", number + 1, kind == 0 ? "main" : "sub");
    bool audio = number < model_.Options().audioChannels;
    RecFrameHeader frame{};
    frame.channel = static_cast<std::uint32_t>(number);
    frame.width = static_cast<std::uint32_t>(width);
    frame.height = static_cast<std::uint32_t>(height);
    frame.frameRate = kLiveFramesPerSecond;
    frame.streamFlags = kind == 0 ? kRecStreamFlagMain : kRecStreamFlagSub;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> message;
    // Fills in what differs between frames; the time stamp is the caller's to set beforehand.
    // Formats, video and audio share one sequence that starts at 1.
    auto send = [&](std::uint32_t type, const std::vector<std::uint8_t>& data, bool key) {
        frame.frameType = type;
        frame.dataLength = static_cast<std::uint32_t>(data.size());
        frame.keyFrame = key ? 1 : 0;
        message.clear();
        EncodeFrameHeader(frame, message);
        message.insert(message.end(), data.begin(), data.end());
        return channel.Send(REC_DATA_FRAME, ++sequence, 0, message);
    };
    // The format packets go ahead of the frames they describe and carry the first frame's time.
    frame.timestampUs = stamp;
    if (!send(REC_FRAME_VIDEO_FORMAT, VideoFormatPacket(width, height), false) ||
        (audio && !send(REC_FRAME_AUDIO_FORMAT, AudioFormatPacket(), false))) {
        return;
    }
    const std::uint64_t frameUs = 1000000 / kLiveFramesPerSecond;
    auto next = std::chrono::steady_clock::now();
    for (std::size_t index = 0; running_ && !channel.IsShutDown(); ++index) {
        if (stalled_) {
            ++stalledLiveStreams_;
            while (stalled_ && running_ && !channel.IsShutDown()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // Moves the schedule along with the stall. Otherwise a 2 s stall would be followed
                // by 50 overdue frames in one burst.
                next = std::chrono::steady_clock::now();
            }
            // Taken off before anything is sent again, so LiveStreamsStalled turns false before
            // the frame counters move.
            --stalledLiveStreams_;
        }
        if (ApplyPendingFault(connection)) {
            continue;
        }
        // With pacing on, a delay below 40 ms is absorbed by the wait that follows; a longer one
        // slows the stream.
        if (frameDelayMs_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frameDelayMs_));
        }
        if (paced_) {
            // The wait is for a point on a fixed 40 ms schedule, so time spent encoding and
            // sending does not add up to drift.
            std::this_thread::sleep_until(next);
            next += std::chrono::microseconds(frameUs);
        }
        // The default of -1 matches no frame. With a 2 s step at frame 50, frame 49 carries start
        // + 1.96 s and frame 50 carries the start time again; later frames go on from there.
        if (static_cast<int>(index) == clockStepFrame_.load()) {
            stamp -= clockStepUs_.load();
        }
        // Repeated pictures cycle through 50 frames: frame 53 shows the picture of start + 120000
        // us, while its own time stamp keeps running.
        const std::uint64_t shown =
            repeatPictures_ ? startStamp + index % (2 * kLiveFramesPerSecond) * frameUs : stamp;
        // A clip ignores the shown time and wraps by frame number, so frame 31 of a 30-frame clip
        // is its second picture.
        const EncodedFrame* encoded =
            index == 0 ? first
            : clip     ? &clip->frames[index % clip->frames.size()]
                       : timeline.FrameAt(static_cast<std::int64_t>(shown), false, &error);
        if (encoded == nullptr) {
            Log("live CH%02d: %s", number + 1, error.c_str());
            break;
        }
        // The audio frame sent after the picture reuses this stamp, so the two share one time.
        frame.timestampUs = stamp;
        stamp += frameUs;
        if (!send(REC_FRAME_VIDEO, encoded->data, encoded->key)) {
            break;
        }
        ++framesSent_;
        if (audio) {
            if (!send(REC_FRAME_AUDIO, AudioToneFrame(), false)) {
                break;
            }
            ++liveAudioFramesSent_;
        }
        // Read anew for each frame, so a change reaches running streams. A limit of 3 ends the
        // stream after frames 0, 1 and 2, with the last one's audio already sent.
        int limit = streamFrameLimit_;
        if (limit > 0 && index + 1 >= static_cast<std::size_t>(limit)) {
            break;
        }
    }
    Log("live CH%02d stream ended", number + 1);
}

}  // namespace devsim
