// The header control: items, layout, hit testing, divider tracking and painting.

#include "HeaderCtrl.h"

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

// The grab zone is half open: it starts 4 pixels left of the edge and stops short of 4 pixels
// right of it, so a divider at x = 100 answers to 96 through 103.
constexpr int kDividerGrip = 4;  // pixels either side of a divider that grab it
// Taken off both sides of the title, so an 80 pixel wide item leaves 68 pixels for text.
constexpr int kTextMargin = 6;   // 3 x SM_CXEDGE, as the Win32 header

// One column, addressed by its index in HeaderData::items. The defaults stand in for fields that
// an HDM_INSERTITEM mask leaves out: an item inserted with text alone has zero width, which
// PaintItem skips and HitTest reports as HHT_ONDIVOPEN.
struct HeaderItem {
    std::string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    // The owner's value, never interpreted here: HDM_GETITEM hands it back and an owner-drawing
    // parent receives it as itemData.
    LPARAM param = 0;
    int image = -1;
    // Just the handle is kept. Erasing the item does not delete the bitmap, so whoever supplied it
    // remains responsible for it.
    HBITMAP bitmap = nullptr;
};

// The state of one header window. A button press starts either a divider drag or a pressed item,
// not both, and -1 in the matching field means that gesture is idle.
struct HeaderData {
    std::vector<HeaderItem> items;
    // Must stay a permutation of 0 to items.size() - 1. Insertion and deletion renumber it and
    // HDM_SETORDERARRAY verifies it, because layout, painting and hit testing use its entries as
    // indexes without checking them.
    std::vector<int> order;  // display order: item indexes left to right
    HIMAGELIST images = nullptr;
    // Mouse
    int pressed = -1;  // item pressed as a button
    // Whether the pointer is still over the pressed item. Moving off pops the button up, and
    // releasing the mouse there sends no click.
    bool pressedInside = false;
    int tracking = -1;  // item whose divider is dragged
    // Pointer position and width at the start of the drag. Each move is computed from these rather
    // than from the move before, so stopping at zero width and coming back leaves no drift.
    int trackStartX = 0;
    int trackStartWidth = 0;
    // The latest width of the drag. Without HDS_FULLDRAG the item keeps its old width until
    // EndTracking commits this one.
    int trackWidth = 0;
};

// Window state is kept outside the window, keyed by handle: WM_NCCREATE adds the entry and
// WM_NCDESTROY removes it. There is no locking, so headers have to be used from one thread.
std::map<HWND, std::unique_ptr<HeaderData>>& Headers() {
    static std::map<HWND, std::unique_ptr<HeaderData>> headers;
    return headers;
}

// Null for a handle that is not a live header. The pointer stays good while other headers come and
// go, but not past this window's WM_NCDESTROY, so fetch it again after anything that lets the
// parent run code.
HeaderData* DataOf(HWND hwnd) {
    auto found = Headers().find(hwnd);
    return found == Headers().end() ? nullptr : found->second.get();
}

// Indexes reach the messages as a WPARAM cast to int, so a caller's -1 arrives as -1 and is turned
// away here.
bool IsValidIndex(const HeaderData& data, int index) {
    return index >= 0 && static_cast<size_t>(index) < data.items.size();
}

// The item rectangle in client coordinates; the height is the client height.
RECT ItemRect(HWND hwnd, const HeaderData& data, int index) {
    RECT client = ClientRectOf(hwnd);
    int left = 0;
    // Adds up widths in display order until the item is reached. With widths {50, 80, 30} and
    // order {2, 0, 1}, item 0 comes after item 2 and spans 30 to 80.
    for (int item : data.order) {
        const int width = data.items[static_cast<size_t>(item)].width;
        if (item == index) {
            return RECT{left, 0, left + width, client.bottom};
        }
        left += width;
    }
    // No entry matched, so the caller gets an empty rectangle at the origin.
    return RECT{0, 0, 0, 0};
}

// The sum does not depend on display order, so the items are walked directly.
int TotalWidth(const HeaderData& data) {
    int total = 0;
    for (const HeaderItem& item : data.items) {
        total += item.width;
    }
    return total;
}

// Divider wins over the item when the point is near an item's right edge. Where several
// dividers meet (zero-width items), the rightmost item in order is taken, so that a hidden
// column's divider opens it (HHT_ONDIVOPEN).
int HitTest(HWND hwnd, const HeaderData& data, POINT point, UINT* flags) {
    RECT client = ClientRectOf(hwnd);
    *flags = 0;
    // Vertical and horizontal misses combine: the point (-5, -2) yields HHT_ABOVE | HHT_TOLEFT.
    if (point.y < 0) {
        *flags |= HHT_ABOVE;
    } else if (point.y >= client.bottom) {
        *flags |= HHT_BELOW;
    }
    if (point.x < 0) {
        *flags |= HHT_TOLEFT;
    } else if (point.x >= client.right) {
        *flags |= HHT_TORIGHT;
    }
    // Leaving before the divider test keeps the grip of an edge near the border from reaching
    // outside the client area.
    if (*flags != 0) {
        return -1;
    }
    // With HDS_NOSIZING no divider flag is ever reported, which also turns off the resize cursor
    // and dragging, since both depend on those flags.
    const bool sizing = (ControlStyle(hwnd) & HDS_NOSIZING) == 0;
    if (sizing) {
        // The loop does not stop at the first match, so the last one wins. With widths 100 and 0
        // both dividers lie at x = 100; a point at x = 98 picks the second item and, as its width
        // is 0, reports HHT_ONDIVOPEN.
        int divider = -1;
        int left = 0;
        for (int item : data.order) {
            int right = left + data.items[static_cast<size_t>(item)].width;
            if (point.x >= right - kDividerGrip && point.x < right + kDividerGrip) {
                divider = item;
            }
            left = right;
        }
        if (divider >= 0) {
            *flags =
                data.items[static_cast<size_t>(divider)].width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
            return divider;
        }
    }
    // The ranges are half open: a shared edge belongs to the item on its right, and a zero-width
    // item cannot match.
    int left = 0;
    for (int item : data.order) {
        int right = left + data.items[static_cast<size_t>(item)].width;
        if (point.x >= left && point.x < right) {
            *flags = HHT_ONHEADER;
            return item;
        }
        left = right;
    }
    *flags = HHT_NOWHERE;
    return -1;
}

// Inside a list view the header speaks the wide notification codes, as on Win32.
UINT CodeFor(HWND hwnd, UINT narrowCode) {
    HWND parent = ControlParent(hwnd);
    char name[32] = {};
    // The parent is recognised by its exact class name, so a list view registered under another
    // name gets the narrow codes.
    if (parent != nullptr && ::GetClassName(parent, name, sizeof name) > 0 &&
        std::strcmp(name, "SysListView32") == 0) {
        // Each wide code lies 20 below its narrow twin: HDN_ITEMCLICKA is HDN_FIRST - 2 and
        // HDN_ITEMCLICKW is HDN_FIRST - 22. The argument must therefore be one of the narrow HDN
        // codes.
        return narrowCode - 20;
    }
    return narrowCode;
}

// The parent's handler runs before this returns and may change or destroy the header, so callers
// must not go on using a HeaderData pointer or item reference they held before. The result counts
// for HDN_ITEMCHANGING and HDN_BEGINTRACK, where non-zero refuses.
LRESULT Notify(HWND hwnd, UINT narrowCode, int item, HDITEM* hdItem) {
    NMHEADER header{};
    header.iItem = item;
    header.iButton = 0;
    header.pitem = hdItem;
    return NotifyParentOf(hwnd, CodeFor(hwnd, narrowCode), &header.hdr);
}

// Changes an item as HDM_SETITEM asks: HDN_ITEMCHANGING (non-zero refuses), HDN_ITEMCHANGED.
bool SetItem(HWND hwnd, const HeaderData& data, int index, const HDITEM& request) {
    if (!IsValidIndex(data, index)) {
        return false;
    }
    // Both notifications carry this copy. The fields stored below come from the request, so
    // assigning to the copy's fields in the parent does not alter what is stored.
    HDITEM copy = request;
    if (Notify(hwnd, HDN_ITEMCHANGINGA, index, &copy) != 0) {
        return false;
    }
    // The parent ran code in between: read the data again.
    HeaderData* live = DataOf(hwnd);
    if (live == nullptr || !IsValidIndex(*live, index)) {
        return false;
    }
    HeaderItem& item = live->items[static_cast<size_t>(index)];
    // Fields outside the mask keep their values. A negative width is raised to 0, since it would
    // otherwise pull every later item to the left.
    if (request.mask & HDI_WIDTH) {
        item.width = std::max(0, request.cxy);
    }
    if (request.mask & HDI_TEXT) {
        // LPSTR_TEXTCALLBACK is a marker value and not a readable string, so it is compared before
        // the pointer is used. Both it and null leave the title empty.
        item.text = request.pszText && request.pszText != LPSTR_TEXTCALLBACK ? request.pszText : "";
    }
    if (request.mask & HDI_FORMAT) {
        item.format = request.fmt;
    }
    if (request.mask & HDI_LPARAM) {
        item.param = request.lParam;
    }
    if (request.mask & HDI_IMAGE) {
        item.image = request.iImage;
    }
    if (request.mask & HDI_BITMAP) {
        item.bitmap = request.hbm;
    }
    ::InvalidateRect(hwnd, nullptr, TRUE);
    // Sent once the new values are stored, so a parent that queries the item from its handler sees
    // them. The item reference is not touched afterwards.
    Notify(hwnd, HDN_ITEMCHANGEDA, index, &copy);
    return true;
}

// The index must already be valid. Only the fields named in the mask are written; the rest of the
// caller's structure is left alone.
void GetItem(const HeaderData& data, int index, HDITEM* out) {
    const HeaderItem& item = data.items[static_cast<size_t>(index)];
    if (out->mask & HDI_WIDTH) {
        out->cxy = item.width;
    }
    if (out->mask & HDI_FORMAT) {
        out->fmt = item.format;
    }
    if (out->mask & HDI_LPARAM) {
        out->lParam = item.param;
    }
    if (out->mask & HDI_IMAGE) {
        out->iImage = item.image;
    }
    if (out->mask & HDI_BITMAP) {
        out->hbm = item.bitmap;
    }
    if (out->mask & HDI_ORDER) {
        // The display position is not stored with the item but searched for: in order {2, 0, 1},
        // item 0 has position 1.
        auto at = std::find(data.order.begin(), data.order.end(), index);
        out->iOrder = static_cast<int>(at - data.order.begin());
    }
    if ((out->mask & HDI_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
        // cchTextMax counts the terminator, so a buffer of 5 receives "File" from "Filename". The
        // text is cut silently and always ends in a null.
        size_t count = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item.text.data(), count);
        out->pszText[count] = '\0';
    }
}

// Worked out from the font on each call and not cached: a font height of 13 gives 20 pixels.
// HDS_HIDDEN gives 0, which makes HDM_LAYOUT reserve no room.
int HeaderHeight(HWND hwnd) {
    if (ControlStyle(hwnd) & HDS_HIDDEN) {
        return 0;
    }
    return FontHeight(ControlFont(hwnd)) + 7;
}

// Draws one item into the rectangle that Paint worked out. It leaves the text colour and
// background mode changed, relying on Paint to restore the DC.
void PaintItem(HWND hwnd, HDC dc, const HeaderData& data, int index, const RECT& rect) {
    const HeaderItem& item = data.items[static_cast<size_t>(index)];
    if (rect.right <= rect.left) {
        return;
    }
    // An owner-drawn item gets no background, edge or text from here; the parent has to fill the
    // whole rectangle.
    if (item.format & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_HEADER;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = data.pressed == index && data.pressedInside ? ODS_SELECTED : 0;
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = rect;
        draw.itemData = static_cast<ULONG_PTR>(item.param);
        ::SendMessage(ControlParent(hwnd), WM_DRAWITEM, draw.CtlID,
                      reinterpret_cast<LPARAM>(&draw));
        // The parent's handler may have altered the items, so neither the item nor the data may be
        // read after the send.
        return;
    }
    // Both parts are needed: the item stays the pressed one while the pointer is dragged off it,
    // but looks raised until the pointer returns.
    const bool pushed = data.pressed == index && data.pressedInside;
    FillSolid(dc, rect, ::GetSysColor(COLOR_BTNFACE));
    RECT edge = rect;
    ::DrawEdge(dc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT textRect{rect.left + kTextMargin, rect.top, rect.right - kTextMargin, rect.bottom};
    if (pushed) {
        // The title moves one pixel right and down with the sunken edge: {6, 0, 94, 20} becomes
        // {7, 1, 95, 21}.
        textRect =
            RECT{textRect.left + 1, textRect.top + 1, textRect.right + 1, textRect.bottom + 1};
    }
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // The mask strips the other format bits, so HDF_STRING | HDF_RIGHT still matches HDF_RIGHT.
    // Left alignment needs no flag because DT_LEFT is zero.
    switch (item.format & HDF_JUSTIFYMASK) {
        case HDF_CENTER:
            format |= DT_CENTER;
            break;
        case HDF_RIGHT:
            format |= DT_RIGHT;
            break;
        default:
            break;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect, format);
}

void Paint(HWND hwnd, WPARAM wParam) {
    HeaderData* data = DataOf(hwnd);
    ControlPaint paint(hwnd, wParam);
    if (data == nullptr || paint.dc() == nullptr) {
        return;
    }
    HDC dc = paint.dc();
    // Covers the text colour and background mode, which PaintItem changes without putting them
    // back.
    const int saved = ::SaveDC(dc);
    HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
    RECT client = ClientRectOf(hwnd);
    int left = 0;
    for (int index : data->order) {
        RECT rect{left, 0, left + data->items[static_cast<size_t>(index)].width, client.bottom};
        // An item outside the update area is not drawn, yet its width still moves the starting
        // point of the items after it.
        if (RectsIntersect(rect, paint.update())) {
            PaintItem(hwnd, dc, *data, index, rect);
        }
        left = rect.right;
        data = DataOf(hwnd);  // an owner-drawn item's parent may change the header
        if (data == nullptr) {
            break;
        }
    }
    // The area right of the last item is an empty item.
    RECT rest{left, 0, std::max(left, static_cast<int>(client.right)), client.bottom};
    // When the items reach or pass the client's right edge there is nothing to fill: items ending
    // at 350 in a client 300 wide give a rest from 350 to 350.
    if (rest.right > rest.left) {
        FillSolid(dc, rest, ::GetSysColor(COLOR_BTNFACE));
        RECT edge = rest;
        ::DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    ::SelectObject(dc, oldFont);
    ::RestoreDC(dc, saved);
}

// Ends a divider drag, on button release with commit set or on loss of capture without it. The
// parent receives HDN_ENDTRACK with the last width either way; calling this with no drag in
// progress does nothing.
void EndTracking(HWND hwnd, bool commit) {
    HeaderData* data = DataOf(hwnd);
    if (data == nullptr || data->tracking < 0) {
        return;
    }
    int index = data->tracking;
    int width = data->trackWidth;
    // Has to be cleared before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED to
    // this window, whose handler would otherwise find a drag still running and end it a second
    // time, uncommitted.
    data->tracking = -1;
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    if (commit) {
        const bool fullDrag = (ControlStyle(hwnd) & HDS_FULLDRAG) != 0;
        // With HDS_FULLDRAG each mouse move has already gone through SetItem, so there is nothing
        // left to store. Otherwise this is the moment the item changes, and the parent can still
        // refuse it through HDN_ITEMCHANGING.
        if (!fullDrag) {
            SetItem(hwnd, *data, index, item);
        }
    }
    Notify(hwnd, HDN_ENDTRACKA, index, &item);
}

// The data is looked up once per message and is null before WM_NCCREATE and after WM_NCDESTROY, so
// handlers that use it test it first. A handler that breaks out of the switch goes on to
// DefWindowProc; one that returns has dealt with the message.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HeaderData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            // Must exist before any other header message can work. The default handling still
            // follows, and its result decides whether creation continues.
            Headers()[hwnd] = std::make_unique<HeaderData>();
            break;
        case WM_NCDESTROY:
            // Frees the HeaderData, leaving the local pointer dangling; nothing after this point
            // reads it.
            Headers().erase(hwnd);
            break;
        case HDM_GETITEMCOUNT:
            return data ? static_cast<LRESULT>(data->items.size()) : -1;
        case HDM_INSERTITEM: {
            auto* request = reinterpret_cast<const HDITEM*>(lParam);
            if (data == nullptr || request == nullptr) {
                return -1;
            }
            HeaderItem item;
            if (request->mask & HDI_WIDTH) {
                item.width = std::max(0, request->cxy);
            }
            if ((request->mask & HDI_TEXT) && request->pszText != nullptr &&
                request->pszText != LPSTR_TEXTCALLBACK) {
                item.text = request->pszText;
            }
            if (request->mask & HDI_FORMAT) {
                item.format = request->fmt;
            }
            if (request->mask & HDI_LPARAM) {
                item.param = request->lParam;
            }
            if (request->mask & HDI_IMAGE) {
                item.image = request->iImage;
            }
            // An out-of-range position is pulled in rather than refused: -1 inserts at the front
            // and a large number appends. The return value tells the caller which index was used.
            int index =
                std::clamp(static_cast<int>(wParam), 0, static_cast<int>(data->items.size()));
            data->items.insert(data->items.begin() + index, std::move(item));
            // Items at or after the insertion point have moved up by one, so their entries must
            // follow before the new index is added, or it would appear twice.
            for (int& entry : data->order) {
                if (entry >= index) {
                    ++entry;
                }
            }
            int orderAt = static_cast<int>(data->order.size());
            // An explicit position beyond the end means last. A negative one is treated as if none
            // had been given.
            if ((request->mask & HDI_ORDER) && request->iOrder >= 0) {
                orderAt = std::min(request->iOrder, orderAt);
            } else {
                // A new item keeps its place among the items around it.
                orderAt =
                    static_cast<int>(std::count_if(data->order.begin(), data->order.end(),
                                                   [index](int entry) { return entry < index; }));
            }
            // For example, order {2, 0, 1} with an insertion at index 1 is first renumbered to {3,
            // 0, 2}. One entry lies below 1, so the new item goes to position 1, giving {3, 1, 0,
            // 2}.
            data->order.insert(data->order.begin() + orderAt, index);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return index;
        }
        case HDM_DELETEITEM: {
            int index = static_cast<int>(wParam);
            if (data == nullptr || !IsValidIndex(*data, index)) {
                return FALSE;
            }
            data->items.erase(data->items.begin() + index);
            // The entry goes first and the higher ones then close the gap: deleting item 0 from
            // order {2, 0, 1} leaves {2, 1}, which becomes {1, 0}.
            data->order.erase(std::remove(data->order.begin(), data->order.end(), index),
                              data->order.end());
            for (int& entry : data->order) {
                if (entry > index) {
                    --entry;
                }
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case HDM_GETITEM: {
            auto* out = reinterpret_cast<HDITEM*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || out == nullptr || !IsValidIndex(*data, index)) {
                return FALSE;
            }
            GetItem(*data, index, out);
            return TRUE;
        }
        case HDM_SETITEM: {
            auto* request = reinterpret_cast<const HDITEM*>(lParam);
            if (data == nullptr || request == nullptr) {
                return FALSE;
            }
            return SetItem(hwnd, *data, static_cast<int>(wParam), *request) ? TRUE : FALSE;
        }
        case HDM_LAYOUT: {
            auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
            if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) {
                return FALSE;
            }
            // Only computes a placement; moving the window is up to the caller. For a rectangle
            // {0, 0, 300, 200} and height 20 the header gets 300 by 20 at the origin, and the
            // rectangle's top becomes 20, leaving the rest for the rows.
            int height = HeaderHeight(hwnd);
            WINDOWPOS& pos = *layout->pwpos;
            pos.hwnd = hwnd;
            pos.hwndInsertAfter = nullptr;
            pos.x = layout->prc->left;
            pos.y = layout->prc->top;
            pos.cx = layout->prc->right - layout->prc->left;
            pos.cy = height;
            // SWP_NOZORDER makes the null hwndInsertAfter above irrelevant, so applying the result
            // does not restack the header.
            pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
            layout->prc->top += height;
            return TRUE;
        }
        case HDM_HITTEST: {
            auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (data == nullptr || info == nullptr) {
                return -1;
            }
            // The point must be in client coordinates. Item and flags are written back to the
            // caller's structure, and the item is -1 when nothing was hit.
            info->iItem = HitTest(hwnd, *data, info->pt, &info->flags);
            return info->iItem;
        }
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            int index = static_cast<int>(wParam);
            if (data == nullptr || rect == nullptr || !IsValidIndex(*data, index)) {
                return FALSE;
            }
            *rect = ItemRect(hwnd, *data, index);
            return TRUE;
        }
        case HDM_SETIMAGELIST: {
            if (data == nullptr) {
                return 0;
            }
            HIMAGELIST old = data->images;
            // Only the handle is swapped. The old list goes back to the caller and nothing here
            // destroys either one.
            data->images = reinterpret_cast<HIMAGELIST>(lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case HDM_GETIMAGELIST:
            return data ? reinterpret_cast<LRESULT>(data->images) : 0;
        case HDM_ORDERTOINDEX: {
            size_t order = wParam;
            // A position out of range comes back unchanged, not as an error, so the result alone
            // does not prove that the item exists.
            if (data == nullptr || order >= data->order.size()) {
                return static_cast<LRESULT>(wParam);
            }
            return data->order[order];
        }
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            // The count must match exactly, since it is the caller's only statement of how much
            // room the array has.
            if (data == nullptr || out == nullptr || wParam != data->order.size()) {
                return FALSE;
            }
            std::copy(data->order.begin(), data->order.end(), out);
            return TRUE;
        }
        case HDM_SETORDERARRAY: {
            auto* in = reinterpret_cast<const int*>(lParam);
            if (data == nullptr || in == nullptr || wParam != data->order.size()) {
                return FALSE;
            }
            // Worked on as a copy, so a rejected array leaves the current order as it was.
            std::vector<int> order(in, in + wParam);
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            // Once sorted, a permutation reads 0, 1, 2 and so on. {2, 0, 2} sorts to {0, 2, 2} and
            // fails at the second slot, which catches duplicates and out-of-range entries with one
            // test.
            for (size_t i = 0; i < sorted.size(); ++i) {
                if (sorted[i] != static_cast<int>(i)) {
                    return FALSE;  // not a permutation of the items
                }
            }
            data->order = std::move(order);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case WM_PAINT:
            Paint(hwnd, wParam);
            return 0;
        case WM_ERASEBKGND:
            return TRUE;  // the paint covers everything
        case WM_SETCURSOR: {
            if (data != nullptr && LOWORD(lParam) == HTCLIENT) {
                POINT point{};
                ::GetCursorPos(&point);
                ::ScreenToClient(hwnd, &point);
                UINT flags = 0;
                HitTest(hwnd, *data, point, &flags);
                // A drag in progress keeps the resize cursor even when the pointer is no longer
                // near a divider. Returning TRUE stops the default handling from putting the class
                // arrow back.
                if (data->tracking >= 0 || (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
                    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
                    return TRUE;
                }
            }
            break;
        }
        case WM_LBUTTONDOWN: {
            if (data == nullptr) {
                return 0;
            }
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            UINT flags = 0;
            int index = HitTest(hwnd, *data, point, &flags);
            if (index >= 0 && (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
                HDITEM item{};
                item.mask = HDI_WIDTH;
                item.cxy = data->items[static_cast<size_t>(index)].width;
                if (Notify(hwnd, HDN_BEGINTRACKA, index, &item) != 0) {
                    return 0;  // the parent refused the tracking
                }
                // The notification let the parent run code, so the header or this item may be gone
                // by now.
                data = DataOf(hwnd);
                if (data == nullptr || !IsValidIndex(*data, index)) {
                    return 0;
                }
                data->tracking = index;
                data->trackStartX = point.x;
                // Read again rather than taken from the earlier request, because the parent may
                // have resized the item while handling HDN_BEGINTRACK.
                data->trackStartWidth = data->items[static_cast<size_t>(index)].width;
                data->trackWidth = data->trackStartWidth;
                ::SetCapture(hwnd);
            } else if (index >= 0 && (ControlStyle(hwnd) & HDS_BUTTONS)) {
                // Without HDS_BUTTONS an item is never pressed, and so never sends HDN_ITEMCLICK.
                // The capture keeps moves and the release coming here when the pointer leaves the
                // window.
                data->pressed = index;
                data->pressedInside = true;
                ::SetCapture(hwnd);
                ::InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (data == nullptr) {
                return 0;
            }
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (data->tracking >= 0) {
                int index = data->tracking;
                // A divider grabbed at x = 98 on a 100 pixel item and dragged to 120 gives 122, so
                // the edge keeps its distance from the pointer. Dragging far to the left stops at
                // 0.
                int width = std::max(0, data->trackStartWidth + point.x - data->trackStartX);
                data->trackWidth = width;
                HDITEM item{};
                item.mask = HDI_WIDTH;
                item.cxy = width;
                // Full drag changes the item at each step, and the parent may refuse a step
                // through HDN_ITEMCHANGING. Otherwise the parent only hears of the width through
                // HDN_TRACK, whose result is ignored.
                if (ControlStyle(hwnd) & HDS_FULLDRAG) {
                    SetItem(hwnd, *data, index, item);
                } else {
                    Notify(hwnd, HDN_TRACKA, index, &item);
                }
            } else if (data->pressed >= 0) {
                RECT rect = ItemRect(hwnd, *data, data->pressed);
                bool inside = PointInRect(rect, point.x, point.y);
                // Repaints only when the pointer crosses the item's border, not on each move.
                if (inside != data->pressedInside) {
                    data->pressedInside = inside;
                    ::InvalidateRect(hwnd, &rect, TRUE);
                }
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            if (data == nullptr) {
                return 0;
            }
            if (data->tracking >= 0) {
                EndTracking(hwnd, true);
            } else if (data->pressed >= 0) {
                int index = data->pressed;
                bool inside = data->pressedInside;
                // Cleared before ReleaseCapture for the same reason as in EndTracking:
                // WM_CAPTURECHANGED arrives during that call and must find no press. The index and
                // inside flag were copied out first for the click below.
                data->pressed = -1;
                data->pressedInside = false;
                if (::GetCapture() == hwnd) {
                    ::ReleaseCapture();
                }
                ::InvalidateRect(hwnd, nullptr, TRUE);
                // The click is the last step, after capture and state are settled, so the parent
                // may freely change or destroy the header in its handler.
                if (inside) {
                    Notify(hwnd, HDN_ITEMCLICKA, index, nullptr);
                }
            }
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            if (data == nullptr) {
                return 0;
            }
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            UINT flags = 0;
            int index = HitTest(hwnd, *data, point, &flags);
            // The second press of a double click comes as this message instead of WM_LBUTTONDOWN,
            // so it starts no drag or press, and the release that follows finds nothing to do.
            if (index >= 0 && (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
                Notify(hwnd, HDN_DIVIDERDBLCLICKA, index, nullptr);
            } else if (index >= 0) {
                Notify(hwnd, HDN_ITEMDBLCLICKA, index, nullptr);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // lParam is the window gaining the capture. The header taking it again for itself is
            // not a loss.
            if (data != nullptr && reinterpret_cast<HWND>(lParam) != hwnd) {
                if (data->tracking >= 0) {
                    // The capture was taken away, so a drag without HDS_FULLDRAG is dropped and
                    // the item keeps its old width.
                    EndTracking(hwnd, false);
                }
                // EndTracking notified the parent, which may have destroyed the header.
                data = DataOf(hwnd);
                if (data != nullptr && data->pressed >= 0) {
                    data->pressed = -1;
                    ::InvalidateRect(hwnd, nullptr, TRUE);
                }
            }
            return 0;
        // Only repaints. The window keeps its size, so the owner must ask for HDM_LAYOUT again if
        // the new font needs another height.
        case WM_SETFONT:
            ::DefWindowProc(hwnd, message, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// The header a list view lays out above its rows: a header hidden itself takes no room; one
// in a hidden list or window does, so that a list filled before it is shown keeps its rows.
int HeaderLayoutHeight(HWND header) {
    // Tests the header's own style bit because IsWindowVisible would also be false whenever a
    // parent window is hidden.
    return header != nullptr && ::IsWindow(header) && (ControlStyle(header) & WS_VISIBLE) != 0
               ? HeaderHeight(header)
               : 0;
}

// A null handle or a window that is not a header counts as 0 wide.
int HeaderTotalWidth(HWND header) {
    HeaderData* data = DataOf(header);
    return data ? TotalWidth(*data) : 0;
}

void RegisterHeaderClass() {
    WindowClass windowClass;
    windowClass.name = WC_HEADER;
    // Windows sends WM_LBUTTONDBLCLK only to classes with this style, and both double-click
    // notifications depend on it.
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.procedure = &HeaderProc;
    windowClass.makeWrapper = [] { return new CHeaderCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The window class has to be registered before a window of that class can be created.
    winui::detail::RegisterCommonControls();
    return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CHeaderCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(HDM_GETITEMCOUNT));
}

int CHeaderCtrl::InsertItem(int nPos, HDITEM* phdi) {
    // The position travels as a WPARAM and is cast back to int by the window procedure, so
    // negative values survive the trip and end up at the front.
    return static_cast<int>(
        SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
}

BOOL CHeaderCtrl::DeleteItem(int nPos) {
    return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(nPos)));
}

BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    // The structure is both input and output: the caller sets the mask, and for text also the
    // buffer and its size, before calling.
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}

BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(
        SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}

BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex),
                                         reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CHeaderCtrl::Layout(HDLAYOUT* pHeaderLayout) {
    return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout)));
}

int CHeaderCtrl::HitTest(LPHDHITTESTINFO pHeaderHitTestInfo) {
    return static_cast<int>(
        SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pHeaderHitTestInfo)));
}

int CHeaderCtrl::OrderToIndex(int nOrder) const {
    return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder)));
}

BOOL CHeaderCtrl::GetOrderArray(int* piArray, int iCount) {
    if (iCount < 0) {
        // The message accepts only the exact item count, so a negative count is replaced by it.
        // The array must then have room for all items.
        iCount = GetItemCount();
    }
    return static_cast<BOOL>(SendMessage(HDM_GETORDERARRAY, static_cast<WPARAM>(iCount),
                                         reinterpret_cast<LPARAM>(piArray)));
}

BOOL CHeaderCtrl::SetOrderArray(int iCount, int* piArray) {
    return static_cast<BOOL>(SendMessage(HDM_SETORDERARRAY, static_cast<WPARAM>(iCount),
                                         reinterpret_cast<LPARAM>(piArray)));
}

CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList) {
    // Passing null removes the list. The result wraps the previous handle, so the caller can put
    // it back or dispose of it.
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0,
                    reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
    return CImageList::FromHandle(old);
}

CImageList* CHeaderCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
}

// Draws nothing by default. An override must cover the item's whole rectangle, since WM_ERASEBKGND
// leaves the background unpainted.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        // Second half of the owner-draw path: PaintItem sends WM_DRAWITEM to the parent, and when
        // it comes back to this object the override draws. Returning TRUE marks it as handled;
        // other messages go to the base class.
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult) {
            *pResult = TRUE;
        }
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
