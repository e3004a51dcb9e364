/*
 * Edits the sensor inputs one at a time and shares the linkage of the shown input with the alarm
 * popup. LoadPage copies four configuration blocks into vectors; FillControls shows one input's
 * item and gives the popup pointers into the trigger, channel and PTZ vectors; StoreControls
 * writes the page's controls and then the popup's back into them. Comparing and saving run
 * StoreControls first and then work on whole blocks, so edits to several inputs are handled
 * together. Since the popup holds raw pointers, replacing the vectors calls for a new fill.
 */
#include "recorderpages/alarm/SensorAlarm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/alarm/DealAlarmDlg.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"

namespace {

enum : int {
    kEnableBox = 1414,
    kContactList = 1416,
    kDelayList = 1296,
    kNameEdit = 1417,
    kLinkageButton = 1418,
    kScheduleButton = 2202,
};
constexpr int kNormalOpenText = 684;
constexpr int kNormalCloseText = 685;
constexpr int kAlwaysText = 747;
constexpr int kLogTitle = 428;
constexpr int kNameLimit = 32;
constexpr std::size_t kNameOffset = 8;
constexpr const char* kDelays[] = {"5", "10", "20", "30", "60", "120"};

// Copies one fixed-size item over another in the same block. With 8-byte items, copying 1 to 3
// moves bytes 8 to 15 onto 24 to 31. An item size of 0, or an item that ends past the block,
// copies nothing; memmove also allows from and to to be equal.
void CopyItem(std::vector<std::uint8_t>& block, std::size_t itemBytes, int from, int to) {
    const std::size_t source = static_cast<std::size_t>(from) * itemBytes;
    const std::size_t target = static_cast<std::size_t>(to) * itemBytes;
    if (itemBytes == 0 || source + itemBytes > block.size() || target + itemBytes > block.size()) {
        return;
    }
    std::memmove(block.data() + target, block.data() + source, itemBytes);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSensorAlarm, CPerChannelPage)
ON_BN_CLICKED(1188, &CSensorAlarm::OnBtnDefault)
ON_BN_CLICKED(1189, &CSensorAlarm::OnBtnApply)
ON_BN_CLICKED(1418, &CSensorAlarm::OnBtnLinkage)
ON_BN_CLICKED(2202, &CSensorAlarm::OnBtnSchedule)
ON_EN_CHANGE(1417, &CSensorAlarm::OnNameChanged)
END_MESSAGE_MAP()

CSensorAlarm::CSensorAlarm() : CPerChannelPage(IDD, 1249) {
    nameGuard_ = {kNameEdit, kNameLimit, 979, "sensor input name"};
}

void CSensorAlarm::DoDataExchange(CDataExchange* pDX) {
    CPerChannelPage::DoDataExchange(pDX);
    DDX_Control(pDX, kContactList, contactList_);
    DDX_Control(pDX, kDelayList, delayList_);
    DDX_Check(pDX, kEnableBox, enabled_);
    DDX_CBStringExact(pDX, kContactList, contactText_);
    DDX_CBString(pDX, kDelayList, delayText_);
    DDX_Text(pDX, kNameEdit, name_);
}

BOOL CSensorAlarm::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    for (auto [id, button] : {std::pair{kLinkageButton, &linkageButton_},
                              std::pair{kScheduleButton, &scheduleButton_}}) {
        if (GetDlgItem(id) != nullptr) {
            button->SubclassDlgItem(static_cast<UINT>(id), this);
            StylePageButton(*button, 447, 446, id == kLinkageButton ? 650 : 429);
        }
    }
    UpdateData(FALSE);  // binds the lists
    contactList_.AddString(Text(kNormalOpenText).c_str());
    contactList_.AddString(Text(kNormalCloseText).c_str());
    for (const char* delay : kDelays) {
        delayList_.AddString(delay);
    }
    delayList_.AddString(Text(kAlwaysText).c_str());
    SetLabels({{1413, 680},
               {1415, 681},
               {1295, 682},
               {1297, 449},
               {1298, 683},
               {1248, 718},
               {1116, 582}});
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kNameEdit)); edit != nullptr) {
        edit->LimitText(kNameLimit);
    }
    nameGuard_.busy = false;
    return TRUE;
}

CDealAlarmDlg* CSensorAlarm::Popup() const {
    return FindAlarmPopup(this);
}

AlarmLinkageBlocks CSensorAlarm::Blocks() {
    // data() of an empty vector need not be null, so a missing PTZ block is turned into null
    // explicitly: the form decides by that pointer whether to show its PTZ controls.
    return {triggers_.data(),
            triggers_.size(),
            channels_.data(),
            channels_.size(),
            ptz_.empty() ? nullptr : ptz_.data(),
            ptz_.size()};
}

void CSensorAlarm::LoadPage() {
    inputs_ = CopyCurrent(corvane::DVR_CFG_SENSOR);
    triggers_ = CopyCurrent(corvane::DVR_CFG_SENSOR_TRIGGER);
    channels_ = CopyCurrent(corvane::DVR_CFG_SENSOR_CHANNELS);
    ptz_ = CopyCurrent(corvane::DVR_CFG_SENSOR_PTZ);
    // StoreControls stops on -1, so controls that still show an input of the previous load cannot
    // be written into the fresh copies.
    shownInput_ = -1;
    ReturnToFirstStripPage();
    // The division drops an incomplete item at the end of the block.
    SetItemCount(static_cast<int>(inputs_.size() / kInputBytes));
    FillControls();
}

// Fills the page's own controls from one item, held or default, without changing the held blocks.
// Byte 4 is the enable flag, byte 5 the contact kind, bytes 6 and 7 the delay, and the name starts
// at byte 8.
void CSensorAlarm::ShowInput(const std::uint8_t* item) {
    contactText_ = Text(item[5] != 0 ? kNormalCloseText : kNormalOpenText).c_str();
    const std::uint16_t delay = le::LoadU16(item + 6);
    delayText_ = delay == kAlwaysDelay ? Text(kAlwaysText).c_str() : std::to_string(delay).c_str();
    enabled_ = item[4] != 0 ? 1 : 0;
    // One byte longer than the 64 copied, so the name is terminated even if the item fills them
    // all. The copy reads bytes 8 to 71, so an item must be at least 72 bytes long.
    char name[kNameLimit * 2 + 1] = {};
    std::memcpy(name, item + kNameOffset, sizeof name - 1);
    name_ = Utf8ToAnsi(name);
    // The guard does not run on the page's own filling.
    nameGuard_.busy = true;
    UpdateData(FALSE);
    nameGuard_.busy = false;
    // Remembered with the selected entry: a delay the list does not offer, such as 45, is stored
    // unchanged as long as the selection stays the same.
    filledDelay_ = delay;
    filledDelayChoice_ = delayList_.GetCurSel();
}

void CSensorAlarm::FillControls() {
    if (ItemCount() == 0) {
        return;
    }
    const int input = ShownChannel();
    const std::size_t offset = static_cast<std::size_t>(input) * kInputBytes;
    if (offset + kInputBytes > inputs_.size()) {
        return;
    }
    ShowInput(inputs_.data() + offset);
    if (CDealAlarmDlg* popup = Popup(); popup != nullptr) {
        // The popup gets the same input as the page, so that StoreControls writes both halves of
        // one input.
        popup->SetLinkage(Blocks(), input, 0);
    }
    // Set after the controls are filled, as it names the input whose values they now hold.
    shownInput_ = input;
    FillCopyTargetList();
}

// The index passed in is ignored. The controls belong to shownInput_, and storing under another
// index would put one input's settings into another's item.
void CSensorAlarm::StoreControls(int) {
    if (ItemCount() == 0 || shownInput_ < 0) {
        return;
    }
    const std::size_t offset = static_cast<std::size_t>(shownInput_) * kInputBytes;
    if (offset + kInputBytes > inputs_.size()) {
        return;
    }
    nameGuard_.busy = true;
    UpdateData(TRUE);
    nameGuard_.busy = false;
    std::uint8_t* item = inputs_.data() + offset;
    item[4] = enabled_ != 0 ? 1 : 0;
    // The contact is recognised by its text, not its list index; a text other than the
    // normally-open one stores 1.
    item[5] = contactText_ == Text(kNormalOpenText).c_str() ? 0 : 1;
    std::uint16_t delay = filledDelay_;
    // The text is parsed only after a new choice: "30" gives 30, and the last entry gives
    // kAlwaysDelay.
    if (delayList_.GetCurSel() != filledDelayChoice_) {
        delay = delayText_.CompareNoCase(Text(kAlwaysText).c_str()) == 0
                    ? kAlwaysDelay
                    : static_cast<std::uint16_t>(std::atoi(delayText_));
    }
    le::StoreU16(item + 6, delay);
    char name[kNameLimit + 1] = {};
    AnsiToUtf8(name_, name, sizeof name);
    // The 33 bytes of the name field are cleared because the copy below brings no terminator:
    // without this, "Door" written over "Window" would read "Doorow".
    std::memset(item + kNameOffset, 0, kNameLimit + 1);
    std::memcpy(item + kNameOffset, name, std::strlen(name));
    if (CDealAlarmDlg* popup = Popup(); popup != nullptr) {
        // The linkage is edited in the popup, so its controls have to be stored too before the
        // blocks are compared, copied or saved.
        popup->StoreLinkage();
    }
}

void CSensorAlarm::CopyChannel(int from, int to) {
    CopyItem(inputs_, kInputBytes, from, to);
    CopyItem(triggers_, kAlarmTriggerBytes, from, to);
    CopyItem(channels_, kAlarmChannelsBytes, from, to);
    // A PTZ item is the whole row of one input, so its size comes from the block: 1024 bytes for
    // 16 inputs give 64 bytes, or 16 target channels of 4 bytes. With no inputs the size is 0,
    // which avoids the division and makes CopyItem do nothing.
    CopyItem(ptz_, ItemCount() > 0 ? ptz_.size() / static_cast<std::size_t>(ItemCount()) : 0, from,
             to);
}

bool CSensorAlarm::IsPageUnchanged() {
    // The edits are still in the controls at this point, and the comparison sees just the blocks.
    StoreControls(SelectedButton());
    return IsBlockUnchanged(corvane::DVR_CFG_SENSOR, inputs_) &&
           IsBlockUnchanged(corvane::DVR_CFG_SENSOR_TRIGGER, triggers_) &&
           IsBlockUnchanged(corvane::DVR_CFG_SENSOR_CHANNELS, channels_) &&
           IsBlockUnchanged(corvane::DVR_CFG_SENSOR_PTZ, ptz_);
}

int CSensorAlarm::SavePage() {
    // Stored before the session check, so a closed session does not keep the edits out of the held
    // blocks.
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    // The four blocks are applied separately, and a failure of one does not stop the others.
    const int inputs = ApplyBlock(corvane::DVR_CFG_SENSOR, inputs_);
    const int triggers = ApplyBlock(corvane::DVR_CFG_SENSOR_TRIGGER, triggers_);
    const int channels = ApplyBlock(corvane::DVR_CFG_SENSOR_CHANNELS, channels_);
    const int ptz = ApplyBlock(corvane::DVR_CFG_SENSOR_PTZ, ptz_);
    ShowSaveResults({inputs, triggers, channels, ptz, kSaveResultsEnd});
    // One saved block is enough for the log to record the save as successful.
    const bool saved = inputs == kApplySaved || triggers == kApplySaved ||
                       channels == kApplySaved || ptz == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return 0;
}

bool CSensorAlarm::PromptSaveIfChanged() {
    if (IsPageUnchanged()) {
        return true;
    }
    // The answer decides only whether the page is saved; the function returns true either way.
    if (ShowWarningMsg(733, TRUE) == IDOK) {
        SavePage();
    }
    return true;
}

void CSensorAlarm::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* inputs = DefaultBlock(corvane::DVR_CFG_SENSOR, &size);
    const std::size_t offset = static_cast<std::size_t>(ShownChannel()) * kInputBytes;
    if (inputs == nullptr || ItemCount() == 0 ||
        offset + kInputBytes > static_cast<std::size_t>(size)) {
        return;
    }
    // Shows the defaults without touching inputs_; they enter the held block with the next
    // StoreControls.
    ShowInput(inputs + offset);
    int triggerBytes = 0;
    int channelBytes = 0;
    int ptzBytes = 0;
    const std::uint8_t* triggers = DefaultBlock(corvane::DVR_CFG_SENSOR_TRIGGER, &triggerBytes);
    const std::uint8_t* channels = DefaultBlock(corvane::DVR_CFG_SENSOR_CHANNELS, &channelBytes);
    const std::uint8_t* ptz = DefaultBlock(corvane::DVR_CFG_SENSOR_PTZ, &ptzBytes);
    if (CDealAlarmDlg* popup = Popup(); popup != nullptr) {
        // Does nothing when the trigger or channel defaults are missing, while the page's own
        // controls already show theirs.
        popup->ShowDefaultLinkage(triggers, triggerBytes, channels, channelBytes, ptz, ptzBytes);
    }
}

void CSensorAlarm::OnBtnApply() {
    SavePage();
}

void CSensorAlarm::OnBtnLinkage() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        // BN_CLICKED is 0, so a WM_COMMAND carrying the bare id looks to the parent like a click
        // on button 1418. SendMessage returns after the parent has handled it.
        frame->SendMessage(WM_COMMAND, kLinkageButton, 0);
    }
}

void CSensorAlarm::OnBtnSchedule() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, 0);
    }
}

void CSensorAlarm::OnNameChanged() {
    // EN_CHANGE also follows text set by the program, which is why ShowInput and StoreControls
    // raise the busy flag around UpdateData.
    RunTextGuard(nameGuard_, name_);
}
