#include "recorderpages/schedule/RecPlan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/LangTable.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kChannelList = 1225;
constexpr int kCopyTargetList = 1230;
constexpr UINT kPenButton = 1227;
constexpr UINT kEraseButton = 1228;
constexpr UINT kCopyButton = 1231;
constexpr UINT kEditPlanButton = 1235;
constexpr int kLogTitle = 421;

}  // namespace

BEGIN_MESSAGE_MAP(CRecPlan, CRecorderPage)
ON_CONTROL_RANGE(BN_CLICKED, 1273, 1275, &CRecPlan::OnKind)
ON_CBN_SELCHANGE(1225, &CRecPlan::OnChannelChange)
ON_BN_CLICKED(1227, &CRecPlan::OnPen)
ON_BN_CLICKED(1228, &CRecPlan::OnErase)
ON_BN_CLICKED(1231, &CRecPlan::OnCopy)
ON_BN_CLICKED(1188, &CRecPlan::OnBtnDefault)
ON_BN_CLICKED(1189, &CRecPlan::OnBtnApply)
END_MESSAGE_MAP()

CRecPlan::CRecPlan() : CRecorderPage(IDD) {}

void CRecPlan::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kChannelList, channelList_);
    DDX_Control(pDX, kCopyTargetList, copyTargetList_);
}

BOOL CRecPlan::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    for (int day = 0; day < 7; ++day) {
        bars_[day].SubclassDlgItem(static_cast<UINT>(kDayBars[day]), this);
    }
    penButton_.SubclassDlgItem(kPenButton, this);
    eraseButton_.SubclassDlgItem(kEraseButton, this);
    copyButton_.SubclassDlgItem(kCopyButton, this);
    editPlanButton_.SubclassDlgItem(kEditPlanButton, this);
    StylePageButton(copyButton_, 710, 711, 717);
    StylePageButton(editPlanButton_, 667, 666, 595);
    for (CButtonST* button : {&penButton_, &eraseButton_}) {
        button->SetShowText(TRUE);
        button->SetAlign(3);
        button->SetColor(CButtonST::kTextNormal, kPageText);
        button->SetColor(CButtonST::kTextHot, kPageText);
        button->DrawTransparent();
        button->DrawBorder(FALSE);
    }
    SetLabels({{1483, 582}, {1116, 582}, {1248, 718}, {1273, 422}, {1274, 424}, {1275, 423}});
    for (int day = 0; day < 7; ++day) {
        SetDlgItemLangText(this, 1484 + day, 382 + day);
    }
    SetPenMode(false);
    return TRUE;
}

std::vector<std::uint8_t>& CRecPlan::WorkingBlock(UINT kind) {
    return kind == kSensorRadio ? sensor_ : kind == kMotionRadio ? motion_ : timed_;
}

const std::vector<std::uint8_t>& CRecPlan::Block(UINT kind) const {
    return kind == kSensorRadio ? sensor_ : kind == kMotionRadio ? motion_ : timed_;
}

int CRecPlan::SelectedChannel() const {
    const int selected = channelList_.GetCurSel();
    return selected >= 0 ? selected : 0;
}

void CRecPlan::LoadPage() {
    timed_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_TIMED);
    motion_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_MOTION);
    sensor_ = CopyCurrent(corvane::DVR_CFG_RECORD_PLAN_SENSOR);
    channelCount_ = static_cast<int>(sensor_.size() / kWeekScheduleBytes);
    kind_ = kTimedRadio;
    FillChannelList();
    FillCopyTargetList();
    FillControls();
    CheckRadioButton(kTimedRadio, kMotionRadio, kTimedRadio);
}

void CRecPlan::FillChannelList() {
    channelList_.ResetContent();
    for (int channel = 1; channel <= channelCount_; ++channel) {
        channelList_.AddString(std::to_string(channel).c_str());
    }
    channelList_.SetCurSel(0);
}

void CRecPlan::FillCopyTargetList() {
    copyTargetList_.ResetContent();
    copyTargetList_.AddString(LangText(381).c_str());
    for (int channel = 0; channel < channelCount_; ++channel) {
        if (channel != SelectedChannel()) {
            copyTargetList_.AddString(std::to_string(channel + 1).c_str());
        }
    }
    copyTargetList_.SetCurSel(0);
}

void CRecPlan::FillControlsFrom(const std::uint8_t* block, std::size_t size) {
    const int channel = SelectedChannel();
    const std::size_t offset = static_cast<std::size_t>(channel) * kWeekScheduleBytes;
    shownChannel_ = channel;
    if (block == nullptr || offset + kWeekScheduleBytes > size) {
        return;
    }
    for (int day = 0; day < 7; ++day) {
        DayPlan plan{};
        std::memcpy(plan.data(), block + offset + static_cast<std::size_t>(day) * kDayPlanBytes,
                    kDayPlanBytes);
        bars_[day].SetDayPlan(plan);
    }
}

void CRecPlan::FillControls() {
    const std::vector<std::uint8_t>& block = WorkingBlock(kind_);
    FillControlsFrom(block.data(), block.size());
}

void CRecPlan::StoreDayBars(int channel) {
    std::vector<std::uint8_t>& block = WorkingBlock(kind_);
    const std::size_t offset = static_cast<std::size_t>(channel) * kWeekScheduleBytes;
    if (channel < 0 || offset + kWeekScheduleBytes > block.size()) {
        return;
    }
    for (int day = 0; day < 7; ++day) {
        bars_[day].GetDayPlan(block.data() + offset +
                              static_cast<std::size_t>(day) * kDayPlanBytes);
    }
}

void CRecPlan::OnKind(UINT id) {
    StoreDayBars(SelectedChannel());
    kind_ = id;
    FillControls();
}

void CRecPlan::OnChannelChange() {
    StoreDayBars(shownChannel_);
    FillControls();
    FillCopyTargetList();
}

void CRecPlan::SetPenMode(bool erase) {
    penButton_.SetBitmaps(erase ? 202 : 203, 0);
    eraseButton_.SetBitmaps(erase ? 205 : 204, 0);
    for (CStaticBar& bar : bars_) {
        bar.SetEraseMode(erase);
    }
}

void CRecPlan::OnPen() {
    SetPenMode(false);
}

void CRecPlan::OnErase() {
    SetPenMode(true);
}

void CRecPlan::OnCopy() {
    const int channel = SelectedChannel();
    StoreDayBars(channel);
    std::vector<std::uint8_t>& block = WorkingBlock(kind_);
    auto copyTo = [&](int target) {
        const std::size_t from = static_cast<std::size_t>(channel) * kWeekScheduleBytes;
        const std::size_t to = static_cast<std::size_t>(target) * kWeekScheduleBytes;
        if (target != channel && from + kWeekScheduleBytes <= block.size() &&
            to + kWeekScheduleBytes <= block.size()) {
            std::memcpy(block.data() + to, block.data() + from, kWeekScheduleBytes);
        }
    };
    const int choice = copyTargetList_.GetCurSel();
    if (choice == 0) {
        for (int target = 0; target < channelCount_; ++target) {
            copyTo(target);
        }
    } else if (choice > 0) {
        CString text;
        copyTargetList_.GetLBText(choice, text);
        copyTo(std::atoi(text) - 1);
    }
    ShowWarningMsg(728, FALSE);
}

void CRecPlan::OnBtnDefault() {
    const std::uint32_t ids[] = {corvane::DVR_CFG_RECORD_PLAN_TIMED,
                                 corvane::DVR_CFG_RECORD_PLAN_SENSOR,
                                 corvane::DVR_CFG_RECORD_PLAN_MOTION};
    const std::uint32_t id = ids[kind_ == kSensorRadio ? 1 : kind_ == kMotionRadio ? 2 : 0];
    int size = 0;
    const std::uint8_t* block = DefaultBlock(id, &size);
    // Within the default block's own size; without one the bars stay as they are.
    FillControlsFrom(block, block != nullptr ? static_cast<std::size_t>(size) : 0);
}

bool CRecPlan::IsPageUnchanged() {
    StoreDayBars(SelectedChannel());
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
    const bool saved = timed == kApplySaved || sensor == kApplySaved || motion == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CRecPlan::OnBtnApply() {
    StoreDayBars(SelectedChannel());
    SavePage();
}
