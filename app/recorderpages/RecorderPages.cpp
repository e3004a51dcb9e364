#include "recorderpages/RecorderPages.h"

#include <memory>

#include "recorderpages/AccountConfig.h"
#include "recorderpages/DSTDlg.h"
#include "recorderpages/DateTimeDlg.h"
#include "recorderpages/EditAccount.h"
#include "recorderpages/EditAccountDlg.h"
#include "recorderpages/NetworkPages.h"
#include "recorderpages/RecSnap.h"
#include "recorderpages/SmtpConfig.h"
#include "recorderpages/SystemConfigDlg.h"
#include "recorderpages/alarm/DealAlarmDlg.h"
#include "recorderpages/alarm/OtherAlarm.h"
#include "recorderpages/alarm/SensorAlarm.h"
#include "recorderpages/alarm/VideoLoss.h"
#include "recorderpages/schedule/AlarmOutPlanDlg.h"
#include "recorderpages/schedule/RecPlan.h"

void InstallRecorderPages(IRecorderPageHost& host) {
    host.InstallPage(RecorderPageKind::System, std::make_unique<CSystemConfigDlg>());
    host.InstallPage(RecorderPageKind::DateTime, std::make_unique<CDateTimeDlg>());
    host.InstallPage(RecorderPageKind::Dst, std::make_unique<CDSTDlg>());
    host.InstallPage(RecorderPageKind::Schedule, std::make_unique<CRecPlan>());
    host.InstallPage(RecorderPageKind::RecordSnap, std::make_unique<CRecSnap>());
    host.InstallPage(RecorderPageKind::Smtp, std::make_unique<CSmtpConfig>());
    host.InstallPage(RecorderPageKind::AlarmSchedule, std::make_unique<CAlarmOutPlanDlg>());
    host.InstallPage(RecorderPageKind::DealAlarm, std::make_unique<CDealAlarmDlg>());
    host.InstallPage(RecorderPageKind::VideoLoss, std::make_unique<CVideoLoss>());
    host.InstallPage(RecorderPageKind::SensorAlarm, std::make_unique<CSensorAlarm>());
    host.InstallPage(RecorderPageKind::OtherAlarm, std::make_unique<COtherAlarm>());
    host.InstallPage(RecorderPageKind::EditAccount, std::make_unique<CEditAccount>());
    host.InstallPage(RecorderPageKind::EditAccountForm, std::make_unique<CEditAccountDlg>());
    host.InstallPage(RecorderPageKind::AccountConfig, std::make_unique<CAccountConfig>());
    host.InstallPage(RecorderPageKind::NetworkBasic, std::make_unique<CNetworkBasic>());
    host.InstallPage(RecorderPageKind::NetworkAdvance, std::make_unique<CNetworkAdvance>());
    host.InstallPage(RecorderPageKind::NetworkStatus, std::make_unique<CNetworkStatus>());
}
