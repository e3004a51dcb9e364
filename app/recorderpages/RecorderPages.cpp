/*
 * Creates one page object for each of seventeen page kinds and moves it into the host, which owns
 * it from then on. The concrete page classes are included here, so a caller needs only the host
 * interface and this one function. The calls do not depend on one another.
 */
#include "recorderpages/RecorderPages.h"

#include <memory>

#include "recorderpages/AlarmOutDlg.h"
#include "recorderpages/ChannelBasic.h"
#include "recorderpages/CodeConfig.h"
#include "recorderpages/CoverSetupDlg.h"
#include "recorderpages/DSTDlg.h"
#include "recorderpages/DateTimeDlg.h"
#include "recorderpages/DdnsConfig.h"
#include "recorderpages/OSDPage.h"
#include "recorderpages/PtzSerialConfig.h"
#include "recorderpages/RecBasicNew.h"
#include "recorderpages/RecSnap.h"
#include "recorderpages/SmtpConfig.h"
#include "recorderpages/Spot.h"
#include "recorderpages/SystemConfigDlg.h"
#include "recorderpages/UpgradeDecoder.h"
#include "recorderpages/schedule/AlarmOutPlanDlg.h"
#include "recorderpages/schedule/RecPlan.h"

void InstallRecorderPages(IRecorderPageHost& host) {
    // Kind and class are paired by hand, one line each. A new page needs its include and its own
    // line here, under a kind that no other line uses.
    host.InstallPage(RecorderPageKind::System, std::make_unique<CSystemConfigDlg>());
    host.InstallPage(RecorderPageKind::DateTime, std::make_unique<CDateTimeDlg>());
    host.InstallPage(RecorderPageKind::Dst, std::make_unique<CDSTDlg>());
    host.InstallPage(RecorderPageKind::Schedule, std::make_unique<CRecPlan>());
    // Constructing this page only records its template id and allocates its font object. Its
    // window and lists come later, when the frame first uses the page, so the install needs no
    // window and no connection.
    host.InstallPage(RecorderPageKind::RecordSnap, std::make_unique<CRecSnap>());
    host.InstallPage(RecorderPageKind::Smtp, std::make_unique<CSmtpConfig>());
    host.InstallPage(RecorderPageKind::ChannelBasic, std::make_unique<CChannelBasic>());
    host.InstallPage(RecorderPageKind::CodeConfig, std::make_unique<CCodeConfig>());
    host.InstallPage(RecorderPageKind::Osd, std::make_unique<COSDPage>());
    host.InstallPage(RecorderPageKind::Spot, std::make_unique<CSpot>());
    host.InstallPage(RecorderPageKind::Ddns, std::make_unique<CDdnsConfig>());
    host.InstallPage(RecorderPageKind::AlarmSchedule, std::make_unique<CAlarmOutPlanDlg>());
    host.InstallPage(RecorderPageKind::CoverSetup, std::make_unique<CCoverSetupDlg>());
    host.InstallPage(RecorderPageKind::RecordBasic, std::make_unique<CRecBasicNew>());
    host.InstallPage(RecorderPageKind::AlarmOut, std::make_unique<CAlarmOutDlg>());
    host.InstallPage(RecorderPageKind::PtzSerial, std::make_unique<CPtzSerialConfig>());
    host.InstallPage(RecorderPageKind::Upgrade, std::make_unique<CUpgradeDecoder>());
}
