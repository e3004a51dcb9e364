/*
 * Keeps the masks of all channels as one run of equal items and uses its length to tell the strip
 * how many channels to offer. LoadPage must run first, since both the save and the area button
 * depend on the item count it sets. The area button passes the shown channel to the parent in a
 * message, and SavePage sends the copy back as it was loaded.
 */
#include "recorderpages/CoverSetupDlg.h"

#include "controls/DialogDataHelpers.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"

namespace {

constexpr int kLogTitle = 577;
constexpr int kEditCaption = 650;
constexpr UINT kCopyRow[] = {1248, 1249, 1116, 1231};

}  // namespace

BEGIN_MESSAGE_MAP(CCoverSetupDlg, CPerChannelPage)
ON_BN_CLICKED(1188, &CCoverSetupDlg::OnBtnDefault)
ON_BN_CLICKED(1189, &CCoverSetupDlg::OnBtnApply)
ON_BN_CLICKED(1419, &CCoverSetupDlg::OnBtnArea)
END_MESSAGE_MAP()

CCoverSetupDlg::CCoverSetupDlg() : CPerChannelPage(IDD, 1249) {}

BOOL CCoverSetupDlg::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    if (GetDlgItem(static_cast<int>(kAreaButton)) != nullptr) {
        areaButton_.SubclassDlgItem(kAreaButton, this);
        StylePageButton(areaButton_, 447, 446, kEditCaption);
    }
    SetLabels({{1299, 705}});
    // CopyChannel does nothing on this page, so the base page's copy controls are hidden.
    for (UINT id : kCopyRow) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id)); control != nullptr) {
            control->ShowWindow(SW_HIDE);
        }
    }
    return TRUE;
}

void CCoverSetupDlg::LoadPage() {
    masks_ = CopyCurrent(corvane::DVR_CFG_PRIVACY_MASK);
    ReturnToFirstStripPage();
    // The division drops an incomplete last item: with 68-byte items, 150 bytes give a count of 2.
    // An empty block gives 0, which turns the area button into a no-op.
    SetItemCount(static_cast<int>(masks_.size() / kCoverAreaBlockBytes));
}

int CCoverSetupDlg::SavePage() {
    if (ReportClosedSession()) {
        return 0;
    }
    // Sends whole items only, so with a count of 2 the block is 136 bytes long.
    std::vector<std::uint8_t> block(
        masks_.begin(),
        masks_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(ItemCount()) *
                                                     kCoverAreaBlockBytes));
    const int result = ApplyBlock(corvane::DVR_CFG_PRIVACY_MASK, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CCoverSetupDlg::OnBtnDefault() {
    // The page shows no mask, so the recorder's defaults have nowhere to go; a channel's
    // mask is reset in the area editor.
}

void CCoverSetupDlg::OnBtnApply() {
    SavePage();
}

void CCoverSetupDlg::OnBtnArea() {
    if (ItemCount() == 0) {
        return;
    }
    if (CWnd* frame = GetParent(); frame != nullptr) {
        // Posted, so this click handler has returned before the frame starts to swap the page for
        // the editor.
        frame->PostMessage(WM_RC_SHOW_COVER_EDITOR, static_cast<WPARAM>(ShownChannel()), 0);
    }
}
