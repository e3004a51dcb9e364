/*
 * Turns a page kind into a newly built page object, so that callers need only the IIpcPage
 * interface and none of the page classes. Each call hands a fresh object to the caller, which owns
 * it; nothing is kept or shared here.
 */
#include "ipcpages/IpcPages.h"

#include "ipcpages/AlarmOutputPage.h"
#include "ipcpages/DayNightPage.h"
#include "ipcpages/DiskInfoPage.h"
#include "ipcpages/EncodePage.h"
#include "ipcpages/FtpPage.h"
#include "ipcpages/InfoPages.h"
#include "ipcpages/MailPage.h"
#include "ipcpages/NetworkPage.h"
#include "ipcpages/OsdPage.h"
#include "ipcpages/PppoePage.h"
#include "ipcpages/PtzPage.h"
#include "ipcpages/SensorAlarmPage.h"
#include "ipcpages/StoragePage.h"
#include "ipcpages/SystemPage.h"
#include "ipcpages/UpnpPage.h"
#include "ipcpages/UserAuthPage.h"
#include "ipcpages/VideoAlarmPage.h"

// Asking twice for one kind gives two separate objects, so a caller that wants a page to keep its
// block must hold on to the pointer. A new kind needs its include and its case here.
std::unique_ptr<IIpcPage> MakeIpcPanelPage(IpcPageKind kind) {
    switch (kind) {
        case IpcPageKind::Encode:
            return std::make_unique<CIPCEncodeCfgDlg>();
        case IpcPageKind::DayNight:
            return std::make_unique<CIPCDayToNightCfgDlg>();
        case IpcPageKind::Network:
            return std::make_unique<CIPCNetWorkCfgDlg>();
        case IpcPageKind::Pppoe:
            return std::make_unique<CIPCPppoeDlg>();
        case IpcPageKind::Mail:
            return std::make_unique<CIPCMailDlg>();
        case IpcPageKind::Upnp:
            return std::make_unique<CIPCUpnpCfgDlg>();
        case IpcPageKind::SensorAlarm:
            return std::make_unique<CIPCSensorAlarmCfg>();
        case IpcPageKind::AlarmOutput:
            return std::make_unique<CIPCAlarmOutputDlg>();
        case IpcPageKind::UserAuth:
            return std::make_unique<CIPCUserAuthDlg>();
        case IpcPageKind::System:
            return std::make_unique<CIPCSysCfgDlg>();
        case IpcPageKind::LocalConfig:
            return std::make_unique<CIPCLocalCfgDlg>();
        case IpcPageKind::AlarmInfo:
            return std::make_unique<CIPCAlarmInfoDlg>();
        case IpcPageKind::CenterPlatform:
            return std::make_unique<CIPCCenterPlatformDlg>();
        case IpcPageKind::Ptz:
            return std::make_unique<CIPCPTZCfgDlg>();
        case IpcPageKind::MobileDisk:
            return std::make_unique<CIPCMobileDiskDlg>();
        case IpcPageKind::Ftp:
            return std::make_unique<CIPCFtpDlg>();
        // The same class serves MakeIpcFrameOsdPage, but as another object: a block set on the
        // panel's page does not reach the frame's one through this code.
        case IpcPageKind::Osd:
            return std::make_unique<CIPCOsdCfgDlg>();
        case IpcPageKind::VideoAlarm:
            return std::make_unique<CIPCVidAlmCfgDlg>();
        case IpcPageKind::DiskInfo:
            return std::make_unique<CIPCDiskInfoDlg>();
        // Kinds without a case end here, so the caller has to test for null before using the page.
        // With a default present, compilers usually do not warn about a kind left out of the
        // switch.
        default:
            return nullptr;
    }
}

// Unlike the panel function this one never returns null, as it has no kind to look up.
std::unique_ptr<IIpcPage> MakeIpcFrameOsdPage() {
    return std::make_unique<CIPCOsdCfgDlg>();
}
