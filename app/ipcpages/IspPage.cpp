/*
 * Edits the camera's image parameter block through sliders and lists. FillControls spreads block_
 * over the controls, and BuildBlock does the reverse from the controls alone, so what a save sends
 * does not depend on block_. Between OnInitDialog and OnDestroy a timer copies the slider
 * positions into the read-only number boxes.
 */
#include "ipcpages/IspPage.h"

#include <string>

#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

struct SliderField {
    int slider;
    int box;
    int minimum;
    int maximum;
};
// Bytes 0 to 4 in order, then the noise level (i32 at 24).
constexpr SliderField kLevels[] = {
    {1920, 1802, 1, 255}, {1059, 1803, 1, 255}, {1060, 1804, 1, 255},
    {1061, 1805, 1, 255}, {1062, 1806, 1, 255},
};
// Kept apart from kLevels because its value takes four bytes at offset 24 instead of one byte at
// its table index, and its range ends at 10.
constexpr SliderField kNoise = {1063, 1807, 1, 10};
constexpr std::size_t kNoiseOffset = 24;

constexpr int kExposureList = 1926;
constexpr std::size_t kExposureOffset = 8;
// Each of these lists is stored as a 32-bit number at its own offset, unlike the one-byte levels.
struct ListField {
    int list;
    std::size_t offset;
};
// Entry index = stored value.
constexpr ListField kLists[] = {{1250, 12}, {1251, 16}, {1252, 20}, {1253, 28}};

constexpr int kQueryButton = 1684;
constexpr int kSaveButton = 1656;

}  // namespace

BEGIN_MESSAGE_MAP(CIPCIspCfgDlg, CIpcParamPage)
ON_BN_CLICKED(kQueryButton, &CIPCIspCfgDlg::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CIPCIspCfgDlg::OnBtnSave)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIPCIspCfgDlg::CIPCIspCfgDlg()
    : CIpcParamPage(IDD, kParamIspBytes, WM_IPC_GET_ISP, WM_IPC_SET_ISP) {}

BOOL CIPCIspCfgDlg::OnInitDialog() {
    CIpcParamPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2300, 66},
               {2301, 67},
               {2302, 68},
               {2303, 69},
               {2304, 70},
               {2305, 71},
               {2306, 72},
               {2307, 73},
               {2308, 74},
               {2309, 75},
               {2310, 76}});
    FillCombo(kExposureList, {Lang(1033)});
    FillCombo(1250, {"60HZ", "50HZ"});
    FillCombo(1251, {Lang(1054), Lang(1055), Lang(1056), Lang(1057)});
    FillCombo(1252, {"0", "1", "2", "3", "4", "5"});
    FillCombo(1253, {Lang(1058), Lang(1059)});
    // The ranges must be set before FillControls positions the sliders, since a slider clamps a
    // position to the range it has at that moment.
    for (const SliderField& field : kLevels) {
        SetSliderRange(field.slider, field.minimum, field.maximum);
        SetReadOnly({field.box});
    }
    SetSliderRange(kNoise.slider, kNoise.minimum, kNoise.maximum);
    SetReadOnly({kNoise.box});
    ApplyPageFont();
    SetTimer(kMirrorTimer, 500);
    return TRUE;
}

// The timer is stopped while the window handle is still valid, before the base class does its own
// cleanup.
void CIPCIspCfgDlg::OnDestroy() {
    KillTimer(kMirrorTimer);
    CIpcParamPage::OnDestroy();
}

void CIPCIspCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // The box shows the stored value; the slider clamps it, and the next tick mirrors that.
    for (std::size_t i = 0; i < std::size(kLevels); ++i) {
        // A stored 0 shows "0" in the box while the slider stops at its minimum 1; within about
        // half a second the timer changes the box to "1", which is also what a save would write.
        SetSliderPos(kLevels[i].slider, block_[i]);
        SetItemText(kLevels[i].box, std::to_string(block_[i]));
    }
    // The list has a single entry, so it is selected whatever the block holds at offset 8.
    SetComboSelection(kExposureList, 0);
    for (const ListField& field : kLists) {
        SetComboSelection(field.list, LoadI32(block_.data() + field.offset));
    }
    const std::int32_t noise = LoadI32(block_.data() + kNoiseOffset);
    SetSliderPos(kNoise.slider, noise);
    SetItemText(kNoise.box, std::to_string(noise));
}

// Refreshes the boxes from the sliders by polling, so no slider message has to be handled. Ticks
// with another timer id are ignored.
void CIPCIspCfgDlg::OnTimer(UINT_PTR id) {
    if (id != kMirrorTimer) {
        return;
    }
    for (const SliderField& field : kLevels) {
        SetItemText(field.box, std::to_string(SliderPos(field.slider)));
    }
    SetItemText(kNoise.box, std::to_string(SliderPos(kNoise.slider)));
}

// Builds the block from zeros, so bytes 5 to 7, which no control covers, go out as 0. The offsets
// and tables are the ones FillControls reads with; change both methods together.
std::vector<std::uint8_t> CIPCIspCfgDlg::BuildBlock() const {
    std::vector<std::uint8_t> block(kParamIspBytes, 0);
    for (std::size_t i = 0; i < std::size(kLevels); ++i) {
        // The slider range 1 to 255 fits a byte, so the cast loses nothing.
        block[i] = static_cast<std::uint8_t>(SliderPos(kLevels[i].slider));
    }
    StoreI32(block.data() + kExposureOffset, ComboSelection(kExposureList));
    for (const ListField& field : kLists) {
        StoreI32(block.data() + field.offset, ComboSelection(field.list));
    }
    StoreI32(block.data() + kNoiseOffset, SliderPos(kNoise.slider));
    return block;
}

void CIPCIspCfgDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    QueryBlock();
}

void CIPCIspCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    SaveBlock(BuildBlock());
}
