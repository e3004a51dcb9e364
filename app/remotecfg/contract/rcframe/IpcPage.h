#pragma once

// How an IP-camera configuration page plugs into the frame's camera configuration window.
// The window owns one page object per kind; until a real page is installed for a kind it
// holds a stand-in of that kind's dialog id. A page derives from CDialog and IIpcPage and is
// handed to the window with CIpcRemoteCfgDlg::InstallPage before the window first shows it.
// The page's window is a child of the window's tab control, so its WM_IPC_SET_* requests go
// to GetParent()->GetParent()->GetParent(), the frame.

#include <cstddef>
#include <cstdint>

#include "winui/Dialog.h"

enum class IpcPageKind : int {
    Encode,          // CIPCEncodeCfgDlg 679, tab 0
    Osd,             // CIPCOsdCfgDlg 712, tab 1
    Network,         // CIPCNetWorkCfgDlg 680, tab 2
    Ptz,             // CIPCPTZCfgDlg 682, tab 3
    SensorAlarm,     // CIPCSensorAlarmCfg 756, tab 4
    VideoAlarm,      // CIPCVidAlmCfgDlg 759, tab 5
    AlarmOutput,     // CIPCAlarmOutputDlg 760, tab 6
    Pppoe,           // CIPCPppoeDlg 719, tab 7
    MobileDisk,      // CIPCMobileDiskDlg 763, tab 8
    Ftp,             // CIPCFtpDlg 729, tab 9
    Mail,            // CIPCMailDlg 721, tab 10
    Upnp,            // CIPCUpnpCfgDlg 754, tab 11
    UserAuth,        // CIPCUserAuthDlg 765, tab 12
    System,          // CIPCSysCfgDlg 766, tab 13
    DayNight,        // CIPCDayToNightCfgDlg 755, tab 14
    DiskInfo,        // CIPCDiskInfoDlg 688, no tab
    LocalConfig,     // CIPCLocalCfgDlg 761, no tab
    AlarmInfo,       // CIPCAlarmInfoDlg 762, no tab
    CenterPlatform,  // CIPCCenterPlatformDlg 764, no tab
    Count
};
inline constexpr int kIpcPageKindCount = static_cast<int>(IpcPageKind::Count);
inline constexpr int kIpcTabCount = 15;  // the kinds before DiskInfo, one per tab

inline constexpr UINT IpcPageTemplateId(IpcPageKind kind) {
    constexpr UINT ids[kIpcPageKindCount] = {679, 712, 680, 682, 756, 759, 760, 719, 763, 729,
                                             721, 754, 765, 766, 755, 688, 761, 762, 764};
    return ids[static_cast<int>(kind)];
}

class IIpcPage {
public:
    virtual ~IIpcPage() = default;

    virtual CDialog& PageWindow() = 0;
    // The tab's block or combined record (blocks end to end); the page keeps a copy.
    virtual void SetParamBlock(const std::uint8_t* block, std::size_t bytes) = 0;
    // Copies the kept blocks into the controls.
    virtual void FillControls() = 0;
    // Whether the page's blocks were read from the camera. Until they are, the page shows
    // none of its values and writes nothing.
    virtual void SetParamRead(bool /*read*/) {}
    // Encode page: fills the controls for stream 0, 1 or 2.
    virtual void FillStream(int /*stream*/) { FillControls(); }
    // Encode page: the camera's model code, for its resolution and bit-rate lists.
    virtual void SetDeviceType(std::int32_t /*deviceTypeCode*/) {}
    // OSD page: the camera and channel it and its privacy-mask popup work on.
    virtual void SetDevice(std::int32_t /*deviceId*/, std::int32_t /*channel*/) {}
    // System page: the camera its upgrade and restart act on.
    virtual void SetDeviceId(std::int32_t /*deviceId*/) {}
    // Video alarm page: 1 when the live stream for area drawing was opened.
    virtual int StartLivePreview(std::int32_t /*deviceId*/, std::int32_t /*channel*/) { return 0; }
    // Video alarm page and cover popup: a packed bitmap (information header, then pixels).
    virtual void OnLiveFrame(const std::uint8_t* /*bitmap*/, std::size_t /*bytes*/) {}
};
