/*
 * Edits two blocks on one page: a copy of the per-channel recording items, and a recycle flag in
 * the system block. Times are shown as list indexes: small functions turn stored seconds or days
 * into an entry, and StoreControls turns a choice back into a value only if it differs from the
 * stored one's entry. LoadPage gathers the audio channel count and the system block before
 * FillControls, which depends on both. SavePage applies the system block only if it changed, then
 * the channel items.
 */
#include "recorderpages/RecBasicNew.h"

#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kVideoCheck = 1269;
constexpr int kAudioCheck = 1270;
constexpr int kRecycleCheck = 2191;
constexpr int kPreAlarmList = 1272;
constexpr int kPostAlarmList = 1273;
constexpr int kExpiryList = 1274;
constexpr int kLogTitle = 413;
constexpr int kNeverText = 489;

constexpr int kMaxPreAlarmField = 10;
constexpr int kPreAlarmField = 8;
constexpr int kPostAlarmField = 10;
constexpr int kExpiryField = 12;
constexpr int kRecycleField = 32;
constexpr std::uint32_t kChangeMark = 10000;

// Runs parallel to kPostAlarmTexts: entry 5 is 120 seconds, shown as 2X60. The two arrays must
// change together.
constexpr int kPostAlarmValues[] = {10, 15, 20, 30, 60, 120, 180, 300};
constexpr const char* kPostAlarmTexts[] = {"10", "15", "20", "30", "60", "2X60", "3X60", "5X60"};
// List entries 0 to 59 are 1 to 60 days; index 60, just past them, is the never entry, stored as 0
// days.
constexpr int kExpiryDays = 60;

// A hidden time goes back into the item only when its list shows another entry than the
// stored value selects; a list without a choice, or on the stored value's entry, keeps
// values the lists cannot show (7 seconds, 90 days).
void StoreTime(std::uint8_t* field, const CComboBox& list, int storedIndex, int value) {
    const int choice = list.GetCurSel();
    if (choice >= 0 && choice != storedIndex) {
        le::StoreU16(field, static_cast<std::uint16_t>(value));
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecBasicNew, CPerChannelPage)
ON_BN_CLICKED(1188, &CRecBasicNew::OnBtnDefault)
ON_BN_CLICKED(1189, &CRecBasicNew::OnBtnApply)
END_MESSAGE_MAP()

CRecBasicNew::CRecBasicNew() : CPerChannelPage(IDD, 1249) {}

// The entries rise in steps of five: 5 seconds gives 0 and 30 gives 5. The division drops the
// remainder, so 7 also gives 0, and 0 to 4 seconds give -1, which selects nothing.
int CRecBasicNew::PreAlarmIndex(int seconds) {
    return seconds / 5 - 1;
}

// Finds exact matches only: 45 seconds is not in the table and gives -1.
int CRecBasicNew::PostAlarmIndex(int seconds) {
    for (int i = 0; i < static_cast<int>(std::size(kPostAlarmValues)); ++i) {
        if (kPostAlarmValues[i] == seconds) {
            return i;
        }
    }
    return -1;
}

// 90 days gives 89, past the end of the list, so nothing is selected and StoreTime keeps the 90
// until an entry is chosen.
int CRecBasicNew::ExpiryIndex(int days) {
    return days == 0 ? kExpiryDays : days - 1;
}

int CRecBasicNew::PostAlarmSeconds(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kPostAlarmValues))
               ? kPostAlarmValues[index]
               : 0;
}

void CRecBasicNew::DoDataExchange(CDataExchange* pDX) {
    CPerChannelPage::DoDataExchange(pDX);
    DDX_Control(pDX, kVideoCheck, videoCheck_);
    DDX_Control(pDX, kAudioCheck, audioCheck_);
    DDX_Control(pDX, kRecycleCheck, recycleCheck_);
    DDX_Control(pDX, kPreAlarmList, preAlarmList_);
    DDX_Control(pDX, kPostAlarmList, postAlarmList_);
    DDX_Control(pDX, kExpiryList, expiryList_);
}

BOOL CRecBasicNew::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    for (const char* text : kPostAlarmTexts) {
        postAlarmList_.AddString(text);
    }
    for (int day = 1; day <= kExpiryDays; ++day) {
        expiryList_.AddString(std::to_string(day).c_str());
    }
    // Has to follow the 60 day entries so that it lands on index kExpiryDays.
    expiryList_.AddString(Text(kNeverText).c_str());
    SetLabels({{1242, 589},
               {1243, 590},
               {1245, 592},
               {1246, 593},
               {1247, 594},
               {1248, 718},
               {1116, 582},
               {2200, 588},
               {2190, 588}});
    return TRUE;
}

void CRecBasicNew::LoadPage() {
    int size = 0;
    const std::uint8_t* limits = CurrentBlock(corvane::DVR_CFG_RECORD, &size);
    // The limit occupies bytes 10 and 11, so the block must have at least 12; otherwise the limit
    // counts as 0.
    const int maxPreAlarm = limits != nullptr && size >= kMaxPreAlarmField + 2
                                ? le::LoadU16(limits + kMaxPreAlarmField)
                                : 0;
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (IRemoteConfigFrame* frame = Frame(); frame != nullptr) {
        frame->GetDeviceInfo(info);
    }
    // Without a frame the buffer is still all zeros, so the count is 0 and the audio check is
    // disabled on every channel.
    audioChannels_ = info[1];

    // The order of the entries must match PreAlarmIndex, with 5 at index 0. A limit below 5 leaves
    // the list empty; GetCurSel then gives -1 and stored times stay as they are.
    preAlarmList_.ResetContent();
    if (maxPreAlarm >= 5) {
        preAlarmList_.AddString("5");
    }
    if (maxPreAlarm >= 10) {
        for (const char* text : {"10", "15", "20", "25", "30"}) {
            preAlarmList_.AddString(text);
        }
    }

    items_ = CopyCurrent(corvane::DVR_CFG_RECORD_CHANNEL);
    system_ = CurrentBlock(corvane::DVR_CFG_SYSTEM, &systemSize_);
    SetItemCount(static_cast<int>(items_.size() / kItemBytes));
    FillControls();
}

void CRecBasicNew::ShowItem(const std::uint8_t* item) {
    videoCheck_.SetCheck(item[4] == 1 ? BST_CHECKED : BST_UNCHECKED);
    audioCheck_.SetCheck(item[5] == 1 ? BST_CHECKED : BST_UNCHECKED);
    // This flag belongs to the system block and not to the channel's item. It takes bytes 32 to
    // 35, so a block shorter than 36 bytes shows it unchecked.
    const bool recycle = system_ != nullptr && systemSize_ >= kRecycleField + 4 &&
                         le::LoadU32(system_ + kRecycleField) == 1;
    recycleCheck_.SetCheck(recycle ? BST_CHECKED : BST_UNCHECKED);
    // SetCurSel of an index the list does not have selects nothing.
    preAlarmList_.SetCurSel(PreAlarmIndex(le::LoadU16(item + kPreAlarmField)));
    postAlarmList_.SetCurSel(PostAlarmIndex(le::LoadU16(item + kPostAlarmField)));
    expiryList_.SetCurSel(ExpiryIndex(le::LoadU16(item + kExpiryField)));
}

void CRecBasicNew::FillControls() {
    const std::size_t channel = static_cast<std::size_t>(ShownChannel());
    if ((channel + 1) * kItemBytes <= items_.size()) {
        ShowItem(items_.data() + channel * kItemBytes);
    }
    FillCopyTargetList();
    // With an audio channel count of 4, the check is enabled for zero-based channels 0 to 3 and
    // disabled from 4 on.
    audioCheck_.EnableWindow(ShownChannel() < audioChannels_);
}

void CRecBasicNew::StoreControls(int button) {
    const std::size_t channel = static_cast<std::size_t>(StripPage() * kStripButtons + button);
    if ((channel + 1) * kItemBytes > items_.size()) {
        return;
    }
    std::uint8_t* item = items_.data() + channel * kItemBytes;
    item[4] = videoCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
    item[5] = audioCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
    const int pre = preAlarmList_.GetCurSel();
    // The entry of the stored value is worked out before StoreTime may overwrite it. Choosing
    // entry 1 stores (1 + 1) * 5 = 10 seconds; with no choice pre is -1 and the value 0, which
    // StoreTime ignores.
    StoreTime(item + kPreAlarmField, preAlarmList_,
              PreAlarmIndex(le::LoadU16(item + kPreAlarmField)), (pre + 1) * 5);
    const int post = postAlarmList_.GetCurSel();
    StoreTime(item + kPostAlarmField, postAlarmList_,
              PostAlarmIndex(le::LoadU16(item + kPostAlarmField)), PostAlarmSeconds(post));
    const int expiry = expiryList_.GetCurSel();
    StoreTime(item + kExpiryField, expiryList_, ExpiryIndex(le::LoadU16(item + kExpiryField)),
              expiry == kExpiryDays ? 0 : expiry + 1);
}

// Copies a whole item unchecked: both channels must lie below ItemCount() and must differ.
void CRecBasicNew::CopyChannel(int from, int to) {
    std::memcpy(items_.data() + static_cast<std::size_t>(to) * kItemBytes,
                items_.data() + static_cast<std::size_t>(from) * kItemBytes, kItemBytes);
}

void CRecBasicNew::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* defaults = DefaultBlock(corvane::DVR_CFG_RECORD_CHANNEL, &size);
    const int channel = ShownChannel();
    if (defaults != nullptr && (channel + 1) * kItemBytes <= size) {
        // Shows the default item without changing items_; the recycle check still comes from the
        // current system block.
        ShowItem(defaults + channel * kItemBytes);
        audioCheck_.EnableWindow(channel < audioChannels_);
    }
}

int CRecBasicNew::SavePage() {
    UpdateData(TRUE);
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    int systemResult = kApplyUnchanged;
    if (system_ != nullptr && systemSize_ >= kSystemBytes) {
        // The flag is set in a copy so that comparing with system_ shows whether anything changed.
        // Of a longer block only the first kSystemBytes are sent.
        std::vector<std::uint8_t> system(system_, system_ + kSystemBytes);
        le::StoreU32(system.data() + kRecycleField,
                     recycleCheck_.GetCheck() == BST_CHECKED ? 1u : 0u);
        if (std::memcmp(system.data(), system_, kSystemBytes) != 0) {
            // Added after the comparison, which would otherwise take the mark itself for a change.
            // A checked box is sent as 10001, an unchecked one as 10000.
            le::StoreU32(system.data() + kRecycleField,
                         le::LoadU32(system.data() + kRecycleField) + kChangeMark);
            systemResult = ApplyBlock(corvane::DVR_CFG_SYSTEM, system);
        }
    }
    // Sends whole items only, dropping any bytes left over behind the last one.
    std::vector<std::uint8_t> items(
        items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(ItemCount()) * kItemBytes);
    const int channelResult = ApplyBlock(corvane::DVR_CFG_RECORD_CHANNEL, items);
    ShowSaveResults({channelResult, systemResult, kSaveResultsEnd});
    // One saved block is enough for success. If neither was saved, even because nothing had
    // changed, the result is 0.
    const bool saved = channelResult == kApplySaved || systemResult == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CRecBasicNew::OnBtnApply() {
    SavePage();
}
