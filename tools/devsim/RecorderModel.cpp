/*
 * Simulates a video recorder's command interface from state held in memory. Handle dispatches on
 * the command code and answers inline or through a helper; malformed or refused requests get a
 * bare result code, the others read or change the model. Settings are raw byte blocks keyed by id
 * in two maps, current and default, and the account list is mirrored into the current users block.
 * The mutex lock_ guards accounts, blocks, logs and recorded requests; StoreBlock, SyncUsersBlock
 * and AccountsOfUsersTable take no lock and rely on a caller that holds it. Tests steer the model
 * through setters and inspect it through getters that return copies.
 */
#include "devsim/RecorderModel.h"

#include "corvane/IpcConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "corvane/ByteOrder.h"
#include "corvane/DvrConfig.h"
#include "devsim/ConfigDefaults.h"
#include "devsim/SecretFields.h"

namespace devsim {

using namespace corvane;

namespace {

// First word of a settings backup. LoadConfigFile rejects a payload that starts with anything
// else, so changing it makes backups taken earlier unloadable.
constexpr std::uint32_t kConfigFileMagic = 0x43534456;  // "VDSC"
// The configuration holder while a test says another client holds it.
constexpr std::uint32_t kHeldElsewhere = 0xFFFFFFFF;
// Start value for each channel and the fixed answer to the default-effect query, so setting or
// saving an effect never changes what counts as the default.
constexpr std::array<std::uint32_t, 5> kDefaultEffect = {128, 128, 128, 128, 128};

// Builds a reply that carries a result code and no data. Handlers that answer with data create a
// Reply themselves, leave its result as constructed and fill the payload.
Reply Result(std::uint8_t result) {
    Reply reply;
    reply.result = result;
    return reply;
}

// Consumes eight bytes: second, minute, hour, one ignored byte, day, month, 16-bit year. Month and
// year go straight into struct tm, so months count from 0 and years from 1900. The bytes for 0,
// 30, 12, ignored, 5, 0, 124 mean 5 January 2024 12:30:00 UTC and give 1704457800.
std::uint32_t QvTimeToUnix(WireReader& r) {
    struct tm fields {};
    fields.tm_sec = r.U8();
    fields.tm_min = r.U8();
    fields.tm_hour = r.U8();
    r.U8();
    fields.tm_mday = r.U8();
    fields.tm_mon = r.U8();
    fields.tm_year = r.U16();
    // Day 0 means no time was given, and FindLog treats the resulting 0 as an open bound. timegm
    // would instead normalise day 0 to the last day of the previous month. All eight bytes are
    // already read here, so the reader stands at the next field either way.
    if (fields.tm_mday == 0) {
        return 0;
    }
    // timegm reads the fields as UTC, matching gmtime_r in the opposite direction, so the host's
    // time zone has no influence on log times.
    return static_cast<std::uint32_t>(timegm(&fields));
}

// Writes the same eight-byte layout that QvTimeToUnix reads, with 0 in the ignored byte, the month
// counted from 0 and the year from 1900.
void UnixToQvTime(std::uint32_t seconds, WireWriter& w) {
    std::time_t value = seconds;
    struct tm fields {};
    gmtime_r(&value, &fields);
    w.U8(static_cast<std::uint8_t>(fields.tm_sec));
    w.U8(static_cast<std::uint8_t>(fields.tm_min));
    w.U8(static_cast<std::uint8_t>(fields.tm_hour));
    w.U8(0);
    w.U8(static_cast<std::uint8_t>(fields.tm_mday));
    w.U8(static_cast<std::uint8_t>(fields.tm_mon));
    w.U16(static_cast<std::uint16_t>(fields.tm_year));
}

}  // namespace

namespace {

// The channel count given inside the recording options is replaced by the recorder's own, extra
// channels included, so both parts agree on valid channel numbers. A now of 0 means the host
// clock; another value is passed on unchanged.
RecordingOptions RecordingsOf(const RecorderOptions& options) {
    RecordingOptions recordings = options.recordings;
    recordings.channels = options.channels + options.extraChannels;
    if (recordings.now == 0) {
        recordings.now = static_cast<std::int64_t>(std::time(nullptr));
    }
    return recordings;
}

// Clamps a 64-bit time into the 32-bit wire field. A plain cast would wrap: -5 would become
// 4294967291, while here it becomes 0, and values above 0xFFFFFFFF stay at that maximum.
std::uint32_t Seconds(std::int64_t time) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(time, 0, 0xFFFFFFFF));
}

// Puts a four-byte count in front of records that are already encoded, since the count is known
// only once the search is done. The caller must pass the number of records really present in
// items; nothing here compares the two.
Reply CountedList(std::uint32_t count, std::vector<std::uint8_t> items) {
    Reply reply;
    reply.payload = std::move(items);
    reply.payload.insert(reply.payload.begin(), 4, 0);
    StoreU32(reply.payload.data(), count);
    return reply;
}

bool Listed(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The parameter is moved from in the first initialiser, so the others read options_ instead.
// Members are initialised in the order the class declares them, which means options_ has to stay
// declared before recordings_ and accounts_.
RecorderModel::RecorderModel(RecorderOptions options)
    : options_(std::move(options)),
      recordings_(RecordingsOf(options_)),
      accounts_(options_.accounts) {
    // The current blocks start as a copy of the defaults. Only the current users block is then
    // filled from the accounts, so the default one stays as it was built. No lock is needed while
    // no other thread can know the object.
    defaults_ = BuildDefaultBlocks(options_);
    current_ = defaults_;
    SyncUsersBlock();
    // Handle indexes both effect vectors after checking a channel against TotalChannels() alone,
    // so their length has to match it.
    effects_.assign(static_cast<std::size_t>(TotalChannels()), kDefaultEffect);
    savedEffects_ = effects_;
    logs_.push_back({1, static_cast<std::uint32_t>(std::time(nullptr)), "power on"});
}

// Reads options_ only, which does not change after construction, and therefore takes no lock.
// Counts are narrowed to one byte each, so they have to stay below 256.
RecDeviceInfo RecorderModel::DeviceInfo() const {
    RecDeviceInfo info{};
    info.channelCount = static_cast<std::uint8_t>(options_.channels);
    info.audioChannelCount = static_cast<std::uint8_t>(options_.audioChannels);
    info.alarmInputCount = static_cast<std::uint8_t>(options_.alarmInputs);
    info.alarmOutputCount = static_cast<std::uint8_t>(options_.alarmOutputs);
    info.diskCount = 1;
    info.extraChannelCount = static_cast<std::uint8_t>(options_.extraChannels);
    info.deviceTypeCode = options_.deviceTypeCode;
    // The modulo keeps the last group at four digits: 16 channels, no extra ones and serial number
    // 12345 give DEVSIM-0016-00-2345. snprintf cuts to the field size and keeps the terminating
    // zero, here and for the texts below.
    std::snprintf(info.serialNumber, sizeof(info.serialNumber), "DEVSIM-%04d-%02d-%04d",
                  options_.channels, options_.extraChannels, options_.serialNumber % 10000);
    std::snprintf(info.deviceName, sizeof(info.deviceName), "%s", options_.name.c_str());
    std::snprintf(info.firmwareVersion, sizeof(info.firmwareVersion), "devsim 1.0");
    std::snprintf(info.hardwareVersion, sizeof(info.hardwareVersion), "sim-x86");
    info.videoStandardMask = 3;
    return info;
}

// Needs an exact match of name and password and returns the first such account. The account
// pointer is optional, and what it points to stays untouched when the login fails.
bool RecorderModel::CheckLogin(const std::string& user, const std::string& password,
                               Account* account) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& candidate : accounts_) {
        if (candidate.user == user && candidate.password == password) {
            if (account) {
                *account = candidate;
            }
            return true;
        }
    }
    return false;
}

// Appends without comparing names with existing accounts. The users block is brought up to date
// under the same lock, so no reader sees the new account in one place and not in the other.
void RecorderModel::AddAccount(const Account& account) {
    std::lock_guard<std::mutex> guard(lock_);
    accounts_.push_back(account);
    SyncUsersBlock();
}

// Copies the account list into the users block, account i into record i. A record keeps its other
// bytes as long as its name still matches, so fields a client wrote survive; records past the last
// account are emptied except for their size word. Accounts beyond the number of records do not
// appear in the block. Does nothing if the block has been removed.
void RecorderModel::SyncUsersBlock() {
    auto found = current_.find(DVR_CFG_USERS);
    if (found == current_.end()) {
        return;
    }
    std::vector<std::uint8_t>& block = found->second;
    // Rounds down, so a block of odd length set through SetBlock is only touched in whole records.
    const std::size_t records = block.size() / kDvrUserItemBytes;
    for (std::size_t i = 0; i < records; ++i) {
        std::uint8_t* record = block.data() + i * kDvrUserItemBytes;
        if (i >= accounts_.size()) {
            std::memset(record, 0, kDvrUserItemBytes);
            StoreU32(record, kDvrUserItemBytes);
            continue;
        }
        const Account& account = accounts_[i];
        // A different name means the record belonged to another account, so it is cleared instead
        // of passing its settings on. When admin and guest shrink to guest alone, record 0 still
        // says admin and is rebuilt for guest, and record 1 is emptied. strnlen bounds the read
        // because a name may fill all 132 bytes without a terminator.
        if (std::string(reinterpret_cast<const char*>(record + 24),
                        strnlen(reinterpret_cast<const char*>(record + 24), 132)) != account.user) {
            std::memset(record, 0, kDvrUserItemBytes);
            StoreU32(record, kDvrUserItemBytes);
            StoreU32(record + 4, 1);
            std::snprintf(reinterpret_cast<char*>(record + 24), 33, "%s", account.user.c_str());
        }
        // Written even when the record is kept, because SetUsers can change the level of an
        // account whose name stays the same.
        StoreU32(record + 12, account.level);
        // Passwords are never handed out.
        std::memset(record + 156, 0, 132);
    }
}

// Turns a raw users table into an account list without changing the model; trailing bytes short of
// a whole record are ignored. The table has no room for rights or mayConfigure as the model holds
// them, so these come from the present account of the same name. A new name keeps what a fresh
// Account contains. An empty result tells SetConfig to reject the table.
std::vector<Account> RecorderModel::AccountsOfUsersTable(const std::uint8_t* data,
                                                         std::size_t length) const {
    std::vector<Account> accounts;
    for (std::size_t offset = 0; offset + kDvrUserItemBytes <= length;
         offset += kDvrUserItemBytes) {
        const char* name = reinterpret_cast<const char*>(data + offset + 24);
        const char* password = reinterpret_cast<const char*>(data + offset + 156);
        Account account;
        account.user.assign(name, strnlen(name, 132));
        // The first nameless record ends the table, so accounts after a gap are dropped. SetUsers
        // differs here: it skips blank records and goes on.
        if (account.user.empty()) {
            break;
        }
        account.password.assign(password, strnlen(password, 132));
        account.level = LoadU32(data + offset + 12);
        for (const Account& old : accounts_) {
            if (old.user == account.user) {
                // The users block is handed out without passwords, so a client that reads the
                // table and writes it back sends empty ones. Empty therefore means unchanged.
                if (account.password.empty()) {
                    account.password = old.password;
                }
                account.rights = old.rights;
                account.mayConfigure = old.mayConfigure;
            }
        }
        accounts.push_back(account);
    }
    return accounts;
}

// Frees the configuration hold of a link that ended without REC_CMD_EXIT_CONFIG; otherwise other
// links would keep getting REC_ERR_BUSY. A link that is not the holder changes nothing.
void RecorderModel::ForgetLogin(std::uint32_t linkId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (configHolder_ == linkId) {
        configHolder_ = 0;
    }
}

// Drops the oldest entry once the log is full, so its length stays within kMaxLogEntries. The time
// stamp follows the simulated clock: host time plus the offset left by REC_CMD_SET_TIME.
void RecorderModel::AddLog(std::uint32_t type, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    if (logs_.size() >= kMaxLogEntries) {
        logs_.erase(logs_.begin());
    }
    logs_.push_back(
        {type, static_cast<std::uint32_t>(std::time(nullptr) + clockOffsetSeconds_), text});
}

// Answers one request. Cases lock for themselves, usually after checking the payload, and the
// locking helpers do so on their own; a case must not hold lock_ while calling such a helper,
// because std::mutex is not recursive. The login context belongs to the calling connection and is
// changed by the alarm and password commands.
Reply RecorderModel::Handle(LoginContext& login, const RecMessage& request) {
    const auto& payload = request.payload;
    WireReader r(payload.data(), payload.size());
    switch (request.header.command) {
        case REC_CMD_HEARTBEAT:
            return Result(payload.empty() ? REC_OK : REC_ERR_BAD_PARAMETER);
        case REC_CMD_GET_DEVICE_INFO: {
            Reply reply;
            EncodeDeviceInfo(DeviceInfo(), reply.payload);
            return reply;
        }
        case REC_CMD_GET_DEVICE_STATUS: {
            Reply reply;
            WireWriter(reply.payload).U32(1);
            return reply;
        }
        case REC_CMD_ENTER_CONFIG: {
            if (!login.account.mayConfigure) {
                return Result(REC_ERR_NO_RIGHT);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Zero means nobody holds the configuration, so link ids have to be nonzero. The
            // holder may enter again. If link 7 holds it, link 9 is told busy until 7 exits or
            // ForgetLogin(7) runs.
            if (configHolder_ != 0 && configHolder_ != login.linkId) {
                return Result(REC_ERR_BUSY);
            }
            configHolder_ = login.linkId;
            return Result(REC_OK);
        }
        case REC_CMD_EXIT_CONFIG: {
            std::lock_guard<std::mutex> guard(lock_);
            // A link that is not the holder still gets REC_OK, but the real holder keeps its hold.
            if (configHolder_ == login.linkId) {
                configHolder_ = 0;
            }
            return Result(REC_OK);
        }
        case REC_CMD_GET_CONFIG:
            return GetConfig(request);
        case REC_CMD_SET_CONFIG:
            return SetConfig(login, request);
        case REC_CMD_GET_IPC_CONFIG: {
            std::uint32_t id = r.U32();
            if (!r.ok() || r.remaining() != 0) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            // Checked before the stored blocks, so a refused id stays refused even after a write
            // under another id has stored data for it.
            if (Listed(options_.refusedIpcConfigIds, id)) {
                return Result(REC_ERR_REFUSED);
            }
            std::lock_guard<std::mutex> guard(lock_);
            auto found = ipcBlocks_.find(id);
            if (found != ipcBlocks_.end()) {
                Reply reply;
                // A copy, so withholding the secrets for this reply leaves them in the stored
                // block, where later writes need them.
                reply.payload = found->second;
                WithholdSecrets(CameraConfigSecretFields(), id, reply.payload);
                return reply;
            }
            // Every block the camera pages read, until written: zeros after its own size.
            const IpcConfigSize* known = FindIpcConfig(id);
            // The reply starts with a four-byte size word, so a block smaller than that cannot be
            // answered. A known size of 64 gives 64 bytes whose first word is 64 and whose rest is
            // zero.
            if (known == nullptr || known->bytes < 4 || IsIpcWriteOnly(id)) {
                return Result(REC_ERR_NOT_FOUND);
            }
            Reply reply;
            reply.payload.assign(known->bytes, 0);
            StoreU32(reply.payload.data(), known->bytes);
            return reply;
        }
        case REC_CMD_SET_IPC_CONFIG: {
            std::uint32_t id = r.U32();
            // Read only to get to the size behind it. The value is dropped, so camera blocks are
            // kept per id and nothing finer.
            r.I32();
            std::uint32_t size = r.U32();
            if (!login.account.mayConfigure) {
                return Result(REC_ERR_NO_RIGHT);
            }
            // The stated size has to match the remaining bytes exactly, which is what makes the
            // copy from r.current() below stay inside the payload. An empty body is accepted only
            // for ids that are commands without data.
            if (!r.ok() || r.remaining() != size || (size == 0 && !IsIpcCommandWithoutData(id))) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            if (Listed(options_.refusedIpcConfigIds, id)) {
                return Result(REC_ERR_REFUSED);
            }
            std::lock_guard<std::mutex> guard(lock_);
            std::vector<std::uint8_t> bytes(r.current(), r.current() + size);
            // Some blocks are written under one id and read under another. Storing under the read
            // id lets a later REC_CMD_GET_IPC_CONFIG return what was written; ids without such a
            // counterpart are stored under their own. Secrets from the previous block are merged
            // into a separate copy, because the request bytes are still needed unmodified.
            if (std::uint32_t readId = IpcConfigReadIdOf(id); readId != 0) {
                std::vector<std::uint8_t> kept = bytes;
                if (auto stored = ipcBlocks_.find(readId); stored != ipcBlocks_.end()) {
                    KeepSecrets(CameraConfigSecretFields(), readId, kept, stored->second);
                }
                ipcBlocks_[readId] = std::move(kept);
            } else {
                ipcBlocks_[id] = bytes;
            }
            // Records the id and bytes as they were sent, before any merging, so tests see the
            // real request. The bytes are moved, so this has to come after the stores above.
            ipcWrites_.push_back({id, std::move(bytes)});
            return Result(REC_OK);
        }
        case REC_CMD_GET_CONFIG_FILE:
            return ConfigFile();
        case REC_CMD_SET_CONFIG_FILE:
            if (!login.account.mayConfigure) {
                return Result(REC_ERR_NO_RIGHT);
            }
            return LoadConfigFile(request);
        case REC_CMD_MODIFY_PASSWORD:
            return ModifyPassword(login, request);
        case REC_CMD_GET_ALL_USERS:
            return Users();
        case REC_CMD_SET_ALL_USERS:
            if (!login.account.mayConfigure) {
                return Result(REC_ERR_NO_RIGHT);
            }
            return SetUsers(request);
        case REC_CMD_SYNC_TIME: {
            std::string server = r.Text(kTimeServerBytes);
            if (!r.ok() || r.remaining() != 0 || server.empty()) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Only remembered for LastTimeServer; the simulated clock is not adjusted.
            timeServer_ = server;
            return Result(REC_OK);
        }
        case REC_CMD_SET_TIME: {
            std::uint64_t seconds = r.U64();
            // The field is 64 bits wide, but log times are kept in 32 bits, so larger values are
            // rejected.
            if (!r.ok() || r.remaining() != 0 || seconds > 0xFFFFFFFFull) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Keeping the difference instead of the time lets the simulated clock run on. Setting
            // 1000 while the host says 400 stores 600, and an entry logged 50 seconds later is
            // stamped 1050.
            clockOffsetSeconds_ = static_cast<std::int64_t>(seconds) - std::time(nullptr);
            return Result(REC_OK);
        }
        case REC_CMD_FIND_LOG:
            return FindLog(request);
        case REC_CMD_GET_DISK_INFO: {
            Reply reply;
            reply.payload.assign(kDiskInfoBytes, 0);
            std::uint8_t* info = reply.payload.data();
            StoreU32(info, 1);
            info[10] = 1;
            info[11] = 1;
            std::memcpy(info + 12, "sda", 3);
            // 500 GiB, or 0x7D00000000. The loops write it lowest byte first whatever the host's
            // byte order, so byte 28 becomes 0x7D. It appears at offsets 24 and 40, and half of it
            // at 48, so the reply must have at least 56 bytes.
            std::uint64_t total = 500ull << 30;
            for (int i = 0; i < 8; ++i) {
                info[24 + i] = static_cast<std::uint8_t>(total >> (8 * i));
            }
            info[32] = 1;  // partition 1: record, in use
            info[34] = 2;
            for (int i = 0; i < 8; ++i) {
                info[40 + i] = static_cast<std::uint8_t>(total >> (8 * i));
                info[48 + i] = static_cast<std::uint8_t>((total / 2) >> (8 * i));
            }
            return reply;
        }
        case REC_CMD_FORMAT_DISK: {
            if (!login.account.mayConfigure) {
                return Result(REC_ERR_NO_RIGHT);
            }
            if (payload.size() != kDiskFormatBytes) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Starts the progress counter that REC_CMD_FORMAT_STATUS reports. The recordings are
            // left as they are.
            formatProgress_ = 0;
            return Result(REC_OK);
        }
        case REC_CMD_FORMAT_STATUS: {
            std::lock_guard<std::mutex> guard(lock_);
            // Negative can only mean that no format was requested yet, since a format sets 0 and
            // polling only adds to it.
            if (formatProgress_ < 0) {
                return Result(REC_ERR_REFUSED);
            }
            Reply reply;
            WireWriter w(reply.payload);
            w.U32(static_cast<std::uint32_t>(formatProgress_));
            w.U32(0);
            // Progress advances with each poll and not with time, after the old value is written:
            // successive polls report 0, 50, 100 and then 100 again. The result is the same
            // however fast a client asks.
            if (formatProgress_ < 100) {
                formatProgress_ += 50;
            }
            return reply;
        }
        case REC_CMD_GET_VIDEO_EFFECT:
        case REC_CMD_GET_DEFAULT_VIDEO_EFFECT: {
            std::int32_t channel = r.I32();
            if (!r.ok() || r.remaining() != 0 || channel < 0 || channel >= TotalChannels()) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // The default query ignores which channel is named, but a channel out of range is
            // still rejected above. The reference stays valid because the lock is held until the
            // values are written.
            const auto& values = request.header.command == REC_CMD_GET_VIDEO_EFFECT
                                     ? effects_[static_cast<std::size_t>(channel)]
                                     : kDefaultEffect;
            Reply reply;
            WireWriter w(reply.payload);
            for (std::uint32_t value : values) {
                w.U32(value);
            }
            return reply;
        }
        case REC_CMD_SET_VIDEO_EFFECT:
        case REC_CMD_SAVE_VIDEO_EFFECT: {
            std::int32_t channel = r.I32();
            std::array<std::uint32_t, 5> values{};
            for (auto& value : values) {
                value = r.U32();
            }
            if (!r.ok() || r.remaining() != 0 || channel < 0 || channel >= TotalChannels()) {
                return Result(REC_ERR_BAD_PARAMETER);
            }
            std::lock_guard<std::mutex> guard(lock_);
            effects_[static_cast<std::size_t>(channel)] = values;
            // Setting changes only the live values; saving changes the live and the saved ones.
            // Effect and SavedEffect let a test tell the two commands apart.
            if (request.header.command == REC_CMD_SAVE_VIDEO_EFFECT) {
                savedEffects_[static_cast<std::size_t>(channel)] = values;
            }
            return Result(REC_OK);
        }
        case REC_CMD_PTZ_CONTROL:
        case REC_CMD_PTZ_PRESET:
        case REC_CMD_PTZ_CRUISE:
        case REC_CMD_PTZ_TRACK:
        case REC_CMD_PTZ_AUTO_SCAN:
            return Ptz(request.header.command, request);
        case REC_CMD_PTZ_SET_CRUISE:
            return SetCruise(request);
        case REC_CMD_PTZ_AUTO_SPEED:
            return Result(payload.size() == 4 ? REC_OK : REC_ERR_BAD_PARAMETER);
        case REC_CMD_ALARM_SETUP:
            // Just a flag on this login. AlarmMessage builds its bytes without looking at it, so
            // whoever sends the messages has to consult it.
            login.alarms = true;
            return Result(REC_OK);
        case REC_CMD_ALARM_CLOSE:
            login.alarms = false;
            return Result(REC_OK);
        case REC_CMD_FIND_DATES:
        case REC_CMD_FIND_FILES:
        case REC_CMD_FIND_EVENTS:
        case REC_CMD_FIND_TIMES:
            return FindRecords(request);
        case REC_CMD_LOCK_FILES:
        case REC_CMD_UNLOCK_FILES:
        case REC_CMD_DELETE_FILES:
            return FileOperation(login, request);
        default:
            return Result(REC_ERR_UNKNOWN_COMMAND);
    }
}

// Runs the four recording searches. Each loop encodes its records one after another and counts
// them, then CountedList puts the count in front. A search without hits is a success with a count
// of 0.
Reply RecorderModel::FindRecords(const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::uint16_t command = request.header.command;
    std::vector<std::uint8_t> items;
    std::uint32_t count = 0;
    if (command == REC_CMD_FIND_DATES) {
        if (!request.payload.empty()) {
            return Result(REC_ERR_BAD_PARAMETER);
        }
        for (const RecordDate& date : recordings_.FindDates()) {
            if (count == kMaxSearchRecords) {
                break;
            }
            EncodeDate({static_cast<std::uint8_t>(date.day), static_cast<std::uint8_t>(date.month),
                        static_cast<std::uint16_t>(date.year)},
                       items);
            ++count;
        }
        return CountedList(count, std::move(items));
    }
    std::int32_t channel = r.I32();
    // Only the event search has a type mask between channel and start time. Its payload is
    // therefore 16 bytes and that of the file and time searches 12; reading the mask conditionally
    // keeps the two times at their right places, and the check below rejects the wrong length.
    std::uint32_t typeMask = command == REC_CMD_FIND_EVENTS ? r.U32() : kRecordTypeAll;
    std::uint32_t start = r.U32();
    std::uint32_t end = r.U32();
    if (!r.ok() || r.remaining() != 0 || channel < 0 || channel >= TotalChannels()) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    if (command == REC_CMD_FIND_FILES) {
        for (const RecordFile& file : recordings_.FindFiles(channel, start, end)) {
            // Longer results are cut off without a sign in the reply, so the count gives the
            // records sent and not the matches found. The other searches do the same.
            if (count == kMaxSearchRecords) {
                break;
            }
            EncodeFileRecord({channel, file.locked ? 1u : 0u, Seconds(file.start),
                              Seconds(file.end), file.fileId, file.sizeBytes, file.type},
                             items);
            ++count;
        }
    } else if (command == REC_CMD_FIND_EVENTS) {
        for (const RecordEvent& event : recordings_.FindEvents(channel, typeMask, start, end)) {
            if (count == kMaxSearchRecords) {
                break;
            }
            EncodeEventRecord({channel, Seconds(event.start), Seconds(event.end), event.type},
                              items);
            ++count;
        }
    } else {
        for (const RecordSpan& span : recordings_.FindTimes(channel, start, end)) {
            if (count == kMaxSearchRecords) {
                break;
            }
            EncodeTimeRecord({channel, Seconds(span.start), Seconds(span.end)}, items);
            ++count;
        }
    }
    return CountedList(count, std::move(items));
}

// Locks, unlocks or deletes a batch of recordings named by channel, start and end. A failed file
// does not stop the batch or fail the reply; each file has its own result word.
Reply RecorderModel::FileOperation(const LoginContext& login, const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t count = r.U32();
    // The upper limit on count is tested before the multiplication, so a huge count is rejected
    // before its product is compared with the payload length.
    if (!r.ok() || count == 0 || count > kMaxFileOperationFiles ||
        r.remaining() != count * kRecTimeRecordBytes) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    // Changing what the disks hold is a write, like a configuration change.
    if (!login.account.mayConfigure) {
        return Result(REC_ERR_NO_RIGHT);
    }
    std::vector<std::uint8_t> results;
    WireWriter w(results);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t channel = r.I32();
        std::int64_t start = r.U32();
        std::int64_t end = r.U32();
        FileOperationResult done = FileOperationResult::NotFound;
        if (request.header.command == REC_CMD_LOCK_FILES) {
            done = recordings_.LockFile(channel, start, end);
        } else if (request.header.command == REC_CMD_UNLOCK_FILES) {
            done = recordings_.UnlockFile(channel, start, end);
        } else {
            done = recordings_.DeleteFile(channel, start, end);
        }
        // Results follow the order of the request and carry no file name, so clients match them by
        // position. Three files give a payload of 16 bytes: the count and three words.
        w.U32(done == FileOperationResult::Done     ? REC_FILE_DONE
              : done == FileOperationResult::Locked ? REC_FILE_LOCKED
                                                    : REC_FILE_NOT_FOUND);
    }
    return CountedList(count, std::move(results));
}

// Reads a settings block. Flag 0 selects the current values and 1 the defaults. Channel -1 returns
// the whole block behind a 12-byte header with id, item count, item size and total length; channel
// 0 or higher returns that one item without a header.
Reply RecorderModel::GetConfig(const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t id = r.U32();
    std::int32_t channel = r.I32();
    std::uint32_t flag = r.U32();
    if (!r.ok() || r.remaining() != 0 || flag > 1) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    const DvrConfigGeometry* geometry = FindDvrConfig(id);
    if (!geometry || Listed(options_.unservedConfigIds, id)) {
        return Result(REC_ERR_NOT_FOUND);
    }
    // Lets a test meet a successful reply that is too short: eight bytes, less than the 12-byte
    // header of a whole block. It comes before the channel check, so the channel does not matter.
    if (Listed(options_.shortReplyConfigIds, id)) {
        Reply reply;
        WireWriter w(reply.payload);
        w.U32(id);
        w.U32(0);
        return reply;
    }
    std::uint32_t count = BlockItemCount(*geometry, options_);
    std::uint32_t size = BlockItemBytes(*geometry, options_);
    // Only -1 stands for the whole block, so -2 is rejected. The sign is tested first, because a
    // negative channel cast to unsigned would become a huge number.
    if (channel < -1 || (channel >= 0 && static_cast<std::uint32_t>(channel) >= count)) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(lock_);
    const auto& blocks = flag == 0 ? current_ : defaults_;
    auto found = blocks.find(id);
    if (found == blocks.end()) {
        return Result(REC_ERR_NOT_FOUND);
    }
    // Works on a copy, because the secrets must remain in the model. They are withheld before the
    // item is cut out, so single-item replies are covered as well.
    std::vector<std::uint8_t> block = found->second;
    WithholdSecrets(RecorderSecretFields(), id, block, size);
    Reply reply;
    WireWriter w(reply.payload);
    if (channel < 0) {
        w.U16(static_cast<std::uint16_t>(id));
        w.U16(static_cast<std::uint16_t>(count));
        w.U16(static_cast<std::uint16_t>(size));
        w.U16(0);
        w.U32(static_cast<std::uint32_t>(block.size()));
        w.Bytes(block.data(), block.size());
    } else {
        // A block a test set may be shorter than the geometry says.
        const std::size_t offset = static_cast<std::size_t>(channel) * size;
        // With 100-byte items, channel 2 needs bytes 200 to 299; a block of 250 bytes is answered
        // as not found.
        if (offset + size > block.size()) {
            return Result(REC_ERR_NOT_FOUND);
        }
        w.Bytes(block.data() + offset, size);
    }
    return reply;
}

// Writes into a current block and returns false, with nothing changed, if the data does not fit.
// Three forms are accepted: one item for a channel of 0 or higher, the whole block for a negative
// channel, and for presets and cruises also a single item with a negative channel that names its
// own position.
bool RecorderModel::StoreBlock(std::uint32_t id, std::int32_t channel, const std::uint8_t* data,
                               std::size_t length) {
    const DvrConfigGeometry* geometry = FindDvrConfig(id);
    if (!geometry) {
        return false;
    }
    std::uint32_t count = BlockItemCount(*geometry, options_);
    std::uint32_t size = BlockItemBytes(*geometry, options_);
    auto found = current_.find(id);
    if (found == current_.end()) {
        return false;
    }
    auto& block = found->second;
    std::size_t offset = 0;
    if (channel >= 0) {
        if (static_cast<std::uint32_t>(channel) >= count || length != size) {
            return false;
        }
        offset = static_cast<std::size_t>(channel) * size;
    } else if (length == block.size()) {
        offset = 0;
    } else if ((id == DVR_CFG_PTZ_PRESETS || id == DVR_CFG_PTZ_CRUISES) && length == size) {
        // The item carries its position in the word at byte 8. With 5136-byte items, a 3 there
        // places the data at offset 15408.
        std::uint32_t named = LoadU32(data + 8);
        if (named >= count) {
            return false;
        }
        offset = static_cast<std::size_t>(named) * size;
    } else {
        return false;
    }
    // The checks above use the geometry, but SetBlock may have stored a shorter block, so the real
    // length is compared before anything is read or copied.
    if (offset + length > block.size()) {
        return false;
    }
    // Clients receive blocks without secrets and send them back that way. KeepSecrets gets the
    // same byte range of the old block to compare with, so it has to run before the memcpy
    // overwrites that range.
    std::vector<std::uint8_t> written(data, data + length);
    KeepSecrets(
        RecorderSecretFields(), id, written,
        std::vector<std::uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(offset),
                                  block.begin() + static_cast<std::ptrdiff_t>(offset + length)),
        size);
    std::memcpy(block.data() + offset, written.data(), length);
    if (id == DVR_CFG_SYSTEM) {
        // Pages mark the fields they changed with +10000; the recorder keeps plain values.
        for (std::size_t field : {4, 12, 20, 28, 32}) {
            std::uint32_t value = LoadU32(block.data() + field);
            // A marked 10001 is stored as 1, while a plain 1 stays as it is.
            if (value >= 10000) {
                StoreU32(block.data() + field, value - 10000);
            }
        }
    }
    return true;
}

// Handles a settings write: parse, check the right to configure, record the attempt, apply the
// refusals a test can arrange, then store. The order decides which error a client sees when
// several apply.
Reply RecorderModel::SetConfig(const LoginContext& login, const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t id = r.U32();
    std::int32_t channel = r.I32();
    std::uint32_t length = r.U32();
    if (!r.ok() || length == 0 || r.remaining() != length) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    if (!login.account.mayConfigure) {
        return Result(REC_ERR_NO_RIGHT);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Recorded before the refusals below, so tests also see well-formed writes that were turned
    // down. Malformed requests and those from accounts without the right to configure are not
    // recorded.
    configWrites_.push_back({id, channel, {r.current(), r.current() + length}, false});
    // Entering configuration first is not required: the write is refused only while a different
    // link holds it.
    if (configHolder_ != 0 && configHolder_ != login.linkId) {
        return Result(REC_ERR_BUSY);
    }
    if (!FindDvrConfig(id)) {
        return Result(REC_ERR_NOT_FOUND);
    }
    if (Listed(options_.readOnlyConfigIds, id) || refusedWrites_.count(id) != 0) {
        return Result(REC_ERR_NO_RIGHT);
    }
    std::vector<Account> accounts;
    if (id == DVR_CFG_USERS) {
        // Parsed before the block is stored, so an unusable table changes nothing. A single-item
        // write passes length 0, yields no accounts and is rejected, which means the users table
        // can only be written whole.
        accounts = AccountsOfUsersTable(r.current(), channel < 0 ? length : 0);
        if (accounts.empty()) {
            return Result(REC_ERR_BAD_PARAMETER);
        }
    }
    if (!StoreBlock(id, channel, r.current(), length)) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    if (id == DVR_CFG_USERS) {
        accounts_ = std::move(accounts);
        // The stored table still contains any passwords the client sent. This call clears them
        // from the block; the accounts have already taken them over.
        SyncUsersBlock();
    }
    // The last entry is still the one added above, because the lock has been held since then.
    configWrites_.back().accepted = true;
    return Result(REC_OK);
}

// Handles the camera movement commands that share a payload of channel, code and a third word. The
// third word is stored as speed or value depending on the command. Extra channels are rejected, as
// the limit is options_.channels and not TotalChannels().
Reply RecorderModel::Ptz(std::uint16_t command, const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    PtzEvent event;
    event.command = command;
    event.channel = r.I32();
    event.code = r.U32();
    std::uint32_t third = r.U32();
    if (!r.ok() || r.remaining() != 0 || event.channel < 0 || event.channel >= options_.channels) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    if (command == REC_CMD_PTZ_CONTROL || command == REC_CMD_PTZ_TRACK ||
        command == REC_CMD_PTZ_AUTO_SCAN) {
        event.speed = third;
    } else {
        event.value = third;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (command == REC_CMD_PTZ_PRESET) {
        // By the branches below, code 15 fills an empty preset, 17 clears a used one and 16 needs
        // a used one.
        if (event.value >= 128 || event.code < 15 || event.code > 17) {
            return Result(REC_ERR_BAD_PARAMETER);
        }
        auto& block = current_[DVR_CFG_PTZ_PRESETS];
        // A channel's item is a 16-byte head and 128 presets of 40 bytes, 5136 in all. Preset 5 of
        // channel 1 starts at 5136 + 16 + 200 = 5352.
        std::uint8_t* item = block.data() + static_cast<std::size_t>(event.channel) * 5136;
        std::uint8_t* preset = item + 16 + event.value * 40;
        bool enabled = LoadU16(preset + 2) != 0;
        // The used count at byte 12 of the item changes only when a preset really switches between
        // empty and used, so repeating a command does not distort it. Numbers count from 0 and
        // names from 1: value 4 becomes "Preset 5".
        if (event.code == 15 && !enabled) {
            StoreU16(preset, static_cast<std::uint16_t>(event.value));
            StoreU16(preset + 2, 1);
            std::snprintf(reinterpret_cast<char*>(preset + 4), 36, "Preset %u", event.value + 1);
            StoreU32(item + 12, LoadU32(item + 12) + 1);
        } else if (event.code == 17 && enabled) {
            std::memset(preset, 0, 40);
            StoreU32(item + 12, LoadU32(item + 12) - 1);
        } else if (event.code == 16 && !enabled) {
            return Result(REC_ERR_REFUSED);
        }
    } else if (command == REC_CMD_PTZ_CRUISE &&
               (event.value >= 16 || (event.code != 22 && event.code != 23))) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    // Reached only by accepted requests, including those without effect, such as clearing an empty
    // preset. Refused ones return earlier and leave no event.
    ptzEvents_.push_back(event);
    return Result(REC_OK);
}

// Replaces one cruise of a channel as a whole; a count of 0 removes it. An item is a 16-byte head
// and 16 cruises of 432 bytes, 6928 in all, and a cruise is 48 bytes followed by points of 12
// bytes. That leaves room for 32 points, which kMaxCruisePoints must not exceed.
Reply RecorderModel::SetCruise(const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::int32_t channel = r.I32();
    std::uint32_t cruise = r.U32();
    std::uint32_t count = r.U32();
    if (!r.ok() || channel < 0 || channel >= options_.channels || cruise >= 16 ||
        count > kMaxCruisePoints || r.remaining() != count * kCruisePointBytes) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto& block = current_[DVR_CFG_PTZ_CRUISES];
    std::uint8_t* item = block.data() + static_cast<std::size_t>(channel) * 6928;
    std::uint8_t* line = item + 16 + cruise * 432;
    // Read before the record is cleared, because the used count below depends on whether the
    // cruise existed. Clearing all 432 bytes keeps points of a longer, older cruise from staying
    // behind. A removed cruise still gets its number and name.
    bool wasUsed = LoadU32(line) != 0;
    std::memset(line, 0, 432);
    StoreU32(line, count > 0 ? 1 : 0);
    StoreU32(line + 4, cruise);
    StoreU32(line + 8, count);
    std::snprintf(reinterpret_cast<char*>(line + 12), 36, "Cruise %u", cruise + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* point = line + 48 + i * 12;
        StoreU32(point, r.U32());
        StoreU32(point + 4, r.U32());
        StoreU32(point + 8, r.U32());
    }
    // Changes only when a cruise appears or disappears; replacing five points with three leaves it
    // alone. The test for lines above 0 keeps the unsigned count from wrapping to 4294967295.
    std::uint32_t lines = LoadU32(item + 12);
    if (count > 0 && !wasUsed) {
        StoreU32(item + 12, lines + 1);
    } else if (count == 0 && wasUsed && lines > 0) {
        StoreU32(item + 12, lines - 1);
    }
    PtzEvent event;
    event.command = REC_CMD_PTZ_SET_CRUISE;
    event.channel = channel;
    // The event has no fields of its own for a cruise definition: value holds the cruise number
    // and code the number of points.
    event.value = cruise;
    event.code = count;
    ptzEvents_.push_back(event);
    return Result(REC_OK);
}

// Returns the log entries that match a type and a time range, in the order they are stored. The
// exact size check at the start is the only payload check, so the reads after it need no further
// test.
Reply RecorderModel::FindLog(const RecMessage& request) {
    if (request.payload.size() != kLogConditionBytes) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t type = r.U32();
    std::uint32_t start = QvTimeToUnix(r);
    std::uint32_t end = QvTimeToUnix(r);
    std::lock_guard<std::mutex> guard(lock_);
    Reply reply;
    WireWriter w(reply.payload);
    // Holds the place of the count, which is known only after the loop.
    w.U32(0);
    std::uint32_t count = 0;
    for (const auto& entry : logs_) {
        // A 0 for type, start or end switches that condition off, and both bounds are inclusive.
        // With start 100 and end 200, entries at exactly 100 and 200 are returned.
        if ((type != 0 && entry.type != type) || (start != 0 && entry.time < start) ||
            (end != 0 && entry.time > end) || count >= kMaxLogEntries) {
            continue;
        }
        w.U32(entry.type);
        UnixToQvTime(entry.time, w);
        w.Text(entry.text, 64);
        ++count;
    }
    // The address is taken again here because the payload may have moved while it grew.
    StoreU32(reply.payload.data(), count);
    return reply;
}

// Writes a backup of the current blocks: the magic word, the number of blocks, then id, size and
// bytes of each. The defaults are not included. LoadConfigFile reads the same layout.
Reply RecorderModel::ConfigFile() const {
    std::lock_guard<std::mutex> guard(lock_);
    Reply reply;
    WireWriter w(reply.payload);
    w.U32(kConfigFileMagic);
    w.U32(static_cast<std::uint32_t>(current_.size()));
    // A backup holds no password either; loading it keeps the stored ones.
    for (const auto& [id, stored] : current_) {
        std::vector<std::uint8_t> block = stored;
        if (const DvrConfigGeometry* geometry = FindDvrConfig(id)) {
            WithholdSecrets(RecorderSecretFields(), id, block, BlockItemBytes(*geometry, options_));
        }
        w.U32(id);
        w.U32(static_cast<std::uint32_t>(block.size()));
        w.Bytes(block.data(), block.size());
    }
    return reply;
}

// Restores a backup made by ConfigFile. It may hold fewer blocks than the model, and those it
// leaves out keep their values. One bad entry rejects the whole file.
Reply RecorderModel::LoadConfigFile(const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    if (r.U32() != kConfigFileMagic) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    std::uint32_t count = r.U32();
    std::lock_guard<std::mutex> guard(lock_);
    // The block count is shared state, so the lock is taken before this comparison.
    if (!r.ok() || count > current_.size()) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    // Checked whole before anything is taken over.
    std::map<std::uint32_t, std::vector<std::uint8_t>> loaded;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = r.U32();
        std::uint32_t size = r.U32();
        auto found = current_.find(id);
        // A block has to exist already and have the same size, so a backup from a recorder with a
        // different number of channels does not load where that changes block sizes.
        if (!r.ok() || found == current_.end() || size != found->second.size() ||
            size > r.remaining()) {
            return Result(REC_ERR_BAD_PARAMETER);
        }
        // If an id occurs twice, the later entry replaces the earlier one.
        loaded[id].assign(r.current(), r.current() + size);
        r.Skip(size);
    }
    if (r.remaining() != 0) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    for (auto& [id, block] : loaded) {
        if (const DvrConfigGeometry* geometry = FindDvrConfig(id)) {
            // The old block is still needed as the source of the secrets, so this comes before the
            // move that replaces it.
            KeepSecrets(RecorderSecretFields(), id, block, current_[id],
                        BlockItemBytes(*geometry, options_));
        }
        current_[id] = std::move(block);
    }
    return Result(REC_OK);
}

// Changes the password of the account that is logged in; the payload names no user, so others
// cannot be changed this way. The login's own copy is updated too, so it keeps matching the stored
// account. The users block needs no update because it holds no passwords.
Reply RecorderModel::ModifyPassword(LoginContext& login, const RecMessage& request) {
    WireReader r(request.payload.data(), request.payload.size());
    std::uint32_t id = r.U32();
    r.I32();
    std::uint32_t size = r.U32();
    std::string oldPassword = r.Text(36);
    std::string newPassword = r.Text(36);
    if (!r.ok() || r.remaining() != 0 || id != DVR_CFG_USERS || size != kPasswordChangeBytes) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& account : accounts_) {
        if (account.user == login.account.user) {
            if (account.password != oldPassword) {
                return Result(REC_ERR_OLD_PASSWORD);
            }
            account.password = newPassword;
            login.account.password = newPassword;
            return Result(REC_OK);
        }
    }
    // Reached when the account was removed or renamed after this login.
    return Result(REC_ERR_REFUSED);
}

// Writes records of 92 bytes without a count, so a client derives the number from the length.
// Accounts beyond kMaxUserRecords are left out. SetUsers reads the same layout.
Reply RecorderModel::Users() const {
    std::lock_guard<std::mutex> guard(lock_);
    Reply reply;
    WireWriter w(reply.payload);
    for (std::size_t i = 0; i < accounts_.size() && i < kMaxUserRecords; ++i) {
        w.Text(accounts_[i].user, 32);
        w.Zeros(32);  // passwords are never handed out
        w.U32(accounts_[i].level);
        w.U32(accounts_[i].rights);
        w.Zeros(20);
    }
    return reply;
}

// Replaces the account list as a whole: accounts missing from the request are gone afterwards. The
// old list stays in place until the new one is complete, because kept passwords are looked up in
// it.
Reply RecorderModel::SetUsers(const RecMessage& request) {
    const auto& payload = request.payload;
    if (payload.empty() || payload.size() % kUserRecordBytes != 0 ||
        payload.size() / kUserRecordBytes > kMaxUserRecords) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    WireReader r(payload.data(), payload.size());
    std::vector<Account> accounts;
    std::lock_guard<std::mutex> guard(lock_);
    // Each pass consumes 92 bytes, and kUserRecordBytes has to equal that for the size check above
    // to guarantee whole records.
    while (r.remaining() > 0) {
        Account account;
        account.user = r.Text(32);
        account.password = r.Text(32);
        account.level = r.U32();
        account.rights = r.U32();
        r.Skip(20);
        // Blank records are skipped and may stand anywhere in the list.
        if (account.user.empty()) {
            continue;
        }
        // An empty password field keeps the account's password.
        for (const auto& old : accounts_) {
            if (old.user == account.user && account.password.empty()) {
                account.password = old.password;
                account.mayConfigure = old.mayConfigure;
            }
        }
        accounts.push_back(account);
    }
    // A list of blank records only is refused, so the recorder is not left without an account.
    if (accounts.empty()) {
        return Result(REC_ERR_BAD_PARAMETER);
    }
    accounts_ = std::move(accounts);
    SyncUsersBlock();
    return Result(REC_OK);
}

void RecorderModel::SetAlarms(std::vector<AlarmEntry> alarms) {
    std::lock_guard<std::mutex> guard(lock_);
    alarms_ = std::move(alarms);
}

void RecorderModel::SetRecordStatus(std::vector<RecordStatusEntry> status) {
    std::lock_guard<std::mutex> guard(lock_);
    recordStatus_ = std::move(status);
}

// Builds the alarm message: a kind word, then 16 bytes per alarm, the last four zero. There is no
// count, so the length tells: two alarms give 36 bytes. Alarms beyond kMaxAlarmEntries are left
// out.
std::vector<std::uint8_t> RecorderModel::AlarmMessage() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::uint8_t> out;
    WireWriter w(out);
    w.I32(kRecMessageAlarm);
    for (std::size_t i = 0; i < alarms_.size() && i < kMaxAlarmEntries; ++i) {
        w.U32(alarms_[i].code);
        w.I32(alarms_[i].input);
        w.I32(alarms_[i].channel);
        w.U32(0);
    }
    return out;
}

// Same scheme with 8 bytes per entry, so three entries give 28 bytes. The alarm limit applies here
// as well.
std::vector<std::uint8_t> RecorderModel::RecordStatusMessage() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::uint8_t> out;
    WireWriter w(out);
    w.I32(kRecMessageRecordStatus);
    for (std::size_t i = 0; i < recordStatus_.size() && i < kMaxAlarmEntries; ++i) {
        w.U32(recordStatus_[i].kind);
        w.I32(recordStatus_[i].channel);
    }
    return out;
}

// A channel out of range gives five zeros instead of an error, which differs from the untouched
// default of 128.
std::array<std::uint32_t, 5> RecorderModel::Effect(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channel >= 0 && static_cast<std::size_t>(channel) < effects_.size()
               ? effects_[static_cast<std::size_t>(channel)]
               : std::array<std::uint32_t, 5>{};
}

std::array<std::uint32_t, 5> RecorderModel::SavedEffect(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channel >= 0 && static_cast<std::size_t>(channel) < savedEffects_.size()
               ? savedEffects_[static_cast<std::size_t>(channel)]
               : std::array<std::uint32_t, 5>{};
}

std::vector<PtzEvent> RecorderModel::PtzEvents() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ptzEvents_;
}

// Returns the stored bytes with the secrets that GetConfig withholds. An unknown id and an empty
// block look the same to the caller.
std::vector<std::uint8_t> RecorderModel::Block(std::uint32_t id) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = current_.find(id);
    return found == current_.end() ? std::vector<std::uint8_t>{} : found->second;
}

std::vector<std::uint8_t> RecorderModel::DefaultBlock(std::uint32_t id) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = defaults_.find(id);
    return found == defaults_.end() ? std::vector<std::uint8_t>{} : found->second;
}

// Stores the bytes without comparing them with the geometry and creates the id if needed. This is
// how a block can become shorter than its items require, which GetConfig and StoreBlock both check
// for.
void RecorderModel::SetBlock(std::uint32_t id, std::vector<std::uint8_t> items) {
    std::lock_guard<std::mutex> guard(lock_);
    current_[id] = std::move(items);
}

void RecorderModel::SetDefaultBlock(std::uint32_t id, std::vector<std::uint8_t> items) {
    std::lock_guard<std::mutex> guard(lock_);
    defaults_[id] = std::move(items);
}

// Afterwards current reads of the id answer not found and writes to it fail, while its default
// block is still served.
void RecorderModel::RemoveBlock(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    current_.erase(id);
}

void RecorderModel::RemoveDefaultBlock(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    defaults_.erase(id);
}

// Works while the model is running, in addition to the fixed list in the options. Refused writes
// get REC_ERR_NO_RIGHT and still appear in ConfigWrites as not accepted.
void RecorderModel::SetRefuseWrites(std::uint32_t id, bool refuse) {
    std::lock_guard<std::mutex> guard(lock_);
    if (refuse) {
        refusedWrites_.insert(id);
    } else {
        refusedWrites_.erase(id);
    }
}

// Taking the hold displaces a link that has it, and that link does not get it back on release.
// Releasing clears only the marker value, so a hold that a real link took in the meantime
// survives.
void RecorderModel::SetConfigHeldElsewhere(bool held) {
    std::lock_guard<std::mutex> guard(lock_);
    if (held) {
        configHolder_ = kHeldElsewhere;
    } else if (configHolder_ == kHeldElsewhere) {
        configHolder_ = 0;
    }
}

// Includes refused attempts; the accepted flag of each entry tells them apart.
std::vector<ConfigWrite> RecorderModel::ConfigWrites() const {
    std::lock_guard<std::mutex> guard(lock_);
    return configWrites_;
}

void RecorderModel::ClearConfigWrites() {
    std::lock_guard<std::mutex> guard(lock_);
    configWrites_.clear();
}

std::vector<RecorderModel::IpcWrite> RecorderModel::IpcWrites() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ipcWrites_;
}

// Blocks are filed under their read id, or under the write id if there is no read id. A block
// never written gives an empty vector here, although a client asking for it may receive zeros.
std::vector<std::uint8_t> RecorderModel::IpcBlock(std::uint32_t readId) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = ipcBlocks_.find(readId);
    return found != ipcBlocks_.end() ? found->second : std::vector<std::uint8_t>{};
}

std::string RecorderModel::LastTimeServer() const {
    std::lock_guard<std::mutex> guard(lock_);
    return timeServer_;
}

std::int64_t RecorderModel::ClockOffsetSeconds() const {
    std::lock_guard<std::mutex> guard(lock_);
    return clockOffsetSeconds_;
}

}  // namespace devsim
