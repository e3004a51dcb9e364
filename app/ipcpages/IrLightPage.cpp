/*
 * Moves the infrared light settings between block_ and the page's lists. FillControls decodes
 * block_ into the controls, then calls the two change handlers so the enabled lists match the
 * values just shown; the same handlers run when the user picks another work mode or standby entry.
 * Saving overlays the control values on a copy of block_ and hands that to SaveBlock of the base
 * page, which also supplies the query.
 */
#include "ipcpages/IrLightPage.h"

#include <string>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"

using namespace ipcpages;

namespace {

constexpr int kWorkModeList = 2156;
constexpr int kOffThresholdList = 2158;
constexpr int kOnThresholdList = 2159;
constexpr int kBrightnessList = 2188;
constexpr int kStandbyList = 2163;
constexpr int kStandbyPowerList = 2165;
constexpr int kWaitList = 2167;
constexpr int kIlluminanceBox = 2170;
constexpr int kQueryButton = 1684;
constexpr int kSaveButton = 1656;

// Bytes 0 to 5, entry index = stored value.
constexpr int kListOfByte[] = {kWorkModeList,   kOffThresholdList, kOnThresholdList,
                               kBrightnessList, kStandbyList,      kStandbyPowerList};
// The waiting time is a little-endian 16-bit number in bytes 6 and 7, so it stays out of the byte
// table above.
constexpr std::size_t kWaitOffset = 6;
constexpr std::size_t kIlluminanceOffset = 8;

// Indexed by work mode: automatic, far, near, far and near, off.
constexpr IrWorkModeRule kWorkModeRules[] = {
    {true, false}, {false, true}, {false, true}, {false, true}, {false, false},
};

}  // namespace

namespace ipcpages {

// The range check comes before the table access because a list without a choice gives -1; such a
// mode enables neither group. Mode 1 gives {false, true}: thresholds disabled, brightness enabled.
IrWorkModeRule IrWorkModeRuleOf(int mode) {
    if (mode < 0 || mode >= static_cast<int>(std::size(kWorkModeRules))) {
        return {false, false};
    }
    return kWorkModeRules[mode];
}

}  // namespace ipcpages

BEGIN_MESSAGE_MAP(CIPCIRControlDlg, CIpcParamPage)
ON_CBN_SELCHANGE(kWorkModeList, &CIPCIRControlDlg::OnWorkModeChanged)
ON_CBN_SELCHANGE(kStandbyList, &CIPCIRControlDlg::OnStandbyChanged)
ON_BN_CLICKED(kQueryButton, &CIPCIRControlDlg::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CIPCIRControlDlg::OnBtnSave)
END_MESSAGE_MAP()

CIPCIRControlDlg::CIPCIRControlDlg()
    : CIpcParamPage(IDD, kParamIrLightBytes, WM_IPC_GET_IR_LIGHT, WM_IPC_SET_IR_LIGHT) {}

BOOL CIPCIRControlDlg::OnInitDialog() {
    CIpcParamPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2171, 28},
               {2172, 28},
               {2173, 30},
               {2174, 29},
               {2175, 31},
               {2176, 32},
               {2177, 33},
               {2178, 34},
               {2179, 35},
               {2180, 36},
               {2181, 37}});
    FillCombo(kWorkModeList, {Lang(21), Lang(22), Lang(23), Lang(24), Lang(25)});
    FillCombo(kStandbyList, {Lang(25), Lang(26)});
    // These lists show 1 to 30 but the block holds the entry index, so a list reading "1" is
    // stored as 0.
    for (int list : {kOffThresholdList, kOnThresholdList, kBrightnessList, kStandbyPowerList}) {
        FillNumbers(list, 1, 30);
    }
    FillNumbers(kWaitList, kIrFirstWaitSeconds, kIrLastWaitSeconds);
    SetReadOnly({kIlluminanceBox});
    ApplyPageFont();
    return TRUE;
}

void CIPCIRControlDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kListOfByte); ++i) {
        SetComboSelection(kListOfByte[i], block_[i]);
    }
    // A stored 10 seconds selects entry 7; a value outside 3 to 999 gives -1 and leaves the list
    // without a choice.
    SetComboSelection(kWaitList, IrWaitEntry(le::LoadU16(block_.data() + kWaitOffset)));
    SetItemText(kIlluminanceBox, std::to_string(block_[kIlluminanceOffset]));
    // Selecting an entry from code sends no CBN_SELCHANGE, so both handlers are called here, after
    // the selections they read are set.
    OnWorkModeChanged();
    OnStandbyChanged();
}

void CIPCIRControlDlg::OnWorkModeChanged() {
    const IrWorkModeRule rule = IrWorkModeRuleOf(ComboSelection(kWorkModeList));
    EnableItems({kOffThresholdList, kOnThresholdList}, rule.thresholds);
    EnableItems({kBrightnessList}, rule.brightness);
}

void CIPCIRControlDlg::OnStandbyChanged() {
    EnableItems({kStandbyPowerList, kWaitList}, IrStandbyEnables(ComboSelection(kStandbyList)));
}

void CIPCIRControlDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    QueryBlock();
}

void CIPCIRControlDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // Starting from a copy keeps the bytes that have no control on this page, and leaves block_
    // itself untouched by the edits.
    std::vector<std::uint8_t> block = block_;
    for (std::size_t i = 0; i < std::size(kListOfByte); ++i) {
        block[i] = static_cast<std::uint8_t>(ComboSelection(kListOfByte[i]));
    }
    // Reverses the shift made when filling: entry 7 is written as 10 seconds.
    le::StoreU16(block.data() + kWaitOffset,
                 static_cast<std::uint16_t>(IrWaitSeconds(ComboSelection(kWaitList))));
    block[kIlluminanceOffset] = static_cast<std::uint8_t>(TextToInt(ItemText(kIlluminanceBox)));
    SaveBlock(block);
}
