// The tab control: items, layout, selection and focus with their notifications, painting and
// owner draw.

#include "TabCtrl.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/WindowState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winui::detail {

namespace {

// Runs the tab control as a window procedure over one record per window, with CTabCtrl as a thin
// layer that sends it messages. Tab rectangles are not stored: painting, hit tests and queries
// compute them afresh from font, text, image, padding and scroll position. Clicks and arrow keys
// go through SelectByUser, which asks the parent first, while TCM_SETCURSEL selects without
// notifying. Parent handlers can change or destroy the control during a notification, so the
// record is looked up again before it is used afterwards.
constexpr int kFirstTabX = 2;
constexpr int kTabTop = 2;
// The default minimum, which a negative TCM_SETMINTABWIDTH brings back.
constexpr int kMinTabWidth = 54;
// The pair of scroll arrows a single row shows at its right end when its tabs are wider than
// the control.
constexpr int kArrowWidth = 16;

struct TabItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// The selected and focused indexes are -1 or name an existing tab; inserting and deleting shift
// them to keep that true. The scroll position has no such care and is clamped when read. The image
// list is only referred to, not owned.
struct TabData {
    std::vector<TabItem> items;
    int selected = -1;
    int focused = -1;
    SIZE fixedSize{0, 0};  // TCM_SETITEMSIZE; 0 means from the text
    SIZE padding{6, 3};
    int minWidth = kMinTabWidth;
    HIMAGELIST images = nullptr;
    int first = 0;  // the first tab shown in a row scrolled by its arrows
};

// A record keeps its address while other windows come and go, so a pointer from DataOf holds until
// its own window gets WM_NCDESTROY.
std::map<HWND, std::unique_ptr<TabData>>& Tabs() {
    static std::map<HWND, std::unique_ptr<TabData>> tabs;
    return tabs;
}

// Null before WM_NCCREATE has made the record and after WM_NCDESTROY has erased it, so callers
// test the result.
TabData* DataOf(HWND hwnd) {
    auto found = Tabs().find(hwnd);
    return found == Tabs().end() ? nullptr : found->second.get();
}

bool Valid(const TabData& data, int item) {
    return item >= 0 && static_cast<size_t>(item) < data.items.size();
}

// With a font height of 13 and a vertical padding of 3 the tab is 13 + 6 + 1 = 20 high; 16-pixel
// icons raise that to 16 + 6 = 22. A fixed height applies in any style, unlike a fixed width.
int TabHeight(HWND hwnd, const TabData& data) {
    if (data.fixedSize.cy > 0) {
        return data.fixedSize.cy;
    }
    int height = FontHeight(ControlFont(hwnd)) + 2 * data.padding.cy + 1;
    int cx = 0;
    int cy = 0;
    if (data.images != nullptr && ::ImageList_GetIconSize(data.images, &cx, &cy)) {
        height = std::max(height, cy + 2 * data.padding.cy);
    }
    return height;
}

// The item must be valid, as the index is not checked here. With a padding of 6, a text 30 wide
// needs 42 and is raised to the minimum of 54; a 16-pixel icon adds 16 + 6 and makes it 64. A
// fixed width skips the minimum.
int TabWidth(HWND hwnd, const TabData& data, int item) {
    DWORD style = ControlStyle(hwnd);
    if (data.fixedSize.cx > 0 && (style & (TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED))) {
        return data.fixedSize.cx;
    }
    const TabItem& tab = data.items[static_cast<size_t>(item)];
    int width = TextWidth(ControlFont(hwnd), tab.text) + 2 * data.padding.cx;
    int cx = 0;
    int cy = 0;
    if (tab.image >= 0 && data.images != nullptr &&
        ::ImageList_GetIconSize(data.images, &cx, &cy)) {
        width += cx + data.padding.cx;
    }
    return std::max(width, data.minWidth);
}

int RowWidth(HWND hwnd, const TabData& data, int from) {
    int width = 0;
    for (int item = from; item < static_cast<int>(data.items.size()); ++item) {
        width += TabWidth(hwnd, data, item);
    }
    return width;
}

// A single row wider than the control scrolls by a pair of arrows at its right end.
bool HasArrows(HWND hwnd, const TabData& data) {
    if (ControlStyle(hwnd) & TCS_MULTILINE) {
        return false;
    }
    // Measures from tab 0 and not from the first one shown; otherwise scrolling would shorten the
    // row and make the arrows vanish.
    return kFirstTabX + RowWidth(hwnd, data, 0) > ClientRectOf(hwnd).right;
}

// Where the arrows lie: left arrow, then right arrow, at the top right of the control.
RECT ArrowsRect(HWND hwnd, const TabData& data) {
    const RECT client = ClientRectOf(hwnd);
    const int height = std::min(TabHeight(hwnd, data), kArrowWidth + 2);
    return RECT{client.right - 2 * kArrowWidth, kTabTop, client.right, kTabTop + height};
}

// The first tab a scrolled row may start with: the row then ends within the arrows' left.
int LastFirst(HWND hwnd, const TabData& data) {
    if (!HasArrows(hwnd, data)) {
        return 0;
    }
    const int room = ArrowsRect(hwnd, data).left - kFirstTabX;
    int first = static_cast<int>(data.items.size()) - 1;
    // Walks back from the last tab while the tail still fits. In a control 200 wide the arrows
    // start at 168 and the room is 166: of five tabs 54 wide, three take 162 and four take 216, so
    // the result is tab 2. A last tab wider than the room is still returned.
    while (first > 0 && RowWidth(hwnd, data, first - 1) <= room) {
        --first;
    }
    return std::max(first, 0);
}

int FirstShown(HWND hwnd, const TabData& data) {
    // The stored position may be out of date after a resize, a deletion or a new font, so it is
    // clamped at each use rather than corrected at each change.
    return std::clamp(data.first, 0, LastFirst(hwnd, data));
}

// Tabs scrolled off to the left get real rectangles too. With tab 2 shown first and widths of 54,
// tab 2 starts at 2, tab 3 at 56 and tab 1 at -52.
RECT TabRect(HWND hwnd, const TabData& data, int item) {
    int left = kFirstTabX;
    const int first = FirstShown(hwnd, data);
    for (int index = first; index < item; ++index) {
        left += TabWidth(hwnd, data, index);
    }
    for (int index = item; index < first; ++index) {
        left -= TabWidth(hwnd, data, index);
    }
    return RECT{left, kTabTop, left + TabWidth(hwnd, data, item), kTabTop + TabHeight(hwnd, data)};
}

// Scrolls a row with arrows so that the tab lies wholly left of them (or is the first shown).
void EnsureShown(HWND hwnd, TabData& data, int item) {
    if (!HasArrows(hwnd, data) || !Valid(data, item)) {
        return;
    }
    // Starts from the position actually on screen, since the stored one may be stale.
    data.first = FirstShown(hwnd, data);
    if (item < data.first) {
        data.first = item;
        return;
    }
    const int arrows = ArrowsRect(hwnd, data).left;
    // With tabs 54 wide and arrows at 168, tab 3 ends at 218 when tab 0 is first and at 164 when
    // tab 1 is first, so one step is enough. Stopping at the item itself ends the loop for a tab
    // wider than the room.
    while (data.first < item && TabRect(hwnd, data, item).right > arrows) {
        ++data.first;
    }
}

int HitTest(HWND hwnd, const TabData& data, POINT point, UINT* flags) {
    const bool arrows = HasArrows(hwnd, data);
    // The arrows are tested first because tabs run on beneath them; a point there must not count
    // as a hit on the hidden part of a tab.
    if (arrows && PointInRect(ArrowsRect(hwnd, data), point.x, point.y)) {
        if (flags) {
            *flags = TCHT_NOWHERE;
        }
        return -1;
    }
    // Starts at the first tab shown, as those before it lie left of the row.
    for (int item = arrows ? FirstShown(hwnd, data) : 0; item < static_cast<int>(data.items.size());
         ++item) {
        RECT rect = TabRect(hwnd, data, item);
        if (PointInRect(rect, point.x, point.y)) {
            if (flags) {
                *flags = TCHT_ONITEMLABEL;
            }
            return item;
        }
    }
    if (flags) {
        *flags = TCHT_NOWHERE;
    }
    return -1;
}

// Hands back the parent's answer, which SelectByUser reads as a refusal when it is not zero.
LRESULT NotifySimple(HWND hwnd, UINT code) {
    NMHDR header{};
    return NotifyParentOf(hwnd, code, &header);
}

// The user's selection: TCN_SELCHANGING may refuse it, TCN_SELCHANGE follows.
bool SelectByUser(HWND hwnd, int item) {
    TabData* data = DataOf(hwnd);
    if (data == nullptr || !Valid(*data, item)) {
        return false;
    }
    // Choosing the tab already selected only brings the focus back to it; the parent is not
    // notified.
    if (item == data->selected) {
        data->focused = item;
        return true;
    }
    if (NotifySimple(hwnd, TCN_SELCHANGING) != 0) {
        return false;
    }
    // The handler may have destroyed the window or removed tabs, so both the record and the index
    // are checked again before anything is stored.
    if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
        return false;
    }
    data->selected = item;
    data->focused = item;
    EnsureShown(hwnd, *data, item);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    // Sent last, when the new selection is stored and a handler that asks for it gets the new
    // index. The record is not touched afterwards, since the handler may destroy the window.
    NotifySimple(hwnd, TCN_SELCHANGE);
    return true;
}

void PaintTab(HWND hwnd, HDC dc, const TabData& data, int item, bool selected) {
    RECT rect = TabRect(hwnd, data, item);
    const TabItem& tab = data.items[static_cast<size_t>(item)];
    if (selected) {
        // The selected tab grows over its neighbours by 2 and over the pane's top edge by 1, so it
        // looks joined to the pane: a tab at (2, 2, 56, 22) becomes (0, 0, 58, 23).
        rect = RECT{rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 1};
    }
    // The parent draws the whole tab, in the enlarged rectangle if it is selected, and finds the
    // tab's own parameter in itemData. The structure lives on this stack, so it is valid only
    // during the message.
    if (ControlStyle(hwnd) & TCS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_TAB;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        draw.itemID = static_cast<UINT>(item);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = selected ? ODS_SELECTED : 0;
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = rect;
        draw.itemData = static_cast<ULONG_PTR>(tab.param);
        ::SendMessage(ControlParent(hwnd), WM_DRAWITEM, draw.CtlID,
                      reinterpret_cast<LPARAM>(&draw));
        return;
    }
    FillSolid(dc, rect, ::GetSysColor(COLOR_BTNFACE));
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    Line(dc, rect.left, rect.bottom, rect.left, rect.top + 2, light);
    Line(dc, rect.left, rect.top + 2, rect.left + 2, rect.top, light);
    Line(dc, rect.left + 2, rect.top, rect.right - 2, rect.top, light);
    Line(dc, rect.right - 2, rect.top, rect.right - 1, rect.top + 1, dark);
    Line(dc, rect.right - 1, rect.top + 1, rect.right - 1, rect.bottom, dark);
    RECT text{rect.left + data.padding.cx, rect.top, rect.right - data.padding.cx, rect.bottom};
    int cx = 0;
    int cy = 0;
    // The icon is centred vertically at the left, then the text's left edge moves past it, so the
    // label is centred in what remains.
    if (tab.image >= 0 && data.images != nullptr &&
        ::ImageList_GetIconSize(data.images, &cx, &cy)) {
        ::ImageList_Draw(data.images, tab.image, dc, text.left, (rect.top + rect.bottom - cy) / 2,
                         ILD_TRANSPARENT);
        text.left += cx + data.padding.cx;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawText(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

// Paints from back to front: the pane, the unselected tabs, the selected tab and last the arrows.
// The record is fetched after ControlPaint is set up, and without a record or a device context
// nothing is drawn.
void Paint(HWND hwnd, WPARAM wParam) {
    ControlPaint paint(hwnd, wParam);
    TabData* data = DataOf(hwnd);
    if (data == nullptr || paint.dc() == nullptr) {
        return;
    }
    HDC dc = paint.dc();
    // Saved so that the font and the clipping set below can both be undone before the arrows are
    // drawn.
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, ControlFont(hwnd));
    RECT client = ClientRectOf(hwnd);
    // The pane starts exactly at the lower edge of the row, where the selected tab overlaps it by
    // one pixel.
    RECT pane{0, kTabTop + TabHeight(hwnd, *data), client.right, client.bottom};
    if (!(ControlStyle(hwnd) & TCS_OWNERDRAWFIXED)) {
        ::DrawEdge(dc, &pane, EDGE_RAISED, BF_RECT);
    }
    const int count = static_cast<int>(data->items.size());
    const int selected = data->selected;
    const bool arrows = HasArrows(hwnd, *data);
    const RECT arrowsRect = ArrowsRect(hwnd, *data);
    if (arrows) {
        // Tabs scrolled under the arrows are cut there.
        ::IntersectClipRect(dc, 0, 0, arrowsRect.left, client.bottom);
    }
    const int first = arrows ? FirstShown(hwnd, *data) : 0;
    for (int item = first; item < count; ++item) {
        if (item != selected) {
            PaintTab(hwnd, dc, *data, item, false);
            // An owner-draw handler in the parent may have destroyed the window; then there is
            // nothing left to paint.
            if ((data = DataOf(hwnd)) == nullptr) {
                return;
            }
        }
    }
    // Drawn after the others so that its enlarged edges cover theirs. A selected tab scrolled off
    // to the left is skipped, as is an index of -1.
    if (Valid(*data, selected) && selected >= first) {
        PaintTab(hwnd, dc, *data, selected, true);
    }
    ::RestoreDC(dc, saved);
    // The clipping was lifted by restoring the context; under it the arrows would not show. Each
    // arrow is greyed when the row cannot scroll further its way.
    if (arrows) {
        const int shown = FirstShown(hwnd, *data);
        RECT left{arrowsRect.left, arrowsRect.top, arrowsRect.left + kArrowWidth,
                  arrowsRect.bottom};
        RECT right{left.right, arrowsRect.top, arrowsRect.right, arrowsRect.bottom};
        ::DrawFrameControl(dc, &left, DFC_SCROLL,
                           DFCS_SCROLLLEFT | (shown == 0 ? DFCS_INACTIVE : 0));
        ::DrawFrameControl(
            dc, &right, DFC_SCROLL,
            DFCS_SCROLLRIGHT | (shown >= LastFirst(hwnd, *data) ? DFCS_INACTIVE : 0));
    }
}

// The capacity counts the terminator: "General" into 5 bytes gives "Gene". A null buffer or a
// capacity of zero or less writes nothing.
void CopyText(const std::string& text, char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    size_t count = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

// Only fields named in the mask change, which lets inserting and updating share this. Null text
// and the callback marker both become an empty label.
void SetFields(TabItem& item, const TCITEM& request) {
    if (request.mask & TCIF_TEXT) {
        item.text = request.pszText && request.pszText != LPSTR_TEXTCALLBACK ? request.pszText : "";
    }
    if (request.mask & TCIF_IMAGE) {
        item.image = request.iImage;
    }
    if (request.mask & TCIF_PARAM) {
        item.param = request.lParam;
    }
    if (request.mask & TCIF_STATE) {
        // Bits outside the state mask survive: state 0011 with mask 0110 and new bits 0100 becomes
        // 0001 | 0100 = 0101.
        item.state = (item.state & ~request.dwStateMask) | (request.dwState & request.dwStateMask);
    }
}

// The record is looked up once, before the switch, and is null for messages that arrive before
// WM_NCCREATE has been handled. Cases that notify the parent must look it up again before they use
// it.
LRESULT CALLBACK TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TabData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            Tabs()[hwnd] = std::make_unique<TabData>();
            // Goes on to DefWindowProc, whose answer to WM_NCCREATE lets the window's creation
            // continue.
            break;
        case WM_NCDESTROY:
            // The local pointer is dead from here on; the default handling below uses only the
            // window handle.
            Tabs().erase(hwnd);
            break;
        case WM_PAINT:
            Paint(hwnd, wParam);
            return 0;
        case WM_SETFONT:
            ::DefWindowProc(hwnd, message, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            // Without this a dialog would use the arrow keys to move between controls, and
            // WM_KEYDOWN below would not see them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: {
            if (data == nullptr) {
                return 0;
            }
            if (!(ControlStyle(hwnd) & TCS_FOCUSNEVER)) {
                ::SetFocus(hwnd);
            }
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (HasArrows(hwnd, *data) && PointInRect(ArrowsRect(hwnd, *data), point.x, point.y)) {
                // An arrow scrolls the row by one tab; the selection stays.
                const int shown = FirstShown(hwnd, *data);
                const bool back = point.x < ArrowsRect(hwnd, *data).left + kArrowWidth;
                // Clamped at both ends, so a click on a greyed arrow leaves the row where it is.
                data->first = std::clamp(shown + (back ? -1 : 1), 0, LastFirst(hwnd, *data));
                ::InvalidateRect(hwnd, nullptr, TRUE);
                return 0;
            }
            int item = HitTest(hwnd, *data, point, nullptr);
            if (item >= 0) {
                SelectByUser(hwnd, item);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            NotifySimple(hwnd, NM_CLICK);
            return 0;
        case WM_RBUTTONUP:
            NotifySimple(hwnd, NM_RCLICK);
            return 0;
        case WM_KEYDOWN: {
            NMTCKEYDOWN info{};
            info.wVKey = static_cast<WORD>(wParam);
            info.flags = HIWORD(lParam);
            // The parent sees the key before the control acts on it, and may destroy the control
            // or empty it, hence the new lookup.
            NotifyParentOf(hwnd, TCN_KEYDOWN, &info.hdr);
            if ((data = DataOf(hwnd)) == nullptr || data->items.empty()) {
                return 0;
            }
            // With neither focus nor selection this is -1: the right arrow then picks tab 0 and
            // the left arrow does nothing.
            int at = data->focused >= 0 ? data->focused : data->selected;
            if (wParam == VK_LEFT && at > 0) {
                SelectByUser(hwnd, at - 1);
            } else if (wParam == VK_RIGHT && at + 1 < static_cast<int>(data->items.size())) {
                SelectByUser(hwnd, at + 1);
            }
            return 0;
        }
        case TCM_GETITEMCOUNT:
            return data ? static_cast<LRESULT>(data->items.size()) : 0;
        case TCM_INSERTITEM: {
            auto* request = reinterpret_cast<const TCITEM*>(lParam);
            if (data == nullptr || request == nullptr) {
                return -1;
            }
            TabItem item;
            SetFields(item, *request);
            // An index past the end appends and a negative one goes to the front: 99 with three
            // tabs inserts at 3, and that is the index returned.
            int index =
                std::clamp(static_cast<int>(wParam), 0, static_cast<int>(data->items.size()));
            data->items.insert(data->items.begin() + index, std::move(item));
            // Keeps the same tab selected: with tab 1 selected, an insert at 0 or 1 makes it tab
            // 2. The stored -1 never passes this test.
            if (data->selected >= index) {
                ++data->selected;
            }
            if (data->focused >= index) {
                ++data->focused;
            }
            // Also true after the selected tab was deleted: the next insert then selects tab 0,
            // whichever tab that is.
            if (data->selected < 0) {
                data->selected = 0;  // the first tab is selected without notifications
                data->focused = 0;
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return index;
        }
        case TCM_DELETEITEM: {
            int index = static_cast<int>(wParam);
            if (data == nullptr || !Valid(*data, index)) {
                return FALSE;
            }
            data->items.erase(data->items.begin() + index);
            // With tab 2 selected, deleting tab 0 makes it 1. Deleting the selected tab itself
            // leaves no selection: no neighbour takes over and the parent is not told.
            for (int* tracked : {&data->selected, &data->focused}) {
                if (*tracked == index) {
                    *tracked = -1;
                } else if (*tracked > index) {
                    --*tracked;
                }
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            if (data != nullptr) {
                // Sizes, padding and images stay as set. The scroll position is left too, since
                // reading it clamps it to the new row.
                data->items.clear();
                data->selected = -1;
                data->focused = -1;
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return TRUE;
        case TCM_GETITEM: {
            auto* out = reinterpret_cast<TCITEM*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || out == nullptr || !Valid(*data, index)) {
                return FALSE;
            }
            const TabItem& item = data->items[static_cast<size_t>(index)];
            // The mask decides what is written, so the caller needs a text buffer only when it
            // asks for the text.
            if (out->mask & TCIF_TEXT) {
                CopyText(item.text, out->pszText, out->cchTextMax);
            }
            if (out->mask & TCIF_IMAGE) {
                out->iImage = item.image;
            }
            if (out->mask & TCIF_PARAM) {
                out->lParam = item.param;
            }
            if (out->mask & TCIF_STATE) {
                out->dwState = item.state & out->dwStateMask;
            }
            return TRUE;
        }
        case TCM_SETITEM: {
            auto* request = reinterpret_cast<const TCITEM*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || request == nullptr || !Valid(*data, index)) {
                return FALSE;
            }
            // A new text or image can change the tab's width and so move the tabs after it, hence
            // the redraw of the whole control.
            SetFields(data->items[static_cast<size_t>(index)], *request);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || rect == nullptr || !Valid(*data, index)) {
                return FALSE;
            }
            *rect = TabRect(hwnd, *data, index);
            return TRUE;
        }
        case TCM_GETCURSEL:
            return data ? data->selected : -1;
        case TCM_SETCURSEL: {
            int index = static_cast<int>(wParam);
            // An invalid index, -1 included, does not clear the selection; it stays as it was. The
            // answer -1 is also given on success when nothing was selected before.
            if (data == nullptr || !Valid(*data, index)) {
                return -1;
            }
            int old = data->selected;
            data->selected = index;
            data->focused = index;
            EnsureShown(hwnd, *data, index);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case TCM_GETCURFOCUS:
            return data ? data->focused : -1;
        case TCM_SETCURFOCUS: {
            int index = static_cast<int>(wParam);
            if (data == nullptr || !Valid(*data, index)) {
                return 0;
            }
            // Buttons can hold the focus apart from the selection, so only the focus moves. In the
            // other styles this acts like a user's click, and the parent may refuse it.
            if (ControlStyle(hwnd) & TCS_BUTTONS) {
                data->focused = index;
                ::InvalidateRect(hwnd, nullptr, TRUE);
            } else {
                SelectByUser(hwnd, index);
            }
            return 0;
        }
        case TCM_SETITEMSIZE: {
            if (data == nullptr) {
                return 0;
            }
            // Measured before the new size is stored. With tabs present the old width is the real
            // width of tab 0, otherwise the fixed width, which may be 0.
            LRESULT old =
                MAKELONG(static_cast<WORD>(data->items.empty() ? data->fixedSize.cx
                                                               : TabWidth(hwnd, *data, 0)),
                         static_cast<WORD>(TabHeight(hwnd, *data)));
            data->fixedSize =
                SIZE{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case TCM_SETPADDING:
            if (data != nullptr) {
                data->padding =
                    SIZE{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case TCM_SETMINTABWIDTH: {
            if (data == nullptr) {
                return 0;
            }
            int old = data->minWidth;
            int wanted = static_cast<int>(lParam);
            // A minimum of 0 is accepted and leaves widths to the text; only a negative value
            // restores 54.
            data->minWidth = wanted < 0 ? kMinTabWidth : wanted;
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case TCM_GETROWCOUNT:
            return data && !data->items.empty() ? 1 : 0;
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (data == nullptr || info == nullptr) {
                return -1;
            }
            return HitTest(hwnd, *data, info->pt, &info->flags);
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (data == nullptr || rect == nullptr) {
                return 0;
            }
            // For tabs 20 high this is 2 + 20 + 2 = 24, so a window rectangle of (0, 0, 200, 100)
            // gives the display area (4, 24, 196, 96). The opposite sign turns that back into the
            // window rectangle.
            const int top = kTabTop + TabHeight(hwnd, *data) + 2;
            const int sign = wParam ? -1 : 1;  // larger: window from display area
            rect->left += sign * 4;
            rect->right -= sign * 4;
            rect->top += sign * top;
            rect->bottom -= sign * 4;
            return 0;
        }
        case TCM_GETIMAGELIST:
            return data ? reinterpret_cast<LRESULT>(data->images) : 0;
        case TCM_SETIMAGELIST: {
            if (data == nullptr) {
                return 0;
            }
            HIMAGELIST old = data->images;
            // Only the handle is kept and the old list is not destroyed, so the list must stay
            // alive while the tabs draw from it.
            data->images = reinterpret_cast<HIMAGELIST>(lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTabClass() {
    WindowClass windowClass;
    windowClass.name = WC_TABCONTROL;
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.background = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.procedure = &TabProc;
    windowClass.makeWrapper = [] { return new CTabCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The window class has to be registered before CWnd::Create asks for a window of it.
    winui::detail::RegisterCommonControls();
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CTabCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(TCM_GETITEMCOUNT));
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

// Returns the index the tab really got, which can differ from nItem because TabProc clamps it, or
// -1 on failure.
LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

// Fields left out of the mask are ignored, so the image number 0 passed by the text-only form
// leaves the tab without an image.
LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam) {
    TCITEM item{};
    item.mask = nMask;
    // The cast only suits the structure's type: inserting reads the text and copies it into the
    // tab, so the caller's string may go away afterwards.
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CTabCtrl::GetCurSel() const {
    return static_cast<int>(SendMessage(TCM_GETCURSEL));
}

int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}

int CTabCtrl::GetCurFocus() const {
    return static_cast<int>(SendMessage(TCM_GETCURFOCUS));
}

void CTabCtrl::SetCurFocus(int nItem) {
    SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem));
}

CSize CTabCtrl::SetItemSize(CSize size) {
    // Both sizes travel as 16-bit halves of one value, and the previous size comes back packed in
    // the same way.
    LRESULT old = SendMessage(TCM_SETITEMSIZE, 0,
                              MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
    return CSize(LOWORD(old), HIWORD(old));
}

void CTabCtrl::SetPadding(CSize size) {
    SendMessage(TCM_SETPADDING, 0,
                MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
}

int CTabCtrl::SetMinTabWidth(int cx) {
    return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, static_cast<LPARAM>(cx)));
}

int CTabCtrl::GetRowCount() const {
    return static_cast<int>(SendMessage(TCM_GETROWCOUNT));
}

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

// The rectangle is changed in place: TRUE grows a display area to its window, FALSE shrinks a
// window to its display area.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}

CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    // A null argument detaches the images: tabs keep their image numbers but are measured and
    // drawn without icons until a list is set again.
    HIMAGELIST images = pImageList ? pImageList->m_hImageList : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images))));
}

// Draws nothing. PaintTab leaves an owner-drawn tab wholly to the receiver of WM_DRAWITEM, so with
// this body the tab shows no label.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Turns a WM_DRAWITEM handed back by the parent into a DrawItem call and reports it as handled.
// The structure behind lParam belongs to the sender, so DrawItem must not keep the pointer. Other
// messages go to the base class.
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult) {
            *pResult = TRUE;
        }
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
