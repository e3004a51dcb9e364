#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "corvane/MessageChannel.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/RecorderOptions.h"
#include "devsim/RecordingModel.h"

namespace devsim {

// What the recorder knows of one login while it handles its requests.
struct LoginContext {
    std::uint32_t linkId = 0;
    Account account;
    bool alarms = false;  // has an alarm channel open
};

struct Reply {
    std::uint8_t result = corvane::REC_OK;
    std::vector<std::uint8_t> payload;
};

// One PTZ request as the recorder received it, kept for tests.
struct PtzEvent {
    std::uint16_t command = 0;  // REC_CMD_PTZ_*
    std::int32_t channel = 0;
    std::uint32_t code = 0;
    std::uint32_t value = 0;  // preset, cruise number or speed as the command has it
    std::uint32_t speed = 0;
};

// One configuration write as the recorder received it, marks included, kept for tests.
struct ConfigWrite {
    std::uint32_t id = 0;
    std::int32_t channel = -1;
    std::vector<std::uint8_t> data;
    bool accepted = false;
};

struct AlarmEntry {
    std::uint32_t code = 0;  // 0 motion, 1 sensor, 2 video loss
    std::int32_t input = 0;
    std::int32_t channel = 0;
};

struct RecordStatusEntry {
    std::uint32_t kind = 1;  // 1 manual, 2 schedule, 4 motion, 8 sensor
    std::int32_t channel = 0;
};

// The state of one simulated recorder and the answers of its control commands. Thread-safe:
// every public member takes the model's lock.
class RecorderModel {
public:
    explicit RecorderModel(RecorderOptions options);

    const RecorderOptions& Options() const { return options_; }
    int TotalChannels() const { return options_.channels + options_.extraChannels; }
    // The disks: searches, file operations, and the frames of playback and downloads.
    RecordingModel& Recordings() { return recordings_; }
    corvane::RecDeviceInfo DeviceInfo() const;

    // The account for these credentials, compared in full.
    bool CheckLogin(const std::string& user, const std::string& password, Account* account) const;
    void AddAccount(const Account& account);

    // Every control command after the login.
    Reply Handle(LoginContext& login, const corvane::RecMessage& request);
    // A login went away: its configuration hold ends.
    void ForgetLogin(std::uint32_t linkId);

    // Alarm state; the server pushes it to every login with an alarm channel.
    void SetAlarms(std::vector<AlarmEntry> alarms);
    void SetRecordStatus(std::vector<RecordStatusEntry> status);
    std::vector<std::uint8_t> AlarmMessage() const;         // i32 0 + entries
    std::vector<std::uint8_t> RecordStatusMessage() const;  // i32 1 + entries

    std::vector<PtzEvent> PtzEvents() const;
    // A channel's image levels as set and as saved: brightness, contrast, saturation, hue,
    // sharpness; zeros for no such channel.
    std::array<std::uint32_t, 5> Effect(int channel) const;
    std::array<std::uint32_t, 5> SavedEffect(int channel) const;
    std::vector<std::uint8_t> Block(std::uint32_t id) const;  // current items
    std::vector<std::uint8_t> DefaultBlock(std::uint32_t id) const;

    // Test controls of the configuration blocks. Set replaces a block's items (any size),
    // Remove makes reads of it answer "not found" until it is set again, and a refused id
    // answers every write with a refusal. While the configuration is held elsewhere, no
    // login may enter it or write a block.
    void SetBlock(std::uint32_t id, std::vector<std::uint8_t> items);
    void SetDefaultBlock(std::uint32_t id, std::vector<std::uint8_t> items);
    void RemoveBlock(std::uint32_t id);
    void RemoveDefaultBlock(std::uint32_t id);
    void SetRefuseWrites(std::uint32_t id, bool refuse);
    void SetConfigHeldElsewhere(bool held);
    // Every well-formed write received, in order, refused ones included.
    std::vector<ConfigWrite> ConfigWrites() const;
    void ClearConfigWrites();

    // Every IP-camera configuration write taken, in order: the id and the bytes.
    struct IpcWrite {
        std::uint32_t id;
        std::vector<std::uint8_t> bytes;
        bool operator==(const IpcWrite&) const = default;
    };
    std::vector<IpcWrite> IpcWrites() const;
    // An IP-camera block as kept (by its read id), passwords included; empty until written.
    std::vector<std::uint8_t> IpcBlock(std::uint32_t readId) const;
    std::string LastTimeServer() const;
    std::int64_t ClockOffsetSeconds() const;
    void AddLog(std::uint32_t type, const std::string& text);

private:
    Reply GetConfig(const corvane::RecMessage& request);
    Reply SetConfig(const LoginContext& login, const corvane::RecMessage& request);
    Reply Ptz(std::uint16_t command, const corvane::RecMessage& request);
    Reply SetCruise(const corvane::RecMessage& request);
    Reply FindLog(const corvane::RecMessage& request);
    Reply ConfigFile() const;
    Reply LoadConfigFile(const corvane::RecMessage& request);
    Reply ModifyPassword(LoginContext& login, const corvane::RecMessage& request);
    Reply Users() const;
    Reply SetUsers(const corvane::RecMessage& request);
    Reply FindRecords(const corvane::RecMessage& request);
    Reply FileOperation(const LoginContext& login, const corvane::RecMessage& request);
    // The DVR_CFG_USERS block follows the accounts: names and levels from them, passwords
    // never in it. Called with the lock held.
    void SyncUsersBlock();
    // The accounts a written DVR_CFG_USERS table names; an empty password keeps the
    // account's. Empty when the table names nobody. Called with the lock held.
    std::vector<Account> AccountsOfUsersTable(const std::uint8_t* data, std::size_t length) const;
    bool StoreBlock(std::uint32_t id, std::int32_t channel, const std::uint8_t* data,
                    std::size_t size);

    const RecorderOptions options_;
    RecordingModel recordings_;  // has its own lock
    mutable std::mutex lock_;    // everything below
    std::vector<Account> accounts_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> defaults_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> current_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> ipcBlocks_;
    std::vector<IpcWrite> ipcWrites_;
    std::vector<std::array<std::uint32_t, 5>> effects_;
    std::vector<std::array<std::uint32_t, 5>> savedEffects_;
    std::uint32_t configHolder_ = 0;
    std::set<std::uint32_t> refusedWrites_;
    std::vector<ConfigWrite> configWrites_;
    std::vector<PtzEvent> ptzEvents_;
    struct LogEntry {
        std::uint32_t type;
        std::uint32_t time;
        std::string text;
    };
    std::vector<LogEntry> logs_;
    int formatProgress_ = -1;
    std::int64_t clockOffsetSeconds_ = 0;
    std::string timeServer_;
    std::vector<AlarmEntry> alarms_;
    std::vector<RecordStatusEntry> recordStatus_;
};

}  // namespace devsim
