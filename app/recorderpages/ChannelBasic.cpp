/*
 * Shows channel names and show-name flags in an editable grid and turns the edits back into
 * recorder blocks. LoadPage sizes the grid from the cached channel block, fills it, and takes a
 * private copy of the live-display block whose flags drive the single check box. IsPageUnchanged
 * and SavePage both pull in the controls first, rebuild the blocks from the grid and the box, then
 * compare or apply them. An empty display_ takes the display block out of loading, comparing and
 * saving alike.
 */
#include "recorderpages/ChannelBasic.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kGrid = 1276;
constexpr int kRecordStateCheck = 1645;
constexpr int kLogTitle = 550;
constexpr int kPromptTitle = 714;
constexpr int kNameMessage = 979;
constexpr int kHeaderTexts[] = {582, 583, 584};

// A channel item holds 4 leading bytes, the 32-bit show flag at 4 and the name at 8; 8 + 132 gives
// the 140 bytes of kItemBytes.
constexpr int kShowNameField = 4;
constexpr int kNameField = 8;
constexpr int kNameBytes = 132;
constexpr int kDisplayCountField = 32;
constexpr int kRecordStateFlags = 164;

constexpr COLORREF kCellBackground = RGB(50, 58, 81);
constexpr COLORREF kHeaderBackground = RGB(33, 33, 41);
constexpr COLORREF kHeaderText = RGB(254, 128, 24);

// The new state is ORed in, so flags the cell already has survive.
void AddState(CGridCtrl& grid, int row, int column, UINT state) {
    grid.SetItemState(row, column, grid.GetItemState(row, column) | state);
}

}  // namespace

BEGIN_MESSAGE_MAP(CChannelBasic, CRecorderPage)
ON_BN_CLICKED(1188, &CChannelBasic::OnBtnDefault)
ON_BN_CLICKED(1189, &CChannelBasic::OnBtnApply)
END_MESSAGE_MAP()

CChannelBasic::CChannelBasic() : CRecorderPage(IDD) {}

void CChannelBasic::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_GridControl(pDX, kGrid, grid_);
    DDX_Check(pDX, kRecordStateCheck, showRecordState_);
}

BOOL CChannelBasic::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1641, 286}});
    return TRUE;
}

void CChannelBasic::SetChannelCount(int count) {
    channels_ = std::max(count, 0);
    BuildGrid();
}

void CChannelBasic::BuildGrid() {
    grid_.DeleteAllItems();
    grid_.EnableDragAndDrop(TRUE);
    grid_.SetDefCellHeight(kRowHeight);
    grid_.SetColumnCount(3);
    grid_.SetFixedRowCount(1);
    grid_.SetTextBkColor(kCellBackground);
    grid_.SetGridBkColor(kCellBackground);
    grid_.SetGridLineColor(kPageText);
    grid_.SetTextColor(kPageText);
    grid_.SetFixedBkColor(kHeaderBackground);
    grid_.SetFixedTextColor(kHeaderText);
    CRect client;
    grid_.GetClientRect(&client);
    const int quarter = client.Width() / 4;
    grid_.SetColumnWidth(0, quarter);
    grid_.SetColumnWidth(1, quarter * 2);
    grid_.SetColumnWidth(2, quarter);

    int rows = channels_ + 1;
    // Too few channels to fill the window get filler rows. With 4 channels and a client height of
    // 300, 5 rows cover only 125 pixels, so the grid gets 300 / 25 + 2 = 14 rows, enough to reach
    // past the bottom edge.
    if (rows * kRowHeight < client.Height()) {
        rows = client.Height() / kRowHeight + 2;
    }
    grid_.SetRowCount(rows);
    for (int column = 0; column < 3; ++column) {
        grid_.SetItemText(0, column, Text(kHeaderTexts[column]).c_str());
        AddState(grid_, 0, column, GVIS_READONLY);
    }
    for (int row = 1; row < rows; ++row) {
        if (row <= channels_) {
            grid_.SetItemText(row, 0, std::to_string(row).c_str());
            AddState(grid_, row, 0, GVIS_READONLY);
            char placeholder[24];
            std::snprintf(placeholder, sizeof(placeholder), "camera %02d", row);
            grid_.SetItemText(row, 1, placeholder);
            // The check cell must exist before FillRows or BuildChannelBlock runs: both look for
            // it with a dynamic_cast, and without it the first skips the flag and the second
            // writes 0.
            grid_.SetCellType(row, 2, RUNTIME_CLASS(CGridCellCheck));
        } else {
            // No channel stands behind a filler row, and the loops that read the grid stop at
            // channels_, so typing here is ruled out.
            for (int column = 0; column < 3; ++column) {
                AddState(grid_, row, column, GVIS_READONLY);
            }
        }
    }
}

void CChannelBasic::FillRows(const std::uint8_t* block, int size) {
    for (int row = 1; row <= channels_; ++row) {
        const int offset = (row - 1) * kItemBytes;
        // A block shorter than the grid ends the fill, and the remaining rows keep what they show.
        // With 4 channels and 300 bytes, rows 1 and 2 are filled; row 3 would need 420.
        if (offset + kItemBytes > size) {
            break;
        }
        grid_.SetItemText(row, 0, std::to_string(row).c_str());
        AddState(grid_, row, 0, GVIS_READONLY);
        // The extra zero byte ends the string even when the name field is full to its last byte.
        char name[kNameBytes + 1] = {};
        std::memcpy(name, block + offset + kNameField, kNameBytes);
        grid_.SetItemText(row, 1, Utf8ToAnsi(name));
        if (auto* check = dynamic_cast<CGridCellCheck*>(grid_.GetCell(row, 2))) {
            check->SetCheck(le::LoadU32(block + offset + kShowNameField) != 0);
        }
    }
    grid_.Refresh();
}

// The limit of 292 - 164 = 128 keeps the flag loops inside the block whatever count it carries.
// Rounding then drops a partial group: a count of 18 gives 16, and a count of 3 gives 0.
int CChannelBasic::InspectedFlags() const {
    if (display_.size() < static_cast<std::size_t>(kDisplayBytes)) {
        return 0;
    }
    // Only the flags the block holds.
    const std::uint32_t count = std::min<std::uint32_t>(
        le::LoadU32(display_.data() + kDisplayCountField), kDisplayBytes - kRecordStateFlags);
    return static_cast<int>(count / 4 * 4);
}

void CChannelBasic::LoadPage() {
    int size = 0;
    const std::uint8_t* channels = CurrentBlock(corvane::DVR_CFG_CHANNEL, &size);
    SetChannelCount(channels != nullptr ? size / kItemBytes : 0);
    if (channels != nullptr) {
        FillRows(channels, size);
    }

    // The recorder's channel count goes into the page's copy; the cache stays as read.
    display_ = CopyCurrent(corvane::DVR_CFG_LIVE_DISPLAY);
    if (display_.size() >= static_cast<std::size_t>(kDisplayBytes) && Frame() != nullptr) {
        display_.resize(kDisplayBytes);
        std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
        Frame()->GetDeviceInfo(info);
        // This must come before the loop below, because InspectedFlags reads the count from this
        // field.
        le::StoreU32(display_.data() + kDisplayCountField,
                     static_cast<std::uint32_t>(info[0]) + info[10]);
    } else {
        display_.clear();
    }
    // The box starts ticked when there is a display block, and one zero flag is enough to untick
    // it. With no flags to inspect it stays ticked.
    showRecordState_ = display_.empty() ? 0 : 1;
    for (int i = 0; i < InspectedFlags(); ++i) {
        if (display_[static_cast<std::size_t>(kRecordStateFlags + i)] == 0) {
            showRecordState_ = 0;
            break;
        }
    }
    UpdateData(FALSE);
}

std::vector<std::uint8_t> CChannelBasic::BuildChannelBlock() const {
    // Starting from zeros leaves the leading bytes of an item at 0 when the cache does not reach
    // that far.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(channels_) * kItemBytes, 0);
    int size = 0;
    const std::uint8_t* cached = CurrentBlock(corvane::DVR_CFG_CHANNEL, &size);
    for (int row = 1; row <= channels_; ++row) {
        std::uint8_t* item = block.data() + (row - 1) * kItemBytes;
        // The item size stays as the recorder sent it.
        if (cached != nullptr && row * kItemBytes <= size) {
            std::memcpy(item, cached + (row - 1) * kItemBytes, 4);
        }
        const auto* check = dynamic_cast<const CGridCellCheck*>(grid_.GetCell(row, 2));
        le::StoreU32(item + kShowNameField, check != nullptr && check->GetCheck() ? 1 : 0);
        // Cut at a character boundary to leave the field's terminator.
        AnsiToUtf8(grid_.GetItemText(row, 1), reinterpret_cast<char*>(item + kNameField),
                   kNameBytes);
    }
    return block;
}

std::vector<std::uint8_t> CChannelBasic::BuildDisplayBlock() const {
    std::vector<std::uint8_t> block = display_;
    // The same range as in LoadPage is written, so bytes outside the inspected flags go back as
    // they were copied.
    for (int i = 0; i < InspectedFlags(); ++i) {
        block[static_cast<std::size_t>(kRecordStateFlags + i)] = showRecordState_ != 0 ? 1 : 0;
    }
    return block;
}

bool CChannelBasic::IsPageUnchanged() {
    UpdateData(TRUE);
    // An open cell editor is closed before the cells are read for the comparison.
    grid_.EndEditing();
    if (!IsBlockUnchanged(corvane::DVR_CFG_CHANNEL, BuildChannelBlock())) {
        return false;
    }
    return display_.empty() || IsBlockUnchanged(corvane::DVR_CFG_LIVE_DISPLAY, BuildDisplayBlock());
}

int CChannelBasic::SavePage() {
    UpdateData(TRUE);
    grid_.EndEditing();
    // The names are checked before either block is applied, so one refused name stops the whole
    // save.
    for (int row = 1; row <= channels_; ++row) {
        if (!IMainWindowServices::IsPrintableAscii(grid_.GetItemText(row, 1).Str())) {
            CWarringDlg box(Text(kPromptTitle).c_str(), Text(kNameMessage).c_str(), FALSE);
            box.DoModal();
            return 0;
        }
    }
    std::vector<std::uint8_t> channels = BuildChannelBlock();
    if (ReportClosedSession()) {
        return 0;
    }
    const int channelResult = ApplyBlock(corvane::DVR_CFG_CHANNEL, channels);
    // Without a display block this value stays, and the saved test below then depends on the
    // channels alone.
    int displayResult = kApplyUnchanged;
    if (!display_.empty()) {
        std::vector<std::uint8_t> display = BuildDisplayBlock();
        displayResult = ApplyBlock(corvane::DVR_CFG_LIVE_DISPLAY, display);
        ShowSaveResults({channelResult, displayResult});
    } else {
        ShowSaveResults({channelResult});
    }
    // One saved block is enough for a result of 1, even if the other was unchanged or failed.
    const bool saved = channelResult == kApplySaved || displayResult == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CChannelBasic::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_CHANNEL, &size);
    if (block != nullptr && size > 0) {
        // Only the grid takes the defaults; the check box stays as it is, and nothing is applied
        // until a save.
        FillRows(block, size);
    }
}

void CChannelBasic::OnBtnApply() {
    SavePage();
}
