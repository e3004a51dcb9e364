#include "ipcpages/IpcPages.h"

#include "ipcpages/FtpPage.h"
#include "ipcpages/MailPage.h"
#include "ipcpages/NetworkPage.h"
#include "ipcpages/PppoePage.h"
#include "ipcpages/PtzPage.h"
#include "ipcpages/StoragePage.h"
#include "ipcpages/UpnpPage.h"

std::unique_ptr<IIpcPage> MakeIpcPanelPage(IpcPageKind kind) {
    switch (kind) {
        case IpcPageKind::Network:
            return std::make_unique<CIPCNetWorkCfgDlg>();
        case IpcPageKind::Pppoe:
            return std::make_unique<CIPCPppoeDlg>();
        case IpcPageKind::Mail:
            return std::make_unique<CIPCMailDlg>();
        case IpcPageKind::Upnp:
            return std::make_unique<CIPCUpnpCfgDlg>();
        case IpcPageKind::Ptz:
            return std::make_unique<CIPCPTZCfgDlg>();
        case IpcPageKind::MobileDisk:
            return std::make_unique<CIPCMobileDiskDlg>();
        case IpcPageKind::Ftp:
            return std::make_unique<CIPCFtpDlg>();
        default:
            return nullptr;
    }
}
