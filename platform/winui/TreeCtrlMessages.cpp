// The tree view's window procedure (creation, destruction, TVM_ messages) and window class.

#include "winui/ImageList.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/TreeCtrlInternal.h"
#include "winui/detail/WindowState.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winui::detail {

namespace treeview {

namespace {

// Messages that neither read nor need the scroll state: a batch of them stays one batch.
bool KeepsBatch(UINT message, WPARAM wParam) {
    // Anything not named here settles the layout first, which is the cautious default but ends the
    // batch. A message may join the list only if its handling does not depend on top, xOffset or
    // the scroll bars being up to date.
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
            // Of the relations NextItem knows, only TVGN_FIRSTVISIBLE reads top.
            return wParam != TVGN_FIRSTVISIBLE;
        default:
            return false;
    }
}

// Cases that break go on to DefWindowProc at the end; cases that return are finished here. The
// data is null before WM_NCCREATE and after WM_NCDESTROY, so a case that uses it directly tests it
// first.
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!KeepsBatch(message, wParam)) {
        Settle(hwnd);
    }
    // Fetched after Settle, since setting the scroll bars can run other code.
    TreeData* data = DataOf(hwnd);
    switch (message) {
        case WM_NCCREATE:
            Trees()[hwnd] = std::make_unique<TreeData>();
            break;
        case WM_NCDESTROY:
            // The map owns only the TreeData; the items are bare pointers, so FreeAll must delete
            // them before the entry goes. Normally WM_DESTROY has emptied the tree already.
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
            // DefWindowProc takes the new font before the cached widths are dropped; -1 makes
            // PartsOf measure each row again with it.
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
        // Asks a dialog to leave the arrow and character keys to the tree instead of using them to
        // move between controls.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (data != nullptr) {
                data->hasFocus = message == WM_SETFOCUS;
            }
            RowViewFocusChanged(hwnd, message == WM_SETFOCUS);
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
            // Losing the capture to another window, or to none, cancels the press, so a later
            // release does not count as a click.
            if (data != nullptr && reinterpret_cast<HWND>(lParam) != hwnd) {
                data->press.Cancel();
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
                ScrollTo(hwnd, WheelTop(data->top, wParam), data->xOffset);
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
            // The caller puts the item handle in the first bytes of the rectangle that receives
            // the answer. It is copied out with memcpy because a RECT is not an HTREEITEM, and
            // before the rectangle is overwritten.
            std::memcpy(&item, rect, sizeof item);
            if (!Valid(*data, item)) {
                return FALSE;
            }
            // A row scrolled out of view still gets its rectangle, with coordinates outside the
            // client area.
            int index = VisibleIndex(*data, item);
            if (index < 0) {
                return FALSE;  // inside a closed branch
            }
            RECT row = RowRect(hwnd, *data, index);
            // A non-zero wParam asks for the label alone, padding included; otherwise the row
            // spans the client width.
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
                // Widths below kMinimumIndent, negative ones included, are raised to it.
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
            // TVSIL_STATE picks the state images and any other value the normal ones. The old list
            // is handed back and not destroyed here, so freeing it is left to the caller.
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
            // A null item is let through; for the drop highlight it means none.
            if (data == nullptr || (item != nullptr && !Valid(*data, item))) {
                return FALSE;
            }
            switch (wParam) {
                case TVGN_CARET:
                    return SelectCaret(hwnd, item, TVC_UNKNOWN) ? TRUE : FALSE;
                case TVGN_DROPHILITE:
                    // The old item loses its bit before the new one gets it, so naming the same
                    // item twice leaves it highlighted. Valid also covers the case of no old item.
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
                    // Comes before VisibleIndex, which gives -1 while a parent is closed.
                    EnsureVisible(hwnd, item);
                    if ((data = DataOf(hwnd)) == nullptr) {
                        return FALSE;
                    }
                    // ScrollTo clamps the row, so an item near the end may land below the top of
                    // the view.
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
            // Takes the item in wParam and the bit mask in lParam; a handle that is not valid
            // gives 0.
            auto item = reinterpret_cast<HTREEITEM>(wParam);
            return data && Valid(*data, item) ? (item->state & static_cast<UINT>(lParam)) : 0;
        }
        case TVM_GETVISIBLECOUNT: {
            if (data == nullptr) {
                return 0;
            }
            RECT client = ClientRectOf(hwnd);
            // Not RowsPerPage, which never goes below 1: a client 10 high with rows of 16 has 0
            // whole rows here, and one 100 high has 6.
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
            // Only TVM_SORTCHILDREN can recurse, when wParam is not 0; the callback form sorts one
            // level.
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
            // A std::function, because the lambda calls itself for deeper levels. Sorting only
            // reorders handles within each children vector, so parents, live and the selection
            // stay valid.
            std::function<void(std::vector<HTREEITEM>&)> sortLevel =
                [&](std::vector<HTREEITEM>& items) {
                    // Stable: items that compare equal keep the order they had.
                    std::stable_sort(items.begin(), items.end(), [&](HTREEITEM a, HTREEITEM b) {
                        if (compare != nullptr) {
                            // The callback gets the items' lParam values, not their handles. Its
                            // answers must form a consistent order, as std::stable_sort requires.
                            return compare(a->param, b->param, sortData) < 0;
                        }
                        // Callback text is asked of the parent on each comparison.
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
            // Taken before the change, as the message returns the former height.
            int old = RowHeight(hwnd, *data);
            // The cast to short makes 0xFFFF read as -1; that, any other negative number or 0
            // stores -1, and RowHeight goes back to its own measure.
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
            // A slot on the system colour holds CLR_DEFAULT but is reported as CLR_NONE, so a
            // caller can pass the answer back later and restore it.
            return static_cast<LRESULT>(old == CLR_DEFAULT ? CLR_NONE : old);
        }
        case TVM_GETBKCOLOR:
            // CLR_NONE tells the caller that no colour has been set, and is also the answer
            // without data.
            return data && data->bkColour != CLR_DEFAULT ? data->bkColour : CLR_NONE;
        case TVM_GETTEXTCOLOR:
            return data && data->textColour != CLR_DEFAULT ? data->textColour : CLR_NONE;
        case TVM_GETLINECOLOR:
            // An unset line colour is reported as CLR_DEFAULT, unlike the other two.
            return data && data->lineColour != CLR_DEFAULT ? data->lineColour : CLR_DEFAULT;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

}  // namespace treeview

void RegisterTreeViewClass() {
    WindowClass windowClass;
    windowClass.name = WC_TREEVIEW;
    // Without CS_DBLCLKS the system sends no WM_LBUTTONDBLCLK, and OnDoubleClick would never run.
    windowClass.classStyle = CS_DBLCLKS;
    windowClass.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.procedure = &treeview::TreeViewProc;
    windowClass.makeWrapper = [] { return new CTreeCtrl; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail
