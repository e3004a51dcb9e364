#pragma once

// The recorder SDK's calls for network decoders (TV wall): login, switching a source onto an
// output, configuration, accounts, reboot, factory settings and firmware upgrade. Decoder
// handles come from the SDK's one handle counter, so a decoder handle is never a recorder
// login id: CORVANE_GetAllUserInfo and CORVANE_SetAllUserInfo serve both.

#include <cstddef>
#include <cstdint>

#include "corvane/DecoderProtocol.h"

namespace CORVANE {

// One decoder output as the login reports it.
struct _net_login_output {
    std::uint8_t showing;  // 1 when a source is shown
    std::uint8_t reserved1[3];
    std::uint32_t sourceAddress;  // IPv4, network order
    std::uint16_t sourcePort;
    std::uint16_t reserved10;
    std::uint32_t sourceChannel;  // from 1
    std::uint8_t reserved16[44];
};
static_assert(sizeof(_net_login_output) == corvane::kDecOutputStateBytes);
static_assert(offsetof(_net_login_output, sourcePort) == 8);

// The login record: the caller zeroes it and writes its adapter MAC; the login fills the
// output states.
struct _net_login {
    std::uint8_t reserved0[120];
    std::uint8_t localMac[6];  // 120
    std::uint8_t reserved126[6];
    _net_login_output outputs[4];  // 132
    std::uint8_t reserved372[16];
};
static_assert(sizeof(_net_login) == corvane::kDecNetLoginBytes);
static_assert(offsetof(_net_login, localMac) == corvane::kDecNetLoginMacOffset);
static_assert(offsetof(_net_login, outputs) == corvane::kDecOutputStatesOffset);

// A switch or stop: a stop sets only the window byte.
struct __tvwall_switch_t {
    std::uint32_t sourceAddress;  // IPv4, network order
    std::uint32_t sourcePort;
    std::uint32_t sourceChannel;  // from 1
    std::uint8_t reserved12[12];
    std::uint32_t channelCount;  // 24: the source device's channels
    std::uint8_t reserved28[4];
    std::uint8_t window;  // 32: the output
    std::uint8_t reserved33[7];
    std::int32_t kind;    // 40: 4
    std::int32_t output;  // 44
    char user[36];        // 48, not terminated when full
    char password[36];    // 84
};
static_assert(sizeof(__tvwall_switch_t) == corvane::kDecSwitchBytes);
static_assert(offsetof(__tvwall_switch_t, channelCount) == corvane::kDecSwitchCountOffset);
static_assert(offsetof(__tvwall_switch_t, window) == corvane::kDecSwitchWindowOffset);
static_assert(offsetof(__tvwall_switch_t, kind) == corvane::kDecSwitchKindOffset);
static_assert(offsetof(__tvwall_switch_t, user) == corvane::kDecSwitchUserOffset);
static_assert(offsetof(__tvwall_switch_t, password) == corvane::kDecSwitchPasswordOffset);

// One decoder account.
struct _dec_ncfg_info_user {
    std::uint32_t bindMac;  // 1 bound
    std::uint32_t rights;
    std::uint32_t reserved8;
    char name[36];      // 12
    char password[36];  // 48; empty in what the decoder hands out
    std::uint8_t mac[6];
    std::uint8_t zero[2];
};
static_assert(sizeof(_dec_ncfg_info_user) == corvane::kDecUserBytes);
static_assert(offsetof(_dec_ncfg_info_user, name) == corvane::kDecUserNameOffset);
static_assert(offsetof(_dec_ncfg_info_user, mac) == 84);

// The decoder handle (1 or more); 0 failed (CORVANE_GetLastError says why). `login` must be
// zeroed by the caller but for its MAC; its output states are written on success.
long CORVANE_Login_Decoder(const char* user, const char* password, const char* address, int port,
                           _net_login* login);
// 1 logged out, 0 unknown handle.
int CORVANE_Logout_Decoder(long handle);
// 0: the decoder shows the source; -1 failed.
int CORVANE_Switch_Decode(long handle, __tvwall_switch_t* record);
// 1: the output stopped; 0 failed.
int CORVANE_Stop_Decode(long handle, __tvwall_switch_t* record);
// kDecCfgDeviceInfo or kDecCfgNetwork into `buffer`: 1 with *returned set, 0 failed.
int CORVANE_GetDecoderConfig(long handle, unsigned int id, void* buffer, unsigned int size,
                             unsigned int* returned);
// The decoder's outcome: -4 address conflict, -3 address or mask unusable, 100 network
// changed (the decoder ends the session), 1 saved; -1 when the request failed.
int CORVANE_SetDecoderConfig(long handle, unsigned int id, const void* block, unsigned int size);
// 1 done (the decoder ends the session), 0 failed.
int CORVANE_RebootDecoder(long handle);
int CORVANE_DecoderExfactorySetUp(long handle);

// Uploads a firmware file to the decoder on an SDK thread: the upgrade handle (1 or more), 0
// when the file cannot be read or the decoder is unknown.
long CORVANE_DecoderUpgrade(long handle, const char* path);
// Percent the decoder has stored, 0-100 (100: the whole file arrived); -1 when the upload
// failed or the handle is unknown.
int CORVANE_GetDecoderUpgradeProgress(long upgradeHandle);
// Stops an upload that still runs and frees the handle: 1, or 0 for an unknown handle.
int CORVANE_CloseDecoderUpgradeHandle(long upgradeHandle);

}  // namespace CORVANE

namespace corvane {

// For CORVANE_GetAllUserInfo and CORVANE_SetAllUserInfo, which serve decoders too.
bool IsDecoderHandle(long handle);
// Up to 16 records of 92 bytes into a buffer of kDecUserBufferBytes: 1 with the byte count, 0.
int DecoderGetUsers(long handle, void* buffer, unsigned int* bytesReturned);
// `count` records (1-16); records with an empty name are not sent. 1 stored, 0 failed.
int DecoderSetUsers(long handle, const void* records, int count);
// Logs every decoder out and stops every upload (CORVANE_Cleanup).
void CleanupDecoders();

}  // namespace corvane
