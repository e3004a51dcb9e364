#pragma once

// The decoder protocol spoken between the recorder SDK stand-in and a network decoder (devsim),
// and the decoders' multicast discovery datagram. PROTOCOL.md ("Decoders") describes both; both
// peers include this header. Messages use the recorder protocol's framing (MessageChannel) in a
// command range of their own; records are fixed little-endian byte layouts, the same bytes the
// SDK's callers hand over, so each is described by its size and field offsets.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

static_assert(std::endian::native == std::endian::little,
              "decoder records are carried as their little-endian bytes");

// ---- commands: 0xC5xx ------------------------------------------------------------------

enum DecCommand : std::uint16_t {
    DEC_CMD_LOGIN = 0xC501,
    DEC_CMD_LOGOUT = 0xC502,
    DEC_CMD_SWITCH = 0xC503,
    DEC_CMD_STOP = 0xC504,
    DEC_CMD_GET_CONFIG = 0xC505,
    DEC_CMD_SET_CONFIG = 0xC506,
    DEC_CMD_GET_USERS = 0xC507,
    DEC_CMD_SET_USERS = 0xC508,
    DEC_CMD_REBOOT = 0xC509,
    DEC_CMD_FACTORY_RESET = 0xC50A,
    DEC_CMD_HEARTBEAT = 0xC50B,

    // Firmware upload, on a data connection of its own.
    DEC_DATA_UPGRADE = 0xC580,
    DEC_DATA_UPGRADE_CHUNK = 0xC581,
};

inline constexpr std::uint32_t kDecProtocolVersion = 1;

// ---- login -----------------------------------------------------------------------------

inline constexpr std::size_t kDecTextBytes = 36;  // user name and password on the wire

// The login record of the SDK call (`_net_login`): the caller's adapter MAC at 120, the
// decoder's four output states at 132 after the login.
inline constexpr std::size_t kDecNetLoginBytes = 388;
inline constexpr std::size_t kDecNetLoginMacOffset = 120;
inline constexpr std::size_t kDecOutputStatesOffset = 132;
inline constexpr std::size_t kDecOutputCount = 4;
// One output state: u8 showing (1 when a source is shown), u32 source IPv4 (network order) at
// 4, u16 port at 8, u32 channel (from 1) at 12, the rest zero.
inline constexpr std::size_t kDecOutputStateBytes = 60;
static_assert(kDecOutputStatesOffset + kDecOutputCount * kDecOutputStateBytes <= kDecNetLoginBytes);

// DEC_CMD_LOGIN request: char user[36], char password[36], u32 protocol version, then the
// 388-byte login record. Reply: u32 link id (not 0), then the four output states.
inline constexpr std::size_t kDecLoginRequestBytes = 2 * kDecTextBytes + 4 + kDecNetLoginBytes;
inline constexpr std::size_t kDecLoginReplyBytes = 4 + kDecOutputCount * kDecOutputStateBytes;

// ---- switching -------------------------------------------------------------------------

// The switch record (`__tvwall_switch_t`) of DEC_CMD_SWITCH and DEC_CMD_STOP.
inline constexpr std::size_t kDecSwitchBytes = 120;
inline constexpr std::size_t kDecSwitchAddressOffset = 0;    // u32 IPv4, network order
inline constexpr std::size_t kDecSwitchPortOffset = 4;       // u32
inline constexpr std::size_t kDecSwitchChannelOffset = 8;    // u32, from 1
inline constexpr std::size_t kDecSwitchCountOffset = 24;     // u32 source's channel count
inline constexpr std::size_t kDecSwitchWindowOffset = 32;    // u8 output 0-3
inline constexpr std::size_t kDecSwitchKindOffset = 40;      // i32 4
inline constexpr std::size_t kDecSwitchOutputOffset = 44;    // i32 output 0-3
inline constexpr std::size_t kDecSwitchUserOffset = 48;      // 36 bytes, no terminator needed
inline constexpr std::size_t kDecSwitchPasswordOffset = 84;  // 36 bytes

// ---- configuration ---------------------------------------------------------------------

inline constexpr std::uint32_t kDecCfgDeviceInfo = 0xE01;
inline constexpr std::size_t kDecDeviceInfoBytes = 276;
inline constexpr std::uint32_t kDecCfgNetwork = 0xE02;
inline constexpr std::size_t kDecNetworkBytes = 36;

// Device information (0xE01): u32 size, name[64] at 4, u32 channels at 68, u32 device id at 72,
// u32 sub-id at 76, u32 version at 80, MCU text[64] at 84, kernel text[64] at 148, hardware
// text[64] at 212.
// Network (0xE02): u32 entry index, IPv4 at 4, mask at 8, gateway at 12 (network order), u16
// HTTP port at 16, u16 decoder port at 18, text[8] at 20 (the MAC as text), multicast address
// at 28, u32 DHCP at 32.

// DEC_CMD_GET_CONFIG request: u32 id; reply: the block. DEC_CMD_SET_CONFIG request: u32 id,
// then the block; reply: i32 outcome below.
enum DecSetOutcome : std::int32_t {
    kDecSetConflict = -4,  // the address is in use on the network
    kDecSetUnusable = -3,  // the address or mask cannot be used
    kDecSetChanged = 100,  // network changed: the decoder ends the session
    kDecSetSaved = 1,      // stored, nothing of the session's road changed
};

// ---- accounts --------------------------------------------------------------------------

// One account (`_dec_ncfg_info_user`): u32 MAC binding, u32 rights at 4, u32 at 8, name[36]
// at 12, password[36] at 48, MAC[6] at 84, 2 zero bytes.
inline constexpr std::size_t kDecUserBytes = 92;
inline constexpr std::size_t kDecUserNameOffset = 12;
inline constexpr std::size_t kDecUserPasswordOffset = 48;
inline constexpr std::size_t kDecMaxUsers = 16;
// The caller's buffer of the account read: room for 64 records.
inline constexpr std::size_t kDecUserBufferBytes = 5888;

// ---- firmware upload -------------------------------------------------------------------

// DEC_DATA_UPGRADE request on a fresh connection: u32 link id, u32 file bytes (1 or more),
// char name[64]. Then DEC_DATA_UPGRADE_CHUNK messages of at most kDecUpgradeChunkBytes, each
// answered with u32 bytes stored so far; the answer to the last one ends the upload.
inline constexpr std::size_t kDecUpgradeRequestBytes = 8 + 64;
inline constexpr std::size_t kDecUpgradeChunkBytes = 25600;
inline constexpr std::uint32_t kDecMaxFirmwareBytes = 256u * 1024u * 1024u;

// ---- discovery -------------------------------------------------------------------------

// The search datagram, exactly 140 bytes both ways; integers little-endian, addresses network
// order.
inline constexpr std::size_t kDecSearchBytes = 140;
inline constexpr std::uint32_t kDecSearchMagic = 0x4445484D;  // "MHED"
inline constexpr std::uint32_t kDecSearchVersion = 0x00010001;
inline constexpr std::uint32_t kDecSearchProbe = 1;
inline constexpr std::uint32_t kDecSearchReply = 2;
inline constexpr std::size_t kDecSearchTypeOffset = 8;
inline constexpr std::size_t kDecSearchNameOffset = 12;  // 20 bytes
inline constexpr std::size_t kDecSearchNameBytes = 20;
inline constexpr std::size_t kDecSearchMacOffset = 32;  // 6 bytes
inline constexpr std::size_t kDecSearchPortOffset = 38;
inline constexpr std::size_t kDecSearchAddressOffset = 40;
inline constexpr std::size_t kDecSearchMaskOffset = 44;
inline constexpr std::size_t kDecSearchGatewayOffset = 48;
inline constexpr std::size_t kDecSearchServerVersionOffset = 52;
inline constexpr std::size_t kDecSearchBuildOffset = 56;
inline constexpr std::size_t kDecSearchKernelOffset = 72;
inline constexpr std::size_t kDecSearchDeviceVersionOffset = 80;

inline constexpr const char* kDecSearchGroup = "234.55.55.55";
inline constexpr std::uint16_t kDecSearchPort = 23456;

}  // namespace corvane
