/*
 * Edits a local copy of the recorder's overlay block, osd_, with one 200-byte item per channel.
 * LoadPage fills the copy, the base class picks the channel shown, and StoreControls writes the
 * two checks back before a channel switch, a copy or a save. The positions take another path:
 * their dialog's values go straight into the item when it closes with OK. Nothing is sent to the
 * recorder until SavePage applies the whole copy.
 */
#include "recorderpages/OSDPage.h"

#include <algorithm>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kShowNameCheck = 1817;
constexpr int kShowTimeCheck = 1816;
constexpr int kPositionButton = 1820;
constexpr int kLogTitle = 414;
constexpr int kChannelText = 582;

constexpr int kShowNameField = 4;
constexpr int kShowTimeField = 5;
// Offsets of 16-bit values within an item: name x, name y, time x, time y. OnBtnPosition pairs
// them by index with the dialog's fields, so both lists must keep this order.
constexpr int kPositionFields[] = {8, 10, 12, 14};

}  // namespace

void COSDPostionDlg::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1802, nameX);
    DDX_Text(pDX, 1768, nameY);
    DDX_Text(pDX, 2192, timeX);
    DDX_Text(pDX, 2193, timeY);
}

BOOL COSDPostionDlg::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(title);
    SetDlgItemLangText(this, 2198, 583);
    SetDlgItemLangText(this, 2199, 586);
    for (int id = 2194; id <= 2197; ++id) {
        SetDlgItemLangText(this, id, 1063);
    }
    okButton_.SubclassDlgItem(IDOK, this);
    cancelButton_.SubclassDlgItem(IDCANCEL, this);
    CRecorderPage::StylePageButton(okButton_, 316, 315, 288);
    CRecorderPage::StylePageButton(cancelButton_, 316, 315, 289);
    return TRUE;
}

BEGIN_MESSAGE_MAP(COSDPage, CPerChannelPage)
ON_BN_CLICKED(1820, &COSDPage::OnBtnPosition)
ON_BN_CLICKED(1188, &COSDPage::OnBtnDefault)
ON_BN_CLICKED(1189, &COSDPage::OnBtnApply)
END_MESSAGE_MAP()

COSDPage::COSDPage() : CPerChannelPage(IDD, 1249) {}

BOOL COSDPage::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    SetLabels({{1120, 583}, {1818, 586}, {1819, 149}, {1248, 718}, {1116, 582}});
    positionButton_.SubclassDlgItem(kPositionButton, this);
    StylePageButton(positionButton_, 447, 446, 650);
    return TRUE;
}

// Gives null unless the whole item lies inside osd_, so callers test the pointer and not the
// index. With 400 bytes loaded, channel 1 ends at byte 400 and is accepted, while channel 2 gives
// null.
std::uint8_t* COSDPage::Item(int channel) {
    const std::size_t offset = static_cast<std::size_t>(channel) * kItemBytes;
    return channel >= 0 && offset + kItemBytes <= osd_.size() ? osd_.data() + offset : nullptr;
}

void COSDPage::LoadPage() {
    osd_ = CopyCurrent(corvane::DVR_CFG_OSD);
    const int channels = static_cast<int>(osd_.size() / kItemBytes);
    // The strip page shown before when the new count still has it, else the first.
    if (channels == 0 || StripPage() > (channels - 1) / kStripButtons) {
        // Must come before SetItemCount, which would otherwise clamp to the last strip page: going
        // from strip page 2 to a recorder with 20 channels lands on channels 1-16, not on 17-20.
        ReturnToFirstStripPage();
    }
    SetItemCount(channels);
    FillControls();
}

void COSDPage::FillControlsFrom(const std::uint8_t* block, std::size_t size) {
    const std::size_t offset = static_cast<std::size_t>(ShownChannel()) * kItemBytes;
    // With no channels ItemCount() is 0, so the block, whose pointer may then be null, is not read
    // and the checks keep their state.
    if (ShownChannel() < ItemCount() && offset + kItemBytes <= size) {
        CheckDlgButton(kShowNameCheck, block[offset + kShowNameField] != 0 ? 1 : 0);
        CheckDlgButton(kShowTimeCheck, block[offset + kShowTimeField] != 0 ? 1 : 0);
    }
    FillCopyTargetList();
}

void COSDPage::StoreControls(int button) {
    std::uint8_t* item = Item(StripPage() * kStripButtons + button);
    if (item == nullptr) {
        return;
    }
    item[kShowNameField] = IsDlgButtonChecked(kShowNameCheck) != 0 ? 1 : 0;
    item[kShowTimeField] = IsDlgButtonChecked(kShowTimeCheck) != 0 ? 1 : 0;
}

void COSDPage::CopyChannel(int from, int to) {
    const std::uint8_t* source = Item(from);
    std::uint8_t* target = Item(to);
    if (source != nullptr && target != nullptr) {
        std::copy_n(source, kItemBytes, target);
    }
}

void COSDPage::OnBtnPosition() {
    std::uint8_t* item = Item(ShownChannel());
    if (item == nullptr) {
        return;
    }
    COSDPostionDlg dialog(this);
    dialog.title = (Text(kChannelText) + std::to_string(ShownChannel() + 1)).c_str();
    int* values[] = {&dialog.nameX, &dialog.nameY, &dialog.timeX, &dialog.timeY};
    for (int i = 0; i < 4; ++i) {
        *values[i] = le::LoadU16(item + kPositionFields[i]);
    }
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // Reached only after OK, so Cancel leaves the item as it was. The new positions are now in
    // osd_ and still need Apply.
    for (int i = 0; i < 4; ++i) {
        le::StoreU16(item + kPositionFields[i], static_cast<std::uint16_t>(*values[i]));
    }
}

void COSDPage::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_OSD, &size);
    if (block != nullptr && size > 0) {
        // Only the controls change here; osd_ takes the default checks at the next StoreControls,
        // on a channel switch, a copy or a save.
        FillControlsFrom(block, static_cast<std::size_t>(size));
    }
}

int COSDPage::SavePage() {
    // The shown channel's checks may not be in osd_ yet; those of other channels were stored when
    // they were left.
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_OSD, osd_);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void COSDPage::OnBtnApply() {
    SavePage();
}
