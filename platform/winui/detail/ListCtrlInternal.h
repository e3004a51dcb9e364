#pragma once

// What the list view's files share: its data, its measures and the calls each part makes into
// the others (item states, items and columns, layout, painting, input).

#include "winui/ListCtrl.h"
#include "winui/detail/CommonControls.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winui::detail::listview {

constexpr int kCellMargin = 6;  // text inset of a cell, 3 x SM_CXEDGE

struct ListColumn {
    int width = 0;
    int format = LVCFMT_LEFT;
    std::string text;
    int image = -1;
};

struct ListItem {
    std::vector<std::string> texts;  // by column
    std::vector<bool> callbackText;  // LPSTR_TEXTCALLBACK, by column
    UINT state = 0;
    int image = 0;
    LPARAM param = 0;
    int indent = 0;
};

struct ListData {
    HWND header = nullptr;
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
    DWORD exStyle = 0;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF textColour = CLR_DEFAULT;
    COLORREF textBkColour = CLR_DEFAULT;
    int top = 0;      // first visible row
    int xOffset = 0;  // horizontal scroll in pixels
    int focused = -1;
    int mark = -1;
    int hot = -1;
    bool hasFocus = false;
    // The mouse press in progress.
    RowPress press;
    int pressItem = -1;
    int pressSubItem = -1;
    UINT pressKeys = 0;
};

// The parts of column 0: state image (check box), icon, label. A part never reaches past the
// column, so a hidden (zero-width) column 0 has no check box to click.
struct FirstCellParts {
    RECT state;
    RECT icon;
    RECT label;
};

struct HitResult {
    int item = -1;
    int subItem = -1;
    UINT flags = LVHT_NOWHERE;
};

// The list views by window, and their data (ListCtrlStates.cpp).
std::map<HWND, std::unique_ptr<ListData>>& Lists();
ListData* DataOf(HWND hwnd);
bool ValidItem(const ListData& data, int item);
bool ValidColumn(const ListData& data, int column);
int ItemCount(const ListData& data);
bool HasCheckBoxes(const ListData& data);

// Notifications and item states (ListCtrlStates.cpp).
LRESULT NotifyListView(HWND hwnd, UINT code, int item, int subItem, UINT newState, UINT oldState,
                       UINT changed, LPARAM param);
UINT KeyFlags();
LRESULT NotifyActivate(HWND hwnd, UINT code, int item, int subItem, POINT point, UINT keys);
bool ChangeItemState(HWND hwnd, int item, UINT state, UINT mask);
bool SetStateOfItems(HWND hwnd, int item, UINT state, UINT mask);
void SelectOnly(HWND hwnd, int item);
void ToggleCheck(HWND hwnd, int item);

// Measures, geometry, scrolling and hit testing (ListCtrlLayout.cpp).
SIZE StateImageSize(const ListData& data);
int RowHeight(HWND hwnd, const ListData& data);
int HeaderHeight(HWND hwnd, const ListData& data);
int TotalWidth(const ListData& data);
int CountPerPage(HWND hwnd, const ListData& data);
std::vector<int> ColumnOrder(const ListData& data);
int ColumnLeft(const ListData& data, int column);
RECT RowBounds(HWND hwnd, const ListData& data, int item);
RECT ColumnCell(HWND hwnd, const ListData& data, int item, int column);
FirstCellParts FirstCell(HWND hwnd, const ListData& data, int item);
void UpdateScrollBars(HWND hwnd);
void ScrollTo(HWND hwnd, int top, int xOffset);
void ScrollByPixels(HWND hwnd, int dx, int dy);
void EnsureVisible(HWND hwnd, int item, bool partialOk);
HitResult HitTest(HWND hwnd, const ListData& data, POINT point, bool subItems);
bool ItemRect(HWND hwnd, const ListData& data, int item, int code, RECT* out);
bool SubItemRect(HWND hwnd, const ListData& data, int item, int subItem, int code, RECT* out);

// Items and columns (ListCtrlItems.cpp).
std::string TextOf(HWND hwnd, const ListData& data, int item, int column);
void InvalidateRow(HWND hwnd, const ListData& data, int item);
int InsertItem(HWND hwnd, const LVITEM& request);
bool DeleteItem(HWND hwnd, int index);
bool DeleteAllItems(HWND hwnd);
bool SetItem(HWND hwnd, const LVITEM& request);
bool GetItem(HWND hwnd, LVITEM* out);
int InsertColumn(HWND hwnd, int index, const LVCOLUMN& request);
bool DeleteColumn(HWND hwnd, int index);
bool SetColumnWidth(HWND hwnd, int index, int width);
int NextItem(const ListData& data, int start, UINT flags);
int FindItem(HWND hwnd, const ListData& data, int start, const LVFINDINFO& find);

// Painting (ListCtrlPaint.cpp).
void Paint(HWND hwnd, WPARAM wParam);

// Mouse, keys, scroll bars and the header's notifications (ListCtrlInput.cpp).
void OnButtonDown(HWND hwnd, LPARAM lParam, WPARAM keys, bool right);
void OnButtonUp(HWND hwnd, bool right);
void OnMouseMove(HWND hwnd, LPARAM lParam);
void OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam);
void OnScroll(HWND hwnd, bool vertical, WPARAM wParam);
LRESULT OnHeaderNotify(HWND hwnd, NMHDR* header);

}  // namespace winui::detail::listview
