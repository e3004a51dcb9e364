/*
 * Edits a dome camera's picture settings, where each setting is one byte of a 12-byte block.
 * FillControls spreads the block over radio pairs, lists and sliders, and BuildBlock gathers the
 * same bytes again for a save. Small tables tie each control to its offset, so both directions
 * stay in step when a row changes. The change handlers only enable or disable dependent controls,
 * and FillControls calls some of them after setting the values they read. A timer copies the
 * slider positions into the read-only boxes.
 */
#include "ipcpages/DomeIspPage.h"

#include <string>

using namespace ipcpages;

namespace {

constexpr int kWdrOn = 2113, kWdrOff = 2150;
constexpr int kBlcOn = 2151, kBlcOff = 2152;
constexpr int kDnrOn = 2153, kDnrOff = 2154;
constexpr int kDayNightList = 2129;
constexpr int kWhiteBalanceList = 2130;
constexpr int kExposureModeList = 2141;
constexpr int kMirrorList = 2131;
constexpr int kRedSlider = 2137, kRedBox = 1802;
constexpr int kGreenSlider = 2118, kGreenBox = 1768;
constexpr int kBlcSlider = 2121, kBlcBox = 2122;
constexpr int kDnrSlider = 2134, kDnrBox = 2135;
constexpr int kShutterSlider = 2123, kShutterBox = 2126;
constexpr int kIrisSlider = 2124, kIrisBox = 2127;
constexpr int kGainSlider = 2125, kGainBox = 2128;
constexpr int kRedCaption = 2116, kGreenCaption = 2117, kBlcValueCaption = 2139;
constexpr int kShutterCaption = 2142, kIrisCaption = 2143, kGainCaption = 2144;
constexpr int kDnrLevelCaption = 2147;
constexpr int kQueryButton = 1972;
constexpr int kSaveButton = 1653;

// Ties a slider to the box that shows its number, its byte in the block and its highest position.
// FillControls, OnTimer and BuildBlock all walk this table, so a new row is loaded, shown and
// saved without further code.
struct NumberSlider {
    int slider;
    int box;
    std::size_t offset;
    int maximum;
};
constexpr NumberSlider kNumberSliders[] = {
    {kRedSlider, kRedBox, 3, 255},
    {kGreenSlider, kGreenBox, 4, 255},
    {kBlcSlider, kBlcBox, 6, 255},
    {kDnrSlider, kDnrBox, 11, 15},
};
struct ListByte {
    int list;
    std::size_t offset;
};
// The list index itself is the stored byte, so the order of the entries filled in OnInitDialog is
// part of the camera's format and must not change.
constexpr ListByte kLists[] = {
    {kDayNightList, 1}, {kWhiteBalanceList, 2}, {kExposureModeList, 7}, {kMirrorList, 9}};

// Indexed by position from the first row's.
constexpr const char* kShutterTexts[] = {"1/4",   "1/8",    "1/15",   "1/30",   "1/50",
                                         "1/60",  "1/100",  "1/120",  "1/180",  "1/250",
                                         "1/500", "1/1000", "1/2000", "1/4000", "1/10000"};
// Shutter positions start at 2, so position 6 is row 4, "1/50", and the last position, 16, is row
// 14, "1/10000".
constexpr int kFirstShutter = 2;
constexpr const char* kIrisTexts[] = {"F1.6", "F2.2", "F3.2", "F4.4", "F6.4",
                                      "F8.8", "F12",  "F17",  "F24",  "F34"};
constexpr const char* kGainTexts[] = {"0db", "6db", "12db", "18db", "24db", "30db"};

// The three sliders share byte 8 of the block; the exposure mode in byte 7 decides which of them
// it belongs to.
struct ExposureSlider {
    int caption;
    int slider;
    int box;
    DomeStep kind;
};
// Exposure modes 1, 2 and 3.
constexpr ExposureSlider kExposureSliders[] = {
    {kShutterCaption, kShutterSlider, kShutterBox, DomeStep::Shutter},
    {kIrisCaption, kIrisSlider, kIrisBox, DomeStep::Iris},
    {kGainCaption, kGainSlider, kGainBox, DomeStep::Gain},
};

// The table's length is taken from its type, so the bounds check follows when rows are added.
// Shutter position 0 becomes index -2 and gives an empty text.
template <std::size_t N>
std::string TextAt(const char* const (&texts)[N], int index) {
    return index >= 0 && index < static_cast<int>(N) ? texts[index] : std::string();
}

}  // namespace

namespace ipcpages {

std::string DomeStepText(DomeStep kind, int position) {
    switch (kind) {
        case DomeStep::Shutter:
            return TextAt(kShutterTexts, position - kFirstShutter);
        case DomeStep::Iris:
            return TextAt(kIrisTexts, position);
        case DomeStep::Gain:
            return TextAt(kGainTexts, position);
    }
    return {};
}

// The members are filled in the order changes, shutter, iris, gain. Mode 2 gives {true, false,
// true, false}, which frees the iris alone, while mode 0 locks all three.
DomeExposureRule DomeExposureRuleOf(int mode) {
    switch (mode) {
        case 0:
            return {true, false, false, false};
        case 1:
            return {true, true, false, false};
        case 2:
            return {true, false, true, false};
        case 3:
            return {true, false, false, true};
        default:
            return {false, false, false, false};
    }
}

}  // namespace ipcpages

BEGIN_MESSAGE_MAP(CCIPCIspDome, CIpcParamPage)
ON_BN_CLICKED(kQueryButton, &CCIPCIspDome::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CCIPCIspDome::OnBtnSave)
ON_BN_CLICKED(kWdrOn, &CCIPCIspDome::OnWideDynamicRange)
ON_BN_CLICKED(kWdrOff, &CCIPCIspDome::OnWideDynamicRange)
ON_BN_CLICKED(kBlcOn, &CCIPCIspDome::OnBacklight)
ON_BN_CLICKED(kBlcOff, &CCIPCIspDome::OnBacklight)
ON_BN_CLICKED(kDnrOn, &CCIPCIspDome::OnNoiseReduction)
ON_BN_CLICKED(kDnrOff, &CCIPCIspDome::OnNoiseReduction)
ON_CBN_SELCHANGE(kWhiteBalanceList, &CCIPCIspDome::OnWhiteBalanceChanged)
ON_CBN_SELCHANGE(kExposureModeList, &CCIPCIspDome::OnExposureModeChanged)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCIPCIspDome::CCIPCIspDome()
    : CIpcParamPage(IDD, kParamDomeIspBytes, WM_IPC_GET_DOME_ISP, WM_IPC_SET_DOME_ISP) {}

BOOL CCIPCIspDome::OnInitDialog() {
    CIpcParamPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{2111, 1024},
               {2114, 1025},
               {2115, 1026},
               {kRedCaption, 57},
               {kGreenCaption, 58},
               {2138, 1027},
               {kBlcValueCaption, 1028},
               {2140, 1029},
               {kShutterCaption, 1030},
               {kIrisCaption, 71},
               {kGainCaption, 1031},
               {2145, 73},
               {2146, 1032},
               {kDnrLevelCaption, 75},
               {kWdrOn, 745},
               {kBlcOn, 745},
               {kDnrOn, 745},
               {kWdrOff, 746},
               {kBlcOff, 746},
               {kDnrOff, 746}});
    FillCombo(kDayNightList, {Lang(1033), Lang(1042), Lang(1034)});
    FillCombo(kWhiteBalanceList, {Lang(1033), Lang(1035)});
    FillCombo(kExposureModeList, {Lang(1033), Lang(1036), Lang(1037), Lang(1038)});
    FillCombo(kMirrorList, {Lang(42), Lang(1039), Lang(1040), Lang(1041)});
    SetReadOnly({kRedBox, kGreenBox, kBlcBox, kDnrBox, kShutterBox, kIrisBox, kGainBox});
    // A starting state for the dependent controls. FillControls below frees those the block calls
    // for, and an exposure mode above 3 leaves its three sliders locked as set here.
    EnableItems({kRedCaption, kGreenCaption, kBlcValueCaption, kShutterCaption, kIrisCaption,
                 kGainCaption, kDnrLevelCaption, kRedSlider, kGreenSlider, kBlcSlider,
                 kShutterSlider, kIrisSlider, kGainSlider, kDnrSlider},
                false);
    for (const NumberSlider& s : kNumberSliders) {
        SetSliderRange(s.slider, 0, s.maximum);
    }
    // These ranges have to match the text tables: 15 shutter rows from position 2, 10 iris rows
    // and 6 gain rows from 0. A position beyond its table would have no text.
    SetSliderRange(kShutterSlider, 2, 16);
    SetSliderRange(kIrisSlider, 0, 9);
    SetSliderRange(kGainSlider, 0, 5);
    ApplyPageFont();
    // Comes after the lists are filled and the ranges set, because selecting an entry or placing a
    // slider depends on them.
    FillControls();
    SetTimer(kMirrorTimer, 500);
    return TRUE;
}

void CCIPCIspDome::OnDestroy() {
    KillTimer(kMirrorTimer);
    CIpcParamPage::OnDestroy();
}

void CCIPCIspDome::SetPair(int on, int off, bool isOn) {
    SetChecked(on, isOn);
    SetChecked(off, !isOn);
}

void CCIPCIspDome::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Only the value 1 counts as on here, while the other two pairs take any non-zero byte as on.
    SetPair(kWdrOn, kWdrOff, block_[0] == 1);
    for (const ListByte& l : kLists) {
        SetComboSelection(l.list, block_[l.offset]);
    }
    for (const NumberSlider& s : kNumberSliders) {
        SetSliderPos(s.slider, block_[s.offset]);
        SetItemText(s.box, std::to_string(block_[s.offset]));
    }
    SetPair(kBlcOn, kBlcOff, block_[5] != 0);
    SetPair(kDnrOn, kDnrOff, block_[10] != 0);
    // The three handlers read the radio buttons, so they have to run after the pairs have been set
    // from the block.
    OnWideDynamicRange();
    OnBacklight();
    OnNoiseReduction();
    EnableItems({kRedCaption, kGreenCaption, kRedSlider, kGreenSlider}, block_[2] != 0);
    const int mode = block_[7];
    // Byte 8 goes to the slider of the active mode only. With mode 3 and a value of 2, the gain
    // slider moves to 2 and its box shows "12db"; the other two sliders keep their positions.
    if (mode >= 1 && mode <= 3) {
        const ExposureSlider& s = kExposureSliders[mode - 1];
        SetSliderPos(s.slider, block_[8]);
        // The text comes from the slider's position and not from the byte, so that box and slider
        // agree.
        if (std::string text = DomeStepText(s.kind, SliderPos(s.slider)); !text.empty()) {
            SetItemText(s.box, text);
        }
    }
    ApplyExposureRule(mode);
}

void CCIPCIspDome::ApplyExposureRule(int mode) {
    const DomeExposureRule rule = DomeExposureRuleOf(mode);
    if (!rule.changes) {
        return;
    }
    // Must stand in the order of kExposureSliders, because the loop pairs the two by index.
    const bool enabled[] = {rule.shutter, rule.iris, rule.gain};
    for (std::size_t i = 0; i < std::size(kExposureSliders); ++i) {
        EnableItems({kExposureSliders[i].caption, kExposureSliders[i].slider}, enabled[i]);
    }
}

// Only locks the two buttons. Their choice stays as it was, and BuildBlock still stores it.
void CCIPCIspDome::OnWideDynamicRange() {
    // Backlight compensation is no choice while wide dynamic range is on.
    EnableItems({kBlcOn, kBlcOff}, !Checked(kWdrOn));
}

void CCIPCIspDome::OnBacklight() {
    EnableItems({kBlcValueCaption, kBlcSlider}, Checked(kBlcOn));
}

void CCIPCIspDome::OnNoiseReduction() {
    EnableItems({kDnrLevelCaption, kDnrSlider}, Checked(kDnrOn));
}

void CCIPCIspDome::OnWhiteBalanceChanged() {
    EnableItems({kRedCaption, kGreenCaption, kRedSlider, kGreenSlider},
                ComboSelection(kWhiteBalanceList) == 1);
}

void CCIPCIspDome::OnExposureModeChanged() {
    ApplyExposureRule(ComboSelection(kExposureModeList));
}

void CCIPCIspDome::OnTimer(UINT_PTR id) {
    if (id != kMirrorTimer) {
        return;
    }
    // Runs whether or not a slider is enabled, so a locked slider's box also shows its position.
    // The boxes catch up within about half a second of a move, without a scroll handler.
    for (const NumberSlider& s : kNumberSliders) {
        SetItemText(s.box, std::to_string(SliderPos(s.slider)));
    }
    for (const ExposureSlider& s : kExposureSliders) {
        if (std::string text = DomeStepText(s.kind, SliderPos(s.slider)); !text.empty()) {
            SetItemText(s.box, text);
        }
    }
}

// Starts from zeros and not from the kept block, which works because the tables and the single
// assignments together set each of the 12 bytes. A disabled control still contributes the value it
// shows.
std::vector<std::uint8_t> CCIPCIspDome::BuildBlock() const {
    std::vector<std::uint8_t> block(kParamDomeIspBytes, 0);
    block[0] = Checked(kWdrOn) ? 1 : 0;
    for (const ListByte& l : kLists) {
        block[l.offset] = static_cast<std::uint8_t>(ComboSelection(l.list));
    }
    for (const NumberSlider& s : kNumberSliders) {
        block[s.offset] = static_cast<std::uint8_t>(SliderPos(s.slider));
    }
    block[5] = Checked(kBlcOn) ? 1 : 0;
    block[10] = Checked(kDnrOn) ? 1 : 0;
    const int mode = ComboSelection(kExposureModeList);
    // The reverse of the step in FillControls: in mode 1 with the shutter slider at 6, bytes 7 and
    // 8 become 1 and 6. In mode 0 no slider applies and byte 8 is 0.
    block[8] = mode >= 1 && mode <= 3
                   ? static_cast<std::uint8_t>(SliderPos(kExposureSliders[mode - 1].slider))
                   : 0;
    return block;
}

void CCIPCIspDome::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    QueryBlock();
}

void CCIPCIspDome::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    SaveBlock(BuildBlock());
}
