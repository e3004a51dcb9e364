/*
 * Keeps a tree's check boxes consistent when one of them changes. Mouse and space key both go
 * through Toggle to the four-argument SetItemState, which sets the item, then its descendants,
 * then its ancestors. The spreading itself writes through the base class, so it does not start
 * another round. The mouse handler also stores its hit flags, which the click notification reads
 * later to decide whether the tree may act.
 */
#include "controls/MutiTreeCtrl.h"

#include "winui/MessageMap.h"

BEGIN_MESSAGE_MAP(CMutiTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(NM_CLICK, &CMutiTreeCtrl::OnClick)
ON_NOTIFY_REFLECT(TVN_KEYDOWN, &CMutiTreeCtrl::OnTreeKeyDown)
END_MESSAGE_MAP()

UINT CMutiTreeCtrl::GetCheckState(HTREEITEM item) const {
    // State bits 0x3000 give 3, checked.
    return (GetItemState(item, kCheckMask) & kCheckMask) >> 12;
}

void CMutiTreeCtrl::SetCheckState(HTREEITEM item, UINT check) {
    CTreeCtrl::SetItemState(item, check << 12, kCheckMask);
}

BOOL CMutiTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask, BOOL toChildren) {
    const BOOL result = CTreeCtrl::SetItemState(item, state, mask);
    // Smaller values hold no state image, so changes such as selection or bold are not spread.
    if (state >= 0x1000) {
        const UINT check = (state & kCheckMask) >> 12;
        if (toChildren) {
            PushDown(item, check);
        }
        PushUp(item, check);
    }
    return result;
}

void CMutiTreeCtrl::PushDown(HTREEITEM item, UINT check) {
    for (HTREEITEM child = GetChildItem(item); child != nullptr;
         child = GetNextSiblingItem(child)) {
        // A child without a check box keeps its state, but its own children are still visited.
        if (GetCheckState(child) != kNoCheckBox) {
            SetCheckState(child, check);
        }
        PushDown(child, check);
    }
}

// Climbs one level per pass. The item must already have the state `check`, since just its siblings
// are compared.
void CMutiTreeCtrl::PushUp(HTREEITEM item, UINT check) {
    for (;;) {
        HTREEITEM parent = GetParentItem(item);
        if (parent == nullptr) {
            return;
        }
        bool mixed = false;
        for (HTREEITEM sibling = GetNextSiblingItem(item); sibling != nullptr && !mixed;
             sibling = GetNextSiblingItem(sibling)) {
            const UINT state = GetCheckState(sibling);
            // Siblings without a box do not count: states 3, 0, 3 pass 3 to the parent, while 3,
            // 0, 1 are mixed.
            mixed = state != kNoCheckBox && state != check;
        }
        for (HTREEITEM sibling = GetPrevSiblingItem(item); sibling != nullptr && !mixed;
             sibling = GetPrevSiblingItem(sibling)) {
            const UINT state = GetCheckState(sibling);
            mixed = state != kNoCheckBox && state != check;
        }
        if (mixed) {
            // One mixed level makes every ancestor with a box partly checked, so no higher level
            // needs comparing.
            for (HTREEITEM ancestor = parent; ancestor != nullptr;
                 ancestor = GetParentItem(ancestor)) {
                if (GetCheckState(ancestor) != kNoCheckBox) {
                    SetCheckState(ancestor, kPartlyChecked);
                }
            }
            return;
        }
        // A parent without a box is left alone, and the climb goes on above it with the same
        // state.
        if (GetCheckState(parent) != kNoCheckBox) {
            SetCheckState(parent, check);
        }
        item = parent;
    }
}

void CMutiTreeCtrl::Toggle(HTREEITEM item) {
    // A partly checked item becomes checked first, and unchecked on the next toggle. An item in
    // state 0 would gain a box here, so the key handler tests for one beforehand.
    const UINT next = GetCheckState(item) == kChecked ? kUnchecked : kChecked;
    SetItemState(item, next << 12, kCheckMask, TRUE);
}

void CMutiTreeCtrl::EnableCheck(BOOL enable) {
    checksEnabled_ = enable;
}

BOOL CMutiTreeCtrl::IsCheckChanged() const {
    return checkChanged_;
}

void CMutiTreeCtrl::ResetCheckChanged() {
    checkChanged_ = FALSE;
}

void CMutiTreeCtrl::OnLButtonDown(UINT flags, CPoint point) {
    HTREEITEM item = HitTest(point, &hitFlags_);
    if (item != nullptr && (hitFlags_ & TVHT_ONITEMSTATEICON) != 0 && checksEnabled_) {
        Toggle(item);
        checkChanged_ = TRUE;
    }
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CMutiTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Space is not passed on to the tree, whose own handling could act on it again.
    if (key != VK_SPACE) {
        CTreeCtrl::OnKeyDown(key, repeat, flags);
        return;
    }
    HTREEITEM item = GetSelectedItem();
    if (item != nullptr && GetCheckState(item) != kNoCheckBox) {
        Toggle(item);
    }
}

void CMutiTreeCtrl::OnClick(NMHDR*, LRESULT* result) {
    // The tree must not toggle the box a second time.
    *result = (hitFlags_ & TVHT_ONITEMSTATEICON) != 0 ? 1 : 0;
}

void CMutiTreeCtrl::OnTreeKeyDown(NMHDR*, LRESULT* result) {
    *result = 0;
}
