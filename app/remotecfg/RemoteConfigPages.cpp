/*
 * Fills five page slots of the frame through IRecorderPageHost, giving it ownership of each new
 * page object.
 */
#include "remotecfg/RemoteConfigPages.h"

#include <memory>

#include "remotecfg/ImExFileDlg.h"
#include "remotecfg/LiveAudioDlg.h"
#include "remotecfg/LiveDisplayDlg.h"
#include "remotecfg/MainMonitor.h"
#include "remotecfg/MotionAlarmDlg.h"

// The objects have no window yet: the frame creates a page's window when it is first needed, so
// the order of these calls does not matter.
void InstallRemoteConfigPages(IRecorderPageHost& host) {
    host.InstallPage(RecorderPageKind::MotionAlarm, std::make_unique<CMotionAlarmDlg>());
    host.InstallPage(RecorderPageKind::ImportExport, std::make_unique<CImExFileDlg>());
    host.InstallPage(RecorderPageKind::MainMonitor, std::make_unique<CMainMonitor>());
    host.InstallPage(RecorderPageKind::LiveDisplay, std::make_unique<CLiveDisplayDlg>());
    host.InstallPage(RecorderPageKind::LiveAudio, std::make_unique<CLiveAudioDlg>());
}
