#include "remotecfg/RemoteConfigPages.h"

#include <memory>

#include "remotecfg/ImExFileDlg.h"
#include "remotecfg/MotionAlarmDlg.h"

void InstallRemoteConfigPages(IRecorderPageHost& host) {
    host.InstallPage(RecorderPageKind::MotionAlarm, std::make_unique<CMotionAlarmDlg>());
    host.InstallPage(RecorderPageKind::ImportExport, std::make_unique<CImExFileDlg>());
}
