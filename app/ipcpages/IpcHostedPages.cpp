/*
 * Serves the menu's open requests with pages kept in this folder. A constant table says which
 * dialog template a request uses, how large the page's record is and where the cached blocks go in
 * it, and a switch builds the matching page object. Both lookups return pointers into that table,
 * which callers must not free. The two functions at the end recognise their page by its class and
 * leave other pages untouched, so a caller can use them without knowing which page it holds.
 */
#include "ipcpages/IpcHostedPages.h"

#include "ipcpages/AlarmParamPage.h"
#include "ipcpages/AreaPages.h"
#include "ipcpages/DiskInfoPage.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/LogPage.h"
#include "ipcpages/SchedulePages.h"
#include "ipcpages/TimePage.h"
#include "ipcpages/UpgradePage.h"
#include "ipcpages/UserListPage.h"

using namespace ipcpages;

namespace {

// The second slot stays zeroed when one block fills the record, and its paramId 0 marks it as
// empty. Where two blocks are handed over, each lands at its own member: the record request takes
// 228 bytes at `record` and 16 bytes at `extra`. Offsets come from the request structures, so a
// change of their layout carries over here by itself.
const IpcHostedPage kHostedPages[] = {
    {WM_IPC_OPEN_MOTION,
     CIPCMotionDlg::IDD,
     kParamMotionBytes,
     {{IPC_PARAM_MOTION, kParamMotionBytes, 0}, {}},
     0},
    {WM_IPC_OPEN_IO_ALARM,
     CIPCIODlg::IDD,
     kParamIoAlarmBytes,
     {{IPC_PARAM_IO_ALARM, kParamIoAlarmBytes, 0}, {}},
     0},
    {WM_IPC_OPEN_PIR, IPCPirDlg::IDD, kParamPirBytes, {{IPC_PARAM_PIR, kParamPirBytes, 0}, {}}, 0},
    {WM_IPC_OPEN_RECORD,
     CIPCRecordCfgDlg::IDD,
     sizeof(IpcRecordRequest),
     {{IPC_PARAM_RECORD, kParamRecordBytes, offsetof(IpcRecordRequest, record)},
      {IPC_PARAM_RECORD_EXTRA, kParamRecordExtraBytes, offsetof(IpcRecordRequest, extra)}},
     WM_IPC_SET_RECORD},
    {WM_IPC_OPEN_CAPTURE,
     CIPCCaptrueSettingDlg::IDD,
     kParamCaptureBytes,
     {{IPC_PARAM_CAPTURE, kParamCaptureBytes, 0}, {}},
     WM_IPC_SET_CAPTURE},
    {WM_IPC_OPEN_COLOR_TO_BLACK,
     CIPCColorToBlackDlg::IDD,
     sizeof(IpcColorToBlackRequest),
     {{IPC_PARAM_COLOR_TO_BLACK, kParamColorToBlackBytes, 0},
      {IPC_PARAM_COLOR_TO_BLACK_LEVEL, kParamColorToBlackLevelBytes,
       offsetof(IpcColorToBlackRequest, level)}},
     WM_IPC_SET_COLOR_TO_BLACK},
    // The snapshot pages read the camera themselves: nothing handed over.
    {WM_IPC_OPEN_PRIVACY_MASK, CIPCOverlayDlg::IDD, 0, {{}, {}}, 0},
    {WM_IPC_OPEN_MOTION_AREA, CIPCSetMotionDlg::IDD, 0, {{}, {}}, 0},
    {WM_IPC_OPEN_UPGRADE, CIPCUpgradeDlg::IDD, 0, {{}, {}}, 0},
    {WM_IPC_OPEN_TIME,
     CIPCTimeCfgDlg::IDD,
     sizeof(IpcTimeRequest),
     {{IPC_PARAM_TIME, kParamTimeBytes, offsetof(IpcTimeRequest, block)},
      {kIpcCameraClockKey, sizeof(IpcTimeRequest::clock), offsetof(IpcTimeRequest, clock)}},
     WM_IPC_SET_TIME},
    // The user list comes through HandIpcUserList, not as a record.
    {WM_IPC_OPEN_USER, CIPCUserManageDlg::IDD, 0, {{}, {}}, 0},
    // The log page is handed nothing; it searches on its own.
    {WM_IPC_OPEN_LOG, CIPCLogCfgDlg::IDD, 0, {{}, {}}, 0},
    {WM_IPC_OPEN_DISK, CIPCDiskInfoDlg::IDD, 0, {{}, {}}, 0},  // nothing handed over
};

}  // namespace

// Null tells the caller that the request belongs to a page built elsewhere.
const IpcHostedPage* FindIpcHostedPage(UINT openMessage) {
    for (const IpcHostedPage& page : kHostedPages) {
        if (page.openMessage == openMessage) {
            return &page;
        }
    }
    return nullptr;
}

// Rows without a save hold 0, so 0 must not match: without that test it would find the motion row,
// the first in the table.
const IpcHostedPage* FindIpcHostedPageOfSave(UINT saveMessage) {
    for (const IpcHostedPage& page : kHostedPages) {
        if (saveMessage != 0 && page.saveMessage == saveMessage) {
            return &page;
        }
    }
    return nullptr;
}

// Covers the same requests as the table. A new page needs both a row and a case: with the row
// alone the lookup succeeds while this returns null. The caller owns the page.
std::unique_ptr<CIpcPage> MakeIpcHostedPage(UINT openMessage) {
    switch (openMessage) {
        case WM_IPC_OPEN_MOTION:
            return std::make_unique<CIPCMotionDlg>();
        case WM_IPC_OPEN_IO_ALARM:
            return std::make_unique<CIPCIODlg>();
        case WM_IPC_OPEN_PIR:
            return std::make_unique<IPCPirDlg>();
        case WM_IPC_OPEN_RECORD:
            return std::make_unique<CIPCRecordCfgDlg>();
        case WM_IPC_OPEN_CAPTURE:
            return std::make_unique<CIPCCaptrueSettingDlg>();
        case WM_IPC_OPEN_COLOR_TO_BLACK:
            return std::make_unique<CIPCColorToBlackDlg>();
        case WM_IPC_OPEN_PRIVACY_MASK:
            return std::make_unique<CIPCOverlayDlg>();
        case WM_IPC_OPEN_MOTION_AREA:
            return std::make_unique<CIPCSetMotionDlg>();
        case WM_IPC_OPEN_UPGRADE:
            return std::make_unique<CIPCUpgradeDlg>();
        case WM_IPC_OPEN_TIME:
            return std::make_unique<CIPCTimeCfgDlg>();
        case WM_IPC_OPEN_USER:
            return std::make_unique<CIPCUserManageDlg>();
        case WM_IPC_OPEN_LOG:
            return std::make_unique<CIPCLogCfgDlg>();
        case WM_IPC_OPEN_DISK:
            return std::make_unique<CIPCDiskInfoDlg>();
        default:
            return nullptr;
    }
}

void ShowIpcHostedPageFor(CIpcPage& page, std::int32_t modelCode) {
    if (auto* alarm = dynamic_cast<CIpcAlarmParamPage*>(&page); alarm != nullptr) {
        alarm->ShowPtzLinkControls(modelCode);
    }
}

// The clear has to come before the add; the other way round it would empty the list just handed
// over.
void HandIpcUserList(CIpcPage& page, const std::uint8_t* records, int count) {
    if (auto* users = dynamic_cast<CIPCUserManageDlg*>(&page); users != nullptr) {
        users->ClearUsers();
        users->AddUsers(count, records);
    }
}
