// The tree view's painting (lines, buttons, images, labels, custom draw) and drag image.

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/GdiObject.h"
#include "winui/ImageList.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winui::detail::treeview {

namespace {

// Draws the tree row by row and renders a single item into an image list for dragging. Paint fills
// the background, asks the parent through custom draw what to do, then walks the visible items
// from the scroll position down and hands each row that needs repainting to PaintItem. PaintItem
// layers lines, button, state image, image and label at the positions PartsOf gives. Each custom
// draw call runs parent code that may destroy the control, so Paint fetches the TreeData again
// after a call before using it. CreateDragImage works on its own memory DC, apart from that path.
void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y) {
            // Parity is tested on the coordinate itself, not on the distance from the start, so
            // separately drawn segments keep one dot pattern. With the end excluded, 10 to 15 sets
            // 10, 12 and 14, and a segment going on from 15 starts at 16.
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

// Paints back to front, so the order of the blocks matters. A backColour of CLR_NONE leaves
// whatever is already behind the label.
void PaintItem(HWND hwnd, HDC dc, const TreeData& data, HTREEITEM item, const RECT& row,
               COLORREF textColour, COLORREF backColour) {
    DWORD style = ControlStyle(hwnd);
    ItemParts parts = PartsOf(hwnd, data, item);
    const int middle = (row.top + row.bottom) / 2;
    const COLORREF lineColour = ResolveColour(data.lineColour, COLOR_GRAYTEXT);
    // Centre of the item's own line column, shared by the lines and the button: with parts.lines
    // at 38 and an indent of 19, lineX is 47.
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
            // Steps left even when this ancestor draws no line, to stay in step with the depth.
            // From a lineX of 47 and an indent of 19, the parent's column is at 28 and the
            // grandparent's at 9.
            x -= data.indent;
        }
    }
    if ((style & TVS_HASBUTTONS) && HasChildren(item) &&
        ((style & TVS_LINESATROOT) || item->parent != nullptr)) {
        // Nine pixels square around lineX, since the right and bottom edges are exclusive: a lineX
        // of 47 gives 43 to 52. The fill hides the dotted lines already drawn there, so the button
        // must come after them.
        RECT box{lineX - 4, middle - 4, lineX + 5, middle + 5};
        FillSolid(dc, box, ResolveColour(data.bkColour, COLOR_WINDOW));
        HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
        ::FrameRect(dc, &box, frame);
        ::DeleteObject(frame);
        COLORREF sign = ::GetSysColor(COLOR_WINDOWTEXT);
        Line(dc, lineX - 2, middle, lineX + 3, middle, sign);
        // The upright stroke turns the minus into a plus, which marks a closed item.
        if (!IsExpanded(item)) {
            Line(dc, lineX, middle - 2, lineX, middle + 3, sign);
        }
    }
    // The state image index sits in bits 12 to 15, so a state of 0x2000 gives 2. Zero means the
    // item has no state image; for the drawn check boxes 1 is unchecked and 2 or more is checked.
    UINT stateIndex = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (stateIndex != 0) {
        SIZE size = StateImageSize(hwnd, data);
        int top = row.top + (row.bottom - row.top - size.cy) / 2;
        // A state image list takes precedence; the check box is drawn here only when there is
        // none.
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
        // A negative index draws no image.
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

// The parent edits the caller's structure in place, which is how Paint reads changed colours back
// afterwards.
LRESULT CustomDraw(HWND hwnd, NMTVCUSTOMDRAW& draw, DWORD stage) {
    draw.nmcd.dwDrawStage = stage;
    return NotifyParentOf(hwnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

}  // namespace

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
    // The parent may have destroyed the control while handling the notification, which would leave
    // the old pointer dangling.
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(paintResult & CDRF_SKIPDEFAULT)) {
        std::vector<HTREEITEM> visible = VisibleItems(*data);
        const COLORREF text = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
        const COLORREF back = ResolveColour(data->bkColour, COLOR_WINDOW);
        const bool showSelection = data->hasFocus || (ControlStyle(hwnd) & TVS_SHOWSELALWAYS);
        // data->top is an index into the visible items, not a pixel offset, so rows scrolled off
        // above are never measured.
        for (size_t index = static_cast<size_t>(data->top); index < visible.size(); ++index) {
            RECT row = RowRect(hwnd, *data, static_cast<int>(index));
            if (row.top >= client.bottom) {
                break;
            }
            // Rows run downwards, so the first one below the client area ends the loop, but one
            // outside the update rectangle is only skipped: a later row may still meet it.
            if (!RectsIntersect(row, paint.update())) {
                continue;
            }
            HTREEITEM item = visible[index];
            bool highlighted = ((item->state & TVIS_SELECTED) && showSelection) ||
                               (item->state & TVIS_DROPHILITED);
            COLORREF itemText = text;
            COLORREF itemBack = CLR_NONE;
            if (highlighted) {
                // A drop target gets the full highlight colours with or without focus. A selected
                // item in an unfocused control is highlighted only under TVS_SHOWSELALWAYS, and
                // then in the button face colour.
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
            // The parent is told the real background colour, while itemBack stays CLR_NONE for a
            // plain row so that its label is not filled.
            draw.clrTextBk = highlighted ? itemBack : back;
            draw.iLevel = Depth(item);
            LRESULT itemResult = CDRF_DODEFAULT;
            if (paintResult & CDRF_NOTIFYITEMDRAW) {
                itemResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
                if ((data = DataOf(hwnd)) == nullptr || !Valid(*data, item)) {
                    break;
                }
                // Colours set by the parent count only with CDRF_NEWFONT. A plain row then gets
                // its label filled too, as clrTextBk replaces CLR_NONE.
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
    // The loop can end with data null when the control went away during an item notification; no
    // closing notification is sent then.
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
    // The width is kept to at least 1 here and in ImageList_Create below. The two must agree,
    // because ImageList_Add works out the number of images from the bitmap's width.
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
    // The bitmap has been selected out of the DC by now, as ImageList_Add needs. The list keeps
    // its own copy, so the bitmap is deleted whether or not the list was created.
    HIMAGELIST list = ::ImageList_Create(std::max(width, 1), height, ILC_COLOR32, 1, 1);
    if (list != nullptr) {
        ::ImageList_Add(list, bitmap, nullptr);
    }
    ::DeleteObject(bitmap);
    // The caller owns the list and must destroy it; null means creation failed.
    return list;
}

}  // namespace winui::detail::treeview
