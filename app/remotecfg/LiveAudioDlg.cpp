/*
 * Edits a block of fixed-size items through one set of controls, showing the item at index_.
 * LoadPage copies the current block into copy_, ShowItem moves one item from the copy to the
 * controls, and StoreItem moves the controls back. Whatever changes the index, compares the page
 * or saves it must call StoreItem first, because edits live only in the controls until then.
 * Nothing reaches the recorder before SavePage hands the whole copy to ApplyBlock.
 */
#include "remotecfg/LiveAudioDlg.h"

#include <algorithm>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kChannelList = 1225;
constexpr int kVolumeSlider = 1298;
constexpr int kDelayList = 1296;
constexpr int kItemLabel = 1476;
constexpr int kPreviousButton = 1287;
constexpr int kNextButton = 1288;
constexpr int kLogTitle = 317;
constexpr COLORREF kArrowBackground = RGB(33, 33, 41);
constexpr COLORREF kArrowHot = RGB(24, 128, 254);

}  // namespace

BEGIN_MESSAGE_MAP(CLiveAudioDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CLiveAudioDlg::OnBtnDefault)
ON_BN_CLICKED(1216, &CLiveAudioDlg::OnBtnApply)
ON_BN_CLICKED(1287, &CLiveAudioDlg::OnBtnPrevItem)
ON_BN_CLICKED(1288, &CLiveAudioDlg::OnBtnNextItem)
END_MESSAGE_MAP()

CLiveAudioDlg::CLiveAudioDlg() : CRecorderPage(IDD) {}

void CLiveAudioDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kChannelList, channelList_);
    DDX_Control(pDX, kDelayList, delayList_);
    DDX_Control(pDX, kVolumeSlider, volume_);
    DDX_Control(pDX, kPreviousButton, previousButton_);
    DDX_Control(pDX, kNextButton, nextButton_);
}

BOOL CLiveAudioDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    for (CButtonST* arrow : {&previousButton_, &nextButton_}) {
        arrow->SetShowText(TRUE);
        arrow->DrawBorder(FALSE, FALSE);
        arrow->SetColor(CButtonST::kTextNormal, kPageText, FALSE);
        arrow->SetColor(CButtonST::kTextHot, kPageText, FALSE);
        arrow->SetColor(CButtonST::kBackgroundNormal, kArrowBackground, FALSE);
        arrow->SetColor(CButtonST::kBackgroundHot, kArrowHot, TRUE);
    }
    previousButton_.ShowWindow(SW_HIDE);
    // The same 0 to 100 range that StoreItem clamps to.
    volume_.SetRange(0, 100);
    SetLabels({{1116, 585}, {1297, 333}});
    return TRUE;
}

void CLiveAudioDlg::LoadPage() {
    // Zeroed first, so that without a frame info[1] reads as 0 and the channel list stays empty.
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (IRemoteConfigFrame* frame = Frame()) {
        frame->GetDeviceInfo(info);
    }
    delayList_.ResetContent();
    for (int seconds = 1; seconds <= 60; ++seconds) {
        delayList_.AddString(std::to_string(seconds).c_str());
    }
    channelList_.ResetContent();
    for (int channel = 1; channel <= info[1]; ++channel) {
        channelList_.AddString(std::to_string(channel).c_str());
    }
    copy_ = CopyCurrent(corvane::DVR_CFG_LIVE_AUDIO);
    // Cuts a trailing partial item, so that every index below ItemCount() has its full four bytes.
    // A block of 10 bytes becomes 8, which is two items.
    copy_.resize(static_cast<std::size_t>(ItemCount()) * kItemBytes);
    // The index is kept from the previous load, and a block that has become shorter may no longer
    // hold it.
    if (index_ >= ItemCount()) {
        index_ = 0;
    }
    // Without an item there is nothing to edit.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->EnableWindow(ItemCount() > 0 ? TRUE : FALSE);
    }
    ShowItem();
}

void CLiveAudioDlg::ShowItem() {
    const int count = ItemCount();
    // With no items, count - 1 is -1 and index_ is 0, so both arrows are hidden.
    previousButton_.ShowWindow(index_ > 0 ? SW_SHOW : SW_HIDE);
    nextButton_.ShowWindow(index_ < count - 1 ? SW_SHOW : SW_HIDE);
    if (index_ >= count) {
        SetDlgItemText(kItemLabel, "");
        return;
    }
    const std::uint8_t* item = copy_.data() + static_cast<std::size_t>(index_) * kItemBytes;
    const int channel = le::LoadU16(item);
    // The list starts at channel 1, so channel 5 is entry 4. Channels 0 and 1 both show as entry
    // 0, and StoreItem has to tell them apart.
    channelList_.SetCurSel(channel == 0 ? 0 : channel - 1);
    volume_.SetPos(item[2]);
    // Byte 3 of the item has no control. It is held here and StoreItem writes it back as it was
    // read.
    heldByte_ = item[3];
    const std::string label = std::to_string(index_ + 1) + "/" + std::to_string(count);
    SetDlgItemText(kItemLabel, label.c_str());
}

void CLiveAudioDlg::StoreItem() {
    if (index_ >= ItemCount()) {
        return;
    }
    std::uint8_t* item = copy_.data() + static_cast<std::size_t>(index_) * kItemBytes;
    const int choice = channelList_.GetCurSel();
    // Channel 0 shows as the first entry; while that entry stays chosen the item keeps its 0,
    // so an untouched page is unchanged. A list without entries keeps the item's channel.
    const int stored = le::LoadU16(item);
    const int shown = stored == 0 ? 0 : stored - 1;
    // A choice of -1 means nothing is selected, and the channel then stays. With item channel 0,
    // leaving entry 0 keeps 0, while choosing entry 2 stores 3.
    if (choice >= 0 && choice != shown) {
        le::StoreU16(item, static_cast<std::uint16_t>(choice + 1));
    }
    item[2] = static_cast<std::uint8_t>(std::clamp(volume_.GetPos(), 0, 100));
    item[3] = heldByte_;
}

void CLiveAudioDlg::OnBtnPrevItem() {
    // Has to come before the index moves, since StoreItem writes to the item at index_.
    StoreItem();
    if (index_ > 0) {
        --index_;
    }
    ShowItem();
}

void CLiveAudioDlg::OnBtnNextItem() {
    StoreItem();
    if (index_ < ItemCount() - 1) {
        ++index_;
    }
    ShowItem();
}

// Not a pure query: the controls are written into copy_ before the comparison, so an edit still on
// screen counts as a change.
bool CLiveAudioDlg::IsPageUnchanged() {
    if (ItemCount() == 0) {
        return true;
    }
    StoreItem();
    return IsBlockUnchanged(corvane::DVR_CFG_LIVE_AUDIO, copy_);
}

int CLiveAudioDlg::SavePage() {
    if (ItemCount() == 0) {
        return 0;
    }
    // Stored ahead of the session check, so the edits are in copy_ even when a closed session
    // stops the save.
    StoreItem();
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_LIVE_AUDIO, copy_);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CLiveAudioDlg::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* defaults = DefaultBlock(corvane::DVR_CFG_LIVE_AUDIO, &size);
    if (defaults == nullptr || size <= 0) {
        return;
    }
    // Limited by both sizes: a shorter default leaves the later items as they are, and a longer
    // one is cut. Only the copy changes here, and index_ stays on the same item.
    std::copy(defaults,
              defaults + std::min<std::size_t>(copy_.size(), static_cast<std::size_t>(size)),
              copy_.begin());
    ShowItem();
}

void CLiveAudioDlg::OnBtnApply() {
    SavePage();
}
