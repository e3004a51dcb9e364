/*
 * Keeps three week-schedule blocks, timed, motion and sensor, and shows one of them at a time.
 * kind_ holds the ID of the chosen radio button, and Weeks() uses it to hand the base class the
 * matching block. The day bars are stored before kind_ changes and before blocks are compared or
 * applied. Loading, comparing and saving cover all three blocks, whichever is shown.
 */
#include "recorderpages/schedule/RecPlan.h"

#include "controls/DialogDataHelpers.h"
#include "corvane/DvrConfig.h"

namespace {

constexpr int kLogTitle = 421;

// Must pair kinds and blocks just as Weeks() and Block() do, or the defaults of one kind would
// land in another. An ID that is neither sensor nor motion means timed here and there.
std::uint32_t BlockIdOf(UINT kind) {
    return kind == CRecPlan::kSensorRadio   ? corvane::DVR_CFG_RECORD_PLAN_SENSOR
           : kind == CRecPlan::kMotionRadio ? corvane::DVR_CFG_RECORD_PLAN_MOTION
                                            : corvane::DVR_CFG_RECORD_PLAN_TIMED;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecPlan, CSchedulePage)
ON_CONTROL_RANGE(BN_CLICKED, 1273, 1275, &CRecPlan::OnKind)
ON_BN_CLICKED(1188, &CRecPlan::OnBtnDefault)
ON_BN_CLICKED(1189, &CRecPlan::OnBtnApply)
END_MESSAGE_MAP()

CRecPlan::CRecPlan() : CSchedulePage(IDD) {}

BOOL CRecPlan::OnInitDialog() {
    CSchedulePage::OnInitDialog();
    SetLabels({{1273, 422}, {1274, 424}, {1275, 423}});
    return TRUE;
}

std::vector<std::uint8_t>& CRecPlan::Weeks() {
    return kind_ == kSensorRadio ? sensor_ : kind_ == kMotionRadio ? motion_ : timed_;
}

const std::vector<std::uint8_t>& CRecPlan::Block(UINT kind) const {
    return kind == kSensorRadio ? sensor_ : kind == kMotionRadio ? motion_ : timed_;
}

void CRecPlan::LoadPage() {
    timed_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_TIMED);
    motion_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_MOTION);
    sensor_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_SENSOR);
    SetItemCount(static_cast<int>(sensor_.size() / kWeekScheduleBytes));
    // Set before the lists and controls are filled, since Weeks() depends on it. Going through
    // OnKind instead would first store the old bars over the freshly loaded blocks.
    kind_ = kTimedRadio;
    FillItemList();
    FillCopyTargetList();
    FillControls();
    CheckRadioButton(kTimedRadio, kMotionRadio, kTimedRadio);
}

void CRecPlan::OnKind(UINT id) {
    // Has to come before kind_ changes: afterwards Weeks() answers the new kind's block, and the
    // old kind's bars would go there.
    StoreDayBars(SelectedItem());
    kind_ = id;
    FillControls();
}

void CRecPlan::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(BlockIdOf(kind_), &size);
    // Within the default block's own size; without one the bars stay as they are.
    FillControlsFrom(block, block != nullptr ? static_cast<std::size_t>(size) : 0);
}

bool CRecPlan::IsPageUnchanged() {
    StoreDayBars(SelectedItem());
    // Kept in separate variables, so all three comparisons run even when the first finds a change.
    const bool timed = IsBlockUnchanged(corvane::DVR_CFG_RECORD_PLAN_TIMED, timed_);
    const bool sensor = IsBlockUnchanged(corvane::DVR_CFG_RECORD_PLAN_SENSOR, sensor_);
    const bool motion = IsBlockUnchanged(corvane::DVR_CFG_RECORD_PLAN_MOTION, motion_);
    return timed && sensor && motion;
}

int CRecPlan::SavePage() {
    if (ReportClosedSession()) {
        return 0;
    }
    // Each block goes with its own size.
    const int timed = ApplyBlock(corvane::DVR_CFG_RECORD_PLAN_TIMED, timed_);
    const int sensor = ApplyBlock(corvane::DVR_CFG_RECORD_PLAN_SENSOR, sensor_);
    const int motion = ApplyBlock(corvane::DVR_CFG_RECORD_PLAN_MOTION, motion_);
    ShowSaveResults({timed, sensor, motion, kSaveResultsEnd});
    // One saved block is enough for a result of 1 and a success row in the log; the separate
    // outcomes go to ShowSaveResults.
    const bool saved = timed == kApplySaved || sensor == kApplySaved || motion == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CRecPlan::OnBtnApply() {
    // SavePage does not read the bars itself, so edits on screen must be stored first.
    StoreDayBars(SelectedItem());
    SavePage();
}
