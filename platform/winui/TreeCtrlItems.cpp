// The tree view's items: insert, delete, change, read, walk, hit test, toggle state images.

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace winui::detail::treeview {

// Keeps the items: bare pointers linked by parent and children vectors, with the top level in
// roots. The live set holds the items that exist; it decides which handles are valid and which
// memory is freed. InsertItem adds to both the sibling list and live, and DeleteItem removes from
// both after telling the parent. SetItem and GetItem refuse a handle that is not in live. Changes
// that can alter the rows end in Changed, which leaves the scroll state to be worked out later.
HTREEITEM InsertItem(HWND hwnd, const TVINSERTSTRUCT& request) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return nullptr;
    }
    // Null stands for the invisible root from here on, and a null parent on an item marks it as a
    // root.
    HTREEITEM parent = request.hParent;
    if (parent == TVI_ROOT) {
        parent = nullptr;
    }
    if (parent != nullptr && !Valid(*data, parent)) {
        return nullptr;
    }
    std::vector<HTREEITEM>& siblings = parent ? parent->children : data->roots;
    size_t at = siblings.size();
    HTREEITEM after = request.hInsertAfter;
    auto item = std::make_unique<TREEITEM__>();
    const TVITEM& fields = request.item;
    if (fields.mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACK is a marker, not a string, so it must be recognised before the
        // pointer is read.
        if (fields.pszText == LPSTR_TEXTCALLBACK) {
            item->textCallback = true;
        } else {
            item->text = fields.pszText ? fields.pszText : "";
        }
    }
    if (fields.mask & TVIF_IMAGE) {
        item->image = fields.iImage;
    }
    if (fields.mask & TVIF_SELECTEDIMAGE) {
        item->selectedImage = fields.iSelectedImage;
    }
    if (fields.mask & TVIF_PARAM) {
        item->param = fields.lParam;
    }
    if (fields.mask & TVIF_CHILDREN) {
        item->childrenFlag = fields.cChildren;
    }
    if (fields.mask & TVIF_STATE) {
        // Selection and focus are the tree's own; the rest may be given.
        item->state = fields.state & fields.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
    }
    if ((ControlStyle(hwnd) & TVS_CHECKBOXES) && !(item->state & TVIS_STATEIMAGEMASK)) {
        item->state |= INDEXTOSTATEIMAGEMASK(1);  // a new item starts unchecked
    }
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Skips siblings that sort before or equal to the new text, ignoring case: "Banana" among
        // "apple" and "Cherry" stops at 1, and a duplicate lands after its equals. This puts the
        // item in order only if the siblings are already sorted.
        at = 0;
        while (at < siblings.size() &&
               strcasecmp(TextOf(hwnd, siblings[at]).c_str(), item->text.c_str()) <= 0) {
            ++at;
        }
    } else if (after != TVI_LAST && after != nullptr) {
        auto found = std::find(siblings.begin(), siblings.end(), after);
        if (found != siblings.end()) {
            at = static_cast<size_t>(found - siblings.begin()) + 1;
        }
    }
    // From here the tree's containers hold the bare pointer; DeleteItem or FreeAll deletes it.
    HTREEITEM handle = item.release();
    handle->parent = parent;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), handle);
    data->live.insert(handle);
    // Rows above what is shown keep the view still (a search of every row: only when scrolled).
    if (data->top > 0) {
        // With top 5, an item that lands on row 2 pushes the shown rows down by one, so top
        // becomes 6. An item inside a closed branch has index -1 and moves nothing.
        int index = VisibleIndex(*data, handle);
        if (index >= 0 && index < data->top) {
            ++data->top;
        }
    }
    Changed(hwnd);
    return handle;
}

namespace {

void CollectSubtree(HTREEITEM item, std::vector<HTREEITEM>& out) {
    for (HTREEITEM child : item->children) {
        CollectSubtree(child, out);
    }
    out.push_back(item);  // children before their parent, as TVN_DELETEITEM comes
}

}  // namespace

// Deletes an item with its whole subtree, or everything for null and TVI_ROOT. The order matters:
// choose the next selection while the links stand, notify while the items can still be read, then
// unlink and free.
bool DeleteItem(HWND hwnd, HTREEITEM item) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return false;
    }
    bool all = item == nullptr || item == TVI_ROOT;
    if (!all && !Valid(*data, item)) {
        return false;
    }
    std::vector<HTREEITEM> doomed;
    if (all) {
        for (HTREEITEM root : data->roots) {
            CollectSubtree(root, doomed);
        }
    } else {
        CollectSubtree(item, doomed);
    }
    // Where the selection goes if it is deleted: the next sibling, else the previous one,
    // else the parent.
    HTREEITEM successor = nullptr;
    // The successor is a sibling or the parent of the deleted item, so it is never inside the
    // subtree being deleted.
    bool selectionGoes = std::find(doomed.begin(), doomed.end(), data->selected) != doomed.end();
    if (!all && selectionGoes) {
        std::vector<HTREEITEM>& siblings = SiblingsOf(*data, item);
        auto at = std::find(siblings.begin(), siblings.end(), item);
        if (at + 1 != siblings.end()) {
            successor = *(at + 1);
        } else if (at != siblings.begin()) {
            successor = *(at - 1);
        } else {
            successor = item->parent;
        }
    }
    for (HTREEITEM gone : doomed) {
        NotifyTree(hwnd, TVN_DELETEITEM, 0, gone, nullptr);
        if ((data = DataOf(hwnd)) == nullptr) {
            return false;
        }
    }
    // Unlink, then free.
    if (all) {
        data->roots.clear();
    } else if (Valid(*data, item)) {
        std::vector<HTREEITEM>& siblings = SiblingsOf(*data, item);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    }
    for (HTREEITEM gone : doomed) {
        // An item is freed only if it was still in live, so one that a handler deleted during the
        // notifications is not freed twice.
        if (data->live.erase(gone)) {
            if (data->dropHilite == gone) {
                data->dropHilite = nullptr;
            }
            if (data->pressItem == gone) {
                data->pressItem = nullptr;
            }
            delete gone;
        }
    }
    // The freed selection is cleared before SelectCaret runs, so that it cannot reach a dead item;
    // the successor is checked again because a handler may have deleted it.
    if (selectionGoes) {
        data->selected = nullptr;
        if (successor != nullptr && Valid(*data, successor)) {
            SelectCaret(hwnd, successor, TVC_UNKNOWN);
        }
    }
    if ((data = DataOf(hwnd)) != nullptr && all) {
        data->top = 0;
        data->xOffset = 0;
    }
    Changed(hwnd);
    return true;
}

// Works from live, so items in closed branches go too. No notification is sent, and the selection
// and other item pointers in data are left as they are: call it only when data itself is about to
// go.
void FreeAll(TreeData& data) {
    for (HTREEITEM item : data.live) {
        delete item;
    }
    data.live.clear();
    data.roots.clear();
}

bool SetItem(HWND hwnd, const TVITEM& request) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, request.hItem)) {
        return false;
    }
    HTREEITEM item = request.hItem;
    bool measured = false;  // what changes a row's width or which rows show
    if (request.mask & TVIF_TEXT) {
        measured = true;
        item->textCallback = request.pszText == LPSTR_TEXTCALLBACK;
        item->text = item->textCallback || request.pszText == nullptr ? "" : request.pszText;
        item->textWidth = -1;
    }
    if (request.mask & TVIF_IMAGE) {
        item->image = request.iImage;
    }
    if (request.mask & TVIF_SELECTEDIMAGE) {
        item->selectedImage = request.iSelectedImage;
    }
    if (request.mask & TVIF_PARAM) {
        item->param = request.lParam;
    }
    if (request.mask & TVIF_CHILDREN) {
        item->childrenFlag = request.cChildren;
    }
    if (request.mask & TVIF_STATE) {
        // As on Win32 the bits are set as given: TVIS_SELECTED highlights without moving the
        // caret, TVIS_EXPANDED opens without notifications.
        UINT mask = request.stateMask;
        const UINT before = item->state;
        item->state = (item->state & ~mask) | (request.state & mask);
        // Opening or closing changes the rows, and a state image that appears or goes moves the
        // label, so both need Changed; other bits need just a repaint.
        measured = measured || ((before ^ item->state) & (TVIS_EXPANDED | TVIS_STATEIMAGEMASK));
    }
    if (measured) {
        Changed(hwnd);
    } else {
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    return true;
}

bool GetItem(HWND hwnd, TVITEM* out) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || out == nullptr || !Valid(*data, out->hItem)) {
        return false;
    }
    HTREEITEM item = out->hItem;
    if ((out->mask & TVIF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
        std::string text = TextOf(hwnd, item);
        // Cuts the text to leave room for the terminator: 15 bytes into cchTextMax 10 copies 9.
        size_t count = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, text.data(), count);
        out->pszText[count] = '\0';
    }
    if (out->mask & TVIF_IMAGE) {
        out->iImage = item->image;
    }
    if (out->mask & TVIF_SELECTEDIMAGE) {
        out->iSelectedImage = item->selectedImage;
    }
    if (out->mask & TVIF_PARAM) {
        out->lParam = item->param;
    }
    if (out->mask & TVIF_CHILDREN) {
        // Real children win over childrenFlag; without them any non-zero flag is reported as 1.
        out->cChildren = item->children.empty() ? (item->childrenFlag != 0 ? 1 : 0) : 1;
    }
    if (out->mask & TVIF_STATE) {
        out->state = item->state & out->stateMask;
    }
    return true;
}

// Runs in two steps: the first switch answers codes that ignore item, and the second runs only
// after item has passed Valid.
HTREEITEM NextItem(const TreeData& data, HTREEITEM item, UINT code) {
    auto siblingAt = [&](HTREEITEM of, int step) -> HTREEITEM {
        const std::vector<HTREEITEM>& siblings = of->parent ? of->parent->children : data.roots;
        auto at = std::find(siblings.begin(), siblings.end(), of);
        if (at == siblings.end()) {
            return nullptr;
        }
        std::ptrdiff_t index = (at - siblings.begin()) + step;
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(siblings.size())) {
            return nullptr;
        }
        return siblings[static_cast<size_t>(index)];
    };
    switch (code) {
        case TVGN_ROOT:
            return data.roots.empty() ? nullptr : data.roots.front();
        case TVGN_CARET:
            return data.selected;
        case TVGN_DROPHILITE:
            return data.dropHilite;
        // Reads top, which is current only once Settle has run; TreeViewProc does that before this
        // code.
        case TVGN_FIRSTVISIBLE: {
            std::vector<HTREEITEM> visible = VisibleItems(data);
            return static_cast<size_t>(data.top) < visible.size()
                       ? visible[static_cast<size_t>(data.top)]
                       : nullptr;
        }
        case TVGN_LASTVISIBLE: {
            std::vector<HTREEITEM> visible = VisibleItems(data);
            return visible.empty() ? nullptr : visible.back();
        }
        default:
            break;
    }
    if (!Valid(data, item)) {
        // The children of the invisible root are the roots.
        if (code == TVGN_CHILD && (item == nullptr || item == TVI_ROOT)) {
            return data.roots.empty() ? nullptr : data.roots.front();
        }
        return nullptr;
    }
    switch (code) {
        case TVGN_NEXT:
            return siblingAt(item, 1);
        case TVGN_PREVIOUS:
            return siblingAt(item, -1);
        case TVGN_PARENT:
            return item->parent;
        case TVGN_CHILD:
            return item->children.empty() ? nullptr : item->children.front();
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            // Builds the whole row list for one step; an item inside a closed branch is not in it
            // and has no neighbour here.
            std::vector<HTREEITEM> visible = VisibleItems(data);
            auto at = std::find(visible.begin(), visible.end(), item);
            if (at == visible.end()) {
                return nullptr;
            }
            if (code == TVGN_NEXTVISIBLE) {
                return at + 1 == visible.end() ? nullptr : *(at + 1);
            }
            return at == visible.begin() ? nullptr : *(at - 1);
        }
        default:
            return nullptr;
    }
}

// Outside the client area only direction flags are given, two at a corner, and no item.
TreeHit HitTest(HWND hwnd, const TreeData& data, POINT point) {
    TreeHit hit;
    RECT client = ClientRectOf(hwnd);
    UINT outside = 0;
    if (point.y < 0) {
        outside |= TVHT_ABOVE;
    } else if (point.y >= client.bottom) {
        outside |= TVHT_BELOW;
    }
    if (point.x < 0) {
        outside |= TVHT_TOLEFT;
    } else if (point.x >= client.right) {
        outside |= TVHT_TORIGHT;
    }
    if (outside != 0) {
        hit.flags = outside;
        return hit;
    }
    std::vector<HTREEITEM> visible = VisibleItems(data);
    // With top 3 and rows 16 high, y 40 gives 3 + 40 / 16 = row 5.
    int row = data.top + point.y / RowHeight(hwnd, data);
    if (row < 0 || static_cast<size_t>(row) >= visible.size()) {
        return hit;
    }
    HTREEITEM item = visible[static_cast<size_t>(row)];
    ItemParts parts = PartsOf(hwnd, data, item);
    hit.item = item;
    // The parts are tested from left to right, so each test relies on the ones before it; a part
    // of zero width, such as a missing state image, is never hit.
    if (point.x < parts.lines) {
        hit.flags = TVHT_ONITEMINDENT;
    } else if (point.x < parts.state) {
        bool button = (ControlStyle(hwnd) & TVS_HASBUTTONS) && HasChildren(item);
        hit.flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (point.x < parts.image) {
        hit.flags = TVHT_ONITEMSTATEICON;
    } else if (point.x < parts.text) {
        hit.flags = TVHT_ONITEMICON;
    } else if (point.x < parts.textEnd) {
        hit.flags = TVHT_ONITEMLABEL;
    } else {
        hit.flags = TVHT_ONITEMRIGHT;
    }
    return hit;
}

// Swaps state images 1 and 2, as 3 - 1 = 2 and 3 - 2 = 1. The index stays non-zero, so the row
// keeps its measures and a repaint is enough.
void ToggleState(HWND hwnd, HTREEITEM item) {
    UINT index = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (index == 0 || index >= 3) {
        return;  // no box, or a state of the owner's own
    }
    item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(3 - index);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace winui::detail::treeview
