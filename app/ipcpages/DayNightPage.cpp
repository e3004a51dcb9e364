/*
 * Shows the day/night settings and writes them back by two separate routes. SetParamBlock only
 * stores the host's two blocks; FillControls has to follow to show them. Choosing a switching mode
 * sends one image item straight to the device and records it in the held image block once
 * accepted, while Save builds a record from the other lists and the time boxes and passes it to
 * the frame. The detection mode decides, through a rule table, which of those controls are
 * enabled.
 */
#include "ipcpages/DayNightPage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/DeviceManager.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

constexpr int kSwitchModeList = 2253;
constexpr int kDetectionList = 1250;
constexpr int kDelayList = 1251;
constexpr int kSensitivityList = 1252;
constexpr int kPhotoresistorList = 1253;
constexpr int kIrCutList = 1254;
constexpr int kIrLightList = 1255;
constexpr int kTimeBoxes[] = {1802, 1803, 1804, 1805};  // day hour, minute, night hour, minute
constexpr int kSaveButton = 2243;

// The block's bytes 8 to 13, one list each.
constexpr int kListOfByte[] = {kDetectionList, kPhotoresistorList, kSensitivityList,
                               kDelayList,     kIrCutList,         kIrLightList};
constexpr std::size_t kFirstListByte = 8;
constexpr std::size_t kFirstTimeByte = 16;

// Indexed by detection mode: automatic, photoresistor, video, timed.
constexpr DetectionRule kDetectionRules[] = {
    {Enable::On, Enable::On, false},
    {Enable::Off, Enable::On, false},
    {Enable::On, Enable::Off, false},
    {Enable::Off, Enable::Off, true},
};
// With no choice the two lists keep whatever state they have, but the time boxes are still
// disabled.
constexpr DetectionRule kNoChoiceRule = {Enable::Unchanged, Enable::Unchanged, false};

}  // namespace

namespace ipcpages {

DetectionRule DetectionRuleOf(int mode) {
    // The table has four rows, so modes 0 to 3 are looked up, while -1 or 4 gets the no-choice
    // rule.
    if (mode < 0 || mode >= static_cast<int>(std::size(kDetectionRules))) {
        return kNoChoiceRule;
    }
    return kDetectionRules[mode];
}

std::array<std::uint8_t, kImageItemBytes> DayNightItem(std::int32_t mode) {
    std::array<std::uint8_t, kImageItemBytes> item{};
    // The item number is stored little-endian: 0x80000 becomes the bytes 00 00 08 00 at 8 to 11.
    // The mode goes to 16, and the remaining bytes stay 0.
    le::StoreU32(item.data() + 8, kImageItemDayNight);
    StoreI32(item.data() + 16, mode);
    return item;
}

}  // namespace ipcpages

BEGIN_MESSAGE_MAP(CIPCDayToNightCfgDlg, CIpcPage)
ON_CBN_SELCHANGE(kSwitchModeList, &CIPCDayToNightCfgDlg::OnSwitchModeChanged)
ON_CBN_SELCHANGE(kDetectionList, &CIPCDayToNightCfgDlg::OnDetectionModeChanged)
ON_BN_CLICKED(kSaveButton, &CIPCDayToNightCfgDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCDayToNightCfgDlg::CIPCDayToNightCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

BOOL CIPCDayToNightCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    FillCombo(kSwitchModeList, {"自动", "夜晚", "白天"});
    FillCombo(kDetectionList, {"自动检测", "光敏电阻检测", "视频检测", "时间控制"});
    FillCombo(kDelayList, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    FillCombo(kSensitivityList,
              {"辅助红外灯较亮", "辅助红外灯亮", "正常", "自然光较强", "自然光很强", "自然光最强"});
    FillCombo(kPhotoresistorList, {"低电平有效", "高电平有效"});
    FillCombo(kIrCutList, {"低电平有效", "高电平有效"});
    FillCombo(kIrLightList, {"低电平控制", "高电平控制"});
    for (int box : kTimeBoxes) {
        EnableItems({box}, false);
    }
    ApplyPageFont();
    return TRUE;
}

void CIPCDayToNightCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    auto* into = reinterpret_cast<std::uint8_t*>(&blocks_);
    // Clearing first means that a short block leaves the missing tail at 0 and a null one resets
    // everything; the min below keeps a longer block from running past the 136 bytes.
    std::memset(into, 0, sizeof blocks_);
    if (block != nullptr) {
        std::memcpy(into, block, std::min(bytes, sizeof blocks_));
    }
}

void CIPCDayToNightCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetComboSelection(kSwitchModeList, LoadI32(blocks_.image.data() + kImageDayNightOffset));
    for (std::size_t i = 0; i < std::size(kListOfByte); ++i) {
        SetComboSelection(kListOfByte[i], blocks_.dayNight[kFirstListByte + i]);
    }
    for (std::size_t i = 0; i < std::size(kTimeBoxes); ++i) {
        SetItemText(kTimeBoxes[i], std::to_string(blocks_.dayNight[kFirstTimeByte + i]));
    }
    // Setting a selection by code raises no CBN_SELCHANGE, so the rule has to be applied here
    // explicitly.
    ApplyDetectionRule();
}

void CIPCDayToNightCfgDlg::ApplyDetectionRule() {
    // Mode 2, for example, enables the sensitivity list and disables the photoresistor list and
    // the times; mode 3 enables the times alone.
    const DetectionRule rule = DetectionRuleOf(ComboSelection(kDetectionList));
    if (rule.sensitivity != Enable::Unchanged) {
        EnableItems({kSensitivityList}, rule.sensitivity == Enable::On);
    }
    if (rule.photoresistor != Enable::Unchanged) {
        EnableItems({kPhotoresistorList}, rule.photoresistor == Enable::On);
    }
    for (int box : kTimeBoxes) {
        EnableItems({box}, rule.times);
    }
}

void CIPCDayToNightCfgDlg::OnDetectionModeChanged() {
    ApplyDetectionRule();
}

void CIPCDayToNightCfgDlg::OnSwitchModeChanged() {
    const int mode = ComboSelection(kSwitchModeList);
    if (mode < 0) {
        return;
    }
    std::uint8_t* held = blocks_.image.data() + kImageDayNightOffset;
    auto item = DayNightItem(mode);
    CDeviceManager* manager = &Manager();
    const std::int32_t device = CurrentDevice();
    const bool done = AwaitCamera(
                          item.data(), item.size(),
                          [manager, device, size = item.size()](std::uint8_t* bytes) {
                              return manager->SetIpcConfig(device, IPC_CFG_SET_IMAGE_ITEM, bytes,
                                                           static_cast<std::uint32_t>(size));
                          },
                          0) > 0;
    if (done) {
        // Keeps the held block in step with the camera for later refusals: with 0 held, an
        // accepted 2 is stored here, and a refused 1 then returns the list to 2.
        StoreI32(held, mode);
        return;
    }
    // The list shows what the camera switches by, not a mode it refused.
    Box(183);
    SetComboSelection(kSwitchModeList, LoadI32(held));
}

void CIPCDayToNightCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    // Starts from the held block, so bytes that no control shows, such as 14 and 15, go back as
    // they came. The lists fill bytes 8 to 13 and the time boxes 16 to 19.
    std::array<std::uint8_t, kDayNightBytes> record = blocks_.dayNight;
    for (std::size_t i = 0; i < std::size(kListOfByte); ++i) {
        record[kFirstListByte + i] = static_cast<std::uint8_t>(ComboSelection(kListOfByte[i]));
    }
    for (std::size_t i = 0; i < std::size(kTimeBoxes); ++i) {
        record[kFirstTimeByte + i] = static_cast<std::uint8_t>(TextToInt(ItemText(kTimeBoxes[i])));
    }
    SendToFrame(WM_IPC_SET_DAY_NIGHT, record.data());
}
