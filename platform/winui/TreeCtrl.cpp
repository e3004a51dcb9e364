// The tree view control: items, navigation, states, expansion, selection, hit testing,
// scrolling, mouse and keys, drag start and painting.

#include "TreeCtrl.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/WindowState.h"

#include <QMetaObject>
#include <QWidget>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TREEITEM__ {
    TREEITEM__* parent = nullptr;  // null for roots
    std::vector<TREEITEM__*> children;
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0;  // cChildren: 1 (or I_CHILDRENCALLBACK) shows a button without children
    UINT state = 0;
    LPARAM param = 0;
    int textWidth = -1;  // measured in the tree's font; -1: not yet
};

namespace winui::detail {

namespace {

constexpr int kMinimumIndent = 19;
constexpr int kDragDistance = 4;
constexpr int kLabelPadding = 2;  // each side of the text inside the label
constexpr int kCheckBoxSize = 16;

struct TreeData {
    std::vector<HTREEITEM> roots;
    std::set<HTREEITEM> live;
    HTREEITEM selected = nullptr;
    HTREEITEM dropHilite = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = kMinimumIndent;
    int itemHeight = -1;  // -1: from the font and images
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF textColour = CLR_DEFAULT;
    COLORREF lineColour = CLR_DEFAULT;
    int top = 0;      // first visible row
    int xOffset = 0;  // horizontal scroll in pixels
    bool hasFocus = false;
    // Changes since the scroll state was last worked out: it is worked out once per batch of
    // changes (on the next turn of the event loop, or first thing when something reads it),
    // as measuring every shown row per insert made a fill quadratic.
    bool layoutStale = false;
    bool settlePosted = false;
    // The press in progress.
    bool pressed = false;
    bool rightPressed = false;
    bool dragged = false;
    POINT pressPoint{0, 0};
    HTREEITEM pressItem = nullptr;
    UINT pressFlags = 0;
};

std::map<HWND, std::unique_ptr<TreeData>>& Trees() {
    static std::map<HWND, std::unique_ptr<TreeData>> trees;
    return trees;
}

TreeData* DataOf(HWND hwnd) {
    auto found = Trees().find(hwnd);
    return found == Trees().end() ? nullptr : found->second.get();
}

bool Valid(const TreeData& data, HTREEITEM item) {
    return item != nullptr && data.live.count(item) != 0;
}

std::vector<HTREEITEM>& SiblingsOf(TreeData& data, HTREEITEM item) {
    return item->parent ? item->parent->children : data.roots;
}

int Depth(HTREEITEM item) {
    int depth = 0;
    for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
        ++depth;
    }
    return depth;
}

bool HasChildren(HTREEITEM item) {
    return !item->children.empty() || item->childrenFlag != 0;
}

bool IsExpanded(HTREEITEM item) {
    return (item->state & TVIS_EXPANDED) != 0;
}

// Items shown (their parents all expanded), in display order.
void CollectVisible(const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>& out) {
    for (HTREEITEM item : items) {
        out.push_back(item);
        if (IsExpanded(item)) {
            CollectVisible(item->children, out);
        }
    }
}

std::vector<HTREEITEM> VisibleItems(const TreeData& data) {
    std::vector<HTREEITEM> out;
    CollectVisible(data.roots, out);
    return out;
}

int VisibleIndex(const TreeData& data, HTREEITEM item) {
    std::vector<HTREEITEM> visible = VisibleItems(data);
    auto found = std::find(visible.begin(), visible.end(), item);
    return found == visible.end() ? -1 : static_cast<int>(found - visible.begin());
}

bool HasStateImages(HWND hwnd, const TreeData& data) {
    return data.stateImages != nullptr || (ControlStyle(hwnd) & TVS_CHECKBOXES);
}

SIZE StateImageSize(HWND hwnd, const TreeData& data) {
    if (data.stateImages != nullptr) {
        return ImageSize(data.stateImages);
    }
    return (ControlStyle(hwnd) & TVS_CHECKBOXES) ? SIZE{kCheckBoxSize, kCheckBoxSize} : SIZE{0, 0};
}

int RowHeight(HWND hwnd, const TreeData& data) {
    if (data.itemHeight > 0) {
        return data.itemHeight;
    }
    int height = FontHeight(ControlFont(hwnd)) + 3;
    height = std::max<int>(height, ImageSize(data.images).cy);
    height = std::max<int>(height, StateImageSize(hwnd, data).cy);
    if (!(ControlStyle(hwnd) & TVS_NONEVENHEIGHT)) {
        height &= ~1;
    }
    return std::max(height, 1);
}

int RowsPerPage(HWND hwnd, const TreeData& data) {
    RECT client = ClientRectOf(hwnd);
    return std::max(1, static_cast<int>(client.bottom) / RowHeight(hwnd, data));
}

std::string TextOf(HWND hwnd, HTREEITEM item) {
    if (!item->textCallback) {
        return item->text;
    }
    char buffer[1024] = {};
    NMTVDISPINFO info{};
    info.item.mask = TVIF_TEXT;
    info.item.hItem = item;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    info.item.lParam = item->param;
    NotifyParentOf(hwnd, TVN_GETDISPINFO, &info.hdr);
    const char* text = info.item.pszText ? info.item.pszText : "";
    return std::string(text, strnlen(text, sizeof buffer - 1));
}

// The horizontal parts of an item's row, in client coordinates.
struct ItemParts {
    int lines;  // left edge of the column holding the item's button and lines
    int state;  // state image
    int image;
    int text;
    int textEnd;
};

ItemParts PartsOf(HWND hwnd, const TreeData& data, HTREEITEM item) {
    DWORD style = ControlStyle(hwnd);
    bool linesAtRoot = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) != 0;
    int level = Depth(item) + (linesAtRoot ? 1 : 0);
    ItemParts parts{};
    parts.lines = data.indent * (level - 1) - data.xOffset;
    parts.state = parts.lines + data.indent;
    bool hasState = HasStateImages(hwnd, data) && (item->state & TVIS_STATEIMAGEMASK) != 0;
    parts.image = parts.state + (hasState ? StateImageSize(hwnd, data).cx : 0);
    parts.text = parts.image + ImageSize(data.images).cx;
    int width = item->textWidth;
    if (width < 0) {
        width = TextWidth(ControlFont(hwnd), TextOf(hwnd, item));
        if (!item->textCallback) {
            item->textWidth = width;  // kept until the text or the font changes
        }
    }
    parts.textEnd = parts.text + width + 2 * kLabelPadding;
    return parts;
}

RECT RowRect(HWND hwnd, const TreeData& data, int visibleIndex) {
    RECT client = ClientRectOf(hwnd);
    int height = RowHeight(hwnd, data);
    int top = (visibleIndex - data.top) * height;
    return RECT{0, top, client.right, top + height};
}

int ContentWidth(HWND hwnd, const TreeData& data) {
    int widest = 0;
    for (HTREEITEM item : VisibleItems(data)) {
        widest = std::max(widest, PartsOf(hwnd, data, item).textEnd + data.xOffset);
    }
    return widest;
}

RowScroll ScrollOf(HWND hwnd, const TreeData& data) {
    return RowScroll{static_cast<int>(VisibleItems(data).size()), RowsPerPage(hwnd, data), data.top,
                     ContentWidth(hwnd, data), data.xOffset};
}

void ClampScroll(HWND hwnd, TreeData& data) {
    RowScroll scroll = ScrollOf(hwnd, data);
    ClampRowScroll(scroll, ClientRectOf(hwnd).right);
    data.top = scroll.top;
    data.xOffset = scroll.xOffset;
}

void UpdateScrollBars(HWND hwnd) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // One measure of the rows for the clamp and the row bar.
    RowScroll scroll = ScrollOf(hwnd, *data);
    ClampRowScroll(scroll, ClientRectOf(hwnd).right);
    data->top = scroll.top;
    data->xOffset = scroll.xOffset;
    if (ControlStyle(hwnd) & TVS_NOSCROLL) {
        return;
    }
    SetRowScrollBar(hwnd, scroll);
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(ControlStyle(hwnd) & TVS_NOHSCROLL)) {
        SetColumnScrollBar(hwnd, ScrollOf(hwnd, *data), ClientRectOf(hwnd).right);
    }
}

// Works out the scroll state now when changes wait for it.
void Settle(HWND hwnd) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !data->layoutStale) {
        return;
    }
    data->layoutStale = false;
    UpdateScrollBars(hwnd);
}

// Items, expansion or measures changed: repainted, and the scroll state worked out at the end
// of the batch.
void Changed(HWND hwnd) {
    ::InvalidateRect(hwnd, nullptr, TRUE);
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    data->layoutStale = true;
    if (data->settlePosted) {
        return;
    }
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr || state->widget == nullptr) {
        Settle(hwnd);
        return;
    }
    data->settlePosted = true;
    // Queued on the widget: dropped with it.
    QMetaObject::invokeMethod(
        state->widget,
        [hwnd] {
            if (TreeData* posted = DataOf(hwnd)) {
                posted->settlePosted = false;
                Settle(hwnd);
            }
        },
        Qt::QueuedConnection);
}

void ScrollTo(HWND hwnd, int top, int xOffset) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    int oldTop = data->top;
    int oldX = data->xOffset;
    data->top = top;
    data->xOffset = xOffset;
    ClampScroll(hwnd, *data);
    if (data->top != oldTop || data->xOffset != oldX) {
        Changed(hwnd);
    }
}

// ---- Notifications ----

TVITEM DescribeItem(HTREEITEM item) {
    TVITEM out{};
    if (item != nullptr) {
        out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        out.hItem = item;
        out.state = item->state;
        out.stateMask = 0xFFFF;
        out.lParam = item->param;
        out.iImage = item->image;
        out.iSelectedImage = item->selectedImage;
    }
    return out;
}

LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem,
                   POINT point = POINT{0, 0}) {
    NMTREEVIEW info{};
    info.action = action;
    info.itemOld = DescribeItem(oldItem);
    info.itemNew = DescribeItem(newItem);
    info.ptDrag = point;
    return NotifyParentOf(hwnd, code, &info.hdr);
}

LRESULT NotifySimple(HWND hwnd, UINT code) {
    NMHDR header{};
    return NotifyParentOf(hwnd, code, &header);
}

bool Expand(HWND hwnd, HTREEITEM item, UINT code, bool byUser);

// TVM_SELECTITEM TVGN_CARET: TVN_SELCHANGING may refuse; the new item's parents open.
bool SelectCaret(HWND hwnd, HTREEITEM item, UINT cause) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || (item != nullptr && !Valid(*data, item))) {
        return false;
    }
    HTREEITEM old = data->selected;
    if (old == item) {
        return true;
    }
    if (NotifyTree(hwnd, TVN_SELCHANGING, cause, old, item) != 0) {
        return false;
    }
    if ((data = DataOf(hwnd)) == nullptr || (item != nullptr && !Valid(*data, item))) {
        return false;
    }
    if (Valid(*data, data->selected)) {
        data->selected->state &= ~TVIS_SELECTED;
    }
    data->selected = item;
    if (item != nullptr) {
        item->state |= TVIS_SELECTED;
        for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
            if (!IsExpanded(up)) {
                Expand(hwnd, up, TVE_EXPAND, false);
                if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                    return false;
                }
            }
        }
    }
    Changed(hwnd);
    NotifyTree(hwnd, TVN_SELCHANGED, cause, Valid(*data, old) ? old : nullptr, item);
    return true;
}

bool Expand(HWND hwnd, HTREEITEM item, UINT code, bool byUser) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return false;
    }
    UINT action = code & 3;
    bool expanded = IsExpanded(item);
    if (action == TVE_TOGGLE) {
        action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    }
    if (action == TVE_EXPAND && !HasChildren(item)) {
        return false;
    }
    if ((action == TVE_EXPAND) == expanded && !(code & TVE_COLLAPSERESET)) {
        return action == TVE_EXPAND;  // nothing changes
    }
    bool notify = byUser || !(item->state & TVIS_EXPANDEDONCE);
    if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, action, nullptr, item) != 0) {
        return false;
    }
    if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
        return false;
    }
    if (action == TVE_EXPAND) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
        if (code & TVE_COLLAPSERESET) {
            item->state &= ~TVIS_EXPANDEDONCE;
        }
        // A selection inside the closed branch moves to the item itself.
        for (HTREEITEM up = Valid(*data, data->selected) ? data->selected->parent : nullptr;
             up != nullptr; up = up->parent) {
            if (up == item) {
                SelectCaret(hwnd, item, TVC_UNKNOWN);
                break;
            }
        }
        if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
            return false;
        }
    }
    Changed(hwnd);
    if (notify) {
        NotifyTree(hwnd, TVN_ITEMEXPANDED, action, nullptr, item);
    }
    return true;
}

void EnsureVisible(HWND hwnd, HTREEITEM item) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return;
    }
    for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
        if (!IsExpanded(up)) {
            Expand(hwnd, up, TVE_EXPAND, false);
            if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                return;
            }
        }
    }
    int index = VisibleIndex(*data, item);
    if (index < 0) {
        return;
    }
    int perPage = RowsPerPage(hwnd, *data);
    int top = data->top;
    if (index < top) {
        top = index;
    } else if (index >= top + perPage) {
        top = index - perPage + 1;
    }
    ScrollTo(hwnd, top, data->xOffset);
}

// ---- Items ----

HTREEITEM InsertItem(HWND hwnd, const TVINSERTSTRUCT& request) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return nullptr;
    }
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
    HTREEITEM handle = item.release();
    handle->parent = parent;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), handle);
    data->live.insert(handle);
    // Rows above what is shown keep the view still (a search of every row: only when scrolled).
    if (data->top > 0) {
        int index = VisibleIndex(*data, handle);
        if (index >= 0 && index < data->top) {
            ++data->top;
        }
    }
    Changed(hwnd);
    return handle;
}

void CollectSubtree(HTREEITEM item, std::vector<HTREEITEM>& out) {
    for (HTREEITEM child : item->children) {
        CollectSubtree(child, out);
    }
    out.push_back(item);  // children before their parent, as TVN_DELETEITEM comes
}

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
        out->cChildren = item->children.empty() ? (item->childrenFlag != 0 ? 1 : 0) : 1;
    }
    if (out->mask & TVIF_STATE) {
        out->state = item->state & out->stateMask;
    }
    return true;
}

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

struct TreeHit {
    HTREEITEM item = nullptr;
    UINT flags = TVHT_NOWHERE;
};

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
    int row = data.top + point.y / RowHeight(hwnd, data);
    if (row < 0 || static_cast<size_t>(row) >= visible.size()) {
        return hit;
    }
    HTREEITEM item = visible[static_cast<size_t>(row)];
    ItemParts parts = PartsOf(hwnd, data, item);
    hit.item = item;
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

void ToggleState(HWND hwnd, HTREEITEM item) {
    UINT index = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (index == 0 || index >= 3) {
        return;  // no box, or a state of the owner's own
    }
    item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(3 - index);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- Painting ----

void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y) {
            if ((y & 1) == 0) {
                ::SetPixel(dc, x1, y, colour);
            }
        }
    } else {
        for (int x = std::min(x1, x2); x < std::max(x1, x2); ++x) {
            if ((x & 1) == 0) {
                ::SetPixel(dc, x, y1, colour);
            }
        }
    }
}

void PaintItem(HWND hwnd, HDC dc, const TreeData& data, HTREEITEM item, const RECT& row,
               COLORREF textColour, COLORREF backColour) {
    DWORD style = ControlStyle(hwnd);
    ItemParts parts = PartsOf(hwnd, data, item);
    const int middle = (row.top + row.bottom) / 2;
    const COLORREF lineColour = ResolveColour(data.lineColour, COLOR_GRAYTEXT);
    const int lineX = parts.lines + data.indent / 2;
    if (style & TVS_HASLINES) {
        bool rootLines = (style & TVS_LINESATROOT) || item->parent != nullptr;
        if (rootLines) {
            // The stub to the item, the line down to a next sibling, the line up from a
            // previous sibling or the parent.
            HTREEITEM next = NextItem(data, item, TVGN_NEXT);
            HTREEITEM previous = NextItem(data, item, TVGN_PREVIOUS);
            DottedLine(dc, lineX, middle, parts.state, middle, lineColour);
            if (previous != nullptr || item->parent != nullptr) {
                DottedLine(dc, lineX, row.top, lineX, middle, lineColour);
            }
            if (next != nullptr) {
                DottedLine(dc, lineX, middle, lineX, row.bottom, lineColour);
            }
        }
        // The lines of the ancestors that have siblings below them.
        int x = lineX - data.indent;
        for (HTREEITEM up = item->parent; up != nullptr; up = up->parent) {
            bool shown = (style & TVS_LINESATROOT) || up->parent != nullptr;
            if (shown && NextItem(data, up, TVGN_NEXT) != nullptr) {
                DottedLine(dc, x, row.top, x, row.bottom, lineColour);
            }
            x -= data.indent;
        }
    }
    if ((style & TVS_HASBUTTONS) && HasChildren(item) &&
        ((style & TVS_LINESATROOT) || item->parent != nullptr)) {
        RECT box{lineX - 4, middle - 4, lineX + 5, middle + 5};
        FillSolid(dc, box, ResolveColour(data.bkColour, COLOR_WINDOW));
        HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
        ::FrameRect(dc, &box, frame);
        ::DeleteObject(frame);
        COLORREF sign = ::GetSysColor(COLOR_WINDOWTEXT);
        Line(dc, lineX - 2, middle, lineX + 3, middle, sign);
        if (!IsExpanded(item)) {
            Line(dc, lineX, middle - 2, lineX, middle + 3, sign);
        }
    }
    UINT stateIndex = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (stateIndex != 0) {
        SIZE size = StateImageSize(hwnd, data);
        int top = row.top + (row.bottom - row.top - size.cy) / 2;
        if (data.stateImages != nullptr) {
            ::ImageList_Draw(data.stateImages, static_cast<int>(stateIndex), dc, parts.state, top,
                             ILD_TRANSPARENT);
        } else if (style & TVS_CHECKBOXES) {
            RECT box{parts.state + 1, top + 1, parts.state + 14, top + 14};
            ::DrawFrameControl(dc, &box, DFC_BUTTON,
                               DFCS_BUTTONCHECK | DFCS_FLAT | (stateIndex >= 2 ? DFCS_CHECKED : 0));
        }
    }
    if (data.images != nullptr) {
        SIZE size = ImageSize(data.images);
        bool selected = (item->state & TVIS_SELECTED) != 0;
        int image = selected ? item->selectedImage : item->image;
        if (image >= 0) {
            int top = row.top + (row.bottom - row.top - size.cy) / 2;
            ::ImageList_Draw(data.images, image, dc, parts.image, top, ILD_TRANSPARENT);
        }
    }
    RECT label{parts.text, row.top, parts.textEnd, row.bottom};
    if (backColour != CLR_NONE) {
        FillSolid(dc, label, backColour);
    }
    std::string text = TextOf(hwnd, item);
    RECT textRect{label.left + kLabelPadding, label.top, label.right - kLabelPadding, label.bottom};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, textColour);
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item == data.selected && data.hasFocus) {
        ::DrawFocusRect(dc, &label);
    }
}

LRESULT CustomDraw(HWND hwnd, NMTVCUSTOMDRAW& draw, DWORD stage) {
    draw.nmcd.dwDrawStage = stage;
    return NotifyParentOf(hwnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

void Paint(HWND hwnd, WPARAM wParam) {
    ControlPaint paint(hwnd, wParam);
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || paint.dc() == nullptr) {
        return;
    }
    HDC dc = paint.dc();
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, ControlFont(hwnd));
    RECT client = ClientRectOf(hwnd);
    if (paint.OwnWindow()) {
        FillSolid(dc, paint.update(), ResolveColour(data->bkColour, COLOR_WINDOW));
    }
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    LRESULT paintResult = CustomDraw(hwnd, draw, CDDS_PREPAINT);
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(paintResult & CDRF_SKIPDEFAULT)) {
        std::vector<HTREEITEM> visible = VisibleItems(*data);
        const COLORREF text = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
        const COLORREF back = ResolveColour(data->bkColour, COLOR_WINDOW);
        const bool showSelection = data->hasFocus || (ControlStyle(hwnd) & TVS_SHOWSELALWAYS);
        for (size_t index = static_cast<size_t>(data->top); index < visible.size(); ++index) {
            RECT row = RowRect(hwnd, *data, static_cast<int>(index));
            if (row.top >= client.bottom) {
                break;
            }
            if (!RectsIntersect(row, paint.update())) {
                continue;
            }
            HTREEITEM item = visible[index];
            bool highlighted = ((item->state & TVIS_SELECTED) && showSelection) ||
                               (item->state & TVIS_DROPHILITED);
            COLORREF itemText = text;
            COLORREF itemBack = CLR_NONE;
            if (highlighted) {
                bool active = data->hasFocus || (item->state & TVIS_DROPHILITED);
                itemBack = ::GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
                itemText = ::GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            }
            draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
            draw.nmcd.uItemState = ((item->state & TVIS_SELECTED) ? CDIS_SELECTED : 0) |
                                   (item == data->selected && data->hasFocus ? CDIS_FOCUS : 0);
            draw.nmcd.lItemlParam = item->param;
            draw.nmcd.rc = row;
            draw.clrText = itemText;
            draw.clrTextBk = highlighted ? itemBack : back;
            draw.iLevel = Depth(item);
            LRESULT itemResult = CDRF_DODEFAULT;
            if (paintResult & CDRF_NOTIFYITEMDRAW) {
                itemResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
                if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                    break;
                }
                if (itemResult & CDRF_NEWFONT) {
                    itemText = draw.clrText;
                    itemBack = draw.clrTextBk;
                }
            }
            if (!(itemResult & CDRF_SKIPDEFAULT)) {
                PaintItem(hwnd, dc, *data, item, row, itemText, itemBack);
            }
            if (itemResult & CDRF_NOTIFYPOSTPAINT) {
                CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT);
                if ((data = DataOf(hwnd)) == nullptr) {
                    break;
                }
            }
        }
    }
    if (data != nullptr && (paintResult & CDRF_NOTIFYPOSTPAINT)) {
        draw.nmcd.rc = client;
        CustomDraw(hwnd, draw, CDDS_POSTPAINT);
    }
    ::RestoreDC(dc, saved);
}

// ---- Drag image ----

HIMAGELIST CreateDragImage(HWND hwnd, HTREEITEM item) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return nullptr;
    }
    HFONT font = ControlFont(hwnd);
    std::string text = TextOf(hwnd, item);
    SIZE image = ImageSize(data->images);
    int width = image.cx + TextWidth(font, text) + 2 * kLabelPadding;
    int height = std::max<int>(RowHeight(hwnd, *data), image.cy);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateBitmap(std::max(width, 1), height, 1, 32, nullptr);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    RECT all{0, 0, width, height};
    FillSolid(dc, all, ResolveColour(data->bkColour, COLOR_WINDOW));
    if (data->images != nullptr && item->image >= 0) {
        ::ImageList_Draw(data->images, item->image, dc, 0, (height - image.cy) / 2,
                         ILD_TRANSPARENT);
    }
    RECT textRect{image.cx + kLabelPadding, 0, width, height};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ResolveColour(data->textColour, COLOR_WINDOWTEXT));
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    HIMAGELIST list = ::ImageList_Create(std::max(width, 1), height, ILC_COLOR32, 1, 1);
    if (list != nullptr) {
        ::ImageList_Add(list, bitmap, nullptr);
    }
    ::DeleteObject(bitmap);
    return list;
}

// ---- Mouse and keys ----

void OnButtonDown(HWND hwnd, LPARAM lParam, bool right) {
    if (::GetFocus() != hwnd) {
        ::SetFocus(hwnd);
    }
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TreeHit hit = HitTest(hwnd, *data, point);
    if (!right && hit.item != nullptr && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
        return;
    }
    data->pressed = !right;
    data->rightPressed = right;
    data->dragged = false;
    data->pressPoint = point;
    data->pressItem = hit.item;
    data->pressFlags = hit.flags;
    ::SetCapture(hwnd);
}

void OnButtonUp(HWND hwnd, bool right) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    bool wasPressed = right ? data->rightPressed : data->pressed;
    bool dragged = data->dragged;
    HTREEITEM item = data->pressItem;
    UINT flags = data->pressFlags;
    data->pressed = false;
    data->rightPressed = false;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (!wasPressed || dragged) {
        return;
    }
    if (right) {
        if (NotifySimple(hwnd, NM_RCLICK) == 0 && ::IsWindow(hwnd)) {
            POINT screen{};
            ::GetCursorPos(&screen);
            ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        }
        return;
    }
    // The click comes first; the box and the selection change only when it lets them.
    if (NotifySimple(hwnd, NM_CLICK) != 0) {
        return;
    }
    if ((data = DataOf(hwnd)) == nullptr || item == nullptr || !Valid(*data, item)) {
        return;
    }
    if ((flags & TVHT_ONITEMSTATEICON) && (ControlStyle(hwnd) & TVS_CHECKBOXES)) {
        ToggleState(hwnd, item);
        return;
    }
    if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON) ||
        ((ControlStyle(hwnd) & TVS_FULLROWSELECT) && (flags & TVHT_ONITEMRIGHT))) {
        SelectCaret(hwnd, item, TVC_BYMOUSE);
    }
}

void OnMouseMove(HWND hwnd, LPARAM lParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !(data->pressed || data->rightPressed) || data->dragged ||
        data->pressItem == nullptr || !(data->pressFlags & TVHT_ONITEM)) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (std::abs(point.x - data->pressPoint.x) < kDragDistance &&
        std::abs(point.y - data->pressPoint.y) < kDragDistance) {
        return;
    }
    data->dragged = true;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (ControlStyle(hwnd) & TVS_DISABLEDRAGDROP) {
        return;
    }
    bool right = data->rightPressed;
    NotifyTree(hwnd, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, 0, nullptr, data->pressItem,
               data->pressPoint);
}

void OnDoubleClick(HWND hwnd, LPARAM lParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TreeHit hit = HitTest(hwnd, *data, point);
    if (hit.item != nullptr && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
        return;
    }
    // A non-zero answer to NM_DBLCLK keeps the item as it is.
    if (NotifySimple(hwnd, NM_DBLCLK) != 0) {
        return;
    }
    if ((data = DataOf(hwnd)) != nullptr && hit.item != nullptr && Valid(*data, hit.item) &&
        (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
        Expand(hwnd, hit.item, TVE_TOGGLE, true);
    }
}

void OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
    NMTVKEYDOWN info{};
    info.wVKey = static_cast<WORD>(key);
    info.flags = HIWORD(lParam);
    NotifyParentOf(hwnd, TVN_KEYDOWN, &info.hdr);
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    HTREEITEM current = data->selected;
    std::vector<HTREEITEM> visible = VisibleItems(*data);
    auto moveTo = [&](HTREEITEM target) {
        if (target != nullptr) {
            SelectCaret(hwnd, target, TVC_BYKEYBOARD);
            EnsureVisible(hwnd, target);
        }
    };
    if (current == nullptr) {
        if (!visible.empty() && (key == VK_DOWN || key == VK_UP || key == VK_HOME)) {
            moveTo(visible.front());
        }
        return;
    }
    int index = VisibleIndex(*data, current);
    int perPage = RowsPerPage(hwnd, *data);
    switch (key) {
        case VK_UP:
            moveTo(NextItem(*data, current, TVGN_PREVIOUSVISIBLE));
            break;
        case VK_DOWN:
            moveTo(NextItem(*data, current, TVGN_NEXTVISIBLE));
            break;
        case VK_HOME:
            moveTo(visible.empty() ? nullptr : visible.front());
            break;
        case VK_END:
            moveTo(visible.empty() ? nullptr : visible.back());
            break;
        case VK_PRIOR:
            moveTo(visible[static_cast<size_t>(std::max(0, index - perPage + 1))]);
            break;
        case VK_NEXT:
            moveTo(visible[static_cast<size_t>(
                std::min<int>(static_cast<int>(visible.size()) - 1, index + perPage - 1))]);
            break;
        case VK_LEFT:
            if (IsExpanded(current)) {
                Expand(hwnd, current, TVE_COLLAPSE, true);
            } else {
                moveTo(current->parent);
            }
            break;
        case VK_RIGHT:
            if (!IsExpanded(current) && HasChildren(current)) {
                Expand(hwnd, current, TVE_EXPAND, true);
            } else if (!current->children.empty()) {
                moveTo(current->children.front());
            }
            break;
        case VK_ADD:
            Expand(hwnd, current, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            Expand(hwnd, current, TVE_COLLAPSE, true);
            break;
        case VK_SPACE:
            if (ControlStyle(hwnd) & TVS_CHECKBOXES) {
                ToggleState(hwnd, current);
            }
            break;
        case VK_RETURN:
            NotifySimple(hwnd, NM_RETURN);
            break;
        default:
            break;
    }
}

void OnScroll(HWND hwnd, bool vertical, WPARAM wParam) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    const int page =
        vertical ? RowsPerPage(hwnd, *data) : std::max<int>(1, ClientRectOf(hwnd).right);
    int position = 0;
    if (!ScrollRequest(hwnd, vertical, wParam, vertical ? data->top : data->xOffset,
                       vertical ? 1 : 8, page, 1 << 30, &position)) {
        return;
    }
    if (vertical) {
        ScrollTo(hwnd, position, data->xOffset);
    } else {
        ScrollTo(hwnd, data->top, position);
    }
}

// Messages that neither read nor need the scroll state: a batch of them stays one batch.
bool KeepsBatch(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_NCCREATE:
        case WM_NCDESTROY:
        case WM_DESTROY:
        case TVM_INSERTITEM:
        case TVM_DELETEITEM:
        case TVM_EXPAND:
        case TVM_GETCOUNT:
        case TVM_GETINDENT:
        case TVM_GETIMAGELIST:
        case TVM_GETITEM:
        case TVM_SETITEM:
        case TVM_GETITEMSTATE:
        case TVM_SORTCHILDREN:
        case TVM_SORTCHILDRENCB:
        case TVM_GETITEMHEIGHT:
        case TVM_GETBKCOLOR:
        case TVM_GETTEXTCOLOR:
        case TVM_GETLINECOLOR:
            return true;
        case TVM_GETNEXTITEM:
            return wParam != TVGN_FIRSTVISIBLE;
        default:
            return false;
    }
}

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!KeepsBatch(message, wParam)) {
        Settle(hwnd);
    }
    TreeData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            Trees()[hwnd] = std::make_unique<TreeData>();
            break;
        case WM_NCDESTROY:
            if (data != nullptr) {
                FreeAll(*data);
            }
            Trees().erase(hwnd);
            break;
        case WM_DESTROY:
            // The parent hears of every item going, as on Win32.
            DeleteItem(hwnd, TVI_ROOT);
            break;
        case WM_SIZE:
        case WM_STYLECHANGED:
        case WM_SETFONT:
            if (message == WM_SETFONT) {
                ::DefWindowProc(hwnd, message, wParam, lParam);
                if (data != nullptr) {
                    for (HTREEITEM item : data->live) {
                        item->textWidth = -1;
                    }
                }
            }
            Changed(hwnd);
            return 0;
        case WM_PAINT:
            Paint(hwnd, wParam);
            return 0;
        case WM_ERASEBKGND: {
            if (data == nullptr) {
                return FALSE;
            }
            RECT client = ClientRectOf(hwnd);
            FillSolid(reinterpret_cast<HDC>(wParam), client,
                      ResolveColour(data->bkColour, COLOR_WINDOW));
            return TRUE;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (data != nullptr) {
                data->hasFocus = message == WM_SETFOCUS;
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            NotifySimple(hwnd, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(hwnd, lParam, false);
            return 0;
        case WM_RBUTTONDOWN:
            OnButtonDown(hwnd, lParam, true);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(hwnd, false);
            return 0;
        case WM_RBUTTONUP:
            OnButtonUp(hwnd, true);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnDoubleClick(hwnd, lParam);
            return 0;
        case WM_RBUTTONDBLCLK:
            NotifySimple(hwnd, NM_RDBLCLK);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            if (data != nullptr && reinterpret_cast<HWND>(lParam) != hwnd) {
                data->pressed = false;
                data->rightPressed = false;
            }
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(hwnd, wParam, lParam);
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            OnScroll(hwnd, message == WM_VSCROLL, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            if (data != nullptr) {
                int delta = GET_WHEEL_DELTA_WPARAM(wParam);
                ScrollTo(hwnd, data->top - delta * 3 / 120, data->xOffset);
            }
            return 0;

        case TVM_INSERTITEM: {
            auto* insert = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
            return reinterpret_cast<LRESULT>(insert ? InsertItem(hwnd, *insert) : nullptr);
        }
        case TVM_DELETEITEM:
            return DeleteItem(hwnd, reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
        case TVM_EXPAND:
            return Expand(hwnd, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam),
                          false)
                       ? TRUE
                       : FALSE;
        case TVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (data == nullptr || rect == nullptr) {
                return FALSE;
            }
            HTREEITEM item = nullptr;
            std::memcpy(&item, rect, sizeof item);
            if (!Valid(*data, item)) {
                return FALSE;
            }
            int index = VisibleIndex(*data, item);
            if (index < 0) {
                return FALSE;  // inside a closed branch
            }
            RECT row = RowRect(hwnd, *data, index);
            if (wParam) {
                ItemParts parts = PartsOf(hwnd, *data, item);
                row.left = parts.text;
                row.right = parts.textEnd;
            }
            *rect = row;
            return TRUE;
        }
        case TVM_GETCOUNT:
            return data ? static_cast<LRESULT>(data->live.size()) : 0;
        case TVM_GETINDENT:
            return data ? data->indent : 0;
        case TVM_SETINDENT:
            if (data != nullptr) {
                data->indent = std::max(kMinimumIndent, static_cast<int>(wParam));
                Changed(hwnd);
            }
            return 0;
        case TVM_GETIMAGELIST:
            if (data == nullptr) {
                return 0;
            }
            return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? data->stateImages
                                                                   : data->images);
        case TVM_SETIMAGELIST: {
            if (data == nullptr) {
                return 0;
            }
            HIMAGELIST& slot = wParam == TVSIL_STATE ? data->stateImages : data->images;
            HIMAGELIST old = slot;
            slot = reinterpret_cast<HIMAGELIST>(lParam);
            Changed(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETNEXTITEM:
            return data
                       ? reinterpret_cast<LRESULT>(NextItem(
                             *data, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)))
                       : 0;
        case TVM_SELECTITEM: {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            if (data == nullptr || (item != nullptr && !Valid(*data, item))) {
                return FALSE;
            }
            switch (wParam) {
                case TVGN_CARET:
                    return SelectCaret(hwnd, item, TVC_UNKNOWN) ? TRUE : FALSE;
                case TVGN_DROPHILITE:
                    if (Valid(*data, data->dropHilite)) {
                        data->dropHilite->state &= ~TVIS_DROPHILITED;
                    }
                    data->dropHilite = item;
                    if (item != nullptr) {
                        item->state |= TVIS_DROPHILITED;
                    }
                    ::InvalidateRect(hwnd, nullptr, TRUE);
                    return TRUE;
                case TVGN_FIRSTVISIBLE: {
                    EnsureVisible(hwnd, item);
                    if ((data = DataOf(hwnd)) == nullptr) {
                        return FALSE;
                    }
                    ScrollTo(hwnd, VisibleIndex(*data, item), data->xOffset);
                    return TRUE;
                }
                default:
                    return FALSE;
            }
        }
        case TVM_GETITEM:
            return GetItem(hwnd, reinterpret_cast<TVITEM*>(lParam)) ? TRUE : FALSE;
        case TVM_SETITEM: {
            auto* item = reinterpret_cast<const TVITEM*>(lParam);
            return item && SetItem(hwnd, *item) ? TRUE : FALSE;
        }
        case TVM_GETITEMSTATE: {
            auto item = reinterpret_cast<HTREEITEM>(wParam);
            return data && Valid(*data, item) ? (item->state & static_cast<UINT>(lParam)) : 0;
        }
        case TVM_GETVISIBLECOUNT: {
            if (data == nullptr) {
                return 0;
            }
            RECT client = ClientRectOf(hwnd);
            return client.bottom / RowHeight(hwnd, *data);
        }
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (data == nullptr || info == nullptr) {
                return 0;
            }
            TreeHit hit = HitTest(hwnd, *data, info->pt);
            info->flags = hit.flags;
            info->hItem = hit.item;
            return reinterpret_cast<LRESULT>(hit.item);
        }
        case TVM_CREATEDRAGIMAGE:
            return reinterpret_cast<LRESULT>(
                CreateDragImage(hwnd, reinterpret_cast<HTREEITEM>(lParam)));
        case TVM_SORTCHILDREN:
        case TVM_SORTCHILDRENCB: {
            if (data == nullptr) {
                return FALSE;
            }
            HTREEITEM parent = nullptr;
            PFNTVCOMPARE compare = nullptr;
            LPARAM sortData = 0;
            bool recurse = false;
            if (message == TVM_SORTCHILDREN) {
                parent = reinterpret_cast<HTREEITEM>(lParam);
                recurse = wParam != 0;
            } else {
                auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
                if (sort == nullptr || sort->lpfnCompare == nullptr) {
                    return FALSE;
                }
                parent = sort->hParent;
                compare = sort->lpfnCompare;
                sortData = sort->lParam;
            }
            if (parent == TVI_ROOT) {
                parent = nullptr;
            }
            if (parent != nullptr && !Valid(*data, parent)) {
                return FALSE;
            }
            std::function<void(std::vector<HTREEITEM>&)> sortLevel =
                [&](std::vector<HTREEITEM>& items) {
                    std::stable_sort(items.begin(), items.end(), [&](HTREEITEM a, HTREEITEM b) {
                        if (compare != nullptr) {
                            return compare(a->param, b->param, sortData) < 0;
                        }
                        return strcasecmp(TextOf(hwnd, a).c_str(), TextOf(hwnd, b).c_str()) < 0;
                    });
                    if (recurse) {
                        for (HTREEITEM item : items) {
                            sortLevel(item->children);
                        }
                    }
                };
            sortLevel(parent ? parent->children : data->roots);
            Changed(hwnd);
            return TRUE;
        }
        case TVM_ENSUREVISIBLE:
            EnsureVisible(hwnd, reinterpret_cast<HTREEITEM>(lParam));
            return TRUE;
        case TVM_EDITLABEL:
        case TVM_GETEDITCONTROL:
            return 0;
        case TVM_ENDEDITLABELNOW:
            return FALSE;
        case TVM_SETITEMHEIGHT: {
            if (data == nullptr) {
                return 0;
            }
            int old = RowHeight(hwnd, *data);
            int height = static_cast<short>(LOWORD(wParam));
            data->itemHeight = height > 0 ? height : -1;
            Changed(hwnd);
            return old;
        }
        case TVM_GETITEMHEIGHT:
            return data ? RowHeight(hwnd, *data) : 0;
        case TVM_SETBKCOLOR:
        case TVM_SETTEXTCOLOR:
        case TVM_SETLINECOLOR: {
            if (data == nullptr) {
                return static_cast<LRESULT>(CLR_DEFAULT);
            }
            COLORREF& slot = message == TVM_SETBKCOLOR     ? data->bkColour
                             : message == TVM_SETTEXTCOLOR ? data->textColour
                                                           : data->lineColour;
            COLORREF old = slot;
            // -1 (CLR_NONE) goes back to the system colour.
            slot = static_cast<COLORREF>(lParam) == CLR_NONE ? CLR_DEFAULT
                                                             : static_cast<COLORREF>(lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(old == CLR_DEFAULT ? CLR_NONE : old);
        }
        case TVM_GETBKCOLOR:
            return data && data->bkColour != CLR_DEFAULT ? data->bkColour : CLR_NONE;
        case TVM_GETTEXTCOLOR:
            return data && data->textColour != CLR_DEFAULT ? data->textColour : CLR_NONE;
        case TVM_GETLINECOLOR:
            return data && data->lineColour != CLR_DEFAULT ? data->lineColour : CLR_DEFAULT;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTreeViewClass() {
    WindowClass windowClass;
    windowClass.name = WC_TREEVIEW;
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.procedure = &TreeViewProc;
    windowClass.makeWrapper = [] { return new CTreeCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

// ---- CTreeCtrl ----

namespace {

LPARAM ItemParam(HTREEITEM item) {
    return reinterpret_cast<LPARAM>(item);
}

}  // namespace

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    winui::detail::RegisterCommonControls();
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID) {
    winui::detail::RegisterCommonControls();
    return CWnd::CreateEx(dwExStyle, WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage,
                                UINT nState, UINT nStateMask, LPARAM lParam, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = nMask;
    insert.item.pszText = const_cast<LPTSTR>(lpszItem);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    insert.item.state = nState;
    insert.item.stateMask = nStateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage,
                      0, 0, 0, hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, ItemParam(hItem)));
}

BOOL CTreeCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, ItemParam(TVI_ROOT)));
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(SendMessage(TVM_GETCOUNT));
}

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage,
                        int nSelectedImage, UINT nState, UINT nStateMask, LPARAM lParam) {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = nMask;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    for (int size = 256;; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        TVITEM item{};
        item.hItem = hItem;
        item.mask = TVIF_TEXT;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        if (!GetItem(&item)) {
            return CString();
        }
        size_t length = strnlen(buffer.data(), buffer.size());
        if (static_cast<int>(length) < size - 1 || size >= (1 << 24)) {
            buffer.resize(length);
            return CString(std::move(buffer));
        }
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    BOOL done = GetItem(&item);
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return done;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0,
                   0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem),
                                         static_cast<LPARAM>(nStateMask)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_PARAM;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_CHILDREN;
    GetItem(&item);
    return item.cChildren != 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
    return (GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_GETNEXTITEM, static_cast<WPARAM>(nCode), ItemParam(hItem)));
}
HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetNextItem(nullptr, TVGN_ROOT);
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_CHILD);
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXT);
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUS);
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PARENT);
}
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    return GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
}
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}
HTREEITEM CTreeCtrl::GetLastVisibleItem() const {
    return GetNextItem(nullptr, TVGN_LASTVISIBLE);
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return GetNextItem(nullptr, TVGN_CARET);
}
HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    return GetNextItem(nullptr, TVGN_DROPHILITE);
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(
        SendMessage(TVM_SELECTITEM, static_cast<WPARAM>(nCode), ItemParam(hItem)));
}
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return Select(hItem, TVGN_CARET);
}
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    return Select(hItem, TVGN_DROPHILITE);
}
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) {
    return Select(hItem, TVGN_FIRSTVISIBLE);
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, static_cast<WPARAM>(nCode), ItemParam(hItem)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, ItemParam(hItem)));
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, ItemParam(hItem)));
}

BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
    return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM item = HitTest(&info);
    if (pFlags != nullptr) {
        *pFlags = info.flags;
    }
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    if (lpRect == nullptr) {
        return FALSE;
    }
    std::memcpy(lpRect, &hItem, sizeof hItem);
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly),
                                         reinterpret_cast<LPARAM>(lpRect)));
}

UINT CTreeCtrl::GetVisibleCount() const {
    return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT));
}

UINT CTreeCtrl::GetIndent() const {
    return static_cast<UINT>(SendMessage(TVM_GETINDENT));
}

void CTreeCtrl::SetIndent(UINT nIndent) {
    SendMessage(TVM_SETINDENT, nIndent);
}

SHORT CTreeCtrl::GetItemHeight() const {
    return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT));
}

SHORT CTreeCtrl::SetItemHeight(SHORT cyHeight) {
    return static_cast<SHORT>(
        SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(static_cast<WORD>(cyHeight))));
}

COLORREF CTreeCtrl::GetBkColor() const {
    return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR));
}
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) {
    return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(clr)));
}
COLORREF CTreeCtrl::GetTextColor() const {
    return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR));
}
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) {
    return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(clr)));
}
COLORREF CTreeCtrl::GetLineColor() const {
    return static_cast<COLORREF>(SendMessage(TVM_GETLINECOLOR));
}
COLORREF CTreeCtrl::SetLineColor(COLORREF clrNew) {
    return static_cast<COLORREF>(SendMessage(TVM_SETLINECOLOR, 0, static_cast<LPARAM>(clrNew)));
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    HIMAGELIST images = pImageList ? pImageList->m_hImageList : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
        TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType), reinterpret_cast<LPARAM>(images))));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
    auto images =
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, ItemParam(hItem)));
    if (images == nullptr) {
        return nullptr;
    }
    auto* list = new CImageList;
    list->Attach(images);
    return list;
}
