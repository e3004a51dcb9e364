/*
 * Gathers in one namespace the ids and byte sizes with which the camera pages and the frame
 * exchange blocks. The camera parameter ids are brought in name by name, while the corvane names
 * come in as a whole. Parameter sizes are literals, library record sizes follow camproto, and
 * configuration sizes are looked up while compiling, so nothing here runs or holds state.
 */
#pragma once

// The ids the camera pages use, each from its one home: IPC_CFG_* beside the recorder SDK
// stand-in, IPC_PARAM_* in the camera protocol, the window messages in the frame's contract.
// Only the parameter block sizes the pages exchange are added here.

#include <cstdint>

#include "camproto/CameraProtocol.h"
#include "corvane/IpcConfig.h"
#include "rcframe/RemoteConfigMessages.h"

namespace ipcpages {

using namespace corvane;
using camproto::IPC_PARAM_AUDIO;
using camproto::IPC_PARAM_CAPTURE;
using camproto::IPC_PARAM_COLOR_TO_BLACK;
using camproto::IPC_PARAM_COLOR_TO_BLACK_LEVEL;
using camproto::IPC_PARAM_DDNS;
using camproto::IPC_PARAM_DEVICE_INFO;
using camproto::IPC_PARAM_DEVICE_MODEL;
using camproto::IPC_PARAM_DOME_ISP;
using camproto::IPC_PARAM_IO_ALARM;
using camproto::IPC_PARAM_IR_LIGHT;
using camproto::IPC_PARAM_ISP;
using camproto::IPC_PARAM_MOTION;
using camproto::IPC_PARAM_NETWORK;
using camproto::IPC_PARAM_PIR;
using camproto::IPC_PARAM_PPPOE;
using camproto::IPC_PARAM_PRIVACY_MASK;
using camproto::IPC_PARAM_PTZ;
using camproto::IPC_PARAM_PTZ_ADVANCE;
using camproto::IPC_PARAM_RECORD;
using camproto::IPC_PARAM_RECORD_EXTRA;
using camproto::IPC_PARAM_TIME;
using camproto::IPC_PARAM_WIFI;

// Parameter block sizes in bytes.
inline constexpr std::size_t kParamNetworkBytes = 96;
// The matching setter of IIpcFrameCache takes a bare pointer without a length, so the buffer
// passed to it must hold at least this many bytes. The same goes for the network, motion and PIR
// sizes.
inline constexpr std::size_t kParamIoAlarmBytes = 272;
inline constexpr std::size_t kParamPtzBytes = 16;
inline constexpr std::size_t kParamRecordBytes = 228;
inline constexpr std::size_t kParamMotionBytes = 408;
inline constexpr std::size_t kParamPppoeBytes = 136;
// Handed to the record page together with the 228-byte record block, so the two fill 244 bytes of
// one request.
inline constexpr std::size_t kParamRecordExtraBytes = 16;
inline constexpr std::size_t kParamWifiBytes = 188;
inline constexpr std::size_t kParamCaptureBytes = 248;
inline constexpr std::size_t kParamDeviceInfoBytes = 96;
inline constexpr std::size_t kParamAudioBytes = 12;
// Equal to the record block's size only by value; the two are separate blocks and may change
// apart.
inline constexpr std::size_t kParamColorToBlackBytes = 228;
inline constexpr std::size_t kParamPirBytes = 268;
inline constexpr std::size_t kParamTimeBytes = 44;
inline constexpr std::size_t kParamDdnsBytes = 524;
inline constexpr std::size_t kParamIspBytes = 32;
// Follows the 228-byte block in the same request, so it cannot start before offset 228.
inline constexpr std::size_t kParamColorToBlackLevelBytes = 12;
inline constexpr std::size_t kParamDomeIspBytes = 12;
inline constexpr std::size_t kParamPtzAdvanceBytes = 8;
inline constexpr std::size_t kParamIrLightBytes = 12;
inline constexpr std::size_t kParamPrivacyMaskBytes = 168;
inline constexpr std::size_t kParamDeviceModelBytes = 76;

// Records of the camera network library the frame passes on.
inline constexpr std::size_t kVersionInfoBytes = camproto::kVersionInfoBytes;  // 184
inline constexpr std::size_t kRunStateBytes = camproto::kRunStateBytes;        // 1244
inline constexpr std::size_t kDiskInfoBytes = camproto::kDiskInfoBytes;        // 968
// The stride of the user list: the third record of a list starts at byte 112.
inline constexpr std::size_t kUserInfoBytes = camproto::kUserInfoBytes;        // 56
inline constexpr std::size_t kWifiApBytes = camproto::kWifiApBytes;            // 188
inline constexpr std::size_t kLogConditionBytes = camproto::kLogQueryBytes;    // 52
inline constexpr std::size_t kLogEntryBytes = camproto::kLogEntryBytes;        // 76
// An array of this many entries takes 1024 * 76 = 77824 bytes.
inline constexpr std::size_t kLogEntryCapacity = 1024;

// Configuration block sizes the pages of this folder hold.
inline constexpr std::size_t kCfgNetworkBytes = FindIpcConfig(IPC_CFG_GET_NETWORK)->bytes;
// The lookup is part of a constant expression, so an id it cannot find stops the build instead of
// giving a wrong size.
inline constexpr std::size_t kCfgPppoeBytes = FindIpcConfig(IPC_CFG_GET_PPPOE)->bytes;
inline constexpr std::size_t kCfgDdnsBytes = FindIpcConfig(IPC_CFG_GET_DDNS)->bytes;
inline constexpr std::size_t kCfgSmtpBytes = FindIpcConfig(IPC_CFG_GET_SMTP)->bytes;
inline constexpr std::size_t kCfgUpnpBytes = FindIpcConfig(IPC_CFG_GET_UPNP)->bytes;
inline constexpr std::size_t kCfgFtpBytes = FindIpcConfig(IPC_CFG_GET_FTP)->bytes;
inline constexpr std::size_t kCfgDeviceInfoBytes = FindIpcConfig(IPC_CFG_GET_DEVICE_INFO)->bytes;
inline constexpr std::size_t kCfgPtzBytes = FindIpcConfig(IPC_CFG_GET_PTZ)->bytes;
inline constexpr std::size_t kCfgCruiseBytes = FindIpcConfig(IPC_CFG_GET_CRUISE)->bytes;
// Looked up by its set request, unlike the sizes above, which go by the get request.
inline constexpr std::size_t kCfgCruisePointBytes = FindIpcConfig(IPC_CFG_SET_CRUISE_POINT)->bytes;

}  // namespace ipcpages
