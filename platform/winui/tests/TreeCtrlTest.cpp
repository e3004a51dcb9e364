// The tree view control: state bits, check boxes, hit testing, navigation, expansion,
// selection, deletion and drag start, headless.

#include "winui/DC.h"
#include "winui/ImageList.h"
#include "winui/ScrollBar.h"
#include "winui/TreeCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

constexpr UINT kTreeId = 1012;

// Stands in for the window that owns the tree: it keeps the notifications in order of arrival and
// lets a test decide what is answered.
class Parent : public CWnd {
public:
    // The items and the action stay null and 0 for codes whose record does not carry them, such as
    // NM_CLICK.
    struct Note {
        UINT code;
        HTREEITEM oldItem;
        HTREEITEM newItem;
        UINT action;
    };
    std::vector<Note> notes;
    // The return value goes back to the tree, where a nonzero answer refuses or takes over some
    // actions. While it is empty, all are answered with 0.
    std::function<LRESULT(NMHDR&)> answer;

    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Note& note : notes) {
            codes.push_back(note.code);
        }
        return codes;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_NOTIFY) {
            return CWnd::WindowProc(message, wParam, lParam);
        }
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Painting and focus changes send these at moments that the tests do not set, and they
        // would upset the exact comparisons of the recorded codes.
        if (header->code == NM_CUSTOMDRAW || header->code == NM_SETFOCUS ||
            header->code == NM_KILLFOCUS) {
            return 0;
        }
        Note note{header->code, nullptr, nullptr, 0};
        // Only these codes are read as NMTREEVIEW. Other notifications may bring a smaller record,
        // and reading the items from it would run past its end.
        switch (header->code) {
            case TVN_SELCHANGING:
            case TVN_SELCHANGED:
            case TVN_ITEMEXPANDING:
            case TVN_ITEMEXPANDED:
            case TVN_BEGINDRAG:
            case TVN_DELETEITEM: {
                auto* info = reinterpret_cast<NMTREEVIEW*>(lParam);
                note.oldItem = info->itemOld.hItem;
                note.newItem = info->itemNew.hItem;
                note.action = info->action;
                break;
            }
            default:
                break;
        }
        // The note is stored before the answer is asked for, so a refused action is recorded too.
        notes.push_back(note);
        return answer ? answer(*header) : 0;
    }
};

// Each test starts with a tree of six closed items and an empty list of notes.
class TreeCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                    nullptr, nullptr));
        Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }

    // area
    //   device A
    //     channel 1, channel 2
    //   device B
    // group
    void Make(DWORD style) {
        // A test may call this again for other styles. The old tree goes first, and all six
        // handles are then set anew, so handles and points taken from the old tree no longer hold.
        if (tree.m_hWnd != nullptr) {
            tree.DestroyWindow();
        }
        ASSERT_TRUE(
            tree.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 300, 200), &parent, kTreeId));
        area = tree.InsertItem("area");
        deviceA = tree.InsertItem("device A", area);
        channel1 = tree.InsertItem("channel 1", deviceA);
        channel2 = tree.InsertItem("channel 2", deviceA);
        deviceB = tree.InsertItem("device B", area);
        group = tree.InsertItem("group");
        // Work put off by the inserts is done here, before the notes are cleared, so that none of
        // it shows up in the test.
        winui::test::Pump();
        parent.notes.clear();
    }

    POINT LabelCentre(HTREEITEM item) const {
        CRect label;
        EXPECT_TRUE(tree.GetItemRect(item, &label, TRUE));
        // The point is halfway down the row but only three pixels into the label, so even a short
        // text is hit.
        return POINT{label.left + 3, label.CenterPoint().y};
    }

    Parent parent;
    CTreeCtrl tree;
    HTREEITEM area = nullptr;
    HTREEITEM deviceA = nullptr;
    HTREEITEM channel1 = nullptr;
    HTREEITEM channel2 = nullptr;
    HTREEITEM deviceB = nullptr;
    HTREEITEM group = nullptr;
};

}  // namespace

// Rows are measured once per batch of changes, not per change: a fill of rows whose texts
// the parent gives (asked for every time a row is measured) asks nothing while it inserts,
// nor when only item data and images change; the scroll range follows the batch.
TEST_F(TreeCtrlTest, AFillMeasuresItsRowsOncePerBatch) {
    tree.DeleteAllItems();
    winui::test::Pump();
    // Counts how often the tree has asked the parent for a text, which happens each time such a
    // row is measured.
    const auto asked = [&] {
        return std::count_if(parent.notes.begin(), parent.notes.end(),
                             [](const Parent::Note& note) { return note.code == TVN_GETDISPINFO; });
    };
    constexpr int kRows = 60;
    std::vector<HTREEITEM> rows;
    parent.notes.clear();
    HTREEITEM root = tree.InsertItem("root");
    // One child must exist before the expansion, because an item without children cannot be
    // opened.
    rows.push_back(tree.InsertItem(LPSTR_TEXTCALLBACK, root));
    // With the root open, each later row is visible at once, which is where measuring per insert
    // would show.
    tree.Expand(root, TVE_EXPAND);
    for (int row = 1; row < kRows; ++row) {
        rows.push_back(tree.InsertItem(LPSTR_TEXTCALLBACK, root));
    }
    // Item data and images do not change the text, so these 120 calls must not ask for it either.
    for (HTREEITEM row : rows) {
        tree.SetItemData(row, 7);
        tree.SetItemImage(row, 1, 1);
    }
    EXPECT_EQ(asked(), 0) << "measured while filling";
    winui::test::Pump();
    const auto once = asked();
    // Each of the 60 rows needs its text at least once. The upper bound is 300, while measuring
    // all the rows anew at each insert would take about 60 * 61 / 2 = 1830 requests.
    EXPECT_GE(once, kRows);
    EXPECT_LE(once, 5 * kRows)
        << "a few passes over the rows and the painted ones, not one per insert";
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(::GetScrollInfo(tree.m_hWnd, SB_VERT, &info));
    // The scroll range counts rows and includes both ends, hence the + 1 on the left; the one on
    // the right is the root above its 60 children.
    EXPECT_EQ(info.nMax - info.nMin + 1, kRows + 1);
}

TEST_F(TreeCtrlTest, NavigationWalksRootsChildrenSiblingsAndParents) {
    EXPECT_EQ(tree.GetCount(), 6u);
    EXPECT_EQ(tree.GetRootItem(), area);
    EXPECT_EQ(tree.GetNextSiblingItem(area), group);
    EXPECT_EQ(tree.GetPrevSiblingItem(group), area);
    EXPECT_EQ(tree.GetPrevSiblingItem(area), nullptr);
    EXPECT_EQ(tree.GetChildItem(area), deviceA);
    EXPECT_EQ(tree.GetNextSiblingItem(channel1), channel2);
    EXPECT_EQ(tree.GetNextSiblingItem(channel2), nullptr);
    EXPECT_EQ(tree.GetParentItem(channel2), deviceA);
    EXPECT_EQ(tree.GetParentItem(area), nullptr);
    EXPECT_EQ(tree.GetChildItem(channel1), nullptr);
    // TVI_ROOT is not an item of its own, but its first child is the first root item.
    EXPECT_EQ(tree.GetNextItem(TVI_ROOT, TVGN_CHILD), area);
    EXPECT_TRUE(tree.ItemHasChildren(deviceA));
    EXPECT_FALSE(tree.ItemHasChildren(channel1));

    // Visible order skips what is closed.
    EXPECT_EQ(tree.GetFirstVisibleItem(), area);
    // The area is still closed, so the next visible row is its sibling and not its child.
    EXPECT_EQ(tree.GetNextVisibleItem(area), group);
    tree.Expand(area, TVE_EXPAND);
    EXPECT_EQ(tree.GetNextVisibleItem(area), deviceA);
    // Device A is closed, so its two channels are passed over.
    EXPECT_EQ(tree.GetNextVisibleItem(deviceA), deviceB);
    EXPECT_EQ(tree.GetPrevVisibleItem(group), deviceB);
    EXPECT_EQ(tree.GetLastVisibleItem(), group);

    // Item data and texts; a stale handle answers nothing.
    tree.SetItemData(channel2, 4095);
    EXPECT_EQ(tree.GetItemData(channel2), 4095u);
    tree.SetItemText(channel2, "通道 2");
    EXPECT_EQ(tree.GetItemText(channel2), CString("通道 2"));
    // The copy keeps the value of the handle, to ask the tree about it after the item has been
    // deleted.
    HTREEITEM gone = channel2;
    ASSERT_TRUE(tree.DeleteItem(channel2));
    EXPECT_EQ(tree.GetNextSiblingItem(channel1), nullptr);
    EXPECT_EQ(tree.GetParentItem(gone), nullptr);
    EXPECT_EQ(tree.GetItemText(gone), CString());
    // Deleting a leaf takes one item off the count of six.
    EXPECT_EQ(tree.GetCount(), 5u);

    // Insertion places: first, after a sibling, sorted.
    HTREEITEM first = tree.InsertItem("first", TVI_ROOT, TVI_FIRST);
    EXPECT_EQ(tree.GetRootItem(), first);
    // An item handle in the third place means "insert after this sibling".
    HTREEITEM middle = tree.InsertItem("middle", TVI_ROOT, area);
    EXPECT_EQ(tree.GetNextSiblingItem(area), middle);
    HTREEITEM sorted = tree.InsertItem("b", deviceA, TVI_SORT);
    EXPECT_EQ(tree.GetPrevSiblingItem(sorted), nullptr) << "\"b\" sorts before \"channel 1\"";
}

TEST_F(TreeCtrlTest, StateImageBitsWorkWithoutVisibleBoxes) {
    // Hidden marks: the bits hold values though nothing shows them or makes room for them.
    CRect before;
    ASSERT_TRUE(tree.GetItemRect(area, &before, TRUE));
    // The macro moves the index into bits 12 to 15, so 5 becomes 0x5000, which the mask 0xF000
    // reads back.
    ASSERT_TRUE(tree.SetItemState(area, INDEXTOSTATEIMAGEMASK(5), TVIS_STATEIMAGEMASK));
    EXPECT_EQ(tree.GetItemState(area, 0xF000), INDEXTOSTATEIMAGEMASK(5));
    EXPECT_EQ(tree.GetItemState(area, TVIS_SELECTED), 0u);
    CRect after;
    tree.GetItemRect(area, &after, TRUE);
    // Without TVS_CHECKBOXES the mark takes no room, so the label stays where it was.
    EXPECT_EQ(after, before);
    UINT flags = 0;
    // Two pixels left of the label is where a box would be if there were one.
    EXPECT_EQ(tree.HitTest(CPoint(after.left - 2, after.CenterPoint().y), &flags), area);
    EXPECT_NE(flags, TVHT_ONITEMSTATEICON);
    // Other bits are kept apart from the mark.
    tree.SetItemState(area, TVIS_BOLD, TVIS_BOLD);
    // The mask of the call above names only the bold bit, so the mark 5 must come through
    // unchanged.
    EXPECT_EQ(tree.GetItemState(area, 0xF000 | TVIS_BOLD), INDEXTOSTATEIMAGEMASK(5) | TVIS_BOLD);
    // A mark alone is not a check: index 5 is not the image of a ticked box.
    EXPECT_FALSE(tree.GetCheck(area));
}

TEST_F(TreeCtrlTest, CheckBoxToggleComesAfterTheClickAndCanBeRefused) {
    Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES);
    // With check boxes a new item starts with state image 1, the empty box; 0 means that it has no
    // box at all.
    EXPECT_EQ(tree.GetItemState(group, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    EXPECT_FALSE(tree.GetCheck(group));
    ASSERT_TRUE(tree.SetCheck(group));
    EXPECT_TRUE(tree.GetCheck(group));

    CRect label;
    tree.GetItemRect(area, &label, TRUE);
    // The box is 16 pixels wide and stands right before the label, so eight pixels to the left is
    // its middle.
    POINT box{label.left - 8, label.CenterPoint().y};
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(box), &flags), area);
    EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);

    // The NM_CLICK handler sees the state before the toggle.
    std::vector<BOOL> seen;
    // The handler reads the state while the click is being reported, which shows whether the
    // toggle has happened yet.
    parent.answer = [&](NMHDR& header) -> LRESULT {
        if (header.code == NM_CLICK) {
            seen.push_back(tree.GetCheck(area));
        }
        return 0;
    };
    winui::test::ClickAt(tree.m_hWnd, box);
    winui::test::Pump();
    // Exactly one click was reported, and the box was still empty at that time; the toggle
    // followed after the handler returned 0.
    EXPECT_EQ(seen, std::vector<BOOL>{FALSE});
    EXPECT_TRUE(tree.GetCheck(area));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr) << "a click on the box does not select";

    // A handler that answers 1 keeps the box as it was.
    parent.answer = [](NMHDR& header) -> LRESULT { return header.code == NM_CLICK ? 1 : 0; };
    winui::test::ClickAt(tree.m_hWnd, box);
    winui::test::Pump();
    // The box was ticked by the first click. A toggle in spite of the answer 1 would have cleared
    // it.
    EXPECT_TRUE(tree.GetCheck(area));

    // Removing one item's box: state image 0, no box, the label moves left over its place.
    tree.SetItemState(area, 0, TVIS_STATEIMAGEMASK);
    CRect moved;
    tree.GetItemRect(area, &moved, TRUE);
    // The label moves by the full width of the box that is gone.
    EXPECT_EQ(moved.left, label.left - 16);
    // The old middle of the box now lies inside the label that moved over it.
    tree.HitTest(CPoint(box), &flags);
    EXPECT_NE(flags, TVHT_ONITEMSTATEICON);
    parent.answer = nullptr;
    // The same distance left of the moved label is where a box would be now; a click there must
    // not turn state 0 into a mark.
    winui::test::ClickAt(tree.m_hWnd, POINT{moved.left - 8, moved.CenterPoint().y});
    winui::test::Pump();
    EXPECT_EQ(tree.GetItemState(area, TVIS_STATEIMAGEMASK), 0u) << "nothing to toggle";

    // Space toggles the selected item's box.
    tree.SelectItem(group);
    // The group was ticked near the start of the test, so one toggle clears it.
    winui::test::PressKey(tree.m_hWnd, VK_SPACE);
    winui::test::Pump();
    EXPECT_FALSE(tree.GetCheck(group));
}

TEST_F(TreeCtrlTest, HitTestFlagsDescribeEachPartOfARow) {
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 2, 2));
    // The image list gives each row a 16 pixel icon before its label, which the icon case below
    // needs.
    tree.SetImageList(&images, TVSIL_NORMAL);
    tree.Expand(area, TVE_EXPAND);
    CRect row;
    tree.GetItemRect(deviceA, &row, FALSE);
    CRect label;
    tree.GetItemRect(deviceA, &label, TRUE);
    const int y = row.CenterPoint().y;
    // Each level of depth takes one column of this width. At depth 1, x = 2 falls into the first
    // column, and one and a half indents is the middle of the second, where the button is.
    const int indent = static_cast<int>(tree.GetIndent());
    struct Case {
        int x;
        UINT flags;
    };
    // deviceA is at depth 1 with lines at the root: indent column, button column, icon, label.
    const Case cases[] = {
        {2, TVHT_ONITEMINDENT},
        {indent + indent / 2, TVHT_ONITEMBUTTON},
        {label.left - 8, TVHT_ONITEMICON},
        {label.left + 2, TVHT_ONITEMLABEL},
        {label.right + 5, TVHT_ONITEMRIGHT},
    };
    // One height serves all the cases; only x moves along the row, so each must hit device A and
    // differ in the flag alone.
    for (const Case& c : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(CPoint(c.x, y), &flags), deviceA) << c.x;
        EXPECT_EQ(flags, c.flags) << c.x;
    }
    // A leaf has no button where a parent has one.
    tree.Expand(deviceA, TVE_EXPAND);
    CRect leaf;
    tree.GetItemRect(channel1, &leaf, FALSE);
    UINT flags = 0;
    // Channel 1 is at depth 2, so the place of its button would be two and a half indents in. It
    // has no children, and the point counts as plain indent.
    tree.HitTest(CPoint(2 * indent + indent / 2, leaf.CenterPoint().y), &flags);
    EXPECT_EQ(flags, TVHT_ONITEMINDENT);
    // Outside the items and outside the window.
    CRect client;
    tree.GetClientRect(&client);
    // The six open rows do not reach the bottom of the window, so this point is inside the client
    // area but below the last item.
    EXPECT_EQ(tree.HitTest(CPoint(10, client.bottom - 2), &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);
    // Points outside the client area are described by the side they lie on, here above it and
    // below to its right.
    tree.HitTest(CPoint(10, -3), &flags);
    EXPECT_EQ(flags, TVHT_ABOVE);
    tree.HitTest(CPoint(client.right + 1, 3), &flags);
    EXPECT_EQ(flags, TVHT_TORIGHT);
    // The list is a local object while the tree lives on in the fixture, so the tree must let go
    // of it before it is destroyed.
    tree.SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(TreeCtrlTest, ExpandNotifiesUntilExpandedOnce) {
    EXPECT_TRUE(tree.Expand(deviceA, TVE_EXPAND));
    // The first expansion asks before it opens and reports afterwards; the order matters because
    // only the first of the two can be refused.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    EXPECT_EQ(parent.notes[0].newItem, deviceA);
    EXPECT_EQ(parent.notes[0].action, TVE_EXPAND);
    // Besides the open state, a second bit remembers that the item has been opened before, and it
    // stays set when the item closes.
    EXPECT_EQ(tree.GetItemState(deviceA, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // The first pair is dropped, so the empty list below speaks for the collapse and the second
    // expansion together.
    parent.notes.clear();
    EXPECT_TRUE(tree.Expand(deviceA, TVE_COLLAPSE));
    EXPECT_TRUE(tree.Expand(deviceA, TVE_EXPAND));
    EXPECT_TRUE(parent.notes.empty()) << "expanded once: TVM_EXPAND tells nothing more";
    EXPECT_FALSE(tree.Expand(channel1, TVE_EXPAND)) << "no children";

    // A parent that refuses keeps the item closed.
    parent.answer = [](NMHDR& header) -> LRESULT {
        // TRUE here means "do not expand", the reverse of what a success value would suggest.
        return header.code == TVN_ITEMEXPANDING ? TRUE : 0;
    };
    // Without a child the expansion would fail anyway and would not show that the parent refused
    // it.
    tree.InsertItem("child", deviceB);
    EXPECT_FALSE(tree.Expand(deviceB, TVE_EXPAND));
    // The item must remain closed as well; the return value alone would not prove that.
    EXPECT_EQ(tree.GetItemState(deviceB, TVIS_EXPANDED), 0u);
    parent.answer = nullptr;

    // Collapsing moves a selection inside to the collapsed item.
    tree.SelectItem(channel2);
    // Selecting the channel sent notifications of its own, which must be gone before the collapse
    // is looked at.
    parent.notes.clear();
    tree.Expand(deviceA, TVE_COLLAPSE);
    EXPECT_EQ(tree.GetSelectedItem(), deviceA);
    // Both notes must exist before they are indexed; an ASSERT stops the test here, where an
    // EXPECT would go on to read past the end.
    ASSERT_GE(parent.notes.size(), 2u);
    EXPECT_EQ(parent.notes[0].code, TVN_SELCHANGING);
    EXPECT_EQ(parent.notes[0].oldItem, channel2);
    EXPECT_EQ(parent.notes[1].code, TVN_SELCHANGED);
    EXPECT_EQ(parent.notes[1].newItem, deviceA);
}

TEST_F(TreeCtrlTest, SelectionNotifiesOpensParentsAndCanBeRefused) {
    // The channel is two levels down in closed items, and selecting it has to open both to bring
    // it into view.
    EXPECT_TRUE(tree.SelectItem(channel1));
    EXPECT_EQ(tree.GetSelectedItem(), channel1);
    EXPECT_EQ(tree.GetItemState(channel1, TVIS_SELECTED), TVIS_SELECTED);
    EXPECT_EQ(tree.GetItemState(area, TVIS_EXPANDED), TVIS_EXPANDED) << "parents open";
    EXPECT_EQ(tree.GetItemState(deviceA, TVIS_EXPANDED), TVIS_EXPANDED);
    std::vector<UINT> codes = parent.Codes();
    // Only the first and the last code are fixed, since opening the parents may send notifications
    // in between.
    EXPECT_EQ(codes.front(), TVN_SELCHANGING);
    EXPECT_EQ(codes.back(), TVN_SELCHANGED);

    parent.answer = [](NMHDR& header) -> LRESULT {
        return header.code == TVN_SELCHANGING ? TRUE : 0;
    };
    // A refused change returns FALSE and leaves the old selection in place.
    EXPECT_FALSE(tree.SelectItem(group));
    EXPECT_EQ(tree.GetSelectedItem(), channel1);
    parent.answer = nullptr;

    // A click on a label selects by mouse; arrow keys move by keyboard.
    parent.notes.clear();
    winui::test::ClickAt(tree.m_hWnd, LabelCentre(deviceB));
    winui::test::Pump();
    EXPECT_EQ(tree.GetSelectedItem(), deviceB);
    ASSERT_FALSE(parent.notes.empty());
    EXPECT_EQ(parent.notes[0].code, NM_CLICK) << "the click comes before the selection";
    // Device A is open from the first selection, but device B has no children, so one step down
    // leads to the group.
    winui::test::PressKey(tree.m_hWnd, VK_DOWN);
    winui::test::Pump();
    EXPECT_EQ(tree.GetSelectedItem(), group);
    EXPECT_NE(std::find(parent.Codes().begin(), parent.Codes().end(), TVN_KEYDOWN),
              parent.Codes().end());
    // Up goes back to device B. It has nothing to close, so left moves on to its parent.
    winui::test::PressKey(tree.m_hWnd, VK_UP);
    winui::test::PressKey(tree.m_hWnd, VK_LEFT);
    winui::test::Pump();
    EXPECT_EQ(tree.GetSelectedItem(), area) << "left goes to the parent";

    // Deleting the selected item selects its next sibling.
    tree.SelectItem(channel1);
    // With no next sibling the outcome could be another item; here channel 2 still follows the
    // deleted one.
    tree.DeleteItem(channel1);
    EXPECT_EQ(tree.GetSelectedItem(), channel2);
}

TEST_F(TreeCtrlTest, DoubleClickTogglesUnlessTheParentAnswersOne) {
    // Only the double click is answered with 1, so the single click that is part of it is handled
    // as usual.
    parent.answer = [](NMHDR& header) -> LRESULT { return header.code == NM_DBLCLK ? 1 : 0; };
    winui::test::DoubleClickAt(tree.m_hWnd, LabelCentre(area));
    winui::test::Pump();
    // The answer says that the parent has dealt with the double click, so the tree does not open
    // the item.
    EXPECT_EQ(tree.GetItemState(area, TVIS_EXPANDED), 0u);
    parent.answer = nullptr;
    winui::test::DoubleClickAt(tree.m_hWnd, LabelCentre(area));
    winui::test::Pump();
    EXPECT_EQ(tree.GetItemState(area, TVIS_EXPANDED), TVIS_EXPANDED);
}

TEST_F(TreeCtrlTest, DragFromAnItemStartsADragAndMakesAnImage) {
    tree.Expand(area, TVE_EXPAND);
    // Opening the area sent its own pair of notes, and the count below must hold the drag alone.
    parent.notes.clear();
    POINT from = LabelCentre(deviceA);
    winui::test::MouseDown(tree.m_hWnd, from);
    // The button is held and the pointer moves 10 pixels across and 12 down, far enough to count
    // as a drag and not as a shaky click.
    winui::test::MouseMove(tree.m_hWnd, POINT{from.x + 10, from.y + 12}, Qt::LeftButton);
    winui::test::MouseUp(tree.m_hWnd, POINT{from.x + 10, from.y + 12});
    winui::test::Pump();
    ASSERT_EQ(parent.notes.size(), 1u) << "a drag, no click";
    EXPECT_EQ(parent.notes[0].code, TVN_BEGINDRAG);
    EXPECT_EQ(parent.notes[0].newItem, deviceA);
    // A drag does not move the selection to the item it starts from.
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);

    CImageList* image = tree.CreateDragImage(deviceA);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    int cx = 0;
    int cy = 0;
    image->GetIconSize(&cx, &cy);
    CRect label;
    tree.GetItemRect(deviceA, &label, TRUE);
    // The image is as wide as the label of the item, so it depends on the text and not on a fixed
    // icon size.
    EXPECT_EQ(cx, label.Width());
    // The caller owns the returned list and has to delete it.
    delete image;

    // With drag and drop turned off the move is only a move.
    Make(TVS_HASBUTTONS | TVS_DISABLEDRAGDROP);
    // The tree was built anew, so the starting point is taken from the new handle and the new
    // layout.
    from = LabelCentre(area);
    winui::test::MouseDown(tree.m_hWnd, from);
    winui::test::MouseMove(tree.m_hWnd, POINT{from.x + 10, from.y + 12}, Qt::LeftButton);
    winui::test::MouseUp(tree.m_hWnd, POINT{from.x + 10, from.y + 12});
    winui::test::Pump();
    // The same movement brings neither a drag nor a click.
    EXPECT_TRUE(parent.notes.empty());
}

TEST_F(TreeCtrlTest, DeletionTellsChildrenFirstAndColoursPaint) {
    // No expansion came before, so the list holds only what the deletion sends, for items that
    // were not even visible.
    tree.DeleteItem(deviceA);
    std::vector<HTREEITEM> gone;
    for (const Parent::Note& note : parent.notes) {
        EXPECT_EQ(note.code, TVN_DELETEITEM);
        gone.push_back(note.oldItem);
    }
    // Children are reported before their parent, so a handler that frees item data can still rely
    // on the parent while it deals with them.
    EXPECT_EQ(gone, (std::vector<HTREEITEM>{channel1, channel2, deviceA}));

    // The setter returns the previous colour, and -1 says that none had been set and the default
    // was in use.
    EXPECT_EQ(tree.SetBkColor(RGB(50, 58, 81)), static_cast<COLORREF>(-1));
    EXPECT_EQ(tree.GetBkColor(), RGB(50, 58, 81));
    tree.SetTextColor(RGB(255, 255, 255));
    tree.Invalidate();
    winui::test::Pump();
    CRect client;
    tree.GetClientRect(&client);
    // The lower right corner is clear of items and text, so it shows the plain background.
    EXPECT_EQ(winui::test::PixelAt(tree.m_hWnd, client.right - 2, client.bottom - 2),
              QColor(50, 58, 81));

    parent.notes.clear();
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
    // Three of the six items went with device A; each of the others is reported once, although the
    // tree is emptied in one call.
    EXPECT_EQ(parent.notes.size(), 3u) << "area, device B, group";
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}
