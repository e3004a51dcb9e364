#pragma once
// The camera network library (libHalvo.so): sessions with IP cameras over the camera
// protocol (platform/camproto/PROTOCOL.md). Every session export takes the integer handle
// kx_net_initServerInfo returned (0 is none); a handle that was freed fails like 0.
//
// Calling order: kx_net_initPravik; per camera kx_net_initServerInfo, kx_net_userLogin,
// requests, kx_net_userLogout, kx_net_deinitServerInfo; kx_net_deinitPravik at the end.

#include <cstddef>
#include <cstdint>

#define HALVO_API __attribute__((visibility("default")))

extern "C" {

typedef int32_t HalvoHandle;

// A camera clock, 24 bytes.
struct CameraTime {
    int32_t year;   // four digits
    int32_t month;  // 1-12
    int32_t day;
    int32_t hour;  // 0-23
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(CameraTime) == 24);

struct CameraVersionInfo {
    char version[48];
    char buildTime[64];
    char productionDate[24];
    char kernelVersion[24];
    char onvifVersion[24];
};
static_assert(sizeof(CameraVersionInfo) == 184);
static_assert(offsetof(CameraVersionInfo, productionDate) == 112);
static_assert(offsetof(CameraVersionInfo, onvifVersion) == 160);

// Run state, 1244 bytes; the fields the program reads are named, the rest is opaque.
struct CameraRunState {
    int32_t cpuPercent;
    int32_t runHours;
    int32_t runMinutes;
    int32_t memoryPercent;
    uint8_t reserved16[28];
    uint8_t diskBytes[8];  // u64 little-endian, unaligned in the record
    uint8_t reserved52[1192];
};
static_assert(sizeof(CameraRunState) == 1244);
static_assert(offsetof(CameraRunState, diskBytes) == 44);

struct _msg_user_info_t {
    char name[24];
    char password[28];
    uint32_t rights;  // 0xFFFF all; bits 0x1 live ... 0x100 log query
};
static_assert(sizeof(_msg_user_info_t) == 56);
static_assert(offsetof(_msg_user_info_t, rights) == 52);

struct WifiApRecord {
    char ssid[64];
    int32_t signal;
    int32_t connected;
    int32_t encryption;  // 0 automatic, 1 WPA-PSK/WPA2-PSK
    uint8_t reserved76[112];
};
static_assert(sizeof(WifiApRecord) == 188);

struct CameraFileRecord {
    uint8_t bytes[48];  // begins with the file name text; the rest is the camera's
};
struct CameraLogQuery {
    uint8_t bytes[52];
};
struct CameraLogEntry {
    uint8_t bytes[76];
};
struct CameraFileQuery {
    uint8_t bytes[60];
};
struct CameraFileEntry {
    uint8_t bytes[52];
};
struct CameraTimeSegment {
    uint8_t bytes[116];
};
// LAN search and settings records, in the devices' own layouts (camproto's
// DeviceSearchRecord describes the search record's fields).
struct DeviceSearchRecord {
    uint8_t bytes[276];
};
struct CameraSetIpRecord {
    uint8_t bytes[348];
};
struct CameraResetRecord {
    uint8_t bytes[172];
};

// A recording download's progress, written while it runs.
struct CameraDownloadStatus {
    uint32_t socket;   // the download's first data connection
    int32_t total;     // bytes the camera announced
    int32_t received;  // payload bytes received so far
};
static_assert(sizeof(CameraDownloadStatus) == 12);
struct CameraDiskInfo {
    uint8_t bytes[968];
};
struct Camera3GModuleInfo {
    uint8_t bytes[140];
};
struct CameraBlock4 {
    uint8_t bytes[4];
};
struct CameraBlock8 {
    uint8_t bytes[8];
};
struct CameraBlock12 {
    uint8_t bytes[12];
};
struct CameraBlock16 {
    uint8_t bytes[16];
};
struct CameraBlock24 {
    uint8_t bytes[24];
};
struct CameraBlock32 {
    uint8_t bytes[32];
};
struct CameraRfId {
    uint8_t bytes[168];
};

struct CameraTransparentBlock {
    uint32_t length;
    uint8_t data[1024];
};
static_assert(sizeof(CameraTransparentBlock) == 1028);

struct CameraAlarmInfo {
    uint32_t kind;  // 1 motion, 2 I/O input, 3 PIR
    uint32_t channel;
    uint32_t state;  // 1 on, 0 off
    CameraTime time;
    char text[80];
};
static_assert(sizeof(CameraAlarmInfo) == 116);

typedef void (*CameraAlarmCallback)(CameraAlarmInfo info, void* user);
typedef void (*CameraTransparentCallback)(int32_t zero, CameraTransparentBlock block, void* user);
typedef void (*CameraStreamCallback)(const uint8_t* data, int32_t length, int32_t channel,
                                     void* user);
// Talk: `zero` is always 0; the audio bytes of one packet from the camera.
typedef void (*CameraTalkCallback)(int32_t zero, const uint8_t* data, int32_t length, void* user);
typedef int32_t (*CameraUpgradeStatusCallback)(int32_t percent, void* user);
typedef void (*CameraGenericCallback)(void* user);
// Playback: a frame (CameraFrameHeader first, `size` bytes with it), or no bytes and size 0
// once when the connection ended by an error. The status callback runs after every 100 ms
// without data; 1 asks the camera for more.
typedef void (*CameraPlaybackDataCallback)(const uint8_t* data, int32_t size, void* user);
typedef int32_t (*CameraPlaybackStatusCallback)(void* user);
// A play object of the playback exports; 0 and -1 are none.
typedef int32_t CameraPlayObject;

// ---- library and handles ---------------------------------------------------------------
HALVO_API int32_t kx_net_initPravik();
HALVO_API int32_t kx_net_deinitPravik();
HALVO_API int32_t kx_net_setUdpBasePort(int32_t port);
// Texts longer than their fields (15 bytes of address, 23 of user or password) are refused:
// 0 from kx_net_initServerInfo, -1 from kx_net_modifyServerInfo.
HALVO_API HalvoHandle kx_net_initServerInfo(const char* address, int32_t port, const char* user,
                                            const char* password);
HALVO_API int32_t kx_net_deinitServerInfo(HalvoHandle handle);
HALVO_API int32_t kx_net_modifyServerInfo(HalvoHandle handle, const char* address, int32_t port,
                                          const char* user, const char* password);
HALVO_API int32_t kx_net_GetIPAddress(const char* host, const char** address);
HALVO_API int32_t kx_net_sendMsgToServer(HalvoHandle handle, int32_t command, int32_t subId,
                                         const void* payload, int32_t length);

// ---- session ---------------------------------------------------------------------------
HALVO_API int32_t kx_net_userLogin(HalvoHandle handle);
HALVO_API int32_t kx_net_userLogout(HalvoHandle handle);
HALVO_API int32_t kx_net_getUserRight(HalvoHandle handle);
HALVO_API int32_t kx_net_getDeviceType(HalvoHandle handle);
HALVO_API int32_t kx_net_getLoginStatus(HalvoHandle handle);
HALVO_API int32_t kx_net_getChannelStatus(HalvoHandle handle, int32_t channel);
HALVO_API int32_t kx_net_getServerConnectCount(HalvoHandle handle);
HALVO_API int32_t kx_net_getBitRate(HalvoHandle handle, int32_t channel);
HALVO_API int32_t kx_net_registerChannelStreamCallback(HalvoHandle handle, int32_t channel,
                                                       CameraStreamCallback callback, void* user);
HALVO_API int32_t kx_net_registerServerAlarmInfoCallback(HalvoHandle handle,
                                                         CameraAlarmCallback callback, void* user);
HALVO_API int32_t kx_net_registerTransparentCmdCallback(HalvoHandle handle,
                                                        CameraTransparentCallback callback,
                                                        void* user);
HALVO_API int32_t kx_net_registerTalkStreamCallback(HalvoHandle handle, CameraTalkCallback callback,
                                                    void* user);
HALVO_API int32_t kx_net_registerUpdateStatusCallback(HalvoHandle handle,
                                                      CameraUpgradeStatusCallback callback,
                                                      void* user);
HALVO_API int32_t kx_net_registerServerMsgCallback(HalvoHandle handle,
                                                   CameraGenericCallback callback, void* user);
HALVO_API int32_t kx_net_registDownloadFileStatusCallback(HalvoHandle handle,
                                                          CameraGenericCallback callback,
                                                          void* user);
HALVO_API int32_t kx_net_registerQRNRegisterCallback(CameraGenericCallback callback,
                                                     int32_t ignored);

// ---- parameters ------------------------------------------------------------------------
HALVO_API int32_t kx_net_getParam(HalvoHandle handle, uint32_t id, void* buffer, int32_t length);
HALVO_API int32_t kx_net_setParam(HalvoHandle handle, uint32_t id, const void* block,
                                  int32_t length);

// ---- device requests -------------------------------------------------------------------
HALVO_API int32_t kx_net_getSystemTime(HalvoHandle handle, int32_t ignored, CameraTime* time);
HALVO_API int32_t kx_net_setSystemTime(HalvoHandle handle, int32_t ignored, CameraTime time);
HALVO_API int32_t kx_net_getVersionInfo(HalvoHandle handle, CameraVersionInfo* info);
HALVO_API int32_t kx_net_setVersion(HalvoHandle handle, CameraVersionInfo info);
HALVO_API int32_t kx_net_getSystemStatus(HalvoHandle handle, CameraRunState* state);
HALVO_API int32_t kx_net_getHarddiskInfo(HalvoHandle handle, CameraDiskInfo* info);
HALVO_API int32_t kx_net_getUpgradeStatus(HalvoHandle handle, int32_t* status);
HALVO_API int32_t kx_net_getPlatformType(HalvoHandle handle, CameraBlock8* type);
HALVO_API int32_t kx_net_getRfId(HalvoHandle handle, CameraRfId* id);
HALVO_API int32_t kx_net_remote_start_hand_record(HalvoHandle handle, int32_t first,
                                                  int32_t second);
HALVO_API int32_t kx_net_remote_stop_hand_record(HalvoHandle handle, int32_t first, int32_t second);
HALVO_API int32_t kx_net_addUser(HalvoHandle handle, _msg_user_info_t user);
HALVO_API int32_t kx_net_deleteUser(HalvoHandle handle, _msg_user_info_t user);
HALVO_API int32_t kx_net_changeUser(HalvoHandle handle, _msg_user_info_t user);
HALVO_API int32_t kx_net_deleteFile(HalvoHandle handle, CameraFileRecord file);
HALVO_API int32_t kx_net_deleteLog(HalvoHandle handle, CameraLogQuery query);
HALVO_API int32_t kx_net_alarmControl(HalvoHandle handle, int32_t value);
HALVO_API int32_t kx_net_restartDevice(HalvoHandle handle);
HALVO_API int32_t kx_net_defaultSetting(HalvoHandle handle);
HALVO_API int32_t kx_net_defOutPutSetting(HalvoHandle handle);
HALVO_API int32_t kx_net_defaultVidioParame(HalvoHandle handle, int32_t value);
HALVO_API int32_t kx_net_defaultCcdParame(HalvoHandle handle);
HALVO_API int32_t kx_net_defaultItuParame(HalvoHandle handle);
HALVO_API int32_t kx_net_defaultCmosParame(HalvoHandle handle);
HALVO_API int32_t kx_net_defaultBulbParame(HalvoHandle handle);
HALVO_API int32_t kx_net_default3gConfig(HalvoHandle handle, int32_t value);
HALVO_API int32_t kx_net_restart_3G_module(HalvoHandle handle);
HALVO_API int32_t kx_net_beginplayback(HalvoHandle handle);
HALVO_API int32_t kx_net_stopplayback(HalvoHandle handle);
HALVO_API int32_t kx_net_setPollConfig(HalvoHandle handle, CameraBlock16 block);
HALVO_API int32_t kx_net_sendBidiTransparentCmd(HalvoHandle handle, CameraTransparentBlock block);
HALVO_API int32_t kx_net_harddiskFormat(HalvoHandle handle, CameraBlock16 block);
HALVO_API int32_t kx_net_ptzControl(HalvoHandle handle, int32_t code, CameraBlock32 block);
HALVO_API int32_t kx_net_matrixControl(HalvoHandle handle, int32_t code,
                                       const CameraBlock32* block);
HALVO_API int32_t kx_net_matrixControl_login(HalvoHandle handle, int32_t code,
                                             const CameraBlock24* block);
HALVO_API int32_t kx_net_matrixControl_loginout(HalvoHandle handle, int32_t code);
HALVO_API int32_t kx_net_harddiskPartition(HalvoHandle handle, CameraBlock12 block);
HALVO_API int32_t kx_net_setCkCmd(HalvoHandle handle, const CameraBlock12* block);
HALVO_API int32_t kx_net_stopBidiTransparentCmd(HalvoHandle handle);
HALVO_API int32_t kx_net_fdiskStatus(HalvoHandle handle, CameraBlock8 block);
HALVO_API int32_t kx_net_harddiskFormatStatus(HalvoHandle handle, CameraBlock12 block);
// List queries: the count of entries copied, 0 when the slot was signalled without a
// message, -1 on failure (queryLog: -1 send failed or a reply refused or without its count,
// -2 no reply, -3 bad handle). Users are
// copied up to kHalvoMaxUsers and access points up to kHalvoMaxAccessPoints (the arrays the
// program passes); the other lists copy a whole reply, so their arrays must hold one.
HALVO_API int32_t kx_net_queryLog(HalvoHandle handle, CameraLogQuery query, CameraLogEntry* out);
HALVO_API int32_t kx_net_queryUserInfo(HalvoHandle handle, _msg_user_info_t* out);
HALVO_API int32_t kx_net_searchWirelessDevice(HalvoHandle handle, WifiApRecord* out);
HALVO_API int32_t kx_net_queryFileList(HalvoHandle handle, CameraFileQuery query,
                                       CameraFileEntry* out);
HALVO_API int32_t kx_net_queryFileListByTime(HalvoHandle handle, CameraFileQuery query,
                                             CameraTimeSegment* out);
HALVO_API int32_t kx_net_getHeartbeatStatus(HalvoHandle handle);
HALVO_API int32_t kx_net_startBidiTransparentCmd(HalvoHandle handle, int32_t first, int32_t second,
                                                 int32_t third);
HALVO_API int32_t kx_net_outputFileCmd(HalvoHandle handle, const char* path);
HALVO_API int32_t kx_net_inputFileCmd(HalvoHandle handle, const char* path);
HALVO_API int32_t kx_net_get3GModuleInfo(HalvoHandle handle, Camera3GModuleInfo* info);

// ---- live streams ----------------------------------------------------------------------
// Transport 1 TCP, 2 UDP, 3 multicast; another value opens nothing and gives 0. Channels
// outside 0..88 give -1. Frames go to the channel's CameraStreamCallback on its receive
// thread, CameraFrameHeader first.
HALVO_API int32_t kx_net_openChannelStream(HalvoHandle handle, int32_t channel, int32_t transport,
                                           int32_t stream, int32_t option);
HALVO_API int32_t kx_net_closeChannelStream(HalvoHandle handle, int32_t channel, int32_t first,
                                            int32_t second);
HALVO_API int32_t kx_net_startChannelStream(HalvoHandle handle, int32_t first, int32_t second,
                                            int32_t third);
HALVO_API int32_t kx_net_stopChannelStream(HalvoHandle handle, int32_t first, int32_t second,
                                           int32_t third);
HALVO_API int32_t kx_net_forceKeyFrame(HalvoHandle handle, int32_t channel);
// Records an open channel's frames from its next key frame to `path`: mode 0 the frames back
// to back as delivered, mode 1 an AVI file of the video (25 frames a second). A file already
// open stays in use. Stop before logging out.
HALVO_API int32_t kx_net_startRecord(HalvoHandle handle, int32_t channel, const char* path,
                                     int32_t mode);
HALVO_API int32_t kx_net_stopRecord(HalvoHandle handle, int32_t channel);

// ---- firmware --------------------------------------------------------------------------
// Sends the file in blocks of up to 1400 bytes, then hands each progress report to the
// upgrade-status callback on the calling thread. 0 at a report of 100; 6 when the session
// is gone (logout ends a running upgrade) or 5 s pass without a report; -1 otherwise.
HALVO_API int32_t kx_net_upgradeSystem(HalvoHandle handle, const char* path);

// ---- downloads -------------------------------------------------------------------------
// A picture of 1 to 1048576 bytes into `path`: 0 when it was written whole, else -1.
HALVO_API int32_t kx_net_downloadPicture(HalvoHandle handle, int32_t first, int32_t second,
                                         const char* path);
// A recording into `path`: mode 1 as AVI, any other raw as the camera stores it. One
// download per session at a time; kx_net_stopDownloadFile ends it from another thread.
HALVO_API int32_t kx_net_downloadFile(HalvoHandle handle, CameraFileRecord file, const char* path,
                                      CameraDownloadStatus* status, int32_t mode);
HALVO_API int32_t kx_net_downloadFileByTime(HalvoHandle handle, CameraTimeSegment segment,
                                            const char* path, CameraDownloadStatus* status,
                                            int32_t mode);
HALVO_API int32_t kx_net_stopDownloadFile(HalvoHandle handle);
HALVO_API int32_t kx_net_stopDownloadFileByTime(HalvoHandle handle);

// ---- two-way talk ---------------------------------------------------------------------
// 0 talk runs; -1 no connection or talk runs already; -2 request not sent; -3 no reply;
// -5 refused; -4 another refusal. Register the talk callback after the start (the start
// clears it). Talk ends with an empty packet, the camera closing, or the stop.
HALVO_API int32_t kx_net_startDualTalk(HalvoHandle handle);
HALVO_API int32_t kx_net_stopDualTalk(HalvoHandle handle);
// The audio bytes as they are, unframed; the count sent (0 without talk).
HALVO_API int32_t kx_net_sendAudioData(HalvoHandle handle, const uint8_t* data, int32_t length);

// ---- LAN search ------------------------------------------------------------------------
// Broadcasts from local port 18153 to port 18152 (library settings; tests point them at
// loopback). The search stores one record per answer, up to `capacity`, until the devices
// have been silent for 3 s or a malformed datagram comes: the count, or -1 when the local
// port is taken. The others: 0 when the device acknowledged within 200 ms, else -1.
HALVO_API int32_t kx_net_searchDevice(DeviceSearchRecord* records, int32_t capacity);
HALVO_API int32_t kx_net_broadcastSetIp(CameraSetIpRecord record);
HALVO_API int32_t kx_net_broadcastDefaultSetting(CameraResetRecord record);
HALVO_API int32_t kx_net_broadcastFactorySetting(CameraResetRecord record);

// ---- remote playback -------------------------------------------------------------------
// Start by file (its name up to the zero byte; a record without one is refused) or by time
// segment: the new play object, or -1. `values` receives the camera's three start values.
// Register the callbacks on the object after the start.
HALVO_API CameraPlayObject kx_net_startRemotePlay(HalvoHandle handle, CameraFileRecord file,
                                                  int32_t* values);
HALVO_API CameraPlayObject kx_net_startRemotePlayByTime(HalvoHandle handle,
                                                        CameraTimeSegment segment, int32_t* values);
HALVO_API int32_t kx_net_stopRemotePlay(CameraPlayObject object);
HALVO_API int32_t kx_net_stopRemotePlayByTime(CameraPlayObject object);
// Play-control packets: code `code` with `value`; the position is code 1.
HALVO_API int32_t kx_net_RemotePlayMode(CameraPlayObject object, int32_t value, int32_t code);
HALVO_API int32_t kx_net_RemotePlayPosition(CameraPlayObject object, int32_t position);
HALVO_API int32_t kx_net_RemotePlayPositionByTime(CameraPlayObject object, int32_t time);
// Play objects without a connection.
HALVO_API CameraPlayObject kx_net_openRemotePlay(HalvoHandle handle, CameraFileRecord file);
HALVO_API int32_t kx_net_closeRemotePlay(CameraPlayObject object);
HALVO_API int32_t kx_net_startPlayStream(CameraPlayObject object);
HALVO_API int32_t kx_net_stopPlayStream(CameraPlayObject object);
HALVO_API int32_t kx_net_registerServerPlayrecordDecodeCallback(CameraPlayObject object,
                                                                CameraPlaybackDataCallback callback,
                                                                void* user);
HALVO_API int32_t kx_net_registerServerPlayrecordStatusCallback(
    CameraPlayObject object, CameraPlaybackStatusCallback callback, void* user);

}  // extern "C"

// Capacities the program passes to the list queries.
inline constexpr int32_t kHalvoMaxUsers = 1024;
inline constexpr int32_t kHalvoMaxAccessPoints = 100;
