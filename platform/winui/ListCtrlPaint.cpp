// The list view's painting: rows, cells, check boxes, grid lines, custom and owner draw.

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/ImageList.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/ListCtrlInternal.h"

#include <string>

namespace winui::detail::listview {

namespace {

// Paints the list from back to front: background, visible rows, then grid lines, with the parent
// window consulted through NM_CUSTOMDRAW along the way. Paint walks the rows from the top one and
// hands each row that touches the update area to PaintRow, which settles colours and selection and
// passes them, bundled here, to DrawCell. The parent's reply at one stage decides whether the next
// stage notifies it at all. Because a notification can run code that removes items or the list
// itself, the ListData pointer is fetched and checked again before painting goes on.
struct CellColours {
    COLORREF text;
    COLORREF background;  // CLR_NONE: nothing is filled
};

// Draws the stock box for lists without a state image list. State image 0 means the item has no
// box, 1 an empty one, and 2 or more a checked one.
void DrawCheckBox(HDC dc, const RECT& area, UINT stateImage) {
    if (stateImage == 0) {
        return;
    }
    int size = 13;
    // Centres the box in the area: 20 pixels of width leave (20 - 13) / 2 = 3 on the left, so the
    // box spans 3 to 16. In an area narrower than 13 the box starts outside it, and the clip below
    // cuts off the overhang.
    int left = area.left + (area.right - area.left - size) / 2;
    int top = area.top + (area.bottom - area.top - size) / 2;
    RECT box{left, top, left + size, top + size};
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT | (stateImage >= 2 ? DFCS_CHECKED : 0);
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    ::DrawFrameControl(dc, &box, DFC_BUTTON, state);
    ::RestoreDC(dc, saved);
}

// Paints one cell with colours that PaintRow has already settled. Column 0 also carries the state
// image or check box and the icon, while other columns hold text only. The item must be valid,
// since it is used as an index without a check.
void DrawCell(HWND hwnd, HDC dc, const ListData& data, int item, int column, const RECT& cell,
              const CellColours& colours, bool highlighted) {
    if (cell.right <= cell.left) {
        return;
    }
    const ListItem& entry = data.items[static_cast<size_t>(item)];
    // The saved state brings back the clip, text colour and background mode at the end, so one
    // cell cannot affect the next or what the parent draws afterwards.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    RECT textArea = cell;
    if (column == 0) {
        FirstCellParts parts = FirstCell(hwnd, data, item);
        // With full-row selection the colour fills the whole cell, images included; otherwise it
        // stays on the label.
        RECT fill = (data.exStyle & LVS_EX_FULLROWSELECT) ? cell : parts.label;
        if (colours.background != CLR_NONE) {
            // Only the label shows the selection in a list that does not select full rows.
            if (!(data.exStyle & LVS_EX_FULLROWSELECT) && highlighted) {
                // The strip left of the label gets the ordinary text background, so the highlight
                // does not run under the check box and icon.
                RECT before{cell.left, cell.top, parts.label.left, cell.bottom};
                FillSolid(dc, before, ResolveColour(data.textBkColour, COLOR_WINDOW));
            }
            FillSolid(dc, fill, colours.background);
        }
        // The state image number sits in bits 12 to 15 of the state: 0x2000 >> 12 gives 2. The
        // number counts from 1 with 0 for none, while image lists count from 0, so number 2 draws
        // image 1.
        UINT stateImage = (entry.state & LVIS_STATEIMAGEMASK) >> 12;
        // An image list set for states wins over the stock check box, even when the check box
        // style is on.
        if (data.stateImages != nullptr) {
            if (stateImage > 0) {
                ::ImageList_Draw(data.stateImages, static_cast<int>(stateImage) - 1, dc,
                                 parts.state.left, parts.state.top, ILD_TRANSPARENT);
            }
        } else if (HasCheckBoxes(data)) {
            DrawCheckBox(dc, parts.state, stateImage);
        }
        if (data.smallImages != nullptr && entry.image >= 0) {
            SIZE size = ImageSize(data.smallImages);
            // Centres the icon in its area by height; a negative image index means the item has no
            // icon.
            int top = parts.icon.top + (parts.icon.bottom - parts.icon.top - size.cy) / 2;
            ::ImageList_Draw(
                data.smallImages, entry.image, dc, parts.icon.left, top,
                (entry.state & LVIS_SELECTED) && highlighted ? ILD_SELECTED : ILD_TRANSPARENT);
        }
        // The label gets a fixed margin of two pixels, the other columns use kCellMargin. A cell
        // too narrow for its margins ends up with right <= left, and its text is skipped below.
        textArea = parts.label;
        textArea.left += 2;
        textArea.right -= 2;
    } else {
        if (colours.background != CLR_NONE) {
            FillSolid(dc, cell, colours.background);
        }
        textArea.left += kCellMargin;
        textArea.right -= kCellMargin;
    }
    std::string text = TextOf(hwnd, data, item, column);
    if (!text.empty() && textArea.right > textArea.left) {
        // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
        // the text from turning into an underline.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        // Column 0 is drawn left-aligned whatever its format says.
        int align = column == 0
                        ? LVCFMT_LEFT
                        : data.columns[static_cast<size_t>(column)].format & LVCFMT_JUSTIFYMASK;
        if (align == LVCFMT_CENTER) {
            format |= DT_CENTER;
        } else if (align == LVCFMT_RIGHT) {
            format |= DT_RIGHT;
        }
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, colours.text);
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textArea, format);
    }
    ::RestoreDC(dc, saved);
}

// Sends one custom-draw stage to the parent. The header is the first member of the structure, so
// the parent can reach the whole of it from the header's address, and what it writes into the
// colours and item state is read back by PaintRow.
LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW& draw, DWORD stage) {
    draw.nmcd.dwDrawStage = stage;
    return NotifyParentOf(hwnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

// Paints one row. paintResult is the parent's reply to CDDS_PREPAINT and decides whether this item
// is announced at all. On return the list may be gone, so the caller has to look up its data
// again.
void PaintRow(HWND hwnd, HDC dc, int item, LRESULT paintResult) {
    ListData* data = DataOf(hwnd);
    if (data == nullptr || !ValidItem(*data, item)) {
        return;
    }
    const COLORREF defaultText = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
    const COLORREF defaultBack =
        data->textBkColour == CLR_NONE ? CLR_NONE : ResolveColour(data->textBkColour, COLOR_WINDOW);
    const UINT state = data->items[static_cast<size_t>(item)].state;
    const bool selected = (state & LVIS_SELECTED) != 0;
    const bool focusedRow = item == data->focused && data->hasFocus;
    // Without the keyboard focus, the selection is shown only if the list has LVS_SHOWSELALWAYS.
    const bool showSelection = data->hasFocus || (ControlStyle(hwnd) & LVS_SHOWSELALWAYS);

    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    // These bits tell the parent the item's real state, even where showSelection will keep the
    // highlight from being drawn.
    draw.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focusedRow ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = data->items[static_cast<size_t>(item)].param;
    draw.nmcd.rc = RowBounds(hwnd, *data, item);
    draw.clrText = defaultText;
    draw.clrTextBk = defaultBack;
    draw.iSubItem = 0;
    LRESULT itemResult = CDRF_DODEFAULT;
    if (paintResult & CDRF_NOTIFYITEMDRAW) {
        itemResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
        // The handler may have deleted the item or the list, so the old pointer must not be used
        // before this check.
        if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
            return;
        }
    }
    // Read after the notification, so that a change the parent made to the item state counts.
    const bool selectedForDraw = (draw.nmcd.uItemState & CDIS_SELECTED) != 0;
    if (!(itemResult & CDRF_SKIPDEFAULT)) {
        // Colours written by the parent count only if its reply has CDRF_NEWFONT; otherwise the
        // list's own are used.
        const CellColours itemColours = (itemResult & CDRF_NEWFONT)
                                            ? CellColours{draw.clrText, draw.clrTextBk}
                                            : CellColours{defaultText, defaultBack};
        // An owner-drawn list leaves the whole row to the parent: no cells, cell notifications or
        // focus rectangle are drawn here. The state passed on comes from the item itself, not from
        // edits made during custom draw.
        if (ControlStyle(hwnd) & LVS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT owner{};
            owner.CtlType = ODT_LISTVIEW;
            owner.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
            owner.itemID = static_cast<UINT>(item);
            owner.itemAction = ODA_DRAWENTIRE;
            owner.itemState = (selected ? ODS_SELECTED : 0) | (focusedRow ? ODS_FOCUS : 0);
            owner.hwndItem = hwnd;
            owner.hDC = dc;
            owner.rcItem = RowBounds(hwnd, *data, item);
            owner.itemData = static_cast<ULONG_PTR>(data->items[static_cast<size_t>(item)].param);
            ::SendMessage(ControlParent(hwnd), WM_DRAWITEM, owner.CtlID,
                          reinterpret_cast<LPARAM>(&owner));
        } else {
            // Columns are taken in display order, while the column index itself still names the
            // data, so index 0 keeps its label and images wherever it is shown.
            for (int column : ColumnOrder(*data)) {
                CellColours colours = itemColours;
                RECT cell = ColumnCell(hwnd, *data, item, column);
                LRESULT subResult = CDRF_DODEFAULT;
                if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
                    // The structure is reused for all cells, so the colours go back to the row's
                    // before each notification; otherwise one cell's colours would carry over into
                    // the next.
                    draw.iSubItem = column;
                    draw.clrText = itemColours.text;
                    draw.clrTextBk = itemColours.background;
                    draw.nmcd.rc = cell;
                    subResult = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                    if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item) ||
                        !ValidColumn(*data, column)) {
                        return;
                    }
                    if (subResult & CDRF_NEWFONT) {
                        colours = CellColours{draw.clrText, draw.clrTextBk};
                    }
                }
                // A skipped cell gets no post-paint notification either.
                if (subResult & CDRF_SKIPDEFAULT) {
                    continue;
                }
                // A parent that takes CDIS_SELECTED off the item draws it as unselected.
                const bool highlight = selectedForDraw && showSelection &&
                                       ((data->exStyle & LVS_EX_FULLROWSELECT) || column == 0);
                // The highlight comes after the parent's colours and replaces them. A list without
                // the focus uses the button face colour, so its selection looks muted.
                if (highlight) {
                    colours.background =
                        ::GetSysColor(data->hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
                    colours.text =
                        ::GetSysColor(data->hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                }
                DrawCell(hwnd, dc, *data, item, column, cell, colours, highlight);
                if (subResult & CDRF_NOTIFYPOSTPAINT) {
                    CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
                    if ((data = DataOf(hwnd)) == nullptr || !ValidItem(*data, item)) {
                        return;
                    }
                }
            }
            // Drawn after the cells, since their fills would cover it. Without full-row selection
            // it surrounds the label only.
            if (focusedRow) {
                RECT focus = RowBounds(hwnd, *data, item);
                if (!(data->exStyle & LVS_EX_FULLROWSELECT)) {
                    focus = FirstCell(hwnd, *data, item).label;
                }
                if (focus.right > focus.left) {
                    ::DrawFocusRect(dc, &focus);
                }
            }
        }
    }
    if (itemResult & CDRF_NOTIFYPOSTPAINT) {
        // The cell loop leaves its last column and rectangle in the structure, so both are set
        // back to the whole row first.
        draw.iSubItem = 0;
        draw.nmcd.rc = RowBounds(hwnd, *data, item);
        CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT);
    }
}

// Draws a line on the last pixel of each column and row. With no scrolling, widths of 100 and 50
// give lines at x = 99 and 149.
void PaintGridLines(HWND hwnd, HDC dc, const ListData& data) {
    RECT client = ClientRectOf(hwnd);
    const int headerHeight = HeaderHeight(hwnd, data);
    const COLORREF colour = ::GetSysColor(COLOR_BTNFACE);
    int x = -data.xOffset;
    for (int column : ColumnOrder(data)) {
        x += data.columns[static_cast<size_t>(column)].width;
        // Columns run left to right, so the first line past the right edge ends the search. Those
        // scrolled off to the left are passed over, but their widths still count.
        if (x - 1 >= client.right) {
            break;
        }
        if (x >= 1) {
            Line(dc, x - 1, headerHeight, x - 1, client.bottom, colour);
        }
    }
    const int rowHeight = RowHeight(hwnd, data);
    // With a header of 20 and rows of 17 the lines fall at y = 36, 53 and so on, below the last
    // item as well. The step must be above zero for the loop to end.
    for (int y = headerHeight + rowHeight - 1; y < client.bottom; y += rowHeight) {
        Line(dc, 0, y, client.right, y, colour);
    }
}

}  // namespace

void Paint(HWND hwnd, WPARAM wParam) {
    ControlPaint paint(hwnd, wParam);
    ListData* data = DataOf(hwnd);
    if (data == nullptr || paint.dc() == nullptr) {
        return;
    }
    HDC dc = paint.dc();
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, ControlFont(hwnd));
    RECT client = ClientRectOf(hwnd);
    // CLR_NONE leaves what is behind the list; the tree view has no such colour.
    if (paint.OwnWindow() && data->bkColour != CLR_NONE) {
        FillSolid(dc, paint.update(), ResolveColour(data->bkColour, COLOR_WINDOW));
    }

    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    draw.clrText = ResolveColour(data->textColour, COLOR_WINDOWTEXT);
    draw.clrTextBk = ResolveColour(data->textBkColour, COLOR_WINDOW);
    // The reply steers the rest: CDRF_SKIPDEFAULT drops rows and grid lines, CDRF_NOTIFYITEMDRAW
    // makes PaintRow announce each row it paints, and CDRF_NOTIFYPOSTPAINT asks for a last call at
    // the end.
    LRESULT paintResult = CustomDraw(hwnd, draw, CDDS_PREPAINT);
    if ((data = DataOf(hwnd)) == nullptr) {
        return;
    }
    if (!(paintResult & CDRF_SKIPDEFAULT)) {
        const int rowHeight = RowHeight(hwnd, *data);
        const int headerHeight = HeaderHeight(hwnd, *data);
        // The item count is read again on each pass, so items deleted by a handler shorten the
        // loop.
        for (int item = data->top; item < ItemCount(*data); ++item) {
            // With top item 5, a header of 20 and rows of 17, item 7 starts at 20 + 2 * 17 = 54.
            int top = headerHeight + (item - data->top) * rowHeight;
            if (top >= client.bottom) {
                break;
            }
            RECT row{0, top, client.right, top + rowHeight};
            if (RectsIntersect(row, paint.update())) {
                PaintRow(hwnd, dc, item, paintResult);
            }
            if ((data = DataOf(hwnd)) == nullptr) {
                ::RestoreDC(dc, saved);
                return;
            }
        }
        // Grid lines come after the rows, whose fills would otherwise cover them.
        if (data->exStyle & LVS_EX_GRIDLINES) {
            PaintGridLines(hwnd, dc, *data);
        }
    }
    if (paintResult & CDRF_NOTIFYPOSTPAINT) {
        draw.nmcd.rc = client;
        CustomDraw(hwnd, draw, CDDS_POSTPAINT);
    }
    ::RestoreDC(dc, saved);
}

}  // namespace winui::detail::listview
