/*
 * Edits the video loss linkage of each channel in three blocks held by the page: triggers,
 * channels and PTZ. LoadPage copies them from the current configuration and derives the channel
 * count, then FillControls hands them to the embedded form. Edits come back through StoreControls,
 * which must run before the blocks are compared or applied; IsPageUnchanged and SavePage both
 * begin with it.
 */
#include "recorderpages/alarm/VideoLoss.h"

#include <algorithm>
#include <cstring>

#include "controls/DialogDataHelpers.h"
#include "corvane/DvrConfig.h"
#include "winui/DC.h"

namespace {

constexpr int kFormFrame = 1430;
constexpr int kLogTitle = 432;

// One item of a block copied over another's, inside the block.
void CopyItem(std::vector<std::uint8_t>& block, std::size_t itemBytes, int from, int to) {
    const std::size_t source = static_cast<std::size_t>(from) * itemBytes;
    const std::size_t target = static_cast<std::size_t>(to) * itemBytes;
    // An item size of 0 or an item reaching past the end copies nothing. With items of 16 bytes,
    // copying 0 to 2 needs at least 48 bytes in the block.
    if (itemBytes == 0 || source + itemBytes > block.size() || target + itemBytes > block.size()) {
        return;
    }
    std::memmove(block.data() + target, block.data() + source, itemBytes);
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoLoss, CPerChannelPage)
ON_BN_CLICKED(1188, &CVideoLoss::OnBtnDefault)
ON_BN_CLICKED(1189, &CVideoLoss::OnBtnApply)
END_MESSAGE_MAP()

CVideoLoss::CVideoLoss() : CPerChannelPage(IDD, 1249) {}

BOOL CVideoLoss::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    if (form_.Create(CDealAlarmChildDlg::IDD, this)) {
        if (CWnd* frame = GetDlgItem(kFormFrame); frame != nullptr) {
            CRect area;
            frame->GetWindowRect(&area);
            // MoveWindow places a child in its parent's client coordinates, while GetWindowRect
            // gives screen coordinates.
            ScreenToClient(&area);
            form_.MoveWindow(&area);
        }
        form_.ShowWindow(SW_SHOW);
        // Applies a device type that was set before the form existed.
        form_.ShowControlsForDeviceType(deviceType_);
    }
    SetLabels({{1231, 717}, {1248, 718}, {1116, 582}});
    return TRUE;
}

void CVideoLoss::SetDeviceType(std::uint8_t code) {
    deviceType_ = code;
    form_.ShowControlsForDeviceType(code);
}

void CVideoLoss::LoadPage() {
    triggers_ = CopyCurrent(corvane::DVR_CFG_VIDEO_LOSS_TRIGGER);
    channels_ = CopyCurrent(corvane::DVR_CFG_VIDEO_LOSS_CHANNELS);
    ptz_ = CopyCurrent(corvane::DVR_CFG_VIDEO_LOSS_PTZ);
    form_.SetConfigFrame(Frame());
    // The count comes from the channels block alone and must be set before FillControls, which
    // does nothing while it is 0.
    SetItemCount(static_cast<int>(channels_.size() / kAlarmChannelsBytes));
    FillControls();
}

// Points into the page's vectors without copying. Replacing a vector, as LoadPage does, makes
// earlier pointers invalid, so the form needs a new set afterwards. An empty PTZ block is passed
// as null.
AlarmLinkageBlocks CVideoLoss::Blocks() {
    AlarmLinkageBlocks blocks;
    blocks.triggers = triggers_.data();
    blocks.triggerBytes = triggers_.size();
    blocks.channels = channels_.data();
    blocks.channelBytes = channels_.size();
    blocks.ptz = ptz_.empty() ? nullptr : ptz_.data();
    blocks.ptzBytes = ptz_.size();
    return blocks;
}

// The PTZ item size is worked out from the block: 800 bytes for 4 channels give 200 each. An empty
// block gives 0, which makes CopyItem skip it.
std::size_t CVideoLoss::PtzShare() const {
    return ItemCount() > 0 ? ptz_.size() / static_cast<std::size_t>(ItemCount()) : 0;
}

void CVideoLoss::FillControls() {
    if (ItemCount() == 0) {
        return;
    }
    // The form takes the focus, and its upload box within it, once for each channel shown.
    form_.SetFocus();
    form_.SetLinkage(Blocks(), ShownChannel());
    FillCopyTargetList();
}

// The button isn't needed, since the form was given its channel in SetLinkage.
void CVideoLoss::StoreControls(int) {
    if (ItemCount() > 0) {
        form_.StoreLinkage();
    }
}

void CVideoLoss::CopyChannel(int from, int to) {
    CopyItem(triggers_, kAlarmTriggerBytes, from, to);
    CopyItem(channels_, kAlarmChannelsBytes, from, to);
    CopyItem(ptz_, PtzShare(), from, to);
}

bool CVideoLoss::IsPageUnchanged() {
    // Brings edits still on screen into the comparison, so this query also updates the held
    // blocks.
    StoreControls(SelectedButton());
    return IsBlockUnchanged(corvane::DVR_CFG_VIDEO_LOSS_TRIGGER, triggers_) &&
           IsBlockUnchanged(corvane::DVR_CFG_VIDEO_LOSS_CHANNELS, channels_) &&
           IsBlockUnchanged(corvane::DVR_CFG_VIDEO_LOSS_PTZ, ptz_);
}

int CVideoLoss::SavePage() {
    // Stored before the session test, so the edits stay in the page's blocks even when nothing can
    // be sent.
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    // All three blocks are applied before any result is looked at, so a failure in one doesn't
    // hold back the others.
    const int triggers = ApplyBlock(corvane::DVR_CFG_VIDEO_LOSS_TRIGGER, triggers_);
    const int channels = ApplyBlock(corvane::DVR_CFG_VIDEO_LOSS_CHANNELS, channels_);
    const int ptz = ApplyBlock(corvane::DVR_CFG_VIDEO_LOSS_PTZ, ptz_);
    ShowSaveResults({triggers, channels, ptz, kSaveResultsEnd});
    // One saved block is enough: if the triggers fail and the channels are saved, the page logs
    // success and returns 1, while ShowSaveResults gets each result.
    const bool saved = triggers == kApplySaved || channels == kApplySaved || ptz == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CVideoLoss::OnBtnDefault() {
    int triggerBytes = 0;
    int channelBytes = 0;
    int ptzBytes = 0;
    const std::uint8_t* triggers = DefaultBlock(corvane::DVR_CFG_VIDEO_LOSS_TRIGGER, &triggerBytes);
    const std::uint8_t* channels =
        DefaultBlock(corvane::DVR_CFG_VIDEO_LOSS_CHANNELS, &channelBytes);
    const std::uint8_t* ptz = DefaultBlock(corvane::DVR_CFG_VIDEO_LOSS_PTZ, &ptzBytes);
    // Triggers and channels are required, but PTZ defaults may be absent; they then go to the form
    // as null with length 0.
    if (triggers == nullptr || channels == nullptr || ItemCount() == 0) {
        return;
    }
    // The form only reads the defaults.
    AlarmLinkageBlocks defaults;
    defaults.triggers = const_cast<std::uint8_t*>(triggers);
    defaults.triggerBytes = static_cast<std::size_t>(triggerBytes);
    defaults.channels = const_cast<std::uint8_t*>(channels);
    defaults.channelBytes = static_cast<std::size_t>(channelBytes);
    defaults.ptz = const_cast<std::uint8_t*>(ptz);
    defaults.ptzBytes = ptz != nullptr ? static_cast<std::size_t>(ptzBytes) : 0;
    // Only the form is given the defaults. The page's own blocks aren't written here, and nothing
    // is applied until SavePage.
    form_.ShowDefaultLinkage(defaults);
}

void CVideoLoss::OnBtnApply() {
    SavePage();
}
