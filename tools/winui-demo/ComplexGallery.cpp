/*
 * Builds a window of list, tree, tab, picker, address and grid controls with sample contents, then
 * keeps their looks through the messages they send to their parent. The list asks for its row
 * colours by WM_NOTIFY, which ends in ListDraw, and the tabs by WM_DRAWITEM, which the base class
 * passes on to DarkTabs::DrawItem. The popup menu takes a separate path: OpenGalleryMenu tracks it
 * with the gallery as owner, so WM_INITMENUPOPUP comes back to WindowProc, where its marks are
 * set.
 */
#include "ComplexGallery.h"

#include "winui/DC.h"
#include "winui/DateTimeCtrl.h"
#include "winui/GridCtrl.h"
#include "winui/IPAddressCtrl.h"
#include "winui/ImageList.h"
#include "winui/ListCtrl.h"
#include "winui/Menu.h"
#include "winui/Static.h"
#include "winui/TabCtrl.h"
#include "winui/TreeCtrl.h"

#include <string>

namespace demo {

namespace {

// Control ids count up from 3001, while the menu commands have fixed numbers: kMenuClose must
// match an entry of the loaded menu, or graying it by command finds nothing.
enum : UINT {
    kList = 3001,
    kTree,
    kTabs,
    kDate,
    kTime,
    kIp,
    kGrid,
    kCaption,
    kMenuOpen = 32889,
    kMenuMain = 32890,
    kMenuSub = 32888,
    kMenuClose = 32891,
};

constexpr COLORREF kPage = RGB(50, 58, 81);
constexpr COLORREF kBandEven = RGB(152, 162, 198);
constexpr COLORREF kBandOdd = RGB(188, 196, 217);
// DarkTabs spells out this same colour for its selected tab, so change both together to keep them
// alike.
constexpr COLORREF kSelected = RGB(68, 85, 137);

// Owner-drawn tabs with a dark background and white texts.
class DarkTabs : public CTabCtrl {
public:
    void DrawItem(LPDRAWITEMSTRUCT draw) override {
        CDC* dc = CDC::FromHandle(draw->hDC);
        bool selected = (draw->itemState & ODS_SELECTED) != 0;
        dc->FillSolidRect(&draw->rcItem, selected ? RGB(68, 85, 137) : RGB(33, 33, 41));
        // The tab's text is copied into this buffer, so cchTextMax must not exceed its size. It
        // starts zeroed and thus draws as empty if GetItem fills in nothing.
        char text[100] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        GetItem(static_cast<int>(draw->itemID), &item);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(draw->rcItem.left + 5, draw->rcItem.top + 5, text);
    }
};

class ComplexGallery : public CWnd {
public:
    void Build() {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        caption_.Create("List, header, tree, tabs, pickers, IP address and grid", child,
                        CRect(12, 6, 600, 22), this, kCaption);

        list_.Create(child | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(12, 28, 452, 228),
                     this, kList);
        // The check boxes come from this extended style, so it is set before the loop below calls
        // SetCheck.
        list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
        // Column 0 has no text and just enough width for the check box; the row's texts start at
        // subitem 1.
        list_.InsertColumn(0, "", LVCFMT_LEFT, 24);
        list_.InsertColumn(1, "Time", LVCFMT_CENTER, 140);
        list_.InsertColumn(2, "Device", LVCFMT_CENTER, 120);
        list_.InsertColumn(3, "Event", LVCFMT_CENTER, 150);
        const char* events[] = {"Motion", "Video loss", "Alarm in", "Disk full", "Login"};
        // Row 4, for example, reads 07:04:00, recorder 2 (4 % 3 + 1) and "Login", unchecked; rows
        // 0, 3 and 6 are checked. The time text puts a fixed 0 before i, so it holds for up to ten
        // rows.
        for (int i = 0; i < 9; ++i) {
            int item = list_.InsertItem(i, "");
            list_.SetItemText(item, 1, ("2024-05-06 07:0" + std::to_string(i) + ":00").c_str());
            list_.SetItemText(item, 2, ("recorder " + std::to_string(i % 3 + 1)).c_str());
            list_.SetItemText(item, 3, events[i % 5]);
            list_.SetCheck(item, i % 3 == 0);
        }
        // Selecting row 2 shows the selection colour of ListDraw on a row that would otherwise
        // have the even band.
        list_.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

        images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4);
        tree_.Create(child | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                         TVS_CHECKBOXES | TVS_SHOWSELALWAYS,
                     CRect(464, 28, 704, 228), this, kTree);
        tree_.SetBkColor(kPage);
        tree_.SetTextColor(RGB(255, 255, 255));
        HTREEITEM area = tree_.InsertItem("Area");
        HTREEITEM recorder = tree_.InsertItem("Recorder 192.168.1.100", area);
        for (int channel = 1; channel <= 4; ++channel) {
            HTREEITEM item =
                tree_.InsertItem(("Channel " + std::to_string(channel)).c_str(), recorder);
            tree_.SetCheck(item, channel % 2 == 1);
        }
        HTREEITEM camera = tree_.InsertItem("IP camera 192.168.1.64", area);
        // State image index 0 stands for no state image, which is how the box goes away for a
        // single item.
        tree_.SetItemState(camera, 0, TVIS_STATEIMAGEMASK);  // no box on this one
        tree_.InsertItem("Group", TVI_ROOT);
        // Expanding follows the inserts because an item without children has nothing to expand.
        tree_.Expand(area, TVE_EXPAND);
        tree_.Expand(recorder, TVE_EXPAND);
        tree_.SelectItem(recorder);

        tabs_.Create(child | TCS_OWNERDRAWFIXED, CRect(12, 240, 452, 330), this, kTabs);
        tabs_.InsertItem(0, "PTZ");
        tabs_.InsertItem(1, "Preset");
        tabs_.InsertItem(2, "Cruise");
        tabs_.InsertItem(3, "Colour");
        tabs_.SetItemSize(CSize(90, 20));
        tabs_.SetCurSel(1);

        date_.Create(child, CRect(464, 240, 704, 264), this, kDate);
        date_.SetFormat("yyyy-MM-dd   HH:mm:ss");
        // The third field is the day of the week, so this is 6 May 2024, 07:08:09. The date picker
        // shows it in full, the time picker as 07:08.
        SYSTEMTIME moment{2024, 5, 0, 6, 7, 8, 9, 0};
        date_.SetTime(&moment);
        time_.Create(child | DTS_TIMEFORMAT, CRect(464, 272, 584, 296), this, kTime);
        time_.SetFormat("HH:mm");
        time_.SetTime(&moment);
        ip_.Create(child, CRect(464, 304, 644, 328), this, kIp);
        // The highest byte is the first field: 0xC0 shows as 192, and the lowest, 0x64, as 100.
        ip_.SetAddress(0xC0A80164);

        grid_.Create(CRect(12, 342, 704, 472), this, kGrid);
        grid_.SetColumnCount(3);
        grid_.SetFixedRowCount(1);
        // The count includes the fixed heading row, leaving rows 1 to 4 for channels.
        grid_.SetRowCount(5);
        grid_.SetGridBkColor(kPage);
        grid_.SetTextBkColor(kPage);
        grid_.SetGridLineColor(RGB(255, 255, 255));
        grid_.SetTextColor(RGB(255, 255, 255));
        grid_.SetFixedBkColor(RGB(33, 33, 41));
        grid_.SetFixedTextColor(RGB(254, 128, 24));
        CRect client;
        grid_.GetClientRect(&client);
        // Columns share the width 1 : 2 : 1. Integer division can leave up to three pixels over: a
        // width of 690 gives 172, 344 and 172, which is 688.
        int quarter = client.Width() / 4;
        grid_.SetColumnWidth(0, quarter);
        grid_.SetColumnWidth(1, 2 * quarter);
        grid_.SetColumnWidth(2, quarter);
        const char* titles[] = {"Channel", "Channel Name", "Show Name"};
        for (int col = 0; col < 3; ++col) {
            grid_.SetItemText(0, col, titles[col]);
            grid_.SetItemState(0, col, GVIS_READONLY);
        }
        for (int row = 1; row < 5; ++row) {
            grid_.SetItemText(row, 0, std::to_string(row).c_str());
            grid_.SetItemState(row, 0, GVIS_READONLY);
            grid_.SetItemText(row, 1, ("CAMERA 0" + std::to_string(row)).c_str());
            // The cell's type must be changed before the cast on the next line, which is unchecked
            // and relies on GetCell returning the check cell. Row 3 is the one left unticked.
            grid_.SetCellType(row, 2, RUNTIME_CLASS(CGridCellCheck));
            static_cast<CGridCellCheck*>(grid_.GetCell(row, 2))->SetCheck(row != 3);
        }

        menu_.LoadMenu(9901);
    }

    // Takes screen coordinates. The popup is the first submenu of the loaded menu, and nothing
    // happens when there is none. Passing this window as owner is what routes the menu's messages
    // to WindowProc.
    void OpenMenu(POINT screen) {
        if (CMenu* popup = menu_.GetSubMenu(0)) {
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: {
                CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
                CRect client;
                GetClientRect(&client);
                dc->FillSolidRect(&client, kPage);
                return TRUE;
            }
            // White text without a background of its own, plus a hollow brush, lets the page
            // colour painted by WM_ERASEBKGND show through the caption.
            case WM_CTLCOLORSTATIC: {
                CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
                dc->SetTextColor(RGB(255, 255, 255));
                dc->SetBkMode(TRANSPARENT);
                return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
            }
            // Sent just before the popup appears, so the marks are set afresh at each opening.
            // Positions count from zero.
            case WM_INITMENUPOPUP: {
                // The stream in use gets the radio bullet: positions 3 and 4 are main and sub.
                HMENU popup = reinterpret_cast<HMENU>(wParam);
                ::CheckMenuRadioItem(popup, 3, 4, 3, MF_BYPOSITION);
                ::EnableMenuItem(popup, kMenuClose, MF_BYCOMMAND | MF_GRAYED);
                return 0;
            }
            // NMLVCUSTOMDRAW begins with an NMHDR, so lParam can be read as the header first and
            // cast to the larger type once id and code match. The draw result has to be returned,
            // as the list acts on it.
            case WM_NOTIFY: {
                auto* header = reinterpret_cast<NMHDR*>(lParam);
                if (header->idFrom == kList && header->code == NM_CUSTOMDRAW) {
                    return ListDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
                }
                break;
            }
            case WM_DRAWITEM:
                // The tabs draw themselves (CTabCtrl::DrawItem).
                if (wParam == kTabs) {
                    return CWnd::WindowProc(message, wParam, lParam);
                }
                break;
            default:
                break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    // Rows in alternating bands, the selection darker, as the program's lists are.
    LRESULT ListDraw(NMLVCUSTOMDRAW& draw) {
        // Drawing is a dialogue: the list asks once for the whole control, and the answer
        // CDRF_NOTIFYITEMDRAW is what makes it ask again for each row. Without it the row colours
        // below would never be requested.
        switch (draw.nmcd.dwDrawStage) {
            case CDDS_PREPAINT:
                return CDRF_NOTIFYITEMDRAW;
            case CDDS_ITEMPREPAINT: {
                int item = static_cast<int>(draw.nmcd.dwItemSpec);
                bool selected = list_.GetItemState(item, LVIS_SELECTED) != 0;
                // Selection wins over the band: with row 2 selected it gets kSelected, row 3
                // kBandOdd and row 4 kBandEven. CDRF_NEWFONT then tells the list to use the
                // changed attributes.
                draw.clrTextBk = selected ? kSelected : (item % 2 == 0 ? kBandEven : kBandOdd);
                draw.clrText = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
                draw.nmcd.uItemState &= ~CDIS_SELECTED;  // our colours, not the system's
                return CDRF_NEWFONT;
            }
            default:
                return CDRF_DODEFAULT;
        }
    }

    CStatic caption_;
    CListCtrl list_;
    CTreeCtrl tree_;
    CImageList images_;
    DarkTabs tabs_;
    CDateTimeCtrl date_;
    CDateTimeCtrl time_;
    CIPAddressCtrl ip_;
    CGridCtrl grid_;
    CMenu menu_;
};

}  // namespace

// Creation comes before Build, whose controls need a parent handle. On failure the object is freed
// and null returned.
CWnd* ShowComplexGallery(int x, int y) {
    auto* gallery = new ComplexGallery;
    if (!gallery->CreateEx(0, "AfxWnd", "Complex controls",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 724, 520,
                           nullptr, nullptr)) {
        delete gallery;
        return nullptr;
    }
    gallery->Build();
    return gallery;
}

// Callers hold a plain CWnd pointer, since the class is local to this unit. Null or another kind
// of window fails the cast and is ignored.
void OpenGalleryMenu(CWnd* gallery, POINT screen) {
    if (auto* complex = dynamic_cast<ComplexGallery*>(gallery)) {
        complex->OpenMenu(screen);
    }
}

}  // namespace demo
