#pragma once

// What the tree view's files share: its items and data, its measures and the calls each part
// makes into the others (layout, selection and expansion, items, painting, input).

#include "winui/TreeCtrl.h"
#include "winui/detail/CommonControls.h"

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

namespace winui::detail::treeview {

constexpr int kMinimumIndent = 19;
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
    RowPress press;
    HTREEITEM pressItem = nullptr;
    UINT pressFlags = 0;
};

// The horizontal parts of an item's row, in client coordinates.
struct ItemParts {
    int lines;  // left edge of the column holding the item's button and lines
    int state;  // state image
    int image;
    int text;
    int textEnd;
};

struct TreeHit {
    HTREEITEM item = nullptr;
    UINT flags = TVHT_NOWHERE;
};

// The tree views by window, their data, visible rows, measures and scroll state
// (TreeCtrlLayout.cpp).
std::map<HWND, std::unique_ptr<TreeData>>& Trees();
TreeData* DataOf(HWND hwnd);
bool Valid(const TreeData& data, HTREEITEM item);
std::vector<HTREEITEM>& SiblingsOf(TreeData& data, HTREEITEM item);
int Depth(HTREEITEM item);
bool HasChildren(HTREEITEM item);
bool IsExpanded(HTREEITEM item);
std::vector<HTREEITEM> VisibleItems(const TreeData& data);
int VisibleIndex(const TreeData& data, HTREEITEM item);
SIZE StateImageSize(HWND hwnd, const TreeData& data);
int RowHeight(HWND hwnd, const TreeData& data);
int RowsPerPage(HWND hwnd, const TreeData& data);
std::string TextOf(HWND hwnd, HTREEITEM item);
ItemParts PartsOf(HWND hwnd, const TreeData& data, HTREEITEM item);
RECT RowRect(HWND hwnd, const TreeData& data, int visibleIndex);
void Settle(HWND hwnd);
void Changed(HWND hwnd);
void ScrollTo(HWND hwnd, int top, int xOffset);

// Notifications, the caret selection, expansion (TreeCtrlSelection.cpp).
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem,
                   POINT point = POINT{0, 0});
LRESULT NotifySimple(HWND hwnd, UINT code);
bool SelectCaret(HWND hwnd, HTREEITEM item, UINT cause);
bool Expand(HWND hwnd, HTREEITEM item, UINT code, bool byUser);
void EnsureVisible(HWND hwnd, HTREEITEM item);

// Items (TreeCtrlItems.cpp).
HTREEITEM InsertItem(HWND hwnd, const TVINSERTSTRUCT& request);
bool DeleteItem(HWND hwnd, HTREEITEM item);
void FreeAll(TreeData& data);
bool SetItem(HWND hwnd, const TVITEM& request);
bool GetItem(HWND hwnd, TVITEM* out);
HTREEITEM NextItem(const TreeData& data, HTREEITEM item, UINT code);
TreeHit HitTest(HWND hwnd, const TreeData& data, POINT point);
void ToggleState(HWND hwnd, HTREEITEM item);

// Painting and the drag image (TreeCtrlPaint.cpp).
void Paint(HWND hwnd, WPARAM wParam);
HIMAGELIST CreateDragImage(HWND hwnd, HTREEITEM item);

// Mouse, keys and the scroll bars (TreeCtrlInput.cpp).
void OnButtonDown(HWND hwnd, LPARAM lParam, bool right);
void OnButtonUp(HWND hwnd, bool right);
void OnMouseMove(HWND hwnd, LPARAM lParam);
void OnDoubleClick(HWND hwnd, LPARAM lParam);
void OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam);
void OnScroll(HWND hwnd, bool vertical, WPARAM wParam);

}  // namespace winui::detail::treeview
