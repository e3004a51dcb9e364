/*
 * Edits a sequence of split-screen pages stored as consecutive items of kItemBytes in one block.
 * LoadPage and OnBtnDefault copy a block into copy_, TakeLayout derives the grid, the page count
 * and whether it can be edited, and ShowSequencePage fills the controls from one item. Edits live
 * only in the controls until StoreSequencePage writes them into copy_, so it runs before a page
 * change, a comparison or a save. A channel placed on two cells stops the page change and the
 * save.
 */
#include "recorderpages/Spot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "controls/SplitPaneCount.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"

namespace {

constexpr int kModeList = 1283;
constexpr int kDwellList = 1286;
constexpr int kPreviousButton = 1287;
constexpr int kNextButton = 1288;
constexpr int kPicker = 1289;
constexpr int kPageCounter = 1642;
constexpr int kLogTitle = 575;
constexpr int kSameChannelText = 722;

// Offsets inside one item. From kCellsField on there is one byte per channel, holding the cell
// that shows it or kNotShown: channel 5 on cell 2 puts 2 into byte 8 + 5 - 1 = 12.
constexpr int kDwellField = 0;
constexpr int kChannelsField = 2;
constexpr int kModeField = 4;
constexpr int kCellsField = 8;
constexpr int kMaxChannels = 128;
constexpr std::uint8_t kNotShown = 255;

constexpr COLORREF kArrowHot = RGB(24, 128, 254);
constexpr COLORREF kArrowNormal = RGB(33, 33, 41);

struct SplitMode {
    std::uint32_t code;
    int columns;
    int rows;
    const char* name;
};
// Entry 0 stands for every code not listed.
constexpr SplitMode kModes[] = {
    {0x10000, 1, 1, "1X1"},  {0x20000, 2, 2, "2X2"},  {0x40001, 2, 3, "2X3"},
    {0x80001, 3, 3, "3X3"},  {0x100002, 4, 4, "4X4"}, {0x400004, 5, 5, "5X5"},
    {0x800003, 6, 6, "6X6"},
};
// Layouts a recorder may report that the picker's 36 cells cannot hold.
constexpr std::uint32_t kUneditableModes[] = {0x1000000, 0x2000000};

int ModeEntry(std::uint32_t code) {
    for (int i = 0; i < static_cast<int>(std::size(kModes)); ++i) {
        if (kModes[i].code == code) {
            return i;
        }
    }
    return 0;
}

void StyleArrow(CButtonST& button) {
    button.SetShowText(TRUE);
    button.DrawBorder(FALSE, FALSE);
    button.SetColor(CButtonST::kTextNormal, kPageText, FALSE);
    button.SetColor(CButtonST::kTextHot, kPageText, FALSE);
    button.SetColor(CButtonST::kTextFocused, kPageText, FALSE);
    button.SetColor(CButtonST::kBackgroundHot, kArrowHot, FALSE);
    button.SetColor(CButtonST::kBackgroundNormal, kArrowNormal, FALSE);
    button.SetColor(CButtonST::kBackgroundFocused, kArrowNormal, TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSpot, CRecorderPage)
ON_BN_CLICKED(1287, &CSpot::OnBtnPrevPage)
ON_BN_CLICKED(1288, &CSpot::OnBtnNextPage)
ON_BN_CLICKED(1188, &CSpot::OnBtnDefault)
ON_BN_CLICKED(1189, &CSpot::OnBtnApply)
END_MESSAGE_MAP()

CSpot::CSpot() : CRecorderPage(IDD), copy_(kCopyBytes, 0) {}

BOOL CSpot::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    picker_.SubclassDlgItem(kPicker, this);
    modeList_.SubclassDlgItem(kModeList, this);
    dwellList_.SubclassDlgItem(kDwellList, this);
    previousButton_.SubclassDlgItem(kPreviousButton, this);
    nextButton_.SubclassDlgItem(kNextButton, this);
    for (const SplitMode& mode : kModes) {
        modeList_.AddString(mode.name);
    }
    modeList_.SetCurSel(0);
    StyleArrow(previousButton_);
    StyleArrow(nextButton_);
    for (int seconds = 5; seconds <= 60; seconds += 5) {
        dwellList_.AddString(std::to_string(seconds).c_str());
    }
    SetLabels({{1285, 598}, {1282, 597}});
    return TRUE;
}

void CSpot::TakeLayout() {
    const bool held = loaded_ >= kItemBytes;
    // The first item's channel count and mode serve for all pages. With less than one whole item
    // loaded both are 0, which leaves no pages and a 1X1 grid.
    channels_ = held ? le::LoadU16(copy_.data() + kChannelsField) : 0;
    mode_ = held ? le::LoadU32(copy_.data() + kModeField) : 0;
    shownPage_ = 0;
    editable_ = std::find(std::begin(kUneditableModes), std::end(kUneditableModes), mode_) ==
                std::end(kUneditableModes);
    panes_ = GetSplitPaneCount(static_cast<int>(mode_));
    const SplitMode& layout = kModes[ModeEntry(mode_)];
    picker_.SetLayout(static_cast<float>(layout.columns), static_cast<float>(layout.rows));
    // ModeEntry falls back to entry 0 for a code it does not know, so an uneditable layout gets a
    // 1X1 grid; clearing the selection keeps the list from naming it 1X1.
    modeList_.SetCurSel(editable_ ? ModeEntry(mode_) : -1);
    // Never more pages than the block holds items.
    pages_ = std::min((channels_ + panes_ - 1) / panes_, loaded_ / kItemBytes);
    picker_.SetChannelCount(static_cast<unsigned>(channels_));
    picker_.EnableWindow(editable_);
    dwellList_.EnableWindow(editable_);
}

void CSpot::LoadPage() {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_SPOT_OUTPUT, &size);
    // Bytes beyond the copy's size are dropped and a missing block counts as empty; the fill then
    // clears what an earlier load left.
    loaded_ = block != nullptr ? std::clamp(size, 0, kCopyBytes) : 0;
    std::fill(copy_.begin(), copy_.end(), 0);
    if (loaded_ > 0) {
        std::memcpy(copy_.data(), block, static_cast<std::size_t>(loaded_));
    }
    TakeLayout();
    // The list reports the layout and takes no choice: StoreSequencePage writes back mode_, not
    // the list's selection.
    modeList_.EnableWindow(FALSE);
    ShowSequencePage(copy_.data(), 0);
}

void CSpot::ShowSequencePage(const std::uint8_t* block, int page) {
    for (int cell = 0; cell < panes_; ++cell) {
        picker_.SetCellChannel(0, static_cast<unsigned>(cell));
    }
    if (page >= 0 && page < pages_) {
        const std::uint8_t* item = block + page * kItemBytes;
        if (editable_) {
            for (int k = 1; k <= kMaxChannels; ++k) {
                const std::uint8_t cell = item[kCellsField + k - 1];
                // A stored cell outside the grid is skipped: with 9 panes the last cell is 8, so a
                // 9 is not placed.
                if (cell != kNotShown && cell < panes_) {
                    picker_.SetCellChannel(static_cast<signed char>(k), cell);
                }
            }
        }
        dwellList_.SelectString(-1, std::to_string(le::LoadU16(item + kDwellField)).c_str());
    }
    SetDlgItemText(kPageCounter, (std::to_string(page + 1) + "/" + std::to_string(pages_)).c_str());
    nextButton_.ShowWindow(page + 1 < pages_ ? SW_SHOW : SW_HIDE);
    previousButton_.ShowWindow(page + 1 > 1 ? SW_SHOW : SW_HIDE);
    Invalidate();
}

// Rebuilds the shown page's item from the controls and returns false when a channel sits on two
// cells. The item is written even then, with the channel's lowest cell kept.
bool CSpot::StoreSequencePage() {
    // A layout the picker cannot show is kept as the recorder sent it.
    if (!editable_ || shownPage_ >= pages_) {
        return true;
    }
    std::uint8_t* item = copy_.data() + shownPage_ * kItemBytes;
    CString dwell;
    if (dwellList_.GetCurSel() >= 0) {
        dwellList_.GetLBText(dwellList_.GetCurSel(), dwell);
    }
    le::StoreU16(item + kDwellField, static_cast<std::uint16_t>(std::atoi(dwell)));
    // Every channel starts as not shown, and the loop relies on that mark to notice a second cell.
    // Channel 3 on cells 0 and 2 stores 0 in byte 10, then finds that 0 at cell 2 and reports the
    // conflict.
    std::memset(item + kCellsField, kNotShown, kMaxChannels);
    le::StoreU32(item + kModeField, mode_);
    bool conflict = false;
    for (int cell = 0; cell < panes_; ++cell) {
        const int k = picker_.GetCellChannel(static_cast<unsigned>(cell));
        if (k <= 0 || k > kMaxChannels) {
            continue;
        }
        std::uint8_t& byte = item[kCellsField + k - 1];
        if (byte == kNotShown) {
            byte = static_cast<std::uint8_t>(cell);
        } else {
            conflict = true;
        }
    }
    return !conflict;
}

void CSpot::MovePage(int step) {
    // On a conflict the page stays and the picker is not redrawn, so both cells remain visible for
    // the operator to correct.
    if (!StoreSequencePage()) {
        ShowWarningMsg(kSameChannelText, FALSE);
        return;
    }
    const int target = shownPage_ + step;
    if (target >= 0 && target < pages_) {
        shownPage_ = target;
    }
    ShowSequencePage(copy_.data(), shownPage_);
}

void CSpot::OnBtnPrevPage() {
    MovePage(-1);
}

void CSpot::OnBtnNextPage() {
    MovePage(1);
}

void CSpot::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_SPOT_OUTPUT, &size);
    if (block == nullptr || size <= 0) {
        return;
    }
    // The defaults replace the copy in memory only; the recorder gets them when the page is saved.
    std::memcpy(copy_.data(), block, static_cast<std::size_t>(std::min(size, kCopyBytes)));
    TakeLayout();
    ShowSequencePage(copy_.data(), 0);
}

bool CSpot::IsPageUnchanged() {
    // The result is not needed here: even with a conflict, copy_ holds an item to compare.
    StoreSequencePage();
    return IsBlockUnchanged(corvane::DVR_CFG_SPOT_OUTPUT, Held());
}

int CSpot::SavePage() {
    if (!StoreSequencePage()) {
        ShowWarningMsg(kSameChannelText, FALSE);
        return 0;
    }
    if (ReportClosedSession()) {
        return 0;
    }
    std::vector<std::uint8_t> block = Held();
    const int result = ApplyBlock(corvane::DVR_CFG_SPOT_OUTPUT, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CSpot::OnBtnApply() {
    SavePage();
}
