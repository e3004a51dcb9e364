/*
 * Serves three schedule blocks with one page. kind_ picks the block to load and save as well as
 * the log title, and weeks_ holds the working copy that the base class reaches through Weeks().
 * SetScheduleKind loads nothing, so LoadSchedules has to follow it. Loading replaces weeks_.
 */
#include "recorderpages/schedule/AlarmOutPlanDlg.h"

#include "controls/DialogDataHelpers.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"

namespace {

constexpr UINT kBackButton = 1190;
// The page name of each kind in the log row.
constexpr int kLogTitles[] = {429, 427, 435};

}  // namespace

BEGIN_MESSAGE_MAP(CAlarmOutPlanDlg, CSchedulePage)
ON_BN_CLICKED(1805, &CAlarmOutPlanDlg::OnBtnDefault)
ON_BN_CLICKED(1804, &CAlarmOutPlanDlg::OnBtnApply)
ON_BN_CLICKED(1190, &CAlarmOutPlanDlg::OnBtnBack)
END_MESSAGE_MAP()

CAlarmOutPlanDlg::CAlarmOutPlanDlg() : CSchedulePage(IDD) {}

BOOL CAlarmOutPlanDlg::OnInitDialog() {
    CSchedulePage::OnInitDialog();
    backButton_.SubclassDlgItem(kBackButton, this);
    StylePageButton(backButton_, 710, 711, 716);
    return TRUE;
}

void CAlarmOutPlanDlg::SetScheduleKind(int kind) {
    // kind_ indexes the three-entry tables in BlockId and SavePage, so a value outside 0 to 2 is
    // ignored and the previous kind stays.
    if (kind >= 0 && kind <= 2) {
        kind_ = kind;
    }
}

std::uint32_t CAlarmOutPlanDlg::BlockId() const {
    constexpr std::uint32_t ids[] = {corvane::DVR_CFG_SENSOR_SCHEDULE,
                                     corvane::DVR_CFG_MOTION_SCHEDULE,
                                     corvane::DVR_CFG_ALARM_OUT_SCHEDULE};
    return ids[kind_];
}

void CAlarmOutPlanDlg::LoadSchedules() {
    weeks_ = CopyCurrent(BlockId());
    // The block's size decides how many items are listed; an empty block gives none.
    SetItemCount(static_cast<int>(weeks_.size() / kWeekScheduleBytes));
    FillItemList();
    FillCopyTargetList();
    FillControls();
}

void CAlarmOutPlanDlg::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(BlockId(), &size);
    FillControlsFrom(block, block != nullptr ? static_cast<std::size_t>(size) : 0);
}

// Sends weeks_ as it stands, which is why OnBtnApply stores the day bars first. With a closed
// session it returns 0 before anything is applied or logged.
int CAlarmOutPlanDlg::SavePage() {
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(BlockId(), weeks_);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitles[kind_], result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CAlarmOutPlanDlg::OnBtnApply() {
    StoreDayBars(SelectedItem());
    SavePage();
}

void CAlarmOutPlanDlg::OnBtnBack() {
    if (CWnd* frame = GetParent()) {
        frame->SendMessage(WM_RC_SCHEDULE_BACK, 0, 0);
    }
}
