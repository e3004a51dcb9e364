// The list view and header controls: custom draw, check boxes, state notifications, geometry,
// scrolling, clicks and header tracking, headless.

#include "winui/DC.h"
#include "winui/Edit.h"
#include "winui/HeaderCtrl.h"
#include "winui/ImageList.h"
#include "winui/ListCtrl.h"
#include "winui/ScrollBar.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

// Stands for "not painted": PaintIntoMemory fills with it first, and a pixel that still has it was
// left alone by the list.
constexpr COLORREF kMarker = RGB(1, 2, 3);
// The background that the draw handlers hand to the list, so finding it proves their answer was
// used.
constexpr COLORREF kCell = RGB(200, 10, 10);
constexpr UINT kListId = 1012;

// The list's parent: records notifications and lets a test answer them.
class Parent : public CWnd {
public:
    struct Change {
        int item;
        UINT oldState;
        UINT newState;
    };
    struct Draw {
        DWORD stage;
        int item;
        int subItem;
    };
    struct Click {
        UINT code;
        int item;
        int subItem;
    };
    std::vector<Change> changes;
    std::vector<Draw> draws;
    std::vector<Click> clicks;
    std::vector<UINT> codes;
    // Answers for the three kinds of notification that a parent can influence. An empty function
    // means the default answer.
    std::function<LRESULT(NMLVCUSTOMDRAW&)> onDraw;
    std::function<LRESULT(NMLISTVIEW&)> onChanging;
    std::function<LRESULT(NMHEADER&)> onHeader;

    // Takes only WM_NOTIFY and leaves the rest to CWnd. The return value is the parent's answer to
    // the control: drawing flags for custom draw, and non-zero to refuse a change or header
    // tracking.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_NOTIFY) {
            return CWnd::WindowProc(message, wParam, lParam);
        }
        // The notification structures used below all begin with an NMHDR, so the code can be read
        // before the full type is known.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Recorded before the switch, so codes without a case of their own, such as NM_RETURN, can
        // be checked too.
        codes.push_back(header->code);
        switch (header->code) {
            case NM_CUSTOMDRAW: {
                auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
                // Stored before onDraw runs, so the record shows what the list sent and not what
                // the handler made of it.
                draws.push_back({draw->nmcd.dwDrawStage, static_cast<int>(draw->nmcd.dwItemSpec),
                                 draw->iSubItem});
                return onDraw ? onDraw(*draw) : CDRF_DODEFAULT;
            }
            case LVN_ITEMCHANGING: {
                auto* info = reinterpret_cast<NMLISTVIEW*>(lParam);
                return onChanging ? onChanging(*info) : 0;
            }
            case LVN_ITEMCHANGED: {
                auto* info = reinterpret_cast<NMLISTVIEW*>(lParam);
                changes.push_back({info->iItem, info->uOldState, info->uNewState});
                return 0;
            }
            case NM_CLICK:
            case NM_DBLCLK:
            case NM_RCLICK: {
                auto* info = reinterpret_cast<NMITEMACTIVATE*>(lParam);
                clicks.push_back({header->code, info->iItem, info->iSubItem});
                return 0;
            }
            case LVN_BEGINDRAG: {
                auto* info = reinterpret_cast<NMLISTVIEW*>(lParam);
                // Drags share the list with clicks, so a test can see that one came instead of the
                // other. The sub-item is not recorded.
                clicks.push_back({header->code, info->iItem, 0});
                return 0;
            }
            // These come from the header but arrive here, at the parent of the list.
            case HDN_BEGINTRACKW:
            case HDN_ITEMCHANGINGW:
            case HDN_DIVIDERDBLCLICKW:
                return onHeader ? onHeader(*reinterpret_cast<NMHEADER*>(lParam)) : 0;
            default:
                return 0;
        }
    }
};

// A report list of 300 x 200 in a visible parent, with 30 rows so that it has to scroll. The tests
// rely on the column layout: column 0 has no width, column 1 spans 0 to 80 and column 2 spans 80
// to 200, which leaves the rest of the client area without cells.
class ListCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                    nullptr, nullptr));
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                        CRect(0, 0, 300, 200), &parent, kListId));
        list.InsertColumn(0, "", LVCFMT_LEFT, 0);
        list.InsertColumn(1, "Name", LVCFMT_CENTER, 80);
        list.InsertColumn(2, "Value", LVCFMT_LEFT, 120);
        for (int i = 0; i < 30; ++i) {
            int item = list.InsertItem(i, "");
            list.SetItemText(item, 1, ("name " + std::to_string(i)).c_str());
            list.SetItemText(item, 2, ("value " + std::to_string(i)).c_str());
        }
        // Messages caused by the setup are delivered first and their records dropped, so a test
        // sees only what it brings about itself.
        winui::test::Pump();
        parent.changes.clear();
        parent.codes.clear();
        parent.draws.clear();
    }
    void TearDown() override {
        // Destroying the parent takes the list and its header along, before the base class cleans
        // up.
        parent.DestroyWindow();
        UiTest::TearDown();
    }

    // Measures item 0, so the list must have at least one item. The height holds for the other
    // rows as well.
    int RowHeight() const {
        CRect row;
        list.GetItemRect(0, &row, LVIR_BOUNDS);
        return row.Height();
    }
    int HeaderHeight() const {
        CRect header;
        list.GetHeaderCtrl()->GetWindowRect(&header);
        return header.Height();
    }
    // Paints the list into a memory DC filled with the marker colour, as a list that paints
    // through a memory DC does with its default window procedure.
    QImage PaintIntoMemory() {
        CRect client;
        list.GetClientRect(&client);
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.Attach(::CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr));
        // The old bitmap is kept to be selected again at the end, so that the local bitmap is not
        // destroyed while the DC still uses it.
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.FillSolidRect(&client, kMarker);
        // A DC in wParam makes the list paint into that DC instead of its window.
        list.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(memory.m_hDC), 0);
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        for (int y = 0; y < client.Height(); ++y) {
            for (int x = 0; x < client.Width(); ++x) {
                COLORREF pixel = memory.GetPixel(x, y);
                // COLORREF and QRgb order their bytes differently, so the colour is taken apart
                // and put together again; At() does the reverse.
                image.setPixel(x, y, qRgb(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)));
            }
        }
        memory.SelectObject(old);
        return image;
    }
    static COLORREF At(const QImage& image, int x, int y) {
        QRgb pixel = image.pixel(x, y);
        return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }
    // In client coordinates of the list, so it follows scrolling and suits the click helpers. For
    // sub-item 0 it is the centre of the whole row.
    POINT CellCentre(int item, int subItem) const {
        CRect cell;
        list.GetSubItemRect(item, subItem, LVIR_BOUNDS, cell);
        return POINT{cell.CenterPoint().x, cell.CenterPoint().y};
    }

    Parent parent;
    CListCtrl list;
};

}  // namespace

TEST_F(ListCtrlTest, CustomDrawStagesFollowTheResults) {
    // Pre-paint asks for items, item pre-paint for sub-items; each sub-item is skipped.
    parent.onDraw = [](NMLVCUSTOMDRAW& draw) -> LRESULT {
        switch (draw.nmcd.dwDrawStage) {
            case CDDS_PREPAINT:
                // The second flag asks for the CDDS_POSTPAINT call that is expected as the last
                // record below.
                return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            case CDDS_ITEMPREPAINT:
                // Item 1 is skipped as a whole, so no sub-item stages may follow for it.
                return draw.nmcd.dwItemSpec == 1 ? CDRF_SKIPDEFAULT : CDRF_NOTIFYSUBITEMDRAW;
            case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
                if (draw.iSubItem == 2) {
                    draw.clrTextBk = kCell;
                    // CDRF_NEWFONT tells the list that the handler changed the font or colours in
                    // the structure.
                    return CDRF_NEWFONT;
                }
                return CDRF_SKIPDEFAULT;
            default:
                return CDRF_DODEFAULT;
        }
    };
    QImage image = PaintIntoMemory();
    ASSERT_FALSE(parent.draws.empty());
    EXPECT_EQ(parent.draws.front().stage, CDDS_PREPAINT);
    EXPECT_EQ(parent.draws.back().stage, CDDS_POSTPAINT);
    // Item 0: its pre-paint, then its three sub-items in column order; item 1 has no sub-items.
    std::vector<std::pair<DWORD, int>> first;
    // Record 0 is the pre-paint of the whole list, so item 0 takes records 1 to 4.
    for (size_t i = 1; i < 5; ++i) {
        first.emplace_back(parent.draws[i].stage, parent.draws[i].subItem);
        EXPECT_EQ(parent.draws[i].item, 0);
    }
    EXPECT_EQ(first, (std::vector<std::pair<DWORD, int>>{{CDDS_ITEMPREPAINT, 0},
                                                         {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
                                                         {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
                                                         {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2}}));
    // Item 1 leaves just this one record, and record 6 already belongs to item 2.
    EXPECT_EQ(parent.draws[5].stage, CDDS_ITEMPREPAINT);
    EXPECT_EQ(parent.draws[5].item, 1);
    EXPECT_EQ(parent.draws[6].item, 2);
    int itemStages = 0;
    for (const Parent::Draw& draw : parent.draws) {
        // Compares the whole value, so stages that also carry CDDS_SUBITEM are not counted.
        itemStages += draw.stage == CDDS_ITEMPREPAINT ? 1 : 0;
    }
    // GetCountPerPage counts complete rows only, hence one more for the row cut off at the bottom.
    EXPECT_EQ(itemStages, list.GetCountPerPage() + 1) << "the visible rows, the last one partly";

    // Skipped cells keep what was under them; the re-coloured cell is painted in its colour.
    POINT name = CellCentre(0, 1);
    CRect value;
    list.GetSubItemRect(0, 2, LVIR_BOUNDS, value);
    EXPECT_EQ(At(image, name.x, name.y), kMarker);
    // Probed near the top right corner, away from the left-aligned text.
    EXPECT_EQ(At(image, value.right - 2, value.top + 1), kCell);
    POINT skippedRow = CellCentre(1, 2);
    // Column 2 of any other painted row would have kCell; here the skipped item wins.
    EXPECT_EQ(At(image, skippedRow.x, skippedRow.y), kMarker);
}

TEST_F(ListCtrlTest, DefaultPaintFillsCellsAndDrawsGridLines) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.SetTextBkColor(RGB(10, 200, 10));
    QImage image = PaintIntoMemory();
    CRect cell;
    list.GetSubItemRect(2, 2, LVIR_BOUNDS, cell);
    // Three pixels in from the right and two down, clear of the text and of the grid lines.
    EXPECT_EQ(At(image, cell.right - 3, cell.top + 2), RGB(10, 200, 10));
    // Grid lines: the last pixel column of each column, the last pixel row of each row.
    COLORREF grid = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(At(image, cell.right - 1, cell.top + 2), grid);
    EXPECT_EQ(At(image, cell.left + 3, cell.bottom - 1), grid);
    // Below the last column nothing of a row is painted.
    CRect client;
    list.GetClientRect(&client);
    // The columns end at x = 200, so this point lies to the right of them.
    EXPECT_EQ(At(image, client.right - 2, cell.top + 2), kMarker);

    // A selected row shows the selection colour, unless the parent takes CDIS_SELECTED off
    // and gives colours of its own.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    image = PaintIntoMemory();
    // Grid lines have the same colour, so the probe has to stay off them for this to prove the
    // selection.
    EXPECT_EQ(At(image, cell.right - 3, cell.top + 2), ::GetSysColor(COLOR_BTNFACE))
        << "selected, the list not focused, LVS_SHOWSELALWAYS";
    parent.onDraw = [](NMLVCUSTOMDRAW& draw) -> LRESULT {
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            return CDRF_NOTIFYITEMDRAW;
        }
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.dwItemSpec == 2) {
            // Changes only how the row is painted; the item itself stays selected.
            draw.nmcd.uItemState &= ~CDIS_SELECTED;
            draw.clrTextBk = kCell;
            // The colours are given for the whole item. No sub-item calls are asked for, so they
            // hold for all its cells.
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    };
    image = PaintIntoMemory();
    EXPECT_EQ(At(image, cell.right - 3, cell.top + 2), kCell);
}

TEST_F(ListCtrlTest, CheckBoxesLiveInTheStateImage) {
    // The check is the state image number less one: no image gives -1, image 1 gives 0
    // (unchecked), image 2 gives 1 (checked).
    EXPECT_EQ(list.GetCheck(0), -1) << "no state image yet";
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    int added = list.InsertItem(30, "new");
    EXPECT_EQ(list.GetCheck(added), 0) << "new items come unchecked";

    ASSERT_TRUE(list.SetCheck(3, TRUE));
    EXPECT_EQ(list.GetCheck(3), 1);
    // Just one change: neither turning the boxes on nor inserting an item was reported as a change
    // of state.
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].item, 3);
    EXPECT_EQ(parent.changes[0].oldState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(parent.changes[0].newState, INDEXTOSTATEIMAGEMASK(2));

    // Column 0 is hidden (width 0): its box cannot be clicked, a click in column 1 only selects.
    winui::test::ClickAt(list.m_hWnd, POINT{4, CellCentre(5, 1).y});
    winui::test::Pump();
    // With no width, column 0 has no room for a box, so x = 4 already belongs to column 1.
    EXPECT_EQ(list.GetCheck(5), 0);
    EXPECT_EQ(list.GetItemState(5, LVIS_SELECTED), LVIS_SELECTED);

    // With column 0 shown, a click on its box toggles the check and leaves the selection alone.
    list.SetColumnWidth(0, 60);
    CRect box;
    list.GetItemRect(6, &box, LVIR_BOUNDS);
    winui::test::ClickAt(list.m_hWnd, POINT{box.left + 8, box.CenterPoint().y});
    winui::test::Pump();
    EXPECT_EQ(list.GetCheck(6), 1);
    // The click on the box of item 6 left item 5 selected.
    EXPECT_EQ(list.GetItemState(5, LVIS_SELECTED), LVIS_SELECTED);
    UINT flags = 0;
    EXPECT_EQ(list.HitTest(CPoint(box.left + 8, box.CenterPoint().y), &flags), 6);
    // The same point that toggled the box is reported as the state icon, so hit testing and
    // clicking agree.
    EXPECT_EQ(flags, LVHT_ONITEMSTATEICON);

    // Space toggles the focused item.
    winui::test::PressKey(list.m_hWnd, VK_SPACE);
    winui::test::Pump();
    // Item 5 still has the focus from the earlier click, since clicking the box of item 6 did not
    // move it.
    EXPECT_EQ(list.GetCheck(5), 1);
}

TEST_F(ListCtrlTest, ItemChangedCarriesOldAndNewStateBits) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Item 0 starts with both bits, and this change is then dropped from the record.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    parent.changes.clear();
    // Selecting another item of a single-selection list: the old item loses the selection,
    // then the focus; the new one gets both in one change.
    winui::test::ClickAt(list.m_hWnd, CellCentre(2, 2));
    winui::test::Pump();
    // Traced: item 0 goes from selected and focused to focused, then to nothing, and item 2 goes
    // from nothing to both. Code that reacts to a selection must therefore compare the old with
    // the new bits instead of counting notifications.
    ASSERT_EQ(parent.changes.size(), 3u);
    EXPECT_EQ(parent.changes[0].item, 0);
    EXPECT_EQ(parent.changes[0].oldState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(parent.changes[0].newState, LVIS_FOCUSED);
    EXPECT_EQ(parent.changes[1].item, 0);
    EXPECT_EQ(parent.changes[1].newState, 0u);
    EXPECT_EQ(parent.changes[2].item, 2);
    EXPECT_EQ(parent.changes[2].oldState, 0u);
    EXPECT_EQ(parent.changes[2].newState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    POSITION position = list.GetFirstSelectedItemPosition();
    EXPECT_EQ(list.GetNextSelectedItem(position), 2);
    // GetNextSelectedItem moves the position on, and null means that no further selected item
    // follows.
    EXPECT_EQ(position, nullptr);

    // LVN_ITEMCHANGING can refuse a change: nothing changes and nothing is reported.
    parent.changes.clear();
    parent.onChanging = [](NMLISTVIEW& info) -> LRESULT { return info.iItem == 4 ? TRUE : 0; };
    // A refusal by the parent comes back to the caller as FALSE.
    EXPECT_FALSE(list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetItemState(4, LVIS_SELECTED), 0u);
    EXPECT_TRUE(parent.changes.empty());

    // Index -1 changes every item.
    parent.onChanging = nullptr;
    // The mask names only the selection bit, so the focus of item 2 is left as it is.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    // Items whose state does not really change send nothing: of 30 items only the selected one
    // reports.
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].item, 2);
}

TEST_F(ListCtrlTest, SubItemRectanglesFollowColumnsRowsAndScrolling) {
    const int row = RowHeight();
    const int header = HeaderHeight();
    // With a height of zero the comparisons below would hold for wrong rectangles too.
    ASSERT_GT(row, 0);
    ASSERT_GT(header, 0);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(3, 2, LVIR_BOUNDS, cell));
    // Left is 0 + 80 from the two columns before it, and right is 80 + 120. Row 3 begins three row
    // heights below the header.
    EXPECT_EQ(cell, CRect(80, header + 3 * row, 200, header + 4 * row));
    ASSERT_TRUE(list.GetSubItemRect(3, 0, LVIR_BOUNDS, cell));
    EXPECT_EQ(cell, CRect(0, header + 3 * row, 200, header + 4 * row)) << "sub-item 0 is the row";
    // Columns run from 0 to 2 and rows from 0 to 29; an index beyond either fails.
    EXPECT_FALSE(list.GetSubItemRect(3, 3, LVIR_BOUNDS, cell));
    EXPECT_FALSE(list.GetSubItemRect(99, 1, LVIR_BOUNDS, cell));

    CRect client;
    list.GetClientRect(&client);
    // Whole-number division, so a partly visible last row does not count.
    EXPECT_EQ(list.GetCountPerPage(), (client.Height() - header) / row);

    // Sub-item hit tests agree with the rectangles; below the rows nothing is hit.
    LVHITTESTINFO hit{};
    hit.pt = CellCentre(3, 2);
    EXPECT_EQ(list.SubItemHitTest(&hit), 3);
    EXPECT_EQ(hit.iSubItem, 2);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    list.DeleteAllItems();
    list.InsertItem(0, "only");
    // One row is left, so two row heights below the header is empty space.
    hit.pt = POINT{100, header + 2 * row};
    EXPECT_EQ(list.SubItemHitTest(&hit), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);

    // An image list of 1 x 25 images makes rows 26 pixels high.
    CImageList tall;
    ASSERT_TRUE(tall.Create(1, 25, ILC_COLOR24, 1, 1));
    list.SetImageList(&tall, LVSIL_SMALL);
    // RowHeight needs the item inserted above. The row is one pixel higher than the image: 25 + 1.
    EXPECT_EQ(RowHeight(), 26);
    // Taken off before tall, a local object, is destroyed.
    list.SetImageList(nullptr, LVSIL_SMALL);
}

// Rows lie under the header whether or not the list can be seen: pages are filled before
// they are shown. Only a header hidden itself gives its room to the rows.
TEST_F(ListCtrlTest, RowsLieUnderTheHeaderWhileTheListIsHidden) {
    const int row = RowHeight();
    const int header = HeaderHeight();
    ASSERT_GT(header, 0);
    // hide(true) hides one of the windows and hide(false) shows it again; top is where row 0
    // should start meanwhile.
    struct Case {
        const char* what;
        std::function<void(bool)> hide;
        int top;
    };
    CWnd* headerCtrl = list.GetHeaderCtrl();
    const Case cases[] = {
        {"its window hidden", [&](bool h) { parent.ShowWindow(h ? SW_HIDE : SW_SHOW); }, header},
        {"the list hidden", [&](bool h) { list.ShowWindow(h ? SW_HIDE : SW_SHOW); }, header},
        {"the header hidden", [&](bool h) { headerCtrl->ShowWindow(h ? SW_HIDE : SW_SHOW); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.hide(true);
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
        // Asked while the window is still hidden, which is when a page not yet shown is filled.
        EXPECT_EQ(cell.top, c.top + 2 * row);
        // Shown again before the next case, so that only one window is hidden at a time.
        c.hide(false);
        ASSERT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
        EXPECT_EQ(cell.top, header + 2 * row);
    }
}

TEST_F(ListCtrlTest, ScrollingMovesWholeRowsDownAndPixelsAcross) {
    const int row = RowHeight();
    const int perPage = list.GetCountPerPage();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(list.m_hWnd, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range counts rows and includes its end: 30 rows are 0 to 29.
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(info.nPage, static_cast<UINT>(perPage));
    EXPECT_EQ(info.nPos, 0);

    struct Case {
        int dy;
        int expectedTop;
    };
    // Pixels round to the nearest row; scrolling back past the top stops at 0.
    const Case cases[] = {{row + row / 2 - 1, 1},
                          {row + row / 2 + 1, 3},
                          {-(row / 2) + 1, 3},
                          {-(row / 2) - 1, 2},
                          {-100 * row, 0}};
    // The steps build on each other. With rows of 16 pixels: 23 down is one row (top 1), 25 is two
    // (top 3), 7 up rounds to none, 9 up is one (top 2), and 1600 up stops at 0.
    for (const Case& c : cases) {
        list.Scroll(CSize(0, c.dy));
        EXPECT_EQ(list.GetTopIndex(), c.expectedTop) << c.dy;
    }
    list.Scroll(CSize(0, 1000 * row));
    EXPECT_EQ(list.GetTopIndex(), 30 - perPage) << "the last page is the furthest";
    ::GetScrollInfo(list.m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 30 - perPage);

    // Rectangles move with the top row.
    CRect cell;
    list.GetSubItemRect(30 - perPage, 1, LVIR_BOUNDS, cell);
    // Row 30 - perPage is now the top row, so it sits directly under the header.
    EXPECT_EQ(cell.top, HeaderHeight());

    // Across: pixels, limited by the columns' width less the client width.
    list.SetColumnWidth(2, 400);
    list.Scroll(CSize(37, 0));
    list.GetSubItemRect(30 - perPage, 2, LVIR_BOUNDS, cell);
    // The column starts at 80 and moves left by exactly the 37 pixels scrolled, without rounding.
    EXPECT_EQ(cell.left, 80 - 37);
    ::GetScrollInfo(list.m_hWnd, SB_HORZ, &info);
    EXPECT_EQ(info.nPos, 37);
    // The columns are 0 + 80 + 400 = 480 wide, and the range includes its end.
    EXPECT_EQ(info.nMax, 480 - 1);
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(info.nPage, static_cast<UINT>(client.Width()));
    list.Scroll(CSize(10000, 0));
    ::GetScrollInfo(list.m_hWnd, SB_HORZ, &info);
    // The furthest position puts the right edge of the last column at the right edge of the client
    // area.
    EXPECT_EQ(info.nPos, 480 - client.Width());
    CRect headerRect;
    list.GetHeaderCtrl()->GetWindowRect(&headerRect);
    // GetWindowRect gives screen coordinates, which have to become the list's own before they can
    // be compared.
    list.ScreenToClient(&headerRect);
    EXPECT_EQ(headerRect.left, -(480 - client.Width())) << "the header scrolls with the rows";

    // EnsureVisible brings a row above the top back as the first row.
    list.EnsureVisible(2, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 2);
    // With row 2 on top, this row is the first one below the page, so the list moves down by a
    // single row to top 3.
    list.EnsureVisible(2 + perPage, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 3);
}

TEST_F(ListCtrlTest, ClicksReportItemAndSubItem) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    winui::test::ClickAt(list.m_hWnd, CellCentre(4, 2));
    // A double click reports its first press as NM_CLICK, so the handler for a single click runs
    // before the one for NM_DBLCLK.
    winui::test::DoubleClickAt(list.m_hWnd, CellCentre(1, 1));
    winui::test::ClickAt(list.m_hWnd, CellCentre(2, 1), Qt::RightButton);
    winui::test::Pump();
    std::vector<std::tuple<UINT, int, int>> clicks;
    for (const Parent::Click& click : parent.clicks) {
        clicks.emplace_back(click.code, click.item, click.subItem);
    }
    EXPECT_EQ(clicks,
              (std::vector<std::tuple<UINT, int, int>>{
                  {NM_CLICK, 4, 2}, {NM_CLICK, 1, 1}, {NM_DBLCLK, 1, 1}, {NM_RCLICK, 2, 1}}));
    // The right click was the last one, and it moved the selection as well.
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);

    // Empty space below a short list: item -1, and nothing stays selected.
    while (list.GetItemCount() > 2) {
        // Index 2 is deleted again and again because the rows behind it move up.
        list.DeleteItem(2);
    }
    parent.clicks.clear();
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Five row heights below the header, where the list has only two rows.
    winui::test::ClickAt(list.m_hWnd, POINT{100, HeaderHeight() + 5 * RowHeight()});
    winui::test::Pump();
    ASSERT_EQ(parent.clicks.size(), 1u);
    EXPECT_EQ(parent.clicks[0].item, -1);
    EXPECT_EQ(list.GetSelectedCount(), 0u);

    // Enter gives NM_RETURN.
    parent.codes.clear();
    winui::test::PressKey(list.m_hWnd, VK_RETURN);
    winui::test::Pump();
    // Searched for, since other notifications may be recorded along with it.
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), NM_RETURN), parent.codes.end());
}

TEST_F(ListCtrlTest, DragFromAnItemStartsADragInsteadOfAClick) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    POINT from = CellCentre(3, 1);
    winui::test::MouseDown(list.m_hWnd, from);
    // Moves 20 pixels each way with the button held, enough to count as a drag.
    winui::test::MouseMove(list.m_hWnd, POINT{from.x + 20, from.y + 20}, Qt::LeftButton);
    winui::test::MouseUp(list.m_hWnd, POINT{from.x + 20, from.y + 20});
    winui::test::Pump();
    // One record only: releasing the button after a drag must not add an NM_CLICK.
    ASSERT_EQ(parent.clicks.size(), 1u);
    EXPECT_EQ(parent.clicks[0].code, LVN_BEGINDRAG);
    EXPECT_EQ(parent.clicks[0].item, 3);
}

TEST_F(ListCtrlTest, HeaderTrackingGoesThroughTheParent) {
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    CRect item;
    header->GetItemRect(1, &item);
    // Column 0 has no width, so column 1 starts at the left edge.
    EXPECT_EQ(item.left, 0);
    EXPECT_EQ(item.right, 80);

    // Dragging the divider of column 1 widens it; the list takes the width.
    winui::test::MouseDown(header->m_hWnd, POINT{80, item.CenterPoint().y});
    // The divider moves from 80 to 110, and the column starts at 0, so its new width is 110.
    winui::test::MouseMove(header->m_hWnd, POINT{110, item.CenterPoint().y}, Qt::LeftButton);
    winui::test::MouseUp(header->m_hWnd, POINT{110, item.CenterPoint().y});
    winui::test::Pump();
    EXPECT_EQ(list.GetColumnWidth(1), 110);
    CRect cell;
    list.GetSubItemRect(0, 2, LVIR_BOUNDS, cell);
    // The rows have been laid out again with the new width, not just the header.
    EXPECT_EQ(cell.left, 110);

    // A parent that refuses HDN_BEGINTRACK keeps the width.
    parent.onHeader = [](NMHEADER& info) -> LRESULT {
        // Refuses only the start of tracking; the other header notifications still get 0.
        return info.hdr.code == HDN_BEGINTRACKW ? TRUE : 0;
    };
    winui::test::MouseDown(header->m_hWnd, POINT{110, item.CenterPoint().y});
    winui::test::MouseMove(header->m_hWnd, POINT{150, item.CenterPoint().y}, Qt::LeftButton);
    winui::test::MouseUp(header->m_hWnd, POINT{150, item.CenterPoint().y});
    winui::test::Pump();
    // The drag went to 150, so an ignored refusal would show as a width of 150.
    EXPECT_EQ(list.GetColumnWidth(1), 110);

    // The hidden column 0 shares its divider with the left edge: its hit is "divider open".
    HDHITTESTINFO hit{};
    hit.pt = POINT{1, item.CenterPoint().y};
    // One pixel right of the edge the hit goes to hidden column 0 and not to column 1, so dragging
    // there can open it.
    EXPECT_EQ(header->HitTest(&hit), 0);
    EXPECT_EQ(hit.flags, HHT_ONDIVOPEN);
}

namespace {

// A header that paints itself: dark, as the program's lists do.
class DarkHeader : public CHeaderCtrl {
public:
    // Handles WM_PAINT completely and does not call the base class, so no labels or dividers are
    // drawn over the fill. CPaintDC has to be created, as it marks the area as painted; without it
    // the message would keep coming.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, RGB(50, 58, 81));
            return 0;
        }
        return CHeaderCtrl::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(ListCtrlTest, SubclassedHeaderPaintsItself) {
    DarkHeader header;
    // Takes over the header window the list already has, instead of creating another.
    ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->m_hWnd));
    // The list looks its header up by window, so it now finds the derived object.
    EXPECT_EQ(list.GetHeaderCtrl(), &header);
    header.Invalidate();
    winui::test::Pump();
    QColor pixel = winui::test::PixelAt(header.m_hWnd, 10, 5);
    EXPECT_EQ(pixel, QColor(50, 58, 81));
    // The window belongs to the list and outlives this local object, so it is detached before the
    // object goes away.
    header.UnsubclassWindow();
}

TEST_F(ListCtrlTest, ItemsKeepDataAndOrder) {
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    // Newest on top: every insert at 0 pushes the others down.
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(0, std::to_string(i).c_str());
        list.SetItemData(0, static_cast<DWORD_PTR>(100 + i));
    }
    EXPECT_EQ(list.GetItemText(0, 0), CString("2"));
    // The first item inserted, with text "0" and data 100, has been pushed down to index 2.
    EXPECT_EQ(list.GetItemData(2), 100u);
    list.SetItemText(1, 2, "second");
    EXPECT_EQ(list.GetItemText(1, 2), CString("second"));
    // Setting column 2 leaves column 1, which was never given a text, empty and not invalid.
    EXPECT_EQ(list.GetItemText(1, 1), CString(""));
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = 101;
    // Data 101 belongs to the second insert, which sits between the two others.
    EXPECT_EQ(list.FindItem(&find), 1);
    EXPECT_TRUE(list.DeleteItem(1));
    // The data moves with its item: 100 was at index 2 and follows to 1 after the deletion.
    EXPECT_EQ(list.GetItemData(1), 100u);
    EXPECT_FALSE(list.DeleteItem(5));
    // A long text comes back whole.
    std::string longText(1000, 'x');
    list.SetItemText(0, 1, longText.c_str());
    EXPECT_EQ(list.GetItemText(0, 1).GetLength(), 1000);
}

TEST_F(ListCtrlTest, AnEditOverACellTakesTheTypingAndTheClicks) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(4, 2, LVIR_BOUNDS, cell));
    CEdit edit;
    // The edit is a child of the list, so the cell rectangle, which is in the list's client
    // coordinates, fits without conversion.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, &list, 3001));
    edit.SetWindowText(list.GetItemText(4, 2));
    edit.SetFocus();
    winui::test::TypeText(edit.m_hWnd, "!");
    winui::test::Pump();
    CString text;
    edit.GetWindowText(text);
    // The typed character is appended, so the text set before is neither selected nor replaced.
    EXPECT_EQ(text, CString("value 4!"));
    // A click on the edit reaches the edit, not the list under it.
    parent.clicks.clear();
    // The point counts from the corner of the edit, not of the list.
    winui::test::ClickAt(edit.m_hWnd, POINT{5, 5});
    winui::test::Pump();
    EXPECT_TRUE(parent.clicks.empty());
    EXPECT_EQ(list.GetItemState(4, LVIS_SELECTED), 0u);
    // The list does not take the text over from a control of the caller's, so it is written back
    // before the edit is destroyed.
    list.SetItemText(4, 2, text);
    edit.DestroyWindow();
    EXPECT_EQ(list.GetItemText(4, 2), CString("value 4!"));
}
