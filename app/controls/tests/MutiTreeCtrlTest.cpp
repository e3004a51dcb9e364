// The check tree: a check pushed down the subtree and up the ancestors, items without boxes
// left out, mouse and space toggles, and disabled checks.

#include "controls/MutiTreeCtrl.h"

#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using winui::test::UiTest;

constexpr UINT kTreeId = 1501;

class MutiTreeCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "AfxWnd", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400,
                                    nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT | TVS_CHECKBOXES | TVS_SHOWSELALWAYS,
                                CRect(0, 0, 280, 380), &parent, kTreeId));
        // root
        //   a: a1 a2 a3
        //   b (no box): b1 b2
        //   c
        items["root"] = tree.InsertItem("root");
        for (const char* name : {"a", "b", "c"}) {
            items[name] = tree.InsertItem(name, items["root"]);
        }
        for (const char* name : {"a1", "a2", "a3"}) {
            items[name] = tree.InsertItem(name, items["a"]);
        }
        for (const char* name : {"b1", "b2"}) {
            items[name] = tree.InsertItem(name, items["b"]);
        }
        tree.SetItemState(items["b"], 0, CMutiTreeCtrl::kCheckMask);
        for (const char* name : {"root", "a", "b"}) {
            tree.Expand(items[name], TVE_EXPAND);
        }
        winui::test::Pump();
    }
    void TearDown() override {
        parent.DestroyWindow();
        UiTest::TearDown();
    }

    // Every item's check state, in tree order, as one string ("root:3 a:3 ...").
    std::string States() {
        std::string out;
        for (const char* name : {"root", "a", "a1", "a2", "a3", "b", "b1", "b2", "c"}) {
            out += std::string(out.empty() ? "" : " ") + name + ":" +
                   std::to_string(tree.GetCheckState(items[name]));
        }
        return out;
    }
    void Set(const char* name, UINT check, BOOL toChildren = TRUE) {
        tree.SetItemState(items[name], check << 12, CMutiTreeCtrl::kCheckMask, toChildren);
    }
    POINT BoxOf(const char* name) {
        CRect label;
        tree.GetItemRect(items[name], &label, TRUE);
        return POINT{label.left - 8, label.CenterPoint().y};
    }

    CWnd parent;
    CMutiTreeCtrl tree;
    std::map<std::string, HTREEITEM> items;
};

TEST_F(MutiTreeCtrlTest, ChecksGoDownTheSubtreeAndUpTheAncestors) {
    struct Step {
        const char* item;
        UINT check;
        BOOL toChildren;
        const char* states;
    };
    const Step steps[] = {
        // A parent checks its subtree; b has no box but its children follow.
        {"root", 3, TRUE, "root:3 a:3 a1:3 a2:3 a3:3 b:0 b1:3 b2:3 c:3"},
        // One of three unchecked: every ancestor with a box is partly checked.
        {"a2", 1, TRUE, "root:2 a:2 a1:3 a2:1 a3:3 b:0 b1:3 b2:3 c:3"},
        // The last child checked again completes the parent, and the rule repeats upward.
        {"a2", 3, TRUE, "root:3 a:3 a1:3 a2:3 a3:3 b:0 b1:3 b2:3 c:3"},
        // Under a parent without a box: the boxed ancestors above it still learn the mix.
        {"b1", 1, TRUE, "root:2 a:3 a1:3 a2:3 a3:3 b:0 b1:1 b2:3 c:3"},
        {"b2", 1, TRUE, "root:2 a:3 a1:3 a2:3 a3:3 b:0 b1:1 b2:1 c:3"},
        // Without pushing down, the item alone changes, and its family is judged by it.
        {"a", 1, FALSE, "root:2 a:1 a1:3 a2:3 a3:3 b:0 b1:1 b2:1 c:3"},
        {"root", 1, TRUE, "root:1 a:1 a1:1 a2:1 a3:1 b:0 b1:1 b2:1 c:1"},
        {"c", 3, TRUE, "root:2 a:1 a1:1 a2:1 a3:1 b:0 b1:1 b2:1 c:3"},
    };
    for (const Step& step : steps) {
        Set(step.item, step.check, step.toChildren);
        EXPECT_EQ(States(), step.states) << step.item << " to " << step.check;
    }
    // Other state bits are set through the same call without touching the checks.
    EXPECT_TRUE(tree.SetItemState(items["a1"], TVIS_BOLD, TVIS_BOLD, TRUE));
    EXPECT_EQ(States(), steps[std::size(steps) - 1].states);
}

TEST_F(MutiTreeCtrlTest, AClickOnABoxTogglesOnceAndMarksTheChange) {
    Set("root", 3);
    EXPECT_FALSE(tree.IsCheckChanged());
    winui::test::ClickAt(tree.m_hWnd, BoxOf("a1"));
    winui::test::Pump();
    // The tree's own toggle is held back: a1 stays unchecked.
    EXPECT_EQ(States(), "root:2 a:2 a1:1 a2:3 a3:3 b:0 b1:3 b2:3 c:3");
    EXPECT_TRUE(tree.IsCheckChanged());
    winui::test::ClickAt(tree.m_hWnd, BoxOf("a1"));
    winui::test::Pump();
    EXPECT_EQ(States(), "root:3 a:3 a1:3 a2:3 a3:3 b:0 b1:3 b2:3 c:3");
    tree.ResetCheckChanged();
    EXPECT_FALSE(tree.IsCheckChanged());
    // A partly checked item becomes checked.
    Set("a3", 1);
    winui::test::ClickAt(tree.m_hWnd, BoxOf("a"));
    winui::test::Pump();
    EXPECT_EQ(States(), "root:3 a:3 a1:3 a2:3 a3:3 b:0 b1:3 b2:3 c:3");
    // A click on a label selects and checks nothing.
    CRect label;
    tree.GetItemRect(items["c"], &label, TRUE);
    winui::test::ClickAt(tree.m_hWnd, label.CenterPoint());
    winui::test::Pump();
    EXPECT_EQ(tree.GetSelectedItem(), items["c"]);
    EXPECT_EQ(tree.GetCheckState(items["c"]), 3u);
}

TEST_F(MutiTreeCtrlTest, DisabledChecksIgnoreClicksButNotTheSpaceKey) {
    tree.EnableCheck(FALSE);
    winui::test::ClickAt(tree.m_hWnd, BoxOf("a"));
    winui::test::Pump();
    EXPECT_EQ(States(), "root:1 a:1 a1:1 a2:1 a3:1 b:0 b1:1 b2:1 c:1");
    EXPECT_FALSE(tree.IsCheckChanged());

    tree.SelectItem(items["a"]);
    winui::test::PressKey(tree.m_hWnd, VK_SPACE);
    winui::test::Pump();
    EXPECT_EQ(States(), "root:2 a:3 a1:3 a2:3 a3:3 b:0 b1:1 b2:1 c:1");
    EXPECT_FALSE(tree.IsCheckChanged()) << "the key is not a mouse toggle";
    winui::test::PressKey(tree.m_hWnd, VK_SPACE);
    winui::test::Pump();
    EXPECT_EQ(States(), "root:1 a:1 a1:1 a2:1 a3:1 b:0 b1:1 b2:1 c:1");

    // An item without a box ignores the space key; other keys still move the selection.
    tree.SelectItem(items["b"]);
    winui::test::PressKey(tree.m_hWnd, VK_SPACE);
    winui::test::Pump();
    EXPECT_EQ(tree.GetCheckState(items["b"]), 0u);
    winui::test::PressKey(tree.m_hWnd, VK_DOWN);
    winui::test::Pump();
    EXPECT_EQ(tree.GetSelectedItem(), items["b1"]);
}

}  // namespace
