#pragma once

// CPerChannelPage: a recorder page that edits one item per channel (or input, or output). It
// keeps its own copy of the items and shows one at a time, chosen on a strip of 16 channel
// buttons with arrows to the previous and next 16, and copies the shown item to one or all
// other channels.

#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

class CPerChannelPage : public CRecorderPage {
public:
    static constexpr int kStripButtons = 16;
    static constexpr UINT kFirstStripButton = 1253;
    static constexpr UINT kPreviousArrow = 1275;
    static constexpr UINT kNextArrow = 1276;
    static constexpr UINT kCopyButton = 1231;

    // The channel shown: strip page x 16 + the selected button.
    int ShownChannel() const { return stripPage_ * kStripButtons + selected_; }
    int ItemCount() const { return itemCount_; }
    int StripPage() const { return stripPage_; }
    int LastStripPage() const { return lastStripPage_; }
    int SelectedButton() const { return selected_; }

protected:
    CPerChannelPage(UINT templateId, UINT copyListId);

    // Writes the controls into the item of strip page x 16 + `button`.
    virtual void StoreControls(int button) = 0;
    // Shows the item of the shown channel.
    virtual void FillControls() = 0;
    // Copies the items of one channel over another's (the page's copies only).
    virtual void CopyChannel(int from, int to) = 0;
    // Pages whose strip buttons do not store the shown channel first say so.
    virtual bool StoresOnChannelSwitch() const { return true; }

    BOOL OnInitDialog() override;
    // After a load: the item count, button 0 selected, and the strip page shown before (or
    // the last one, when there are fewer now) shown again; nothing is stored.
    void SetItemCount(int count);
    // For pages that always start again at channels 1-16: call before SetItemCount.
    void ReturnToFirstStripPage() { stripPage_ = 0; }
    // The copy targets: "All", then every channel number but the shown one.
    void FillCopyTargetList();

    afx_msg void OnBtnNext();
    afx_msg void OnBtnPrevious();
    void OnBtnChannel(int button);
    afx_msg void OnBtnCopy();
    afx_msg void OnStripButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void CaptionStrip();
    void Select(int button);

    const UINT copyListId_;
    CButtonST stripButtons_[kStripButtons];
    CButtonST previousArrow_;
    CButtonST nextArrow_;
    CButtonST copyButton_;
    CComboBox copyList_;
    int itemCount_ = 0;
    int selected_ = 0;
    int stripPage_ = 0;
    int lastStripPage_ = 0;
};
