/*
 * Edits one fixed-size block of flags through six check boxes and two grids that hold four
 * channels per group. LoadPage copies the cached block, puts the device's counts into the copy,
 * lays out the grids and fills the controls. The controls are not written back into block_ as they
 * change: BuildBlock makes a new block from block_ and the controls whenever one is needed. An
 * empty block_ means there was nothing usable to load, and comparing, saving and restoring
 * defaults all stop on it.
 */
#include "remotecfg/LiveDisplayDlg.h"

#include <algorithm>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kCheckIds[] = {1290, 1291, 1292, 1293, 1296, 1297};
// Runs parallel to kCheckIds: box i edits the 32-bit flag at offset i of this table. The gap at 20
// holds the two 16-bit alarm counts.
constexpr std::size_t kCheckOffsets[] = {4, 8, 12, 16, 24, 28};
constexpr std::size_t kAlarmInputsOffset = 20;
constexpr std::size_t kAlarmOutputsOffset = 22;
constexpr std::size_t kChannelsOffset = 32;
constexpr std::size_t kNamesOffset = 36;
// One byte per channel in both tables: names take 36 to 163 and states 164 to 291, which ends
// exactly at kBlockBytes for kMaxChannels.
constexpr std::size_t kStatesOffset = 164;
constexpr unsigned kGridColumns = 10;
constexpr int kLogTitle = 576;

}  // namespace

BEGIN_MESSAGE_MAP(CLiveDisplayDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CLiveDisplayDlg::OnBtnDefault)
ON_BN_CLICKED(1216, &CLiveDisplayDlg::OnBtnApply)
END_MESSAGE_MAP()

CLiveDisplayDlg::CLiveDisplayDlg() : CRecorderPage(IDD) {}

void CLiveDisplayDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        DDX_Control(pDX, kCheckIds[i], checks_[i]);
    }
    DDX_Control(pDX, 1431, nameGrid_);
    DDX_Control(pDX, 1432, stateGrid_);
}

BOOL CLiveDisplayDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1174, 464},
               {1175, 571},
               {1176, 599},
               {1177, 600},
               {1180, 601},
               {1181, 602},
               {1120, 603},
               {1121, 604}});
    return TRUE;
}

// Sets GroupCount() of both grids, which bounds the loops in FillControls and BuildBlock, so it
// has to run before either. For example, 16 channels give 4 groups.
void CLiveDisplayDlg::LayoutChannelGrids(int channels) {
    // The grids hold at most eight groups; flags past them go back as they came.
    const unsigned groups = std::min(static_cast<unsigned>(channels / 4), kChannelCheckMaxGroups);
    nameGrid_.SetLayout(groups, kGridColumns);
    stateGrid_.SetLayout(groups, kGridColumns);
}

void CLiveDisplayDlg::LoadPage() {
    int size = 0;
    const std::uint8_t* cached = CurrentBlock(corvane::DVR_CFG_LIVE_DISPLAY, &size);
    // A block shorter than kBlockBytes is treated as missing, because the fixed offsets would read
    // past its end.
    const bool present = cached != nullptr && size >= kBlockBytes;
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->EnableWindow(present ? TRUE : FALSE);
    }
    if (!present) {
        block_.clear();
        channels_ = 0;
        LayoutChannelGrids(0);
        return;
    }
    // The counts of the device go into the page's copy, never into the frame's cache.
    block_.assign(cached, cached + kBlockBytes);
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (IRemoteConfigFrame* frame = Frame()) {
        frame->GetDeviceInfo(info);
    }
    // The sum of two bytes can reach 510, while the flag tables hold kMaxChannels entries. With 16
    // and 8 the page gets 24 channels, which is 6 groups.
    channels_ = std::min(info[0] + info[10], kMaxChannels);
    le::StoreU32(block_.data() + kChannelsOffset, static_cast<std::uint32_t>(channels_));
    le::StoreU16(block_.data() + kAlarmInputsOffset, info[2]);
    le::StoreU16(block_.data() + kAlarmOutputsOffset, info[3]);
    LayoutChannelGrids(channels_);
    FillControls(block_.data());
}

// Takes the block as a parameter so that defaults can be shown without changing block_.
void CLiveDisplayDlg::FillControls(const std::uint8_t* block) {
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        checks_[i].SetCheck(le::LoadU32(block + kCheckOffsets[i]) != 0 ? BST_CHECKED
                                                                       : BST_UNCHECKED);
    }
    for (unsigned g = 0; g < nameGrid_.GroupCount(); ++g) {
        std::uint8_t names = 0;
        std::uint8_t states = 0;
        for (unsigned b = 0; b < 4; ++b) {
            // Bit b of group g stands for the channel at 0-based index 4 * g + b. Name flags 1, 0,
            // 1, 1 give 1 + 4 + 8 = 13, and BuildBlock splits 13 back into the same four bytes.
            names =
                static_cast<std::uint8_t>(names | ((block[kNamesOffset + 4 * g + b] != 0) << b));
            states =
                static_cast<std::uint8_t>(states | ((block[kStatesOffset + 4 * g + b] != 0) << b));
        }
        nameGrid_.SetCheck(g, names);
        stateGrid_.SetCheck(g, states);
    }
}

std::vector<std::uint8_t> CLiveDisplayDlg::BuildBlock() {
    // Starting from the copy keeps every byte that has no control, including flags of channels
    // beyond the laid out groups.
    std::vector<std::uint8_t> block = block_;
    if (block.size() < static_cast<std::size_t>(kBlockBytes)) {
        return block;
    }
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        le::StoreU32(block.data() + kCheckOffsets[i], checks_[i].GetCheck() == BST_CHECKED ? 1 : 0);
    }
    for (unsigned g = 0; g < nameGrid_.GroupCount(); ++g) {
        const std::uint8_t names = nameGrid_.GetCheck(g);
        const std::uint8_t states = stateGrid_.GetCheck(g);
        for (unsigned b = 0; b < 4; ++b) {
            block[kNamesOffset + 4 * g + b] = (names >> b) & 1u;
            block[kStatesOffset + 4 * g + b] = (states >> b) & 1u;
        }
    }
    return block;
}

bool CLiveDisplayDlg::IsPageUnchanged() {
    if (block_.empty()) {
        return true;
    }
    std::vector<std::uint8_t> block = BuildBlock();
    // The device's counts alone are no change of the operator's.
    int size = 0;
    // LoadPage wrote the device's counts into block_, so the cached ones are put back before
    // comparing. Otherwise a page nobody touched could differ from the cache.
    if (const std::uint8_t* cached = CurrentBlock(corvane::DVR_CFG_LIVE_DISPLAY, &size);
        cached != nullptr && size >= kBlockBytes) {
        // Four bytes cover both 16-bit counts, inputs at 20 and outputs at 22.
        std::copy(cached + kAlarmInputsOffset, cached + kAlarmInputsOffset + 4,
                  block.begin() + kAlarmInputsOffset);
        std::copy(cached + kChannelsOffset, cached + kChannelsOffset + 4,
                  block.begin() + kChannelsOffset);
    }
    return IsBlockUnchanged(corvane::DVR_CFG_LIVE_DISPLAY, block);
}

int CLiveDisplayDlg::SavePage() {
    if (block_.empty()) {
        return 0;
    }
    std::vector<std::uint8_t> block = BuildBlock();
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_LIVE_DISPLAY, block);
    if (result == kApplySaved) {
        // Only a successful save moves the page's copy forward. After a failure the edits remain
        // in the controls and the next BuildBlock picks them up again.
        block_ = block;
    }
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CLiveDisplayDlg::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* defaults = DefaultBlock(corvane::DVR_CFG_LIVE_DISPLAY, &size);
    if (defaults == nullptr || size < kBlockBytes || block_.empty()) {
        return;
    }
    // The grids follow the channel count in the default block here, not channels_. block_ is left
    // alone, so a later save still carries the device's counts.
    LayoutChannelGrids(
        std::min(static_cast<int>(le::LoadU32(defaults + kChannelsOffset)), kMaxChannels));
    FillControls(defaults);
}

void CLiveDisplayDlg::OnBtnApply() {
    SavePage();
}
