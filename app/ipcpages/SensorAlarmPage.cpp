/*
 * Edits a sensor alarm block that has a separate arming entry for each row of the day list. Two
 * copies are kept: FillControls shows received_, while changes to the arming box and time pickers
 * go at once into the shown day's entry in working_. SetParamBlock sets both, so it has to run
 * before FillControls for a new block. Saving starts from working_, adds the remaining controls
 * and sends the result to the frame.
 */
#include "ipcpages/SensorAlarmPage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"

using namespace ipcpages;

namespace {

constexpr int kProbeIdList = 2271;
constexpr int kTypeList = 2272;
constexpr int kNameEdit = 1802;
constexpr int kClearTimeEdit = 1803;
constexpr int kChannelEdit = 1804;
constexpr int kSnapshotCheck = 2275;
constexpr int kTalkCheck = 2276;
constexpr int kPresetChecks[8] = {2287, 2288, 2289, 2290, 2291, 2292, 2293, 2294};
constexpr int kOutputChecks[4] = {2295, 2296, 2297, 2298};

// Byte offsets into the alarm block. The arrays fill their space exactly: four 32-bit outputs from
// 52 end at 68, where the presets begin, and eight 16-bit presets end at 84, where the arming
// entries begin.
constexpr std::size_t kProbeIdOffset = 4;
constexpr std::size_t kTypeOffset = 8;
constexpr std::size_t kNameOffset = 12;
constexpr std::size_t kNameBytes = 36;
constexpr std::size_t kClearTimeOffset = 48;
constexpr std::size_t kOutputsOffset = 52;
constexpr std::size_t kPresetsOffset = 68;
constexpr std::size_t kArmingOffset = 84;
constexpr std::size_t kSnapshotOffset = 244;
constexpr std::size_t kChannelOffset = 248;
constexpr std::size_t kTalkOffset = 252;

std::int32_t LoadI32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(le::LoadU32(at));
}

void StoreI32(std::uint8_t* at, long value) {
    value = std::clamp<long>(value, INT32_MIN, INT32_MAX);  // a long digit text saturates
    le::StoreU32(at, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCSensorAlarmCfg, CIpcPage)
ON_BN_CLICKED(CIPCSensorAlarmCfg::kSaveButton, &CIPCSensorAlarmCfg::OnBtnSave)
ON_BN_CLICKED(CIPCSensorAlarmCfg::kArmCheck, &CIPCSensorAlarmCfg::OnArmClicked)
ON_CBN_SELCHANGE(CIPCSensorAlarmCfg::kDayList, &CIPCSensorAlarmCfg::OnDayChanged)
ON_NOTIFY_RANGE(DTN_DATETIMECHANGE, 1808, 1811, &CIPCSensorAlarmCfg::OnPickerChanged)
END_MESSAGE_MAP()

CIPCSensorAlarmCfg::CIPCSensorAlarmCfg() : CIpcPage(IDD, IpcLook::Dark) {}

// Resetting both copies drops arming edits that were not saved. Input shorter than the block
// leaves zeros behind it.
void CIPCSensorAlarmCfg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    received_.fill(0);
    std::memcpy(received_.data(), block, std::min(bytes, received_.size()));
    working_ = received_;
}

BOOL CIPCSensorAlarmCfg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    // The index is the stored type, 0 for the first entry and 1 for the second, so the order must
    // stay as it is.
    FillCombo(kTypeList, {"常闭", "常开"});
    // The row number is also the index of the arming entry: Sunday is 0, Saturday 6, and the last
    // row, every day, has index 7 of its own.
    FillCombo(kDayList,
              {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "每天"});
    // The preset boxes start disabled; FillControls enables those the block's channel covers and
    // does not disable any again.
    for (int id : kPresetChecks) {
        EnableItems({id}, false);
    }
    for (int id : kPickers) {
        if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id)); picker != nullptr) {
            picker->SetFormat("HH:mm");
        }
    }
    ApplyPageFont();
    return TRUE;
}

// Falls back to entry 0 when nothing valid is selected, so the offsets computed from the result
// stay within the arming entries.
int CIPCSensorAlarmCfg::ShownEntry() const {
    const int entry = ComboSelection(kDayList);
    return entry >= 0 && entry < kSensorArmingEntries ? entry : 0;
}

void CIPCSensorAlarmCfg::ShowEntry(const std::uint8_t* entry) {
    ShowArmingEntry(entry, kArmCheck, kPickers);
}

void CIPCSensorAlarmCfg::ReadEntry(std::uint8_t* entry) const {
    ReadArmingTimes(entry, kPickers);
}

void CIPCSensorAlarmCfg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const std::uint8_t* block = received_.data();
    SetComboSelection(kTypeList, LoadI32(block + kTypeOffset));
    if (auto* probes = static_cast<CComboBox*>(GetDlgItem(kProbeIdList)); probes != nullptr) {
        // The list gets a single row that names the probe in the block. OnBtnSave does not write
        // the probe id, so it goes back as received.
        probes->ResetContent();
        char text[32];
        std::snprintf(text, sizeof text, "探头%d", LoadI32(block + kProbeIdOffset));
        probes->AddString(text);
        probes->SetCurSel(0);
    }
    // Row 0 belongs with the ShowEntry call below, which shows the first arming entry; selecting a
    // row from code does not trigger OnDayChanged.
    SetComboSelection(kDayList, 0);
    SetItemText(kNameEdit, ReadTextField(block + kNameOffset, kNameBytes));
    ShowEntry(block + kArmingOffset);
    SetItemText(kClearTimeEdit, std::to_string(LoadI32(block + kClearTimeOffset)));
    SetChecked(kSnapshotCheck, LoadI32(block + kSnapshotOffset) != 0);
    SetChecked(kTalkCheck, LoadI32(block + kTalkOffset) != 0);
    const std::int32_t channel = LoadI32(block + kChannelOffset);
    SetItemText(kChannelEdit, std::to_string(channel));
    // Channel 0 or more offers channel 1's presets, channel 1 also the other three; boxes not
    // covered keep what they had.
    for (int i = 0; i < 8; ++i) {
        // Channel 1 covers all eight boxes, channel 0 or 5 the first two, and a negative channel
        // none.
        const bool covered = i < 2 ? channel >= 0 : channel == 1;
        if (covered) {
            EnableItems({kPresetChecks[i]}, true);
            SetChecked(kPresetChecks[i], le::LoadU16(block + kPresetsOffset + i * 2) != 0);
        }
    }
    for (int i = 0; i < 4; ++i) {
        SetChecked(kOutputChecks[i], LoadI32(block + kOutputsOffset + i * 4) != 0);
    }
}

// Reads working_, so edits made to another day earlier reappear. The day being left needs no
// saving here, because its changes were stored as they were made.
void CIPCSensorAlarmCfg::OnDayChanged() {
    ShowEntry(working_.data() + kArmingOffset + ShownEntry() * kIpcSensorArmingEntryBytes);
}

// The arm flag is the first 32-bit value of an entry, so it is written at the entry's start.
void CIPCSensorAlarmCfg::OnArmClicked() {
    StoreI32(working_.data() + kArmingOffset + ShownEntry() * kIpcSensorArmingEntryBytes,
             Checked(kArmCheck) ? 1 : 0);
}

// Reads the whole set of pickers again, whichever one changed, so the handler needs neither the
// control id nor the notification data.
void CIPCSensorAlarmCfg::OnPickerChanged(UINT, NMHDR*, LRESULT* result) {
    ReadEntry(working_.data() + kArmingOffset + ShownEntry() * kIpcSensorArmingEntryBytes);
    if (result != nullptr) {
        *result = 0;
    }
}

void CIPCSensorAlarmCfg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton});
    // The copy brings along the arming entries of the days not shown and the fields this page does
    // not write. The control values below go into the copy, not into working_.
    IpcSensorAlarmBlock record = working_;
    std::uint8_t* block = record.data();
    StoreI32(block + kTypeOffset, ComboSelection(kTypeList));
    WriteTextField(block + kNameOffset, kNameBytes, ItemText(kNameEdit), false);
    StoreI32(block + kClearTimeOffset, TextToInt(ItemText(kClearTimeEdit)));
    StoreI32(block + kSnapshotOffset, Checked(kSnapshotCheck) ? 1 : 0);
    StoreI32(block + kTalkOffset, Checked(kTalkCheck) ? 1 : 0);
    StoreI32(block + kChannelOffset, TextToInt(ItemText(kChannelEdit)));
    for (int i = 0; i < 8; ++i) {
        le::StoreU16(block + kPresetsOffset + i * 2, Checked(kPresetChecks[i]) ? 1 : 0);
    }
    for (int i = 0; i < 4; ++i) {
        StoreI32(block + kOutputsOffset + i * 4, Checked(kOutputChecks[i]) ? 1 : 0);
    }
    // The shown day is read from the controls once more, flag first and then the times, so the
    // record matches what is on screen for that day.
    std::uint8_t* entry = block + kArmingOffset + ShownEntry() * kIpcSensorArmingEntryBytes;
    StoreI32(entry, Checked(kArmCheck) ? 1 : 0);
    ReadEntry(entry);
    SendToFrame(WM_IPC_SET_SENSOR_ALARM, record.data());
}
