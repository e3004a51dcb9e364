// The TV wall page against simulated decoders: adding, naming sources, placing and closing
// outputs, deleting and modifying decoders, and the decoder menu.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QScrollBar>

#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/Utilities.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "devsim/DecoderServer.h"
#include "net/LocalAdapters.h"
#include "tvwall/DecoderRemoteConfig.h"
#include "tvwall/DecoderSetting.h"
#include "tvwall/SourcePages.h"
#include "tvwall/TvWallConfig.h"
#include "winui/ScrollBar.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

// Parent window for the page under test. OnOK and OnCancel are emptied because the CDialog
// versions would end the dialog on Enter or Escape and take the page off the screen with it.
class Host : public CDialog {
public:
    Host() {
        layout.inPixels = true;
        layout.style = WS_POPUP | WS_VISIBLE;
        layout.cx = 1100;
        layout.cy = 760;
    }
    bool Open() { return CreateIndirect(&layout) != FALSE; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    winui::DialogTemplate layout;
};

class TvWallPageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        char pattern[] = "/tmp/tvwall-page-XXXXXX";
        // mkdtemp writes the folder's final name over the X characters, which is why pattern is a
        // writable array and not a pointer to a literal. The folder belongs to this test and is
        // removed in TearDown.
        folder_ = mkdtemp(pattern);
        SetProgramFolderOverride(folder_ + "/");
        // Comes after the folder override, so that the registry starts from the new, empty folder
        // and no test sees the devices of another.
        ASSERT_TRUE(GetDeviceManager().Load());
        CORVANE::CORVANE_Init();
        decoder_ = std::make_unique<devsim::DecoderServer>();
        ASSERT_TRUE(decoder_->Start());
        ASSERT_TRUE(host_.Open());
        ASSERT_TRUE(page_.Create(CTvWallConfig::IDD, &host_));
        // As the main window grown to 1100 x 835 places it.
        page_.SetWindowPos(nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
        // The arguments are the growth over the base page of 1024 x 693, not its size: 1100 - 1024
        // = 76 and 760 - 693 = 67.
        page_.LayoutControls(1100 - 1024, 760 - (768 - 75));
        page_.ShowWindow(SW_SHOW);
        Pump();
    }

    void TearDown() override {
        // The page goes before its parent window, and both go before the library is cleaned up and
        // the decoder stops, so no window is left that could still use a session.
        page_.DestroyWindow();
        host_.DestroyWindow();
        CORVANE::CORVANE_Cleanup();
        decoder_->Stop();
        // Runs while the override still names the temporary folder, so the override is cleared and
        // the folder removed only after this load.
        GetDeviceManager().Load();
        SetProgramFolderOverride("");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        UiTest::TearDown();
    }

    // Add (or another button), with the form filled for the simulated decoder; `then`
    // queues the answers to what comes up after the form.
    void Add(const std::string& name, const std::string& password = "admin", UINT button = 0,
             const std::function<void()>& then = {}) {
        // The user name is not written, so the form's own default, admin, is used. The name and
        // password are copied into the handler; the rest is reached by reference, which holds
        // because the click below runs the form before Add returns.
        modal.OnDialog(CDecoderSetting::IDD, [&, name, password](HWND form) {
            SetText(form, CDecoderSetting::kNameId, name);
            SetText(form, CDecoderSetting::kAddressId, "127.0.0.1");
            SetText(form, CDecoderSetting::kPortId, std::to_string(decoder_->Port()));
            SetText(form, CDecoderSetting::kPasswordId, password);
            Click(form, IDOK);
        });
        // Boxes that follow the form come up inside the same click, so their answers must be
        // queued before it, and after the form's own handler.
        if (then) {
            then();
        }
        Click(page_.m_hWnd, button == 0 ? CTvWallConfig::kAddId : static_cast<int>(button));
    }

    std::vector<HTREEITEM> Decoders() {
        std::vector<HTREEITEM> roots;
        // Decoders are the top-level entries of the tree and their outputs the children, so
        // walking the siblings of the root gives the decoders in the order shown.
        for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item)) {
            roots.push_back(item);
        }
        return roots;
    }
    HTREEITEM Output(HTREEITEM decoder, int index) {
        HTREEITEM item = Tree().GetChildItem(decoder);
        // The index counts from 0. Past the last output the walk runs out of siblings and null is
        // returned.
        while (item && index-- > 0) {
            item = Tree().GetNextSiblingItem(item);
        }
        return item;
    }
    CTreeCtrl& Tree() { return page_.DecoderTree(); }

    // Drags an entry of the decoder tree to a point of the canvas (or of the page).
    void Drag(HTREEITEM item, HWND target, POINT at) {
        CRect rect;
        ASSERT_TRUE(Tree().GetItemRect(item, &rect, TRUE));
        // The press lands on the entry's text, 4 pixels in and at half its height. The first move,
        // 12 pixels each way, stays over the tree to start the drag; the next move and the release
        // go to the target in its own client coordinates.
        const POINT start{rect.left + 4, rect.top + rect.Height() / 2};
        MouseDown(Tree().m_hWnd, start);
        MouseMove(Tree().m_hWnd, POINT{start.x + 12, start.y + 12}, Qt::LeftButton);
        MouseMove(target, at, Qt::LeftButton);
        MouseUp(target, at);
        Pump();
    }
    void Place(HTREEITEM output, POINT at) { Drag(output, page_.Canvas().m_hWnd, at); }

    void CloseFromMenu(CTvWallDlg* window) {
        // The menu opens inside the right click, so the choice has to be made known before it.
        shell.ChooseMenuCommand(CTVWallCtrl::kClose);
        ClickAt(window->Cells().m_hWnd, POINT{20, 20}, Qt::RightButton);
        Pump();
    }

    std::string folder_;
    std::unique_ptr<devsim::DecoderServer> decoder_;
    // Declared before page_, since members are destroyed in reverse order and the child page must
    // go before its parent.
    Host host_;
    CTvWallConfig page_;
};

TEST_F(TvWallPageTest, AddingTwiceGivesTwoSessionsAndARefusedLoginChangesNothing) {
    Add("first");
    Add("second");
    auto roots = Decoders();
    ASSERT_EQ(roots.size(), 2u);
    // Both entries stand for the same simulated device, but the item data of a root entry is its
    // login handle, and two logins must give two handles.
    EXPECT_NE(Tree().GetItemData(roots[0]), Tree().GetItemData(roots[1]));
    // This count is kept by the decoder, which may learn of a login after the click has returned,
    // hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return decoder_->SessionCount() == 2; }));
    for (HTREEITEM root : roots) {
        for (int output = 0; output < 4; ++output) {
            HTREEITEM item = Output(root, output);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(Tree().GetItemText(item), ("channel " + std::to_string(output + 1)).c_str());
            // The item data of an output is the index of its canvas window, and -1 means it has
            // not been placed yet. The check mark is separate and tells whether that window is
            // shown.
            EXPECT_EQ(Tree().GetItemData(item), static_cast<DWORD_PTR>(-1));
            EXPECT_FALSE(Tree().GetCheck(item));
        }
    }
    Add("third", "wrong", 0, [&] {
        modal.OnDialog(440, [](HWND box) {
            EXPECT_EQ(Text(box, 1803), "Login failed!");
            Click(box, IDOK);
        });
    });
    EXPECT_EQ(Decoders().size(), 2u);
    // A cancelled form logs nothing in.
    modal.OnDialog(CDecoderSetting::IDD, [](HWND form) { Click(form, IDCANCEL); });
    Click(page_.m_hWnd, CTvWallConfig::kAddId);
    EXPECT_EQ(Decoders().size(), 2u);
    // Four attempts were made: two accepted, one refused and one cancelled. The count of 2 shows
    // that a refused login is not counted either.
    EXPECT_EQ(decoder_->LoginCount(), 2);
}

TEST_F(TvWallPageTest, TheLoginCarriesTheLastAdapterWithALocalMac) {
    const struct {
        const char* what;
        std::vector<net::Adapter> adapters;
        net::MacAddress expected;
    } cases[] = {
        {"loopback and zero addresses are passed over",
         {{"lo", true, {2, 0, 0, 0, 0, 1}},
          {"eth0", false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
          {"eth1", false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01}},
          {"tun0", false, {}}},
         {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01}},
        {"none: all zero", {{"lo", true, {}}}, {}},
    };
    // Both rows add a decoder to the same page, so the count goes on growing and is compared with
    // a running number.
    int logins = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is copied into the source, which stays installed after this pass of the loop.
        // It has to be set before Add because the address is sent with the login.
        net::SetAdapterSource([list = c.adapters] { return std::optional(list); });
        Add(c.what);
        ++logins;
        EXPECT_EQ(decoder_->LoginCount(), logins);
        EXPECT_EQ(decoder_->LastLoginMac(), c.expected);
    }
    // The source is set outside the fixture and would otherwise stay in force for the tests that
    // follow.
    net::SetAdapterSource({});
}

TEST_F(TvWallPageTest, OutputsAreNamedFromTheRegistryAtLogin) {
    auto& manager = GetDeviceManager();
    const std::int32_t region = manager.AddRegion(0, "site");
    ASSERT_NE(manager.AddDevice(region, "gate", "127.0.0.1", 6100, "admin", "x", 4, 0), 0);
    ASSERT_NE(manager.AddDevice(region, "roof", "localhost", 6200, "admin", "x", 4, 0), 0);
    decoder_->ShowSource(0, "127.0.0.1", 6100, 3);  // a registry channel
    decoder_->ShowSource(1, "127.0.0.2", 6100, 1);  // no such device
    decoder_->ShowSource(2, "127.0.0.1", 6100, 5);  // beyond the device's channels
    decoder_->ShowSource(3, "127.0.0.1", 6200, 1);  // registered by host name only
    Add("wall");
    HTREEITEM root = Decoders().at(0);
    EXPECT_EQ(page_.SourceName(Output(root, 0)), "channel 03");
    for (int output = 1; output < 4; ++output) {
        EXPECT_EQ(page_.SourceName(Output(root, output)), "") << output;
    }
    Place(Output(root, 0), POINT{40, 40});
    ASSERT_EQ(page_.Canvas().WindowCount(), 1);
    // The name found at login travels with the output: placing it puts the same text in the new
    // window's first cell.
    EXPECT_EQ(page_.Canvas().Window(0)->Cells().CellText(0, 0), "channel 03");
}

TEST_F(TvWallPageTest, AnOutputIsPlacedClosedAndShownAgain) {
    Add("wall");
    HTREEITEM output = Output(Decoders().at(0), 1);
    // Released outside the canvas: still unplaced.
    Drag(output, page_.m_hWnd, POINT{5, 5});
    EXPECT_EQ(page_.Canvas().WindowCount(), 0);
    EXPECT_EQ(Tree().GetItemData(output), static_cast<DWORD_PTR>(-1));

    Place(output, POINT{50, 60});
    ASSERT_EQ(page_.Canvas().WindowCount(), 1);
    CTvWallDlg* window = page_.Canvas().Window(0);
    // The entry now holds window index 0 instead of -1, and its check mark says that the window is
    // shown.
    EXPECT_EQ(Tree().GetItemData(output), 0u);
    EXPECT_TRUE(Tree().GetCheck(output));
    EXPECT_EQ(window->Output(), 1);
    CRect placed;
    window->GetWindowRect(&placed);
    // GetWindowRect answers in screen coordinates, while drops are given in those of the canvas,
    // so the rectangle is converted before it is compared.
    page_.Canvas().ScreenToClient(&placed);
    // The drop point becomes the upper left corner and a new window measures 200 x 200, so 50 +
    // 200 = 250 and 60 + 200 = 260.
    EXPECT_EQ(placed, CRect(50, 60, 250, 260));

    // A shown output does not drag.
    Place(output, POINT{300, 300});
    window->GetWindowRect(&placed);
    page_.Canvas().ScreenToClient(&placed);
    EXPECT_EQ(placed.TopLeft(), CPoint(50, 60));

    CloseFromMenu(window);
    ASSERT_TRUE(PumpUntil([&] { return !Tree().GetCheck(output); }));
    EXPECT_FALSE(window->IsWindowVisible());
    // Closing hides the window and clears the check mark, but the entry keeps index 0 so that the
    // next placement can find the same window again.
    EXPECT_EQ(Tree().GetItemData(output), 0u);

    // Resized while hidden, so that the next placement can show that the size is set again too:
    // 120 + 200 = 320 and 130 + 200 = 330, not 320 x 320. The window count stays at 1 because the
    // hidden window is reused.
    window->SetWindowPos(nullptr, 0, 0, 320, 320, SWP_NOMOVE | SWP_NOZORDER);
    Place(output, POINT{120, 130});
    EXPECT_EQ(page_.Canvas().WindowCount(), 1);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_TRUE(Tree().GetCheck(output));
    window->GetWindowRect(&placed);
    page_.Canvas().ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(120, 130, 320, 330));  // its first size again
}

TEST_F(TvWallPageTest, DeletingADecoderRemovesItsWindowsAndRenumbersTheOthers) {
    Add("first");
    Add("second");
    auto roots = Decoders();
    // The two decoders are placed in turn so that their indexes interleave: "first" gets windows 0
    // and 2, "second" gets 1 and 3. Deleting "first" then leaves gaps that must be closed.
    Place(Output(roots[0], 0), POINT{10, 10});
    Place(Output(roots[1], 2), POINT{230, 10});
    Place(Output(roots[0], 3), POINT{450, 10});
    Place(Output(roots[1], 3), POINT{10, 200});
    ASSERT_EQ(page_.Canvas().WindowCount(), 4);

    // Delete acts on the selected entry, so the decoder is selected first.
    Tree().SelectItem(roots[0]);
    modal.OnDialog(440, [](HWND box) {
        EXPECT_EQ(Text(box, 1803), "Are you sure you want to delete?");
        Click(box, IDOK);
    });
    Click(page_.m_hWnd, CTvWallConfig::kDeleteId);
    ASSERT_EQ(Decoders().size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return decoder_->LogoutCount() == 1; }));
    ASSERT_EQ(page_.Canvas().WindowCount(), 2);
    HTREEITEM kept = Decoders()[0];
    // Former window 1 becomes 0 and former window 3 becomes 1. The tree entries, the windows' own
    // indexes and their order on the canvas must all agree, or a later close or placement would
    // reach the wrong window.
    EXPECT_EQ(Tree().GetItemData(Output(kept, 2)), 0u);
    EXPECT_EQ(Tree().GetItemData(Output(kept, 3)), 1u);
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(page_.Canvas().Window(index)->Index(), index);
        EXPECT_EQ(page_.Canvas().Window(index)->DecoderHandle(),
                  static_cast<long>(Tree().GetItemData(kept)));
    }
    // The renumbered window still reports its own output entry when closed.
    CloseFromMenu(page_.Canvas().Window(1));
    EXPECT_TRUE(PumpUntil([&] { return !Tree().GetCheck(Output(kept, 3)); }));
    EXPECT_TRUE(Tree().GetCheck(Output(kept, 2)));
}

TEST_F(TvWallPageTest, ModifyReplacesTheSessionOrRemovesTheDecoder) {
    Add("wall");
    HTREEITEM root = Decoders().at(0);
    Place(Output(root, 2), POINT{10, 10});
    // Kept for comparison because a successful change logs in again and stores a new handle in the
    // same tree entry.
    const long before = static_cast<long>(Tree().GetItemData(root));
    Tree().SelectItem(root);
    Add("renamed", "admin", CTvWallConfig::kModifyId);
    const long after = static_cast<long>(Tree().GetItemData(root));
    EXPECT_NE(after, before);
    EXPECT_EQ(Tree().GetItemText(root), "renamed");
    EXPECT_TRUE(PumpUntil([&] { return decoder_->LogoutCount() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return decoder_->SessionCount() == 1; }));
    // The placed window must follow to the new handle, since the old session has been logged out.
    // Its output number does not change.
    EXPECT_EQ(page_.Canvas().Window(0)->DecoderHandle(), after);
    EXPECT_EQ(page_.Canvas().Window(0)->Output(), 2);

    Tree().SelectItem(root);
    Add("broken", "wrong", CTvWallConfig::kModifyId,
        [&] { modal.AnswerBox(IDOK, "配置修改有误连接失败"); });
    EXPECT_TRUE(Decoders().empty());
    EXPECT_EQ(page_.Canvas().WindowCount(), 0);
    EXPECT_TRUE(PumpUntil([&] { return decoder_->SessionCount() == 0; }));
}

TEST_F(TvWallPageTest, TheDecoderMenuOffersOnlyAddOnEmptySpace) {
    Add("wall");
    HTREEITEM root = Decoders().at(0);
    // Returns one flag for each menu item, true if it is not grayed; entries with id 0 are
    // skipped. An empty result means that no menu came up, which is told by comparing the number
    // of recorded menus before and after the click.
    auto menuStates = [&](POINT at, bool expected = true) {
        if (expected) {
            // Arranged only where a menu is expected, so that no unused answer is left over from a
            // click that opens none.
            shell.DismissMenu();
        }
        const std::size_t before = shell.Menus().size();
        ClickAt(Tree().m_hWnd, at, Qt::RightButton);
        Pump();
        std::vector<bool> enabled;
        const auto menus = shell.Menus();
        if (menus.size() == before) {
            return enabled;
        }
        for (const auto& item : menus.back().items) {
            if (item.id != 0) {
                enabled.push_back((item.state & MF_GRAYED) == 0);
            }
        }
        return enabled;
    };
    CRect rootRect, outputRect, whole;
    Tree().GetItemRect(root, &rootRect, TRUE);
    Tree().GetItemRect(Output(root, 0), &outputRect, TRUE);
    Tree().GetClientRect(&whole);
    EXPECT_EQ(menuStates(POINT{rootRect.left + 3, rootRect.CenterPoint().y}),
              (std::vector<bool>{true, true, true, true}));
    // One decoder with its four outputs does not reach the lower right corner of the tree, so this
    // click hits no entry and just the first command stays enabled.
    EXPECT_EQ(menuStates(POINT{whole.right - 5, whole.bottom - 5}),
              (std::vector<bool>{true, false, false, false}));
    // An output has no menu.
    EXPECT_TRUE(menuStates(POINT{outputRect.left + 3, outputRect.CenterPoint().y}, false).empty());
}

}  // namespace

namespace {

class TvWallSourcesTest : public TvWallPageTest {
protected:
    // Drags an entry of a source tree to a point of a window.
    void DragSource(CSourcePage& page, HTREEITEM item, HWND target, POINT at) {
        // Same steps as Drag, but starting in the tree of a source page. That page has to be
        // visible, as its tree receives the mouse.
        CRect rect;
        ASSERT_TRUE(page.Tree().GetItemRect(item, &rect, TRUE));
        const POINT start{rect.left + 4, rect.top + rect.Height() / 2};
        MouseDown(page.Tree().m_hWnd, start);
        MouseMove(page.Tree().m_hWnd, POINT{start.x + 12, start.y + 12}, Qt::LeftButton);
        MouseMove(target, at, Qt::LeftButton);
        MouseUp(target, at);
        Pump();
    }
    static std::vector<std::string> Texts(CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT) {
        std::vector<std::string> texts;
        // TVI_ROOT is not an entry with children to ask for, so the top level is fetched with
        // GetRootItem and the levels below with GetChildItem.
        HTREEITEM item = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
        for (; item; item = tree.GetNextSiblingItem(item)) {
            texts.push_back(tree.GetItemText(item).GetString());
            // Children follow their parent directly, and each return adds two spaces, so "channel
            // 01" under north, hall and gate comes out with six.
            for (const auto& child : Texts(tree, item)) {
                texts.push_back("  " + child);
            }
        }
        return texts;
    }
};

TEST_F(TvWallSourcesTest, TreesShowTheRegistryAtEveryRefresh) {
    // Starts from an empty registry. The trees are filled by RefreshTrees, so it is called again
    // after each change before they are read.
    page_.RefreshTrees();
    EXPECT_TRUE(Texts(page_.DevicePage().Tree()).empty());
    EXPECT_TRUE(Texts(page_.GroupPage().Tree()).empty());

    auto& manager = GetDeviceManager();
    const std::int32_t north = manager.AddRegion(0, "north");
    const std::int32_t hall = manager.AddRegion(north, "hall");
    manager.AddRegion(0, "south");
    page_.RefreshTrees();
    EXPECT_EQ(Texts(page_.DevicePage().Tree()),
              (std::vector<std::string>{"north", "  hall", "south"}));

    const std::int32_t gate = manager.AddDevice(hall, "gate", "127.0.0.9", 6036, "a", "b", 2, 0);
    ASSERT_NE(gate, 0);
    ChannelRecord channels[2]{};
    // The channel records are fetched for their keys, by which a channel is put into a group.
    // Index 1 is "channel 02", and the group tree shows it with its device's name in front.
    ASSERT_EQ(manager.GetDeviceChannels(gate, channels, 2), 2);
    const std::int32_t group = manager.AddGroup("entrances");
    ASSERT_TRUE(manager.AddChannelToGroup(channels[1].key, group));
    page_.RefreshTrees();
    EXPECT_EQ(Texts(page_.DevicePage().Tree()),
              (std::vector<std::string>{"north", "  hall", "    gate", "      channel 01",
                                        "      channel 02", "south"}));
    EXPECT_EQ(Texts(page_.GroupPage().Tree()),
              (std::vector<std::string>{"entrances", "  gate : channel 02"}));
}

TEST_F(TvWallSourcesTest, AChannelDroppedOnTheWallSwitchesTheTopWindowOnly) {
    auto& manager = GetDeviceManager();
    const std::int32_t region = manager.AddRegion(0, "site");
    const std::int32_t gate = manager.AddDevice(region, "gate", "127.0.0.9", 6036, "a", "b", 2, 0);
    const std::int32_t group = manager.AddGroup("all");
    ChannelRecord channels[2]{};
    ASSERT_EQ(manager.GetDeviceChannels(gate, channels, 2), 2);
    manager.AddChannelToGroup(channels[0].key, group);
    page_.RefreshTrees();
    Add("wall");
    HTREEITEM decoder = Decoders().at(0);
    // The windows are 200 x 200, so this one covers 10 to 210 both ways and the next 110 to 310.
    // They share 110 to 210, and the drop at 160 falls in the middle of that.
    Place(Output(decoder, 0), POINT{10, 10});
    Place(Output(decoder, 1), POINT{110, 110});  // over the first one's lower right
    CTvWallDlg* under = page_.Canvas().Window(0);
    CTvWallDlg* top = page_.Canvas().Window(1);

    auto& tree = page_.DevicePage().Tree();
    HTREEITEM device = tree.GetChildItem(tree.GetRootItem());
    HTREEITEM second = tree.GetNextSiblingItem(tree.GetChildItem(device));
    ASSERT_EQ(tree.GetItemText(second), "channel 02");

    // Where both windows lie, only the one on top switches.
    CPoint overlap(160, 160);
    page_.Canvas().ClientToScreen(&overlap);
    // The point goes from the canvas through the screen to the upper window's cells, because the
    // drag takes it in client coordinates of its target.
    top->Cells().ScreenToClient(&overlap);
    DragSource(page_.DevicePage(), second, top->Cells().m_hWnd, overlap);
    ASSERT_TRUE(PumpUntil([&] { return decoder_->Switches().size() == 1; }));
    const auto record = decoder_->Switches()[0].record;
    // Byte 32 matches the upper window's output, 1, and the 32-bit value at 8 the channel dropped
    // on it, 2. Output 0 would mean that the lower window had been switched.
    EXPECT_EQ(record[32], 1);
    EXPECT_EQ(corvane::LoadU32(record.data() + 8), 2u);
    EXPECT_EQ(top->Cells().CellText(0, 0), "channel 02");
    EXPECT_EQ(under->Cells().CellText(0, 0), "");

    // A device, or a region, dropped on a window sends nothing; so does a group.
    DragSource(page_.DevicePage(), device, under->Cells().m_hWnd, POINT{20, 20});
    DragSource(page_.DevicePage(), tree.GetRootItem(), under->Cells().m_hWnd, POINT{20, 20});
    CRect groupTab;
    // The group tree lies on the second tab, index 1. It must be on screen before a drag can start
    // there, hence the click on the tab and the wait.
    ASSERT_TRUE(page_.Sheet().GetItemRect(1, &groupTab));
    ClickAt(page_.Sheet().m_hWnd, groupTab.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return page_.GroupPage().IsWindowVisible() != FALSE; }));
    DragSource(page_.GroupPage(), page_.GroupPage().Tree().GetRootItem(), under->Cells().m_hWnd,
               POINT{20, 20});
    Pump();
    // Still the one switch from before. The drops at 20, 20 lie in the part of the lower window
    // that the upper one leaves free, so they did reach a window and were ignored for what they
    // carried.
    EXPECT_EQ(decoder_->Switches().size(), 1u);
    EXPECT_EQ(under->Cells().CellText(0, 0), "");
}

}  // namespace

namespace {

// ScrollTarget is static and works from its arguments alone, so this test needs neither the
// fixture nor a window.
TEST(TvWallScrollTest, StepsStopAtBothEnds) {
    struct Case {
        const char* name;
        UINT code;
        int offset, range, thumb;
        bool vertical;
        int expected;
    };
    // The offset is kept between 0 and R. At 390 of 400 a page is 40 but only 10 are left, giving
    // 400; at 12 a page up stops at 0. For R 50 the twentieth would be just 2, and the step is 5
    // instead. The thumb column matters to the thumb codes alone.
    const Case cases[] = {
        // R <= 0 never scrolls.
        {"line down, R 0", SB_LINEDOWN, 0, 0, 0, true, 0},
        {"page down, R -40", SB_PAGEDOWN, 0, -40, 0, true, 0},
        {"line up at 0", SB_LINEUP, 0, 400, 0, true, 0},
        // Small R: steps of 5.
        {"line down, R 50", SB_LINEDOWN, 0, 50, 0, true, 5},
        {"page down, R 50", SB_PAGEDOWN, 10, 50, 0, true, 15},
        // Large R: R / 20 and R / 10, cut to what is left.
        {"line down, R 400", SB_LINEDOWN, 0, 400, 0, true, 20},
        {"page down, R 400", SB_PAGEDOWN, 0, 400, 0, true, 40},
        {"page down near the end", SB_PAGEDOWN, 390, 400, 0, true, 400},
        {"line down at the end", SB_LINEDOWN, 400, 400, 0, true, 400},
        {"page up near 0", SB_PAGEUP, 12, 400, 0, true, 0},
        {"line up", SB_LINEUP, 100, 400, 0, true, 80},
        // Thumbs: vertical at 0 or R ignored, horizontal followed.
        {"vertical thumb inside", SB_THUMBTRACK, 100, 400, 250, true, 250},
        {"vertical thumb at 0", SB_THUMBTRACK, 100, 400, 0, true, 100},
        {"vertical thumb at R", SB_THUMBPOSITION, 100, 400, 400, true, 100},
        {"horizontal thumb at 0", SB_THUMBTRACK, 100, 400, 0, false, 0},
        {"horizontal thumb at R", SB_THUMBPOSITION, 100, 400, 400, false, 400},
        {"other codes", SB_ENDSCROLL, 100, 400, 0, true, 100},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CTvWallChildConfig::ScrollTarget(test.code, test.offset, test.range, test.thumb,
                                                   test.vertical),
                  test.expected)
            << test.name;
    }
}

// The canvas scrolls by the page's skinned bars only: its own window bars stay hidden, also
// after it is sized again.
TEST_F(TvWallPageTest, TheCanvasShowsOnlyTheSkinnedScrollBars) {
    auto& canvas = page_.Canvas();
    auto ownBarsShown = [&] {
        int shown = 0;
        // Only direct children are looked at, so scroll bars inside the canvas's child windows are
        // not counted. A widget is visible in Qt only if its parents are, which holds because
        // SetUp has shown the page.
        for (QScrollBar* bar :
             WidgetOf(canvas.m_hWnd)->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
            shown += bar->isVisible() ? 1 : 0;
        }
        return shown;
    };
    SCROLLINFO vertical{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(canvas.m_hWnd, SB_VERT, &vertical));
    CRect visible;
    canvas.GetClientRect(&visible);
    // Without this check a canvas that fits its window would pass with no bars to hide.
    ASSERT_GT(vertical.nMax, visible.Height());  // there is something to scroll
    EXPECT_EQ(ownBarsShown(), 0);
    // Made 40 pixels smaller each way, so that even more of the canvas is out of view and its own
    // bars would have a reason to come back.
    canvas.SetWindowPos(nullptr, 0, 0, visible.Width() - 40, visible.Height() - 40,
                        SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(ownBarsShown(), 0);
}

TEST_F(TvWallPageTest, TheCanvasClampsPlacementsScrollsItsWindowsAndRenumbers) {
    auto& canvas = page_.Canvas();
    CRect visible;
    canvas.GetClientRect(&visible);
    SCROLLINFO vertical{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(canvas.m_hWnd, SB_VERT, &vertical));
    // The maximum is the full height of the canvas, not the largest offset. The offset can go up
    // to this height less the visible part, the range used for the wheel step below.
    const int height = vertical.nMax;
    SCROLLINFO horizontal{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(canvas.m_hWnd, SB_HORZ, &horizontal));
    const int width = horizontal.nMax;
    ASSERT_GT(height, visible.Height());  // the canvas scrolls

    Add("wall");
    HTREEITEM decoder = Decoders().at(0);
    for (int output = 0; output < 3; ++output) {
        // Windows are added directly, without a login or a drag, so the decoder handle 1 is merely
        // passed along. The tree entry given here is the one whose item data must follow the
        // window's index.
        canvas.AddWindow("w", CPoint(10 + 100 * output, 10), Output(decoder, output), 1, output,
                         "");
    }
    // Near the far edges a window is pulled back to fit.
    const int far = canvas.AddWindow("far", CPoint(width - 50, height - 10), nullptr, 1, 3, "");
    CRect rect;
    canvas.Window(far)->GetWindowRect(&rect);
    canvas.ScreenToClient(&rect);
    // Dropped at width - 50 and height - 10, a window of 200 x 200 would end 150 and 190 beyond
    // the edges, so its corner moves back to width - 200 and height - 200.
    EXPECT_EQ(rect, CRect(width - 200, height - 200, width, height));

    // A wheel notch down scrolls one line and moves every window up by it.
    CRect before;
    canvas.Window(0)->GetWindowRect(&before);
    // The wheel distance sits in the high word of the parameter, 120 to a notch and negative for
    // down, so -120 has to be cut to a WORD first.
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    const int step = CTvWallChildConfig::LineStep(height - visible.Height());
    EXPECT_EQ(canvas.VerticalOffset(), step);
    CRect after;
    canvas.Window(0)->GetWindowRect(&after);
    EXPECT_EQ(after.top, before.top - step);
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // The first notch up already undoes the step down; this second one shows that the offset stops
    // at 0.
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(canvas.VerticalOffset(), 0);

    // Removing window 0 of the first three renumbers the others and their entries.
    canvas.RemoveWindow(0, Tree());
    ASSERT_EQ(canvas.WindowCount(), 3);
    EXPECT_EQ(canvas.Window(0)->Index(), 0);
    EXPECT_EQ(canvas.Window(1)->Index(), 1);
    // Output 1 had window 1 and now points to 0, and output 2 goes from 2 to 1. The window "far"
    // moves from 3 to 2; it was added with a null tree entry, so renumbering has to cope with a
    // window that has none.
    EXPECT_EQ(Tree().GetItemData(Output(decoder, 1)), 0u);
    EXPECT_EQ(Tree().GetItemData(Output(decoder, 2)), 1u);
    EXPECT_EQ(canvas.Window(2)->Index(), 2);
}

}  // namespace

namespace {

// Placed as the main window places it (its width, its height less the title and status
// strips, then grown by the main window's extra size), the PTZ panel lies inside the page and
// covers neither the canvas nor a button or list of the page.
TEST_F(TvWallPageTest, ThePtzPanelFitsBesideTheCanvasAtEverySize) {
    // Growth over the base page of 1024 x 693: the pages tried are 1024 x 693, 1280 x 949 and 1920
    // x 1125.
    const struct { int extraWidth, extraHeight; } cases[] = {{0, 0}, {256, 256}, {896, 432}};
    for (const auto& test : cases) {
        // The fixture's page makes way for one created at the size under test. In later passes it
        // is already gone and the call does nothing.
        page_.DestroyWindow();
        CTvWallConfig page;
        ASSERT_TRUE(page.Create(CTvWallConfig::IDD, &host_));
        page.SetWindowPos(nullptr, 0, 0, 1024 + test.extraWidth, 768 - 75 + test.extraHeight,
                          SWP_NOZORDER);
        page.LayoutControls(test.extraWidth, test.extraHeight);
        page.ShowWindow(SW_SHOW);
        Pump();
        // Brings a control's rectangle into the page's client coordinates, so that all of them can
        // be compared with one another and with the client area.
        auto placeOf = [&page](CWnd* window) {
            CRect rect;
            window->GetWindowRect(&rect);
            page.ScreenToClient(&rect);
            return rect;
        };
        CRect client;
        page.GetClientRect(&client);
        const CRect ptz = placeOf(&page.Ptz());
        CRect inside;
        inside.IntersectRect(&ptz, &client);
        // The panel lies wholly inside if cutting it to the client area leaves it unchanged.
        EXPECT_EQ(inside, ptz) << test.extraWidth << "x" << test.extraHeight;
        for (CWnd* other :
             {static_cast<CWnd*>(&page.Canvas()), page.GetDlgItem(1595), page.GetDlgItem(1596),
              page.GetDlgItem(CTvWallConfig::kAddId), page.GetDlgItem(CTvWallConfig::kTreeId),
              page.GetDlgItem(CTvWallConfig::kSheetId)}) {
            ASSERT_NE(other, nullptr);
            CRect overlap;
            const CRect place = placeOf(other);
            // IntersectRect returns FALSE when there is no common area, so rectangles that merely
            // touch at an edge pass.
            EXPECT_FALSE(overlap.IntersectRect(&ptz, &place))
                << test.extraWidth << "x" << test.extraHeight << ": control "
                << other->GetDlgCtrlID() << " under the PTZ panel";
            // With no common area an empty rectangle is compared instead, so a control wholly
            // outside the page fails as well.
            EXPECT_EQ(inside.IntersectRect(&place, &client) ? CRect(inside) : CRect(), place)
                << "control " << other->GetDlgCtrlID() << " outside the page";
        }
        page.DestroyWindow();
    }
}

TEST_F(TvWallPageTest, ThePtzPanelIsInert) {
    auto& ptz = page_.Ptz();
    ASSERT_TRUE(ptz.IsWindowVisible());
    ASSERT_EQ(ptz.Presets().GetItemCount(), 128);
    // The numbers are padded to two places, so 1 has a leading space and 128 has none.
    EXPECT_EQ(ptz.Presets().GetItemText(0, 1), " 1");
    EXPECT_EQ(ptz.Presets().GetItemText(127, 1), "128");
    EXPECT_EQ(static_cast<int>(ptz.GetDlgItem(CTvWallPtz::kSpeedId)->SendMessage(TBM_GETPOS)), 5);
    struct Case {
        int id;
        int pressed;
        int released;  // what SendPtzCommand last got after the release
    };
    // A press sends the button's command and the release sends 0. Button 1030 has 0 for both, so
    // for it the row shows that no other command is left behind.
    const Case cases[] = {{1018, 1, 0}, {1026, 8, 0}, {1033, 14, 0}, {1030, 0, 0}};
    for (const auto& test : cases) {
        HWND button = ptz.GetDlgItem(test.id)->m_hWnd;
        MouseDown(button, POINT{4, 4});
        // The press must be seen before the release, whose 0 would otherwise overwrite the command
        // being checked.
        ASSERT_TRUE(PumpUntil([&] { return ptz.LastCommand() == test.pressed; })) << test.id;
        MouseUp(button, POINT{4, 4});
        Pump();
        EXPECT_EQ(ptz.LastCommand(), test.released) << test.id;
    }
    EXPECT_EQ(ptz.SendPtzCommand(3), 1);
    // No decoder was added in this test, and neither the buttons nor the direct call may cause a
    // switch.
    EXPECT_TRUE(decoder_->Switches().empty());
}

}  // namespace

namespace {

TEST_F(TvWallPageTest, ARemoteConfigurationThatNeedsANewLoginRemovesTheDecoder) {
    Add("wall");
    HTREEITEM root = Decoders().at(0);
    Place(Output(root, 0), POINT{10, 10});
    CRect rect;
    ASSERT_TRUE(Tree().GetItemRect(root, &rect, TRUE));
    modal.OnDialog(CDecoderRemoteConfig::IDD, [&](HWND dialog) {
        // Three levels are nested: the menu command opens the configuration dialog, and its
        // Default button brings up the box. The box's handler is queued inside the dialog's, just
        // before the click that needs it.
        modal.OnDialog(440, [](HWND box) {
            EXPECT_EQ(Text(box, 1803), "Restore the default success, please login again later 2S!");
            Click(box, IDOK);
        });
        Click(dialog, CDecoderRemoteConfig::kDefaultId);
    });
    // Both the dialog's handler and the menu choice must be in place before the right click, which
    // sets the whole chain going.
    shell.ChooseMenuCommand(CTvWallConfig::kRemoteCommand);
    ClickAt(Tree().m_hWnd, POINT{rect.left + 3, rect.CenterPoint().y}, Qt::RightButton);
    // After the box asks for a new login the session is of no more use, so the decoder leaves the
    // tree with its window, and its session ends. The wait allows for the removal coming after the
    // click has returned.
    ASSERT_TRUE(PumpUntil([&] { return Decoders().empty(); }));
    EXPECT_EQ(page_.Canvas().WindowCount(), 0);
    EXPECT_TRUE(PumpUntil([&] { return decoder_->SessionCount() == 0; }));
}

}  // namespace
