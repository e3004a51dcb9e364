/*
 * Tracks which channel a page shows and has the derived page move data between controls and items.
 * The shown channel is computed from the strip page and the selected button, so the old channel
 * must be stored before either changes, or its button passed along. The navigation handlers then
 * end with FillControls. A derived page calls SetItemCount once its items are loaded, and fills
 * the controls itself afterwards.
 */
#include "recorderpages/PerChannelPage.h"

#include <cstdlib>
#include <string>

#include "controls/MessageBoxes.h"

namespace {

constexpr COLORREF kSelectedButton = RGB(115, 130, 171);
constexpr COLORREF kOtherButton = RGB(33, 33, 41);
constexpr COLORREF kHoveredButton = RGB(24, 128, 245);
constexpr int kCopyCaption = 717;
constexpr int kAllText = 381;
constexpr int kCopiedText = 728;

// The focused background equals the normal one, so keyboard focus alone does not make a button
// look selected.
void StyleStripButton(CButtonST& button, bool selected) {
    button.SetShowText(TRUE);
    button.DrawBorder(FALSE, FALSE);
    button.SetColor(CButtonST::kTextNormal, kPageText, FALSE);
    button.SetColor(CButtonST::kTextHot, kPageText, FALSE);
    button.SetColor(CButtonST::kTextFocused, kPageText, FALSE);
    button.SetColor(CButtonST::kBackgroundHot, kHoveredButton, FALSE);
    const COLORREF background = selected ? kSelectedButton : kOtherButton;
    button.SetColor(CButtonST::kBackgroundNormal, background, FALSE);
    button.SetColor(CButtonST::kBackgroundFocused, background, TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPerChannelPage, CRecorderPage)
ON_CONTROL_RANGE(BN_CLICKED, 1253, 1268, &CPerChannelPage::OnStripButton)
ON_BN_CLICKED(1275, &CPerChannelPage::OnBtnPrevious)
ON_BN_CLICKED(1276, &CPerChannelPage::OnBtnNext)
ON_BN_CLICKED(1231, &CPerChannelPage::OnBtnCopy)
END_MESSAGE_MAP()

CPerChannelPage::CPerChannelPage(UINT templateId, UINT copyListId)
    : CRecorderPage(templateId), copyListId_(copyListId) {}

BOOL CPerChannelPage::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    for (int i = 0; i < kStripButtons; ++i) {
        // A page's template may lack some of these controls; their members then stay without a
        // window, which is why later code tests GetSafeHwnd first.
        if (GetDlgItem(static_cast<int>(kFirstStripButton) + i) != nullptr) {
            stripButtons_[i].SubclassDlgItem(kFirstStripButton + static_cast<UINT>(i), this);
            StyleStripButton(stripButtons_[i], i == 0);
        }
    }
    for (auto [id, button] :
         {std::pair{kPreviousArrow, &previousArrow_}, std::pair{kNextArrow, &nextArrow_}}) {
        if (GetDlgItem(static_cast<int>(id)) != nullptr) {
            button->SubclassDlgItem(id, this);
            StyleStripButton(*button, false);
        }
    }
    if (GetDlgItem(static_cast<int>(kCopyButton)) != nullptr) {
        copyButton_.SubclassDlgItem(kCopyButton, this);
        StylePageButton(copyButton_, 710, 711, kCopyCaption);
    }
    if (GetDlgItem(static_cast<int>(copyListId_)) != nullptr) {
        copyList_.SubclassDlgItem(copyListId_, this);
    }
    selected_ = 0;
    return TRUE;
}

void CPerChannelPage::OnStripButton(UINT id) {
    OnBtnChannel(static_cast<int>(id - kFirstStripButton));
}

// Moves only the highlight and selected_; storing the old channel and showing the new one is left
// to the caller. The button must be 0 to 15, since it indexes stripButtons_ unchecked.
void CPerChannelPage::Select(int button) {
    if (stripButtons_[selected_].GetSafeHwnd() != nullptr) {
        StyleStripButton(stripButtons_[selected_], false);
    }
    selected_ = button;
    if (stripButtons_[selected_].GetSafeHwnd() != nullptr) {
        StyleStripButton(stripButtons_[selected_], true);
    }
}

void CPerChannelPage::CaptionStrip() {
    // The last strip page shows only the channels there are.
    const int onLast = itemCount_ % kStripButtons == 0 ? kStripButtons : itemCount_ % kStripButtons;
    // With 20 channels onLast is 4: strip page 0 shows all 16 buttons and strip page 1 shows four,
    // captioned 17 to 20. With 16 channels the remainder is 0, which has to mean a full strip and
    // not an empty one.
    const int shown = itemCount_ == 0 ? 0 : stripPage_ < lastStripPage_ ? kStripButtons : onLast;
    for (int i = 0; i < kStripButtons; ++i) {
        CButtonST& button = stripButtons_[i];
        if (button.GetSafeHwnd() == nullptr) {
            continue;
        }
        button.SetWindowText(std::to_string(stripPage_ * kStripButtons + i + 1).c_str());
        button.ShowWindow(i < shown ? SW_SHOW : SW_HIDE);
    }
    if (previousArrow_.GetSafeHwnd() != nullptr) {
        previousArrow_.ShowWindow(stripPage_ > 0 ? SW_SHOW : SW_HIDE);
    }
    if (nextArrow_.GetSafeHwnd() != nullptr) {
        nextArrow_.ShowWindow(stripPage_ < lastStripPage_ ? SW_SHOW : SW_HIDE);
    }
}

void CPerChannelPage::SetItemCount(int count) {
    itemCount_ = count > 0 ? count : 0;
    // Subtracting one keeps an exact multiple of 16 from gaining an empty strip page: 16 items
    // give 0, 17 give 1.
    lastStripPage_ = itemCount_ > 0 ? (itemCount_ - 1) / kStripButtons : 0;
    // The strip page shown before, or the last one there is now.
    if (stripPage_ > lastStripPage_) {
        stripPage_ = lastStripPage_;
    }
    Select(0);
    CaptionStrip();
}

void CPerChannelPage::FillCopyTargetList() {
    if (copyList_.GetSafeHwnd() == nullptr) {
        return;
    }
    copyList_.ResetContent();
    // Must stay the first entry, because OnBtnCopy takes index 0 to mean all channels.
    copyList_.AddString(Text(kAllText).c_str());
    for (int channel = 0; channel < itemCount_; ++channel) {
        if (channel != ShownChannel()) {
            copyList_.AddString(std::to_string(channel + 1).c_str());
        }
    }
    copyList_.SetCurSel(0);
}

void CPerChannelPage::OnBtnNext() {
    // Has to run before stripPage_ changes: StoreControls finds its item through StripPage() and
    // would otherwise write these values to a channel 16 further on.
    StoreControls(selected_);
    if (stripPage_ < lastStripPage_) {
        ++stripPage_;
    }
    CaptionStrip();
    Select(0);
    FillControls();
}

void CPerChannelPage::OnBtnPrevious() {
    StoreControls(selected_);
    if (stripPage_ > 0) {
        --stripPage_;
    }
    CaptionStrip();
    Select(0);
    FillControls();
}

void CPerChannelPage::OnBtnChannel(int button) {
    if (button < 0 || button >= kStripButtons) {
        return;
    }
    const int old = selected_;
    Select(button);
    if (StoresOnChannelSwitch()) {
        // By now selected_ names the new button while the controls still hold the old channel's
        // values, so the old button is passed explicitly.
        StoreControls(old);
    }
    FillControls();
}

void CPerChannelPage::OnBtnCopy() {
    // Brings edits still in the controls into the source item before it is copied.
    StoreControls(selected_);
    const int choice = copyList_.GetSafeHwnd() != nullptr ? copyList_.GetCurSel() : -1;
    const int shown = ShownChannel();
    if (choice == 0) {
        for (int channel = 0; channel < itemCount_; ++channel) {
            if (channel != shown) {
                CopyChannel(shown, channel);
            }
        }
    } else if (choice > 0) {
        CString text;
        copyList_.GetLBText(choice, text);
        // The channel comes from the entry's text, since leaving out the shown channel shifts the
        // indexes. With channel 2 shown the entries are All, 1, 3, 4: index 1 reads 1 and becomes
        // zero-based channel 0, index 2 reads 3 and becomes 2.
        const int channel = std::atoi(text) - 1;
        if (channel >= 0 && channel < itemCount_ && channel != shown) {
            CopyChannel(shown, channel);
        }
    }
    ShowWarningMsg(kCopiedText, FALSE);
}
