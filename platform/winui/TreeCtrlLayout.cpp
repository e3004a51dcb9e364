// The tree views' data, visible rows, row measures and parts, and the batched scroll state.

#include "winui/ImageList.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"
#include "winui/detail/WindowState.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace winui::detail::treeview {

// Holds the data of the tree views, keyed by window, and works out rows, part positions and the
// scroll state from it. The shown rows are not stored: each query walks the open branches afresh,
// so it sees the latest items. Changed marks the layout stale and queues one Settle for the whole
// batch; Settle clamps the scroll position and sets the bars. TreeViewProc calls Settle earlier
// for a message that may need the scroll state.
std::map<HWND, std::unique_ptr<TreeData>>& Trees() {
    static std::map<HWND, std::unique_ptr<TreeData>> trees;
    return trees;
}

TreeData* DataOf(HWND hwnd) {
    auto found = Trees().find(hwnd);
    return found == Trees().end() ? nullptr : found->second.get();
}

// Only looks the pointer up and never reads through it, so a handle already deleted can be passed;
// null and TVI_ROOT fail.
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

namespace {

// Items shown (their parents all expanded), in display order.
void CollectVisible(const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>& out) {
    for (HTREEITEM item : items) {
        out.push_back(item);
        if (IsExpanded(item)) {
            CollectVisible(item->children, out);
        }
    }
}

}  // namespace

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

namespace {

bool HasStateImages(HWND hwnd, const TreeData& data) {
    return data.stateImages != nullptr || (ControlStyle(hwnd) & TVS_CHECKBOXES);
}

}  // namespace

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
    // Rounds an odd height down, 17 to 16, unless TVS_NONEVENHEIGHT is set; a height set by
    // TVM_SETITEMHEIGHT has returned above and is not rounded.
    if (!(ControlStyle(hwnd) & TVS_NONEVENHEIGHT)) {
        height &= ~1;
    }
    // Callers divide by this, so it must not be 0.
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
    // The parent may fill the buffer or point pszText at its own string; either way at most 1023
    // bytes are copied.
    const char* text = info.item.pszText ? info.item.pszText : "";
    return std::string(text, strnlen(text, sizeof buffer - 1));
}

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
        // Callback text can change without notice, so its width is measured every time.
        if (!item->textCallback) {
            item->textWidth = width;  // kept until the text or the font changes
        }
    }
    parts.textEnd = parts.text + width + 2 * kLabelPadding;
    return parts;
}

// A row above the first shown one gets a negative top: row 2 with top 5 and height 16 starts at
// -48.
RECT RowRect(HWND hwnd, const TreeData& data, int visibleIndex) {
    RECT client = ClientRectOf(hwnd);
    int height = RowHeight(hwnd, data);
    int top = (visibleIndex - data.top) * height;
    return RECT{0, top, client.right, top + height};
}

namespace {

int ContentWidth(HWND hwnd, const TreeData& data) {
    int widest = 0;
    for (HTREEITEM item : VisibleItems(data)) {
        // textEnd already has xOffset taken off; adding it back makes the width independent of the
        // scroll position.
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
    // Setting the row bar may run other code, so the data is fetched again; the column bar then
    // works from a fresh client rectangle, which the row bar can have narrowed.
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(ControlStyle(hwnd) & TVS_NOHSCROLL)) {
        SetColumnScrollBar(hwnd, ScrollOf(hwnd, *data), ClientRectOf(hwnd).right);
    }
}

}  // namespace

// Works out the scroll state now when changes wait for it.
void Settle(HWND hwnd) {
    TreeData* data = DataOf(hwnd);
    if (data == nullptr || !data->layoutStale) {
        return;
    }
    // Cleared first, so that a Changed called while the bars are set marks the layout stale again
    // and is not lost.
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
    // With no widget there is no queue to wait in, so the work is done at once.
    if (state == nullptr || state->widget == nullptr) {
        Settle(hwnd);
        return;
    }
    data->settlePosted = true;
    // Queued on the widget: dropped with it.
    QMetaObject::invokeMethod(
        state->widget,
        [hwnd] {
            // The queued call holds only the handle and looks the data up again, as the tree may
            // be gone. settlePosted is cleared even if an earlier message has already settled the
            // layout, so the next change can queue anew.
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
    if (MoveRowScroll(*data, top, xOffset, [hwnd](auto& moved) { ClampScroll(hwnd, moved); })) {
        // Batched, where the list view sets its bars at once: see layoutStale.
        Changed(hwnd);
    }
}

}  // namespace winui::detail::treeview
