#pragma once

// A tree with tri-state check boxes kept in the items' state images (bits 12-15 of the item
// state): 0 no check box, 1 unchecked, 2 partly checked, 3 checked; the owner supplies the
// state image list. Checking an item checks or clears its whole subtree and updates its
// ancestors: a family of siblings all in one state gives it to their parent, a mixed one
// makes every ancestor partly checked. Items without a check box take no part.

#include "winui/TreeCtrl.h"

class CMutiTreeCtrl : public CTreeCtrl {
public:
    static constexpr UINT kNoCheckBox = 0;
    static constexpr UINT kUnchecked = 1;
    static constexpr UINT kPartlyChecked = 2;
    static constexpr UINT kChecked = 3;
    static constexpr UINT kCheckMask = 0xF000;

    CMutiTreeCtrl() = default;
    ~CMutiTreeCtrl() override = default;

    // Sets the item's state; a state image (state >= 0x1000) is also pushed to the subtree
    // when toChildren is TRUE, and then up to the ancestors. The framework's result.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask, BOOL toChildren);
    using CTreeCtrl::SetItemState;

    // The check state (0 to 3) of an item.
    UINT GetCheckState(HTREEITEM item) const;

    // FALSE makes clicks on the check boxes do nothing (the space key still toggles).
    void EnableCheck(BOOL enable);
    // Whether the user toggled a check with the mouse since the last reset.
    BOOL IsCheckChanged() const;
    void ResetCheckChanged();

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeKeyDown(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void Toggle(HTREEITEM item);
    void PushDown(HTREEITEM item, UINT check);
    void PushUp(HTREEITEM item, UINT check);
    void SetCheckState(HTREEITEM item, UINT check);

    UINT hitFlags_ = 0;
    BOOL checksEnabled_ = TRUE;
    BOOL checkChanged_ = FALSE;
};
