/*
 * Edits a sequence of output steps, each an item with a dwell time, a channel count, a mode code
 * and one pane byte per channel. Take makes a block the page's copy, ApplyMode derives the step
 * count and the picker layout from code_, and ShowItem fills the controls from step_. StoreItem
 * goes the other way and must run before the step changes, the page is saved or the save prompt
 * compares it. The byte format itself is handled by the functions of main_output.
 */
#include "remotecfg/MainMonitor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "controls/SplitPaneCount.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kModeList = 1283;
constexpr int kDwellList = 1286;
constexpr int kPicker = 1281;
constexpr int kStepLabel = 1642;
constexpr int kPreviousButton = 1287;
constexpr int kNextButton = 1288;
constexpr int kTwoPanesText = 722;
constexpr int kLogTitle = 574;
constexpr COLORREF kArrowBackground = RGB(33, 33, 41);
constexpr COLORREF kArrowHot = RGB(24, 128, 254);

void StyleArrow(CButtonST& button) {
    button.SetShowText(TRUE);
    button.DrawBorder(FALSE, FALSE);
    button.SetColor(CButtonST::kTextNormal, kPageText, FALSE);
    button.SetColor(CButtonST::kTextHot, kPageText, FALSE);
    button.SetColor(CButtonST::kBackgroundNormal, kArrowBackground, FALSE);
    button.SetColor(CButtonST::kBackgroundHot, kArrowHot, TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainMonitor, CRecorderPage)
ON_BN_CLICKED(1188, &CMainMonitor::OnBtnDefault)
ON_BN_CLICKED(1189, &CMainMonitor::OnBtnApply)
ON_BN_CLICKED(1287, &CMainMonitor::OnBtnPrevItem)
ON_BN_CLICKED(1288, &CMainMonitor::OnBtnNextItem)
ON_CBN_SELCHANGE(1283, &CMainMonitor::OnDisplayModeChange)
END_MESSAGE_MAP()

CMainMonitor::CMainMonitor() : CRecorderPage(IDD) {}

void CMainMonitor::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kModeList, modeList_);
    DDX_Control(pDX, kDwellList, dwellList_);
    DDX_Control(pDX, kPicker, picker_);
    DDX_Control(pDX, kPreviousButton, previousButton_);
    DDX_Control(pDX, kNextButton, nextButton_);
}

BOOL CMainMonitor::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    StyleArrow(previousButton_);
    StyleArrow(nextButton_);
    for (int seconds = 5; seconds <= 60; seconds += 5) {
        dwellList_.AddString(std::to_string(seconds).c_str());
    }
    SetLabels({{1285, 598}, {1282, 597}});
    return TRUE;
}

// Counts whole items only; a partial one at the end of the block is never shown or edited.
int CMainMonitor::ItemCount() const {
    return static_cast<int>(block_.size() / main_output::kItemBytes);
}

void CMainMonitor::LoadPage() {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_MAIN_OUTPUT, &size);
    Take(block, size, true);
}

void CMainMonitor::Take(const std::uint8_t* block, int size, bool rebuildModes) {
    // A null pointer or a size of zero or less gives an empty copy. hasItem is then false, the
    // code and channel count become 0 and the controls are disabled.
    block_.assign(block, block + (block != nullptr && size > 0 ? size : 0));
    step_ = 0;
    steps_ = 0;
    const bool hasItem = block_.size() >= main_output::kItemBytes;
    // Mode code and channel count come from the first item and stand for the whole sequence.
    code_ = hasItem ? le::LoadU32(block_.data() + 4) : 0;
    storedCode_ = code_;
    channels_ = hasItem ? le::LoadU16(block_.data() + 2) : 0;
    if (rebuildModes) {
        modeList_.ResetContent();
        for (const main_output::DisplayMode& mode : main_output::ListedModes(channels_)) {
            // Each entry carries its mode code as item data, since the list omits modes that need
            // more channels and a position therefore tells nothing on its own.
            modeList_.SetItemData(modeList_.AddString(mode.name), mode.code);
        }
    }
    // Needs code_ and channels_ already set. An unknown code gets the 1X1 entry for the layout,
    // while code_ itself keeps the value read.
    ApplyMode(main_output::ModeOfCode(code_));
    // Stays at -1 when the code is not listed, as with 7X7, which ListedModes does not offer. The
    // loaded code is still kept in code_.
    modeList_.SetCurSel(-1);
    for (int i = 0; i < modeList_.GetCount(); ++i) {
        if (static_cast<std::uint32_t>(modeList_.GetItemData(i)) == code_) {
            modeList_.SetCurSel(i);
        }
    }
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->EnableWindow(hasItem ? TRUE : FALSE);
    }
    ShowItem();
}

// Reads the pane count from code_, not from the mode passed in, so code_ must be updated before
// the call. It also sets steps_, which ShowItem and LayOutChannels depend on.
void CMainMonitor::ApplyMode(const main_output::DisplayMode& mode) {
    // A code of more panes than the picker has is kept as it is until another mode is chosen.
    const int panes = GetSplitPaneCount(static_cast<int>(code_));
    editable_ = panes <= kSeparationMaxCells;
    if (editable_) {
        picker_.SetLayout(static_cast<float>(mode.columns), static_cast<float>(mode.rows));
    }
    // The picker offers at most 36 channels; the panes of the others are kept on store.
    picker_.SetChannelCount(
        static_cast<unsigned>(std::min(channels_, static_cast<int>(kSeparationMaxCells))));
    picker_.EnableWindow(editable_ ? TRUE : FALSE);
    for (int cell = 0; cell < picker_.CreatedCells(); ++cell) {
        picker_.List(cell).EnableWindow(editable_ ? TRUE : FALSE);
    }
    // For 16 channels in 4 panes this gives 4 steps, or fewer if the block has fewer items.
    steps_ = main_output::StepCount(channels_, panes, ItemCount());
}

void CMainMonitor::ShowItem() {
    // Clears every created cell first, so cells outside the current mode, or a mode that cannot be
    // edited, do not keep channels of the step shown before.
    for (int cell = 0; cell < picker_.CreatedCells(); ++cell) {
        picker_.SetCellChannel(0, static_cast<unsigned>(cell));
    }
    if (step_ < ItemCount()) {
        const std::uint8_t* item =
            block_.data() + static_cast<std::size_t>(step_) * main_output::kItemBytes;
        if (editable_) {
            // Bounded by the cells that exist, because each entry is written to the cell of the
            // same number.
            const int panes =
                std::min<int>(GetSplitPaneCount(static_cast<int>(code_)), picker_.CreatedCells());
            const std::vector<int> entries =
                main_output::PaneEntries(item, panes, static_cast<int>(picker_.ChannelCount()));
            for (std::size_t pane = 0; pane < entries.size(); ++pane) {
                picker_.SetCellChannel(static_cast<signed char>(entries[pane]),
                                       static_cast<unsigned>(pane));
            }
        }
        // Set as text and not by selection, since a stored dwell need not be one of the multiples
        // of 5 in the list.
        dwellList_.SetWindowText(std::to_string(le::LoadU16(item)).c_str());
    }
    const std::string label = std::to_string(step_ + 1) + "/" + std::to_string(steps_);
    SetDlgItemText(kStepLabel, label.c_str());
    nextButton_.ShowWindow(step_ + 1 < steps_ ? SW_SHOW : SW_HIDE);
    previousButton_.ShowWindow(step_ > 0 ? SW_SHOW : SW_HIDE);
}

bool CMainMonitor::StoreItem() {
    // Set even when nothing can be edited: storing accepts the chosen mode, and
    // OnDisplayModeChange measures later choices against this code.
    storedCode_ = code_;
    if (step_ >= ItemCount() || step_ >= main_output::kMaxItems || !editable_) {
        return true;  // nothing editable shown
    }
    std::uint8_t* item = block_.data() + static_cast<std::size_t>(step_) * main_output::kItemBytes;
    CString text;
    dwellList_.GetWindowText(text);
    char* end = nullptr;
    const unsigned long dwell = std::strtoul(text, &end, 10);
    // Text without leading digits, or a number above 65535, keeps the item's old dwell. "20"
    // stores 20, while "abc" leaves end at the start of the text and changes nothing.
    const std::uint16_t seconds = end != static_cast<const char*>(text) && dwell <= 0xFFFFu
                                      ? static_cast<std::uint16_t>(dwell)
                                      : le::LoadU16(item);
    const int panes =
        std::min<int>(GetSplitPaneCount(static_cast<int>(code_)), picker_.CreatedCells());
    std::vector<int> entries(static_cast<std::size_t>(panes), 0);
    for (int pane = 0; pane < panes; ++pane) {
        entries[static_cast<std::size_t>(pane)] =
            picker_.GetCellChannel(static_cast<unsigned>(pane));
    }
    // The item is written even when the result is false. The callers then stay on this step, so
    // the next StoreItem overwrites it with the corrected panes.
    return main_output::StoreStep(item, entries, code_, seconds,
                                  static_cast<int>(picker_.ChannelCount()));
}

void CMainMonitor::OnBtnPrevItem() {
    if (!StoreItem()) {
        ShowWarningMsg(kTwoPanesText, FALSE);
        return;
    }
    if (step_ > 0) {
        --step_;
    }
    ShowItem();
}

void CMainMonitor::OnBtnNextItem() {
    if (!StoreItem()) {
        ShowWarningMsg(kTwoPanesText, FALSE);
        return;
    }
    if (step_ + 1 < steps_) {
        ++step_;
    }
    ShowItem();
}

void CMainMonitor::OnDisplayModeChange() {
    step_ = 0;
    const std::uint32_t noted = code_;
    const int choice = modeList_.GetCurSel();
    if (choice < 0) {
        return;
    }
    code_ = static_cast<std::uint32_t>(modeList_.GetItemData(choice));
    const main_output::DisplayMode& mode = main_output::ModeOfCode(code_);
    // Comes before LayOutChannels, which needs the steps_ of the new mode. Going to 2X2 with 16
    // channels first sets 4 steps, then fills each with the next four channels.
    ApplyMode(mode);
    // Choosing the mode that is already set must not replace the pane assignments with the default
    // order.
    if (code_ != noted) {
        main_output::LayOutChannels(block_, steps_, mode, channels_);
    }
    // After loading mode A, choosing B leaves storedCode_ at A, so going back to A ends here and
    // reloads the block. Once StoreItem has run under B, storedCode_ is B and choosing A lays out
    // anew.
    if (code_ == storedCode_) {
        LoadPage();  // the mode loaded: its stored sequence, without the changes
        return;
    }
    ShowItem();
}

// Compares block_ alone and does not read the controls, so an edit on screen counts only after
// StoreItem.
bool CMainMonitor::IsPageUnchanged() {
    return IsBlockUnchanged(corvane::DVR_CFG_MAIN_OUTPUT, block_);
}

int CMainMonitor::SavePage() {
    if (!StoreItem()) {
        ShowWarningMsg(kTwoPanesText, FALSE);
        return 0;
    }
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_MAIN_OUTPUT, block_);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

bool CMainMonitor::PromptSaveIfChanged() {
    // Brings the step on screen into block_ before the base class prompts. A false result keeps
    // the duplicate on screen to be corrected.
    if (!StoreItem()) {
        ShowWarningMsg(kTwoPanesText, FALSE);
        return false;
    }
    return CRecorderPage::PromptSaveIfChanged();
}

void CMainMonitor::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_MAIN_OUTPUT, &size);
    if (block == nullptr || size <= 0) {
        return;
    }
    // The copy keeps the cached block's size: a default of another length fills what fits.
    std::vector<std::uint8_t> copy = block_;
    std::copy(block, block + std::min<std::size_t>(copy.size(), static_cast<std::size_t>(size)),
              copy.begin());
    // Passing false leaves the mode list as the last load built it. Take also goes back to the
    // first step and makes the default's code the stored one.
    Take(copy.data(), static_cast<int>(copy.size()), false);
}

void CMainMonitor::OnBtnApply() {
    SavePage();
}
