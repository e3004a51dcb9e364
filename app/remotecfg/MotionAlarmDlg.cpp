/*
 * Edits motion alarm settings one channel at a time on private copies of four cached configuration
 * blocks. LoadPage takes the copies, FillControls shows the selected channel from them, and
 * StoreControls writes the controls back. Comparing and saving both call StoreControls first, so
 * edits still sitting in the controls count. The linkage popup, when open, is filled and stored
 * along with the page's own controls. The area editor, the linkage popup and the schedule are
 * reached by messages to the parent frame.
 */
#include "remotecfg/MotionAlarmDlg.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/alarm/DealAlarmDlg.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kEnableCheck = 1433;
constexpr int kDelayList = 1296;
constexpr int kLinkageButton = 1418;
constexpr int kAreaButton = 1419;
constexpr int kScheduleButton = 2201;
constexpr int kCopyList = 1249;
constexpr int kAlwaysText = 747;
constexpr int kLogTitle = 426;
// This value takes the place of a number in the 16-bit delay field and is shown as the language
// table's text, so typing 65535 stores the same thing.
constexpr std::uint16_t kDelayAlways = 0xFFFF;
constexpr const char* kDelays[] = {"5", "10", "20", "30", "60", "120"};

}  // namespace

BEGIN_MESSAGE_MAP(CMotionAlarmDlg, CPerChannelPage)
ON_BN_CLICKED(1188, &CMotionAlarmDlg::OnBtnDefault)
ON_BN_CLICKED(1189, &CMotionAlarmDlg::OnBtnApply)
ON_BN_CLICKED(1418, &CMotionAlarmDlg::OnBtnAlarmTreatment)
ON_BN_CLICKED(1419, &CMotionAlarmDlg::OnBtnAreaEdit)
ON_BN_CLICKED(2201, &CMotionAlarmDlg::OnBtnSchedule)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CMotionAlarmDlg::CMotionAlarmDlg() : CPerChannelPage(IDD, kCopyList) {}

void CMotionAlarmDlg::DoDataExchange(CDataExchange* pDX) {
    CPerChannelPage::DoDataExchange(pDX);
    DDX_Control(pDX, kEnableCheck, enableCheck_);
    DDX_Control(pDX, kDelayList, delayList_);
}

BOOL CMotionAlarmDlg::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    linkageButton_.SubclassDlgItem(kLinkageButton, this);
    areaButton_.SubclassDlgItem(kAreaButton, this);
    scheduleButton_.SubclassDlgItem(kScheduleButton, this);
    StylePageButton(linkageButton_, 447, 446, 650);
    StylePageButton(areaButton_, 447, 446, 650);
    StylePageButton(scheduleButton_, 447, 446, 427);
    SetLabels({{1432, 703}, {1295, 682}, {1298, 704}, {1299, 705}, {1248, 718}, {1116, 582}});
    for (const char* delay : kDelays) {
        delayList_.AddString(delay);
    }
    // DelayOfText recognises this entry by comparing with the same language text, so both places
    // must use the same text id.
    delayList_.AddString(Text(kAlwaysText).c_str());
    return TRUE;
}

// For example, 100 bytes over 16 channels gives 6 bytes per item and leaves the last 4 unused.
// With fewer bytes than channels the result is 0, and CopyChannel then skips the block.
int CMotionAlarmDlg::PtzItemBytes() const {
    // The PTZ block holds one equal item per channel; a size that does not divide is used
    // up to what whole items it holds.
    return ItemCount() > 0 ? ptzSize_ / ItemCount() : 0;
}

void CMotionAlarmDlg::LoadPage() {
    motion_ = CopyCurrent(corvane::DVR_CFG_MOTION);
    // The motion block decides the channel count, and a trailing partial item is cut off: 5000
    // bytes give 2 channels and keep 4112 bytes.
    const int n = static_cast<int>(motion_.size() / kItemBytes);
    motion_.resize(static_cast<std::size_t>(n) * kItemBytes);
    trigger_ = CopyCurrent(corvane::DVR_CFG_MOTION_TRIGGER);
    channels_ = CopyCurrent(corvane::DVR_CFG_MOTION_CHANNELS);
    ptz_ = CopyCurrent(corvane::DVR_CFG_MOTION_PTZ);
    // These sizes must be taken before the padding below, or the added zeros would be compared and
    // sent as if they came from the recorder.
    triggerSize_ = static_cast<int>(trigger_.size());
    channelsSize_ = static_cast<int>(channels_.size());
    ptzSize_ = static_cast<int>(ptz_.size());
    // Short linkage blocks are padded so that every channel has its records; what is
    // compared and sent keeps the cached size.
    trigger_.resize(std::max(trigger_.size(), static_cast<std::size_t>(n) * kTriggerBytes), 0);
    channels_.resize(std::max(channels_.size(), static_cast<std::size_t>(n) * kChannelsBytes), 0);
    // A count of 0 first puts the strip on its first page.
    SetItemCount(0);
    SetItemCount(n);
    // With no channels the page's direct child controls are disabled, and a later load that finds
    // channels enables them again.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->EnableWindow(n > 0 ? TRUE : FALSE);
    }
    FillControls();
}

void CMotionAlarmDlg::ShowDelay(std::uint16_t delay) {
    const std::string text = delay == kDelayAlways ? Text(kAlwaysText) : std::to_string(delay);
    delayList_.SetWindowText(text.c_str());
}

// Accepts the "always" text in any letter case, or a whole decimal number up to 65535. Empty text,
// "10s" and "70000" all give `fallback`, because parsing must consume at least one digit, reach
// the end of the text and fit in 16 bits.
std::uint16_t CMotionAlarmDlg::DelayOfText(std::uint16_t fallback) {
    CString text;
    delayList_.GetWindowText(text);
    if (strcasecmp(text.Str().c_str(), Text(kAlwaysText).c_str()) == 0) {
        return kDelayAlways;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == static_cast<const char*>(text) || *end != '\0' || value > 0xFFFFu) {
        return fallback;
    }
    return static_cast<std::uint16_t>(value);
}

// Within a motion item, byte 4 is the enable flag and bytes 6 and 7 hold the delay. A channel
// beyond the loaded items leaves the controls as they are, which also covers an empty page.
void CMotionAlarmDlg::FillControls() {
    const int channel = ShownChannel();
    if (channel >= ItemCount()) {
        return;
    }
    const std::uint8_t* item = motion_.data() + static_cast<std::size_t>(channel) * kItemBytes;
    ShowDelay(le::LoadU16(item + 6));
    enableCheck_.SetCheck(item[4] != 0 ? BST_CHECKED : BST_UNCHECKED);
    // The popup is given pointers into the page's vectors, so these must have their final size by
    // now; LoadPage therefore pads them before it calls FillControls.
    if (CDealAlarmDlg* popup = FindAlarmPopup(this); popup != nullptr) {
        // The padded copies hold a record for every channel.
        popup->SetLinkage({trigger_.data(), trigger_.size(), channels_.data(), channels_.size(),
                           ptz_.empty() ? nullptr : ptz_.data(), ptz_.size()},
                          channel, 1);
    }
    FillCopyTargetList();
}

// `button` is a position on the visible strip page, not a channel: on page 0, button 3 is channel
// 3, and each further page adds kStripButtons. Positions outside the loaded channels are ignored.
void CMotionAlarmDlg::StoreControls(int button) {
    const int channel = StripPage() * kStripButtons + button;
    if (channel < 0 || channel >= ItemCount()) {
        return;
    }
    std::uint8_t* item = motion_.data() + static_cast<std::size_t>(channel) * kItemBytes;
    item[4] = enableCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
    // The stored delay is the fallback, so text that cannot be read leaves the channel's delay
    // unchanged.
    le::StoreU16(item + 6, DelayOfText(le::LoadU16(item + 6)));
    if (CDealAlarmDlg* popup = FindAlarmPopup(this); popup != nullptr) {
        popup->StoreLinkage();
    }
}

// Copies one channel's record in each of the four blocks. Each block is checked on its own, so one
// that is too short is skipped while the others are still copied.
void CMotionAlarmDlg::CopyChannel(int from, int to) {
    auto copy = [from, to](std::vector<std::uint8_t>& block, int itemBytes) {
        // The block must reach past the higher of the two channels: copying 0 to 3 with 8-byte
        // items needs 32 bytes.
        const std::size_t end =
            static_cast<std::size_t>(std::max(from, to) + 1) * static_cast<std::size_t>(itemBytes);
        if (itemBytes <= 0 || block.size() < end) {
            return;
        }
        std::memmove(block.data() + static_cast<std::size_t>(to) * itemBytes,
                     block.data() + static_cast<std::size_t>(from) * itemBytes,
                     static_cast<std::size_t>(itemBytes));
    };
    copy(motion_, kItemBytes);
    copy(trigger_, kTriggerBytes);
    copy(channels_, kChannelsBytes);
    copy(ptz_, PtzItemBytes());
}

bool CMotionAlarmDlg::IsPageUnchanged() {
    if (ItemCount() == 0) {
        return true;  // nothing to edit
    }
    // Although this is a query, it updates the page's copies, since the comparison below reads the
    // copies and not the controls.
    StoreControls(SelectedButton());
    // A block the recorder did not give has nothing to compare.
    auto unchanged = [this](std::uint32_t id, const std::uint8_t* data, int size) {
        return size == 0 || IsBlockUnchanged(id, std::vector<std::uint8_t>(data, data + size));
    };
    // The linkage blocks are compared at their cached sizes. With 16 channels and a 64-byte
    // trigger block, the copy is padded to 128 bytes but only the first 64 are compared.
    return unchanged(corvane::DVR_CFG_MOTION, motion_.data(), static_cast<int>(motion_.size())) &&
           unchanged(corvane::DVR_CFG_MOTION_TRIGGER, trigger_.data(), triggerSize_) &&
           unchanged(corvane::DVR_CFG_MOTION_CHANNELS, channels_.data(), channelsSize_) &&
           unchanged(corvane::DVR_CFG_MOTION_PTZ, ptz_.data(), ptzSize_);
}

// `size` must not exceed the copy's length. That holds because LoadPage only ever grows the
// linkage copies beyond their recorded sizes, and the motion block is passed with its own length.
int CMotionAlarmDlg::ApplyCopy(std::uint32_t configId, const std::vector<std::uint8_t>& copy,
                               int size) {
    if (size == 0) {
        return kApplyUnchanged;  // not cached: nothing to send
    }
    std::vector<std::uint8_t> block(copy.begin(), copy.begin() + size);
    return ApplyBlock(configId, block);
}

// Returns 1 when at least one block was saved, even if another was not. A closed session returns 0
// before anything is sent, but the edits are already in the page's copies by then.
int CMotionAlarmDlg::SavePage() {
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    // The four blocks are applied one after another whatever each returns, so a failure in one
    // does not hold back the rest.
    const int motion =
        ApplyCopy(corvane::DVR_CFG_MOTION, motion_, static_cast<int>(motion_.size()));
    const int triggers = ApplyCopy(corvane::DVR_CFG_MOTION_TRIGGER, trigger_, triggerSize_);
    const int outputs = ApplyCopy(corvane::DVR_CFG_MOTION_CHANNELS, channels_, channelsSize_);
    const int ptz = ApplyCopy(corvane::DVR_CFG_MOTION_PTZ, ptz_, ptzSize_);
    ShowSaveResults({motion, triggers, outputs, ptz, -1});
    const bool saved = motion == kApplySaved || triggers == kApplySaved || outputs == kApplySaved ||
                       ptz == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

// Puts the defaults into the controls only; the copies change at the next StoreControls, and
// nothing is sent until a save. The default block must reach the end of the shown channel's item:
// channel 2 needs 3 x 2056 = 6168 bytes.
void CMotionAlarmDlg::OnBtnDefault() {
    const int channel = ShownChannel();
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_MOTION, &size);
    if (block == nullptr ||
        static_cast<std::size_t>(size) < static_cast<std::size_t>(channel + 1) * kItemBytes) {
        return;  // no default for this channel: the controls stay
    }
    const std::uint8_t* item = block + static_cast<std::size_t>(channel) * kItemBytes;
    ShowDelay(le::LoadU16(item + 6));
    enableCheck_.SetCheck(item[4] != 0 ? BST_CHECKED : BST_UNCHECKED);
    int triggerBytes = 0;
    int channelBytes = 0;
    int ptzBytes = 0;
    const std::uint8_t* triggers = DefaultBlock(corvane::DVR_CFG_MOTION_TRIGGER, &triggerBytes);
    const std::uint8_t* channels = DefaultBlock(corvane::DVR_CFG_MOTION_CHANNELS, &channelBytes);
    const std::uint8_t* ptz = DefaultBlock(corvane::DVR_CFG_MOTION_PTZ, &ptzBytes);
    if (CDealAlarmDlg* popup = FindAlarmPopup(this); popup != nullptr) {
        popup->ShowDefaultLinkage(triggers, triggerBytes, channels, channelBytes, ptz, ptzBytes);
    }
}

void CMotionAlarmDlg::OnBtnApply() {
    SavePage();
}

// The controls are stored first because SendMessage returns only after the frame has handled the
// command, so the copies are up to date while it does.
void CMotionAlarmDlg::OnBtnAlarmTreatment() {
    StoreControls(SelectedButton());
    if (CWnd* frame = GetParent()) {
        frame->SendMessage(WM_COMMAND, kLinkageButton, 0);
    }
}

void CMotionAlarmDlg::OnBtnAreaEdit() {
    if (ItemCount() == 0) {
        return;
    }
    // OnShowWindow selects this button again when the page is shown with the restore flag set.
    rememberedButton_ = SelectedButton();
    const int channel = ShownChannel();
    const std::uint8_t* item = motion_.data() + static_cast<std::size_t>(channel) * kItemBytes;
    const std::uint16_t delay = DelayOfText(le::LoadU16(item + 6));
    // The record is a member because the message is posted: the frame reads it after this method
    // has returned, when a local array would be gone. Enabled with a delay of 30, it holds the
    // bytes 1, 0, 30, 0. The motion copy itself is not changed here.
    editorRecord_[0] = enableCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
    editorRecord_[1] = 0;
    le::StoreU16(editorRecord_ + 2, delay);
    if (CWnd* frame = GetParent()) {
        frame->PostMessage(WM_RC_SHOW_MOTION_EDITOR, static_cast<WPARAM>(channel),
                           reinterpret_cast<LPARAM>(editorRecord_));
    }
}

void CMotionAlarmDlg::OnBtnSchedule() {
    if (CWnd* frame = GetParent()) {
        frame->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, 1);
    }
}

void CMotionAlarmDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CPerChannelPage::OnShowWindow(bShow, nStatus);
    // With no channels loaded the count check fails and nothing is selected. The flag is not
    // cleared here; it keeps its value until SetRestoreFlag is called again.
    if (bShow && restoreFlag_ != 0 && rememberedButton_ < ItemCount()) {
        OnBtnChannel(rememberedButton_);
    }
}
