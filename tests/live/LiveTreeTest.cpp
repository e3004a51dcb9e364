// The live side panel end to end: its device and group trees in a host standing in for the
// main window, the live worker on the process-wide bus and simulated recorders over loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LiveTreeFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/OperationLog.h"
#include "live/TreePageRules.h"
#include "live/TreeText.h"
#include "threads/ThreadReaper.h"

namespace live_tree_test {
namespace {

using namespace tree_menu;

// Adds nothing to the fixture; it gives the suite its name.
class LiveTree : public LiveTreeFixture {};

// Sets the channel count and leaves the other recorder options at their defaults.
devsim::RecorderOptions Channels(int channels) {
    devsim::RecorderOptions options;
    options.channels = channels;
    return options;
}

// Lists the direct children in the order the tree shows them, without going deeper.
std::vector<std::string> Texts(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> texts;
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr;
         item = tree.GetNextSiblingItem(item)) {
        texts.emplace_back(tree.GetItemText(item));
    }
    return texts;
}

// Returns null when the menu has no such item. The pointer leads into the list passed in, so that
// list must stay alive while the result is used.
const ShellScript::MenuItemShown* Item(const std::vector<ShellScript::MenuItemShown>& items,
                                       UINT id) {
    for (const auto& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// A missing item also gives false, so a false result alone does not show that the item is there.
bool Grayed(const ShellScript::MenuItemShown* item) {
    return item != nullptr && (item->state & MF_GRAYED) != 0;
}

// ---- the tree ------------------------------------------------------------------------------

TEST_F(LiveTree, TreeShowsRegionsDevicesAndChannelsWithTheirDataAndImages) {
    // The regions nest: "floor" lies in "annex", which is a root beside the fixture's "site". The
    // recorder sits in "floor", so its channels are four levels down.
    CDeviceManager& registry = GetDeviceManager();
    const std::int32_t annex = registry.AddRegion(0, "annex");
    const std::int32_t floor = registry.AddRegion(annex, "floor");
    const std::int32_t hall = AddRecorder("hall", Channels(4), floor);
    // No simulated recorder belongs to this entry, so it stays offline and gives the tree its
    // second kind of device.
    const std::int32_t offline =
        registry.AddDevice(region_, "gone", "127.0.0.1", 1, "admin", "admin", 2, 0);
    ASSERT_NE(offline, 0);
    // Comes after the registry is filled, because the trees are built here; the poll inside then
    // gives "hall" its online image.
    OpenHost();

    CTreeCtrl& tree = List().Tree();
    // "site" was added in SetUp and so comes first. The null after "annex" shows that the nested
    // "floor" is not listed as a root as well.
    HTREEITEM first = tree.GetRootItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(first)), "site");
    HTREEITEM second = tree.GetNextSiblingItem(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(second)), "annex");
    EXPECT_EQ(tree.GetNextSiblingItem(second), nullptr);
    EXPECT_EQ(tree.GetItemData(second), static_cast<DWORD_PTR>(annex));
    HTREEITEM floorItem = tree.GetChildItem(second);
    EXPECT_EQ(tree.GetItemData(floorItem), static_cast<DWORD_PTR>(floor));
    HTREEITEM hallItem = tree.GetChildItem(floorItem);
    EXPECT_EQ(tree.GetItemData(hallItem), static_cast<DWORD_PTR>(hall));
    EXPECT_EQ(Texts(tree, hallItem),
              (std::vector<std::string>{"channel 01", "channel 02", "channel 03", "channel 04"}));
    // Counts from 0 as KeyOf does, while the labels start at 01: number 0 belongs to "channel 01".
    int number = 0;
    for (HTREEITEM channel = tree.GetChildItem(hallItem); channel != nullptr;
         channel = tree.GetNextSiblingItem(channel), ++number) {
        EXPECT_EQ(tree.GetItemData(channel), static_cast<DWORD_PTR>(KeyOf(hall, number)));
        EXPECT_EQ(List().ItemImage(channel), CListPage::kImageClosed);
        EXPECT_FALSE(List().IsMarked(channel));
    }
    struct Case {
        std::int32_t data;
        int image;
    } cases[] = {{region_, CListPage::kImageRegion},
                 {annex, CListPage::kImageRegion},
                 {floor, CListPage::kImageRegion},
                 {hall, CListPage::kImageOnline},
                 {offline, CListPage::kImageOffline}};
    // One lookup by item data serves regions and devices alike, since both keep their id there.
    for (const Case& c : cases) {
        EXPECT_EQ(ImageOf(List(), c.data), c.image) << c.data;
    }
    // The regions open as they get children; devices stay collapsed.
    EXPECT_NE(tree.GetItemState(second, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(tree.GetItemState(hallItem, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    // The period the page had chosen, saved by OpenHost before it put the timer off.
    EXPECT_EQ(pollPeriod_, 2000u);

    // A click tells the main window the device's type; an offline device has none (0).
    for (std::int32_t device : {hall, offline}) {
        HTREEITEM item = ItemOf(List(), device);
        const POINT at = LabelOf(List(), item);
        MouseMove(tree.m_hWnd, at);
        ClickAt(tree.m_hWnd, at);
        // Asked on a thread of its own: each answer before the next click.
        const std::size_t told = device == hall ? 1 : 2;
        // Waits for one message after the first device and two after the second, so the order of
        // the two answers is fixed and they can be checked by index.
        ASSERT_TRUE(PumpUntil([&] { return host_.Messages(WM_MAIN_DEVICE_TYPE).size() == told; }));
    }
    const auto types = host_.Messages(WM_MAIN_DEVICE_TYPE);
    EXPECT_EQ(types[0].wParam, 10u);
    EXPECT_EQ(types[0].lParam, hall);
    EXPECT_EQ(types[1].wParam, 0u);
    EXPECT_EQ(types[1].lParam, offline);

    // Enter and Esc never close the page.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        // A plain dialog takes Enter as OK and Esc as Cancel and closes; a page inside the panel
        // must swallow both.
        PressKey(tree.m_hWnd, key);
        Pump();
        EXPECT_TRUE(List().IsWindowVisible()) << key;
        EXPECT_TRUE(Sheet().IsWindowVisible()) << key;
    }
}

// The device type is asked on a thread of its own: an answer that comes after a later click's
// is not told, so the type the main window keeps is the last clicked device's.
TEST_F(LiveTree, AnAnswerOvertakenByALaterClickIsNotTold) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    const std::int32_t offline =
        GetDeviceManager().AddDevice(region_, "gone", "127.0.0.1", 1, "admin", "admin", 2, 0);
    ASSERT_NE(offline, 0);
    OpenHost();
    CTreeCtrl& tree = List().Tree();
    // Returns nothing, so ASSERT may be used in it; a failure there leaves the lambda but not the
    // test.
    const auto click = [&](std::int32_t device) {
        HTREEITEM item = ItemOf(List(), device);
        ASSERT_NE(item, nullptr);
        const POINT at = LabelOf(List(), item);
        MouseMove(tree.m_hWnd, at);
        ClickAt(tree.m_hWnd, at);
    };
    // The recorder takes the stall between two reads: wait until it holds its connection.
    Recorder(0).SetStalled(true);
    ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
    click(hall);  // its answer waits for the recorder
    click(offline);
    // The recorder still holds back the answer for "hall", so the one message that arrives belongs
    // to the offline device.
    ASSERT_TRUE(PumpUntil([&] { return host_.Messages(WM_MAIN_DEVICE_TYPE).size() == 1; }));
    Recorder(0).SetStalled(false);
    // The recorder's late answer has come back to its thread, which has ended.
    ASSERT_TRUE(PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
    // The thread has ended, but a message it posted could still be in the queue. Pumping first
    // lets it arrive, so a count of one really means the late answer was dropped.
    Pump();
    const auto types = host_.Messages(WM_MAIN_DEVICE_TYPE);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].wParam, 0u);
    EXPECT_EQ(types[0].lParam, offline);
}

TEST_F(LiveTree, ThePollSkipsADeviceTheTreeDoesNotShowYet) {
    const std::int32_t hall = AddRecorder("hall", Channels(1));
    // Without the first poll "hall" keeps its offline image although it is logged in, so the
    // change further down can be credited to the poll under test.
    OpenHost(false);
    // Listed before "hall" (a region comes before its parent's devices), not in the tree.
    const std::int32_t annex = GetDeviceManager().AddRegion(region_, "annex");
    // The trees are not refreshed, so the registry now lists a device with no item. The poll meets
    // it before "hall" and has to go on past it.
    ASSERT_NE(GetDeviceManager().AddDevice(annex, "new", "127.0.0.1", 1, "admin", "admin", 1, 0),
              0);
    ASSERT_EQ(ImageOf(List(), hall), CListPage::kImageOffline);
    List().PollDevices();
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageOnline);
}

// The field size includes the ending zero. The euro sign takes three bytes, so "ab" plus the sign
// needs 6: a field of 6 holds it, while a field of 5 has room for 4 bytes and is cut back to "ab".
// In the last case two three-byte characters meet 5 usable bytes, and one is kept.
TEST(LiveTreeText, NamesAreCutAtACharacterBoundaryAndAlwaysEnd) {
    struct Case {
        std::string text;
        std::size_t field;
        std::string kept;
    } cases[] = {
        {"hall", 8, "hall"},
        {"abcdefgh", 8, "abcdefg"},
        {"ab\xE2\x82\xAC", 6, "ab\xE2\x82\xAC"},  // the euro sign fits whole
        {"ab\xE2\x82\xAC", 5, "ab"},              // not in half
        {"\xE5\xA4\xA7\xE5\x8E\x85", 6, "\xE5\xA4\xA7"},
    };
    for (const Case& c : cases) {
        char field[16];
        // Filled with a visible letter, so a zero found later must have been written by the copy.
        std::memset(field, 'x', sizeof(field));
        CopyTextField(field, c.field, c.text);
        EXPECT_EQ(FieldText(field, c.field), c.kept) << c.text;
        // The last byte has to be zero for short texts too: "hall" in a field of 8 ends at byte 4,
        // yet byte 7 is checked.
        EXPECT_EQ(field[c.field - 1], '\0') << c.text;
    }
}

// ---- opening and closing -------------------------------------------------------------------

TEST_F(LiveTree, DoubleClickOpensTheSubStreamInTheSelectedWindow) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    const std::int32_t key = KeyOf(hall, 1);
    HTREEITEM item = ItemOf(List(), key);
    // Devices start collapsed, so the channel's label has to be brought into view before it can be
    // clicked.
    List().Tree().Expand(List().Tree().GetParentItem(item), TVE_EXPAND);
    // The selected window, not the channel number, decides where the stream goes: channel index 1
    // lands in window 2.
    GetSelectedWindow().SetIndex(2);

    DoubleClick(List(), item);
    EXPECT_EQ(List().WindowItem(2), item);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageShown);
    // 1 is the sub stream and 0 the main stream, as the stream commands further down show.
    EXPECT_EQ(StreamKind(key), 1);
    EXPECT_EQ(Port(2).deviceId, static_cast<std::uint32_t>(hall));
    EXPECT_EQ(Port(2).channel, 1);
    EXPECT_NE(Port(2).stream, 0);
    // Opening the first channel also arms the device, and that row is written before the one for
    // the channel.
    EXPECT_EQ(LogRows(LOG_OP_LIVE),
              (std::vector<std::string>{"Device[hall]: Alarm On",
                                        "Device[hall] Channel[channel 02]: Live"}));
    EXPECT_FALSE(host_.Messages(WM_MAIN_SHOW_PTZ_TAB).empty());
    // This message arrives later than the click, so the test pumps until it is there.
    ASSERT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty(); }));
    ASSERT_EQ(host_.Messages(WM_MAIN_ARM_DEVICE).size(), 1u);
    EXPECT_EQ(host_.Messages(WM_MAIN_ARM_DEVICE)[0].wParam, static_cast<WPARAM>(hall));
    EXPECT_EQ(Sheet().Bindings(), (std::map<std::int32_t, std::int32_t>{{2, key}}));

    // A shown channel is left alone; so are a device and a region.
    GetSelectedWindow().SetIndex(3);
    // Window 3 is selected now, yet the channel stays in window 2: a second double click neither
    // moves nor duplicates it.
    DoubleClick(List(), item);
    DoubleClick(List(), ItemOf(List(), hall));
    EXPECT_EQ(Sheet().Bindings(), (std::map<std::int32_t, std::int32_t>{{2, key}}));
    // Still the two rows from the first opening, so the ignored clicks logged nothing.
    EXPECT_EQ(LogRows(LOG_OP_LIVE).size(), 2u);
}

TEST_F(LiveTree, RefusedOpensLeaveTheirWindowsEmptyAndOnlyNotConnectedEndsOpenAll) {
    // With one stream allowed, the first channel opens and the other three are refused.
    devsim::RecorderOptions narrow = Channels(4);
    narrow.maxStreams = 1;
    const std::int32_t hall = AddRecorder("hall", narrow);
    const std::int32_t yard = AddRecorder("yard", Channels(2));
    OpenHost();

    // A recorder without a free stream refuses silently: the loop goes on.
    GetSelectedWindow().SetIndex(0);
    Menu(List(), ItemOf(List(), hall), ID_OPEN_ALL);
    // Only the opened channel is bound; a refused one takes no window and keeps its closed image.
    EXPECT_EQ(Sheet().Bindings(), (std::map<std::int32_t, std::int32_t>{{0, KeyOf(hall, 0)}}));
    for (int channel = 1; channel < 4; ++channel) {
        EXPECT_EQ(ImageOf(List(), KeyOf(hall, channel)), CListPage::kImageClosed);
    }
    ASSERT_FALSE(LogRows(LOG_OP_LIVE).empty());
    // One row stands for the whole device, even though three of its four channels were refused.
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[hall]: Live");
    EXPECT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty(); }));

    // A recorder gone since the last poll: "not connected" once, and the loop ends there.
    Recorder(1).SetRefuseLogins(true);
    // Logins were refused beforehand, so the automatic login cannot bring the device back after
    // the connection is dropped.
    Recorder(1).Inject(devsim::Fault::Drop, devsim::ConnectionKind::Control);
    ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(yard) == 0; }, 30000));
    // No poll has run since the drop, so the tree still shows the device as online and offers Open
    // All.
    ASSERT_EQ(ImageOf(List(), yard), CListPage::kImageOnline);
    const std::size_t rows = LogRows(LOG_OP_LIVE).size();
    GetSelectedWindow().SetIndex(1);
    // One answer is queued for a device with two channels: a loop that went on after the first
    // failure would bring a second box with no answer waiting.
    modal.AnswerBox(IDOK, "The device is not connected!");
    Menu(List(), ItemOf(List(), yard), ID_OPEN_ALL);
    // The one binding is the channel of "hall" in window 0, and the failed command wrote no row.
    EXPECT_EQ(Sheet().Bindings().size(), 1u);
    EXPECT_EQ(LogRows(LOG_OP_LIVE).size(), rows);

    // A double click answered 1 shows the message and leaves the window empty.
    modal.AnswerBox(IDOK, "The device is not connected!");
    DoubleClick(List(), ItemOf(List(), KeyOf(yard, 1)));
    EXPECT_EQ(List().WindowItem(1), nullptr);
    EXPECT_EQ(ImageOf(List(), KeyOf(yard, 1)), CListPage::kImageClosed);
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(LiveTree, OpenAllFromWindow120WrapsToWindowZeroAfterEmptyingItsWindows) {
    const std::int32_t small = AddRecorder("small", Channels(4));
    const std::int32_t big = AddRecorder("big", Channels(16));
    OpenHost();
    // Puts two channels into windows 0 and 1, which the wrapped sequence will reach later.
    for (int channel = 0; channel < 2; ++channel) {
        GetSelectedWindow().SetIndex(channel);
        DoubleClick(List(), ItemOf(List(), KeyOf(small, channel)));
    }
    ASSERT_EQ(Sheet().Bindings().size(), 2u);
    // Drops the messages from these openings, so the closing messages checked below come from Open
    // All.
    host_.messages.clear();

    GetSelectedWindow().SetIndex(120);
    Menu(List(), ItemOf(List(), big), ID_OPEN_ALL);
    // Sixteen windows from 120 are 120 to 127 and then 0 to 7. Index 8 is therefore window 0, and
    // it gets the channel with index 8.
    const std::vector<std::int32_t> windows = OpenAllWindows(120, 16);
    std::map<std::int32_t, std::int32_t> expected;
    for (int channel = 0; channel < 16; ++channel) {
        expected[windows[static_cast<std::size_t>(channel)]] = KeyOf(big, channel);
    }
    EXPECT_EQ(Sheet().Bindings(), expected);
    EXPECT_EQ(windows.front(), 120);
    EXPECT_EQ(windows[8], 0);
    EXPECT_EQ(windows.back(), 7);
    EXPECT_EQ(Port(0).deviceId, static_cast<std::uint32_t>(big));
    EXPECT_EQ(Port(0).channel, 8);
    // Both channels lost their windows to the new device. The worker must have closed their
    // streams too, not just the tree its images.
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(ImageOf(List(), KeyOf(small, channel)), CListPage::kImageClosed);
        EXPECT_EQ(StreamKind(KeyOf(small, channel)), -1);
    }
    // The emptied windows were reported before anything was opened in them.
    ASSERT_TRUE(PumpUntil([&] { return host_.Messages(WM_MAIN_WINDOWS_CLOSED).size() >= 2; }));
    // The window number is sent plus one: windows 0 and 1 arrive as 1 and 2.
    EXPECT_EQ(host_.Messages(WM_MAIN_WINDOWS_CLOSED)[0].wParam, 1u);
    EXPECT_EQ(host_.Messages(WM_MAIN_WINDOWS_CLOSED)[1].wParam, 2u);
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[big]: Live");

    // Close All of a device with nothing shown still writes its row.
    Menu(List(), ItemOf(List(), small), ID_CLOSE_ALL);
    // The row records the command, not its effect: "small" had nothing open any more, and the
    // other device's windows stay as they were.
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[small]: Close Preview");
    EXPECT_EQ(Sheet().Bindings(), expected);
}

TEST_F(LiveTree, DroppingADeviceOpensItsChannelsFromTheDropWindow) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    // Outside the video area nothing happens.
    DragTo(List(), ItemOf(List(), hall), POINT{kAreaLeft - 100, kAreaTop + 10});
    // The drop point has x 140, which lies over the panel. The drag must also have ended, or the
    // next one would start from a stale state.
    EXPECT_TRUE(Sheet().Bindings().empty());
    EXPECT_FALSE(List().Dragging());

    // The drop selects the window under the pointer, and the four channels fill windows 1 to 4 in
    // channel order.
    DragTo(List(), ItemOf(List(), hall), WindowCentre(1));
    EXPECT_EQ(GetSelectedWindow().GetIndex(), 1);
    EXPECT_EQ(
        Sheet().Bindings(),
        (std::map<std::int32_t, std::int32_t>{
            {1, KeyOf(hall, 0)}, {2, KeyOf(hall, 1)}, {3, KeyOf(hall, 2)}, {4, KeyOf(hall, 3)}}));
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[hall]: Live");
    // A shown channel is not dragged.
    DragTo(List(), ItemOf(List(), KeyOf(hall, 0)), WindowCentre(0));
    // Window 0 was free, so it stays empty only because the drag of a channel already shown did
    // not start.
    EXPECT_EQ(List().WindowItem(0), nullptr);
}

// ---- menus ---------------------------------------------------------------------------------

TEST_F(LiveTree, ChannelMenuFollowsTheImageAndMarksTheOpenStream) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    const std::int32_t key = KeyOf(hall, 0);
    HTREEITEM item = ItemOf(List(), key);

    // What the menu should show in one state: the two texts that change, and which items are gray.
    // `othersGrayed` covers recording and both stream items.
    struct Look {
        const char* open;
        bool openGrayed;
        const char* record;
        bool othersGrayed;
    };
    // Opens the menu and dismisses it, so looking does not change the state. The items are
    // returned for the check marks, which differ between the states.
    auto check = [&](const Look& look,
                     const char* when) -> std::vector<ShellScript::MenuItemShown> {
        const auto items = Menu(List(), item);
        // Stops here when no menu came, because the item lookups below would give null. The lambda
        // returns a value, so it reports with ADD_FAILURE and not ASSERT.
        if (items.empty()) {
            ADD_FAILURE() << "no menu when " << when;
            return items;
        }
        EXPECT_EQ(Item(items, ID_CHANNEL_OPEN)->text, look.open) << when;
        EXPECT_EQ(Grayed(Item(items, ID_CHANNEL_OPEN)), look.openGrayed) << when;
        EXPECT_EQ(Item(items, ID_RECORD_TOGGLE)->text, look.record) << when;
        for (UINT id : {ID_RECORD_TOGGLE, ID_STREAM_MAIN, ID_STREAM_SUB}) {
            EXPECT_EQ(Grayed(Item(items, id)), look.othersGrayed) << when << " " << id;
        }
        return items;
    };
    auto closed = check({"Open", false, "Start Record", true}, "closed");
    // A closed channel has no stream, so the sub stream item carries no check mark.
    EXPECT_EQ(Item(closed, ID_STREAM_SUB)->state & MF_CHECKED, 0u);

    GetSelectedWindow().SetIndex(0);
    // Opened without naming a stream, the channel gets the sub stream, as the check mark shows.
    Menu(List(), item, ID_CHANNEL_OPEN);
    auto shown = check({"Close", false, "Start Record", false}, "shown");
    EXPECT_NE(Item(shown, ID_STREAM_SUB)->state & MF_CHECKED, 0u);
    EXPECT_EQ(Item(shown, ID_STREAM_MAIN)->state & MF_CHECKED, 0u);

    Menu(List(), item, ID_RECORD_TOGGLE);
    ASSERT_EQ(List().ItemImage(item), CListPage::kImageRecorded);
    // While it records, the channel cannot be closed from the menu; the recording has to be
    // stopped first.
    check({"Close", true, "Stop Record", false}, "recorded");

    // Regions and offline devices have no menu.
    const std::int32_t gone =
        GetDeviceManager().AddDevice(region_, "gone", "127.0.0.1", 1, "admin", "admin", 1, 0);
    // The new device appears in the tree only after this refresh, and it is offline.
    Sheet().RefreshTrees();
    // No menu answer is queued for these two clicks, so the lists come back empty when no menu
    // appears.
    EXPECT_TRUE(Menu(List(), ItemOf(List(), region_), 0, false).empty());
    EXPECT_TRUE(Menu(List(), ItemOf(List(), gone), 0, false).empty());
    EXPECT_TRUE(shell.Problems().empty());
}

TEST_F(LiveTree, StreamCommandsSwitchTheWorkersStreamAndSkipTheCurrentOne) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    const std::int32_t key = KeyOf(hall, 0);
    HTREEITEM item = ItemOf(List(), key);
    GetSelectedWindow().SetIndex(0);
    Menu(List(), item, ID_CHANNEL_OPEN);
    ASSERT_EQ(StreamKind(key), 1);
    // The row count from here on shows whether a command did something: a skipped one must leave
    // it unchanged.
    const std::size_t rows = LogRows(LOG_OP_LIVE).size();

    Menu(List(), item, ID_STREAM_SUB);  // already on the sub stream: nothing is sent
    EXPECT_EQ(LogRows(LOG_OP_LIVE).size(), rows);
    // The worker changes the stream while the window keeps its channel, so the binding checked
    // below is the same item as before.
    Menu(List(), item, ID_STREAM_MAIN);
    EXPECT_EQ(StreamKind(key), 0);
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[hall] Channel[channel 01]: Master Stream");
    EXPECT_EQ(List().WindowItem(0), item);

    // All to sub stream: the one on the main stream is switched, the other is skipped.
    GetSelectedWindow().SetIndex(1);
    // This channel opens on the sub stream, so the next command finds one channel to switch and
    // one that is already right.
    Menu(List(), ItemOf(List(), KeyOf(hall, 1)), ID_CHANNEL_OPEN);
    Menu(List(), ItemOf(List(), hall), ID_ALL_SUB_STREAM);
    // Both end on the sub stream, and the log has one row for the device, not one for each
    // channel.
    EXPECT_EQ(StreamKind(key), 1);
    EXPECT_EQ(StreamKind(KeyOf(hall, 1)), 1);
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Device[hall]: All to sub stream");
    const std::size_t before = LogRows(LOG_OP_LIVE).size();
    Menu(List(), ItemOf(List(), hall), ID_ALL_SUB_STREAM);  // nothing to switch: no row
    EXPECT_EQ(LogRows(LOG_OP_LIVE).size(), before);

    // The recorder is gone: the new stream and the old one both fail, so the window counts
    // as closed instead of showing a channel nobody streams.
    Recorder(0).SetRefuseLogins(true);
    Recorder(0).Inject(devsim::Fault::Drop, devsim::ConnectionKind::Control);
    ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(hall) == 0; }, 30000));
    // Clears the earlier messages, so that the closing reported below can only come from the
    // failed switch.
    host_.messages.clear();
    modal.AnswerBox(IDOK, "The device is not connected!");
    // The switch needs a new stream, which the lost recorder cannot give. One box is expected,
    // after which the tree, the worker and the host must agree that window 0 is empty.
    Menu(List(), item, ID_STREAM_MAIN);
    EXPECT_EQ(List().WindowItem(0), nullptr);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageClosed);
    EXPECT_EQ(StreamKind(key), -1);
    ASSERT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_WINDOWS_CLOSED).empty(); }));
    // Window 0, sent plus one.
    EXPECT_EQ(host_.Messages(WM_MAIN_WINDOWS_CLOSED)[0].wParam, 1u);
    EXPECT_FALSE(host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty());
    EXPECT_TRUE(modal.Problems().empty());
}

// ---- recording -----------------------------------------------------------------------------

TEST_F(LiveTree, RecordNeedsFiveHundredMegabytesAndMarksTheItem) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    HTREEITEM item = ItemOf(List(), KeyOf(hall, 2));
    GetSelectedWindow().SetIndex(0);
    Menu(List(), item, ID_CHANNEL_OPEN);

    // Settings that cannot be read: the main window has said so, nothing is recorded.
    host_.foldersReadable = false;
    // The folders are read before the free space is checked, so a failed read ends the command
    // with no warning from the page and the image unchanged.
    Menu(List(), item, ID_RECORD_TOGGLE);
    EXPECT_EQ(host_.folderReads, 1);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageShown);
    host_.foldersReadable = true;

    // One megabyte below the 500 the page asks for, so the host reports low space and the warning
    // appears.
    host_.freeMegabytes = 499;
    controls::test::AnswerWarning(modal, IDOK, "Disk space is insufficient");
    Menu(List(), item, ID_RECORD_TOGGLE);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageShown);
    EXPECT_EQ(List().RecordingCount(), 0);
    // The space is asked for the folder the recording would go to, as given by the host's
    // settings.
    EXPECT_EQ(host_.spaceAskedFor, host_.folders.recordFolder);

    // Exactly the limit: 500 is not less than 500, so recording starts.
    host_.freeMegabytes = 500;
    Menu(List(), item, ID_RECORD_TOGGLE);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageRecorded);
    EXPECT_TRUE(List().IsMarked(item));
    EXPECT_EQ(List().RecordingCount(), 1);
    // The sheet's answer comes from its pages and must agree with the list page's count.
    EXPECT_EQ(Sheet().IsRecording(), 1);
    // A single row: the two refused attempts before it logged nothing.
    EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
              (std::vector<std::string>{"Device[hall] Channel[channel 03]: Start Record"}));

    // The same command stops a running recording. The channel falls back to the shown image, since
    // its stream goes on.
    Menu(List(), item, ID_RECORD_TOGGLE);
    EXPECT_EQ(List().ItemImage(item), CListPage::kImageShown);
    EXPECT_EQ(List().RecordingCount(), 0);
    EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD).back(), "Device[hall] Channel[channel 03]: Stop Record");
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(LiveTree, OpeningOverARecordedChannelAsksAndAFailedStopEndsTheCommand) {
    // Both channels are used in window 0, so opening the second has to push out the first while it
    // records.
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    HTREEITEM recorded = ItemOf(List(), KeyOf(hall, 0));
    HTREEITEM other = ItemOf(List(), KeyOf(hall, 1));
    GetSelectedWindow().SetIndex(0);
    Menu(List(), recorded, ID_CHANNEL_OPEN);
    Menu(List(), recorded, ID_RECORD_TOGGLE);
    ASSERT_EQ(List().RecordingCount(), 1);

    // Cancel changes nothing.
    controls::test::AnswerMessageBox(modal, IDCANCEL, "Recording");
    // After Cancel the old channel keeps its window, its image and its recording.
    Menu(List(), other, ID_CHANNEL_OPEN);
    EXPECT_EQ(List().WindowItem(0), recorded);
    EXPECT_EQ(List().ItemImage(recorded), CListPage::kImageRecorded);
    EXPECT_EQ(List().RecordingCount(), 1);

    // OK stops the recording, closes the channel and opens the other.
    controls::test::AnswerMessageBox(modal, IDOK, "Recording");
    Menu(List(), other, ID_CHANNEL_OPEN);
    // The order matters here: the recording stops, the old stream closes, and then the window
    // takes the new channel. The worker no longer has a stream for the old one.
    EXPECT_EQ(List().WindowItem(0), other);
    EXPECT_EQ(List().ItemImage(recorded), CListPage::kImageClosed);
    EXPECT_FALSE(List().IsMarked(recorded));
    EXPECT_EQ(List().RecordingCount(), 0);
    EXPECT_EQ(StreamKind(KeyOf(hall, 0)), -1);

    // A mark the worker knows nothing of: the stop fails and the command ends there.
    Sheet().SetChannelRecordState(KeyOf(hall, 1), 1);
    // The boxes come in this order: the question is answered with OK, and then the warning reports
    // the failed stop.
    controls::test::AnswerMessageBox(modal, IDOK, "Recording");
    controls::test::AnswerWarning(modal, IDOK, "Stop record failed!");
    Menu(List(), recorded, ID_CHANNEL_OPEN);
    // The failed stop leaves everything in place: window 0 keeps its channel, the worker still
    // streams it, and the requested channel stays closed.
    EXPECT_EQ(List().WindowItem(0), other);
    EXPECT_EQ(List().ItemImage(recorded), CListPage::kImageClosed);
    EXPECT_EQ(StreamKind(KeyOf(hall, 1)), 1);
    EXPECT_TRUE(modal.Problems().empty());
}

// ---- arming and talk -----------------------------------------------------------------------

TEST_F(LiveTree, DisarmingKeepsOpeningFromArmingAgain) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    HTREEITEM device = ItemOf(List(), hall);

    // The device has not been armed yet, so the command sends the host nothing.
    Menu(List(), device, ID_DISARM);  // never armed: nothing
    EXPECT_TRUE(host_.Messages(WM_MAIN_ARM_DEVICE).empty());
    auto items = Menu(List(), device);
    // Arm and Disarm exclude each other: whichever matches the present state is gray.
    EXPECT_FALSE(Grayed(Item(items, ID_ARM)));
    EXPECT_TRUE(Grayed(Item(items, ID_DISARM)));

    Menu(List(), device, ID_ARM);
    items = Menu(List(), device);
    EXPECT_TRUE(Grayed(Item(items, ID_ARM)));
    EXPECT_FALSE(Grayed(Item(items, ID_DISARM)));
    Menu(List(), device, ID_DISARM);
    // The messages can arrive after the menu closes. The size is asserted below, so a timeout here
    // still fails the test.
    PumpUntil([&] { return host_.Messages(WM_MAIN_ARM_DEVICE).size() == 2; });
    const auto arms = host_.Messages(WM_MAIN_ARM_DEVICE);
    ASSERT_EQ(arms.size(), 2u);
    // lParam 0 means arm and 1 means disarm.
    EXPECT_EQ(arms[0].lParam, 0);
    EXPECT_EQ(arms[1].lParam, 1);

    GetSelectedWindow().SetIndex(0);
    // Opening a channel arms its device if nobody has decided otherwise. After a disarm by hand it
    // must not, so the count stays at two.
    DoubleClick(List(), ItemOf(List(), KeyOf(hall, 0)));
    ASSERT_EQ(List().WindowItem(0), ItemOf(List(), KeyOf(hall, 0)));
    Pump();
    EXPECT_EQ(host_.Messages(WM_MAIN_ARM_DEVICE).size(), 2u);
    // There is one "Alarm On", from the menu; the opening adds just its own row.
    EXPECT_EQ(LogRows(LOG_OP_LIVE),
              (std::vector<std::string>{"Device[hall]: Alarm On", "Device[hall]: Alarm Off",
                                        "Device[hall] Channel[channel 01]: Live"}));
}

TEST_F(LiveTree, AFailedTalkStartLeavesTheAudioSourceAlone) {
    const std::int32_t hall = AddRecorder("hall", Channels(1));
    OpenHost();
    // Gone since the last poll: the tree still offers the talk, the recorder cannot take it.
    Recorder(0).SetRefuseLogins(true);
    Recorder(0).Inject(devsim::Fault::Drop, devsim::ConnectionKind::Control);
    ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(hall) == 0; }, 30000));
    controls::test::AnswerMessageBox(modal, IDOK, "Start talkback failed!");
    Menu(List(), ItemOf(List(), hall), ID_TALK);
    Pump();
    // The image stays online because no poll has run since the drop, and the host is not asked to
    // change the sound, as no talk began.
    EXPECT_FALSE(List().TalkRunning());
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageOnline);
    EXPECT_TRUE(host_.Messages(WM_MAIN_AUDIO_SOURCE).empty());
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(LiveTree, TalkMarksItsDeviceAndGraysStopOnTheOthers) {
    devsim::RecorderOptions options = Channels(1);
    // Two devices are needed, since the menu of one depends on a talk running on the other.
    const std::int32_t hall = AddRecorder("hall", options);
    const std::int32_t yard = AddRecorder("yard", options);
    OpenHost();

    Menu(List(), ItemOf(List(), hall), ID_TALK);
    ASSERT_TRUE(List().TalkRunning());
    EXPECT_EQ(List().TalkDevice(), hall);
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageTalking);
    ASSERT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_AUDIO_SOURCE).empty(); }));
    // 2 selects the talk as the sound source; the poll test below sees 1 when the sound goes back
    // to live.
    EXPECT_EQ(host_.Messages(WM_MAIN_AUDIO_SOURCE)[0].wParam, 2u);

    auto other = Menu(List(), ItemOf(List(), yard));
    // One talk runs at a time, so the other device shows the stop text too, but grayed: it can be
    // stopped only from its own device.
    EXPECT_EQ(Item(other, ID_TALK)->text, "Stop Talkback");
    EXPECT_TRUE(Grayed(Item(other, ID_TALK)));
    auto own = Menu(List(), ItemOf(List(), hall));
    EXPECT_FALSE(Grayed(Item(own, ID_TALK)));

    // Ends the talk from outside the menu. The host gets no second source message, so the count
    // below stays at one.
    Sheet().StopTalk();
    EXPECT_FALSE(List().TalkRunning());
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageOnline);
    Pump();
    EXPECT_EQ(host_.Messages(WM_MAIN_AUDIO_SOURCE).size(), 1u);
    // With the talk over, the other device offers to start one again.
    EXPECT_EQ(Item(Menu(List(), ItemOf(List(), yard)), ID_TALK)->text, "Start Talkback");
}

// ---- the state poll ------------------------------------------------------------------------

TEST_F(LiveTree, ARecorderThatDropsOffShowsNetworkBreakAndRecordsAgainWhenBack) {
    CORVANE::CORVANE_SetReconnect(100, 1);
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    const std::int32_t yard = AddRecorder("yard", Channels(1));
    OpenHost();
    HTREEITEM first = ItemOf(List(), KeyOf(hall, 0));
    HTREEITEM second = ItemOf(List(), KeyOf(hall, 1));
    GetSelectedWindow().SetIndex(0);
    Menu(List(), first, ID_CHANNEL_OPEN);
    GetSelectedWindow().SetIndex(1);
    Menu(List(), second, ID_CHANNEL_OPEN);
    // One of the two shown channels records, so the poll has both a plain window and a recording
    // to deal with.
    Menu(List(), second, ID_RECORD_TOGGLE);
    ASSERT_EQ(List().ItemImage(second), CListPage::kImageRecorded);
    // The talk runs on the second recorder, which shows no channel; that keeps the two kinds of
    // loss apart.
    Menu(List(), ItemOf(List(), yard), ID_TALK);
    ASSERT_TRUE(List().TalkRunning());

    for (std::size_t r : {0u, 1u}) {
        Recorder(r).SetRefuseLogins(true);
        Recorder(r).Inject(devsim::Fault::Drop, devsim::ConnectionKind::Control);
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            return GetDeviceManager().GetDeviceStatus(hall) == 0 &&
                   GetDeviceManager().GetDeviceStatus(yard) == 0;
        },
        30000));
    // Clears the messages of the set-up, so the counts below belong to this poll.
    host_.messages.clear();
    List().PollDevices();
    Pump();
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageOffline);
    // The item keeps its recorded image and its mark while the device is away. They tell the later
    // poll which recordings to start again.
    EXPECT_EQ(List().ItemImage(second), CListPage::kImageRecorded);
    EXPECT_TRUE(List().IsMarked(second));
    EXPECT_EQ(List().RecordingCount(), 1);
    const auto breaks = host_.Messages(WM_MAIN_NETWORK_BREAK);
    // One message for each shown window of the device. Here the windows are sent from 0, unlike
    // the closing message, and lParam carries the device.
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].wParam, 0u);
    EXPECT_EQ(breaks[1].wParam, 1u);
    EXPECT_EQ(breaks[0].lParam, hall);
    // The talk device: the talk ends and the sound goes back to live, without breaks.
    EXPECT_FALSE(List().TalkRunning());
    EXPECT_EQ(ImageOf(List(), yard), CListPage::kImageOffline);
    ASSERT_EQ(host_.Messages(WM_MAIN_AUDIO_SOURCE).size(), 1u);
    // 1 puts the sound back to live.
    EXPECT_EQ(host_.Messages(WM_MAIN_AUDIO_SOURCE)[0].wParam, 1u);

    host_.messages.clear();
    // The break is told again for both windows at the next poll, although the device already has
    // its offline image.
    List().PollDevices();
    Pump();
    EXPECT_EQ(host_.Messages(WM_MAIN_NETWORK_BREAK).size(), 2u);

    // Hidden (the group tab active), the page does nothing at its tick.
    host_.messages.clear();
    List().ShowWindow(SW_HIDE);
    // Runs the page's own timer tick, which checks that the page is visible, where a direct
    // PollDevices call would not show that.
    ASSERT_TRUE(FireTimer(List().m_hWnd, CListPage::kPollTimer));
    Pump();
    EXPECT_TRUE(host_.Messages(WM_MAIN_NETWORK_BREAK).empty());
    List().ShowWindow(SW_SHOW);

    // Only the first recorder comes back; the second stays away to the end.
    Recorder(0).SetRefuseLogins(false);
    ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetDeviceStatus(hall) != 0; }, 30000));
    host_.messages.clear();
    // The page is visible again, so this tick does its work: the device turns online and the break
    // messages stop.
    ASSERT_TRUE(FireTimer(List().m_hWnd, CListPage::kPollTimer));
    Pump();
    EXPECT_EQ(ImageOf(List(), hall), CListPage::kImageOnline);
    EXPECT_TRUE(host_.Messages(WM_MAIN_NETWORK_BREAK).empty());
    // One recording was restarted, so the folders were read once, through the read that shows the
    // user nothing.
    EXPECT_EQ(host_.quietFolderReads, 1);
    EXPECT_EQ(List().WindowItem(1), second);
    // The recording runs again: stopping it now succeeds.
    GetSelectedWindow().SetIndex(1);
    // Stopping a recording the worker does not have would bring a warning box. None is scripted,
    // so a clean end shows that it was really running.
    Menu(List(), second, ID_RECORD_TOGGLE);
    EXPECT_EQ(List().ItemImage(second), CListPage::kImageShown);
    EXPECT_TRUE(modal.Problems().empty());
}

// The decision for one device, checked without windows. A device coming back starts its recordings
// and goes online; one lost while online stops them, and marks a break only if a channel is shown;
// one lost while talking ends the talk and nothing else.
TEST(LivePoll, OneStepPerDevice) {
    struct Case {
        PollDeviceImage image;
        bool online;
        bool shown;
        // The expected flags, in the order start recordings, stop recordings, stop the talk, mark
        // a break, clear a break.
        bool start, stop, talk, mark, clear;
        PollDeviceImage next;
    } cases[] = {
        {PollDeviceImage::Offline, true, true, true, false, false, false, true,
         PollDeviceImage::Online},
        {PollDeviceImage::Online, true, true, false, false, false, false, true,
         PollDeviceImage::Online},
        {PollDeviceImage::Talking, true, false, false, false, false, false, true,
         PollDeviceImage::Talking},
        {PollDeviceImage::Online, false, true, false, true, false, true, false,
         PollDeviceImage::Offline},
        {PollDeviceImage::Online, false, false, false, true, false, false, false,
         PollDeviceImage::Offline},
        {PollDeviceImage::Talking, false, true, false, false, true, false, false,
         PollDeviceImage::Offline},
        {PollDeviceImage::Offline, false, true, false, false, false, false, false,
         PollDeviceImage::Offline},
    };
    for (const Case& c : cases) {
        const PollStep step = PollDevice(c.image, c.online, c.shown);
        // The distance from the start of the table is the row number, printed when a check fails.
        const int at = static_cast<int>(&c - cases);
        EXPECT_EQ(step.startRecordings, c.start) << at;
        EXPECT_EQ(step.stopRecordings, c.stop) << at;
        EXPECT_EQ(step.stopTalk, c.talk) << at;
        EXPECT_EQ(step.markBreak, c.mark) << at;
        EXPECT_EQ(step.clearBreak, c.clear) << at;
        EXPECT_EQ(step.image, c.next) << at;
    }
}

TEST(LiveOpenAll, WindowSequenceWrapsAfterTheLastPort) {
    // There are 128 windows, so four from 126 are 126, 127, 0 and 1.
    EXPECT_EQ(OpenAllWindows(126, 4), (std::vector<std::int32_t>{126, 127, 0, 1}));
    EXPECT_EQ(OpenAllWindows(0, 3), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_TRUE(OpenAllWindows(5, 0).empty());
    // More channels than windows come back to windows already filled.
    const std::vector<std::int32_t> many = OpenAllWindows(0, 130);
    // The sequence goes on past a full round: entry 128 is window 0 again, the same as entry 0.
    EXPECT_EQ(many[128], 0);
}

// ---- rebuilding ----------------------------------------------------------------------------

TEST_F(LiveTree, RefreshAfterARenameKeepsBindingsAndMarksAndADeletedChannelLosesItsOwn) {
    // One device will be renamed and the other deleted, both with a recording running, so the
    // refresh has to treat them differently.
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    const std::int32_t yard = AddRecorder("yard", Channels(1));
    OpenHost();
    GetSelectedWindow().SetIndex(0);
    Menu(List(), ItemOf(List(), KeyOf(hall, 0)), ID_CHANNEL_OPEN);
    Menu(List(), ItemOf(List(), KeyOf(hall, 0)), ID_RECORD_TOGGLE);
    GetSelectedWindow().SetIndex(1);
    Menu(List(), ItemOf(List(), KeyOf(yard, 0)), ID_CHANNEL_OPEN);
    Menu(List(), ItemOf(List(), KeyOf(yard, 0)), ID_RECORD_TOGGLE);
    ASSERT_EQ(List().RecordingCount(), 2);
    // Saved now, because the key can no longer be looked up once the device is deleted.
    const std::int32_t yardKey = KeyOf(yard, 0);

    // Changes the name under the same id, so the channel keys that tie items to windows stay
    // valid.
    ASSERT_TRUE(GetDeviceManager().ModifyDevice(hall, "lobby", "127.0.0.1", Recorder(0).Port(),
                                                "admin", "admin"));
    ASSERT_TRUE(GetDeviceManager().DeleteDevice(yard));
    Sheet().RefreshTrees();
    EXPECT_EQ(std::string(List().Tree().GetItemText(ItemOf(List(), hall))), "lobby");
    // Looked up again by key, since the refresh rebuilds the tree and a handle from before must
    // not be relied on.
    HTREEITEM kept = ItemOf(List(), KeyOf(hall, 0));
    EXPECT_EQ(List().WindowItem(0), kept);
    EXPECT_EQ(List().ItemImage(kept), CListPage::kImageRecorded);
    EXPECT_TRUE(List().IsMarked(kept));
    // The deleted device's channel has no item to come back to, so its window is empty.
    EXPECT_EQ(List().WindowItem(1), nullptr);
    EXPECT_EQ(ItemOf(List(), yardKey), nullptr);
    // Only the marks that came back count.
    EXPECT_EQ(List().RecordingCount(), 1);
}

// ---- the side panel ------------------------------------------------------------------------

TEST_F(LiveTree, TabSwitchAsksAboutRecordingThenAboutOpenWindows) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    OpenHost();
    const std::int32_t group = GetDeviceManager().AddGroup("entrance");
    ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, 0), group));
    // The group was added after the panel opened, so the group tree needs this to show it.
    Sheet().RefreshTrees();
    GetSelectedWindow().SetIndex(0);
    Menu(List(), ItemOf(List(), KeyOf(hall, 0)), ID_CHANNEL_OPEN);
    Menu(List(), ItemOf(List(), KeyOf(hall, 0)), ID_RECORD_TOGGLE);
    // The cursor over the panel, as when the Group button is clicked.
    MouseMove(Sheet().m_hWnd, POINT{120, 10});

    Sheet().OnListTab();  // already the active page
    // Choosing the page already active asks nothing, even with a recording running.
    EXPECT_TRUE(modal.History().empty());

    // Cancel at the first question ends the switch: the list stays active and the host is not told
    // to stop recording.
    controls::test::AnswerMessageBox(modal, IDCANCEL, "to stop recording?");
    Sheet().OnGroupTab();
    EXPECT_EQ(Sheet().ActivePage(), 0);
    EXPECT_EQ(host_.stopAllRecording, 0);

    // OK with the pointer back over the panel afterwards (a click on the box moved it away).
    modal.OnDialog(440, [](HWND box) {
        // Clicking the button moves the pointer to the box, so the handler puts it back over the
        // panel, where the second question is asked.
        Click(box, IDOK);
        ::SetCursorPos(120, 78);
    });
    controls::test::AnswerMessageBox(modal, IDCANCEL, "close device preview");
    Sheet().OnGroupTab();
    // The first question was answered with OK and the second with Cancel, so recording was told to
    // stop but the page and its window stay.
    EXPECT_EQ(host_.stopAllRecording, 1);
    EXPECT_EQ(Sheet().ActivePage(), 0);
    EXPECT_EQ(Sheet().IsWindowBound(0), 1);

    // Full screen skips the open-windows question; the windows are closed all the same.
    Sheet().SetChannelRecordState(KeyOf(hall, 0), 0);
    Sheet().SetFullScreen(1);
    Sheet().OnGroupTab();
    // No box is scripted for this switch. The page changes, and the stream, the item and the
    // binding in window 0 are all gone.
    EXPECT_EQ(Sheet().ActivePage(), 1);
    EXPECT_TRUE(Groups().IsWindowVisible());
    EXPECT_FALSE(List().IsWindowVisible());
    EXPECT_EQ(StreamKind(KeyOf(hall, 0)), -1);
    EXPECT_EQ(List().WindowItem(0), nullptr);
    EXPECT_EQ(Sheet().IsWindowBound(0), 0);
    EXPECT_TRUE(modal.Problems().empty());

    // Back to the list with the cursor far off the panel: no question either.
    Sheet().SetFullScreen(0);
    GetSelectedWindow().SetIndex(0);
    // Opens the same channel from the group page, so the way back also has a window to close.
    Menu(Groups(), ItemOf(Groups(), KeyOf(hall, 0)), ID_CHANNEL_OPEN);
    ASSERT_EQ(Sheet().IsWindowBound(0), 1);
    ::SetCursorPos(1200, 800);
    Sheet().OnListTab();
    EXPECT_EQ(Sheet().ActivePage(), 0);
    // The window was closed without a question, because the pointer was outside the panel.
    EXPECT_EQ(Groups().WindowItem(0), nullptr);
    EXPECT_TRUE(modal.Problems().empty());
}

// ---- the group page ------------------------------------------------------------------------

TEST_F(LiveTree, GroupOpenAllWrapsWithItsMessageAndAChannelInTwoGroupsMarksTheFirst) {
    const std::int32_t hall = AddRecorder("hall", Channels(16));
    const std::int32_t ten = GetDeviceManager().AddGroup("ten");
    const std::int32_t pair = GetDeviceManager().AddGroup("pair");
    // Group "ten" gets channels 0 to 9, and "pair" gets 12 and then 0, so channel 0 is in both.
    for (int channel = 0; channel < 10; ++channel) {
        ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, channel), ten));
    }
    ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, 12), pair));
    ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, 0), pair));
    OpenHost();
    ::SetCursorPos(1200, 800);
    // The pointer is far from the panel, so the switch asks nothing.
    Sheet().OnGroupTab();
    ASSERT_EQ(Sheet().ActivePage(), 1);
    // Items follow the order in which they were added, not the channel number, and carry the
    // device name because a group can mix devices.
    EXPECT_EQ(Texts(Groups().Tree(), ItemOf(Groups(), pair)),
              (std::vector<std::string>{"hall : channel 13", "hall : channel 01"}));

    // From window 124 the sequence wraps: no label refresh and "Some channels not connected!".
    host_.messages.clear();
    // Ten windows from 124 are 124 to 127 and then 0 to 5.
    GetSelectedWindow().SetIndex(124);
    controls::test::AnswerMessageBox(modal, IDOK, "Some channels not connected!");
    Menu(Groups(), ItemOf(Groups(), ten), ID_OPEN_ALL);
    std::map<std::int32_t, std::int32_t> expected;
    const std::vector<std::int32_t> windows = OpenAllWindows(124, 10);
    for (int channel = 0; channel < 10; ++channel) {
        expected[windows[static_cast<std::size_t>(channel)]] = KeyOf(hall, channel);
    }
    EXPECT_EQ(Sheet().Bindings(), expected);
    Pump();
    // Pumped first, so that a refresh still in the queue would have been counted.
    EXPECT_TRUE(host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty());
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Group[ten]: Live");

    // The first item with the key is the one under "ten"; the one under "pair" stays closed.
    HTREEITEM underPair =
        Groups().Tree().GetNextSiblingItem(Groups().Tree().GetChildItem(ItemOf(Groups(), pair)));
    // The channel is open, but a key marks the first item that has it, so its second item does not
    // change.
    EXPECT_EQ(Groups().ItemImage(underPair), CGroupPage::kImageClosed);
    Sheet().SetChannelRecordState(KeyOf(hall, 0), 1);
    EXPECT_EQ(ImageOf(Groups(), KeyOf(hall, 0)), CGroupPage::kImageRecorded);
    EXPECT_EQ(Groups().ItemImage(underPair), CGroupPage::kImageClosed);
    // Takes the mark off again, since no real recording stands behind it and Close All comes next.
    Sheet().SetChannelRecordState(KeyOf(hall, 0), 0);

    // From window 0: a refresh and no message.
    Menu(Groups(), ItemOf(Groups(), ten), ID_CLOSE_ALL);
    // Every window was opened from this group, so closing it leaves no binding.
    EXPECT_TRUE(Sheet().Bindings().empty());
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Group[ten]: Close Preview");
    host_.messages.clear();
    GetSelectedWindow().SetIndex(0);
    Menu(Groups(), ItemOf(Groups(), ten), ID_OPEN_ALL);
    EXPECT_EQ(Sheet().Bindings().size(), 10u);
    EXPECT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty(); }));
    // Channel 0 is shown and belongs to both groups, yet just the one it was opened from counts as
    // shown.
    EXPECT_EQ(Sheet().IsGroupShown(ten), 1);
    EXPECT_EQ(Sheet().IsGroupShown(pair), 0);
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(LiveTree, DroppingAGroupStartsItsChannelsFromTheDropWindow) {
    const std::int32_t hall = AddRecorder("hall", Channels(4));
    const std::int32_t group = GetDeviceManager().AddGroup("gate");
    // Added in the order 2, 0, to show that the windows follow the group's order.
    for (int channel : {2, 0}) {
        ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, channel), group));
    }
    OpenHost();
    ::SetCursorPos(1200, 800);
    Sheet().OnGroupTab();
    ASSERT_EQ(Sheet().ActivePage(), 1);
    // Clears the messages from the tab switch before the drop is checked.
    host_.messages.clear();

    // The drop on window 2 gives channel 2 that window, and channel 0 the next one, window 3.
    DragTo(Groups(), ItemOf(Groups(), group), WindowCentre(2));
    EXPECT_EQ(Sheet().Bindings(),
              (std::map<std::int32_t, std::int32_t>{{2, KeyOf(hall, 2)}, {3, KeyOf(hall, 0)}}));
    EXPECT_EQ(Port(3).channel, 0);
    ASSERT_TRUE(PumpUntil([&] { return !host_.Messages(WM_MAIN_REFRESH_WINDOW_LABELS).empty(); }));
    ASSERT_FALSE(host_.Messages(WM_MAIN_WINDOWS_CLOSED).empty());
    // No window of the area was in use, and the last closing message carries 0, not a window
    // number plus one.
    EXPECT_EQ(host_.Messages(WM_MAIN_WINDOWS_CLOSED).back().wParam, 0u);
    EXPECT_EQ(LogRows(LOG_OP_LIVE).back(), "Group[gate]: Live");
    // Opening a group by a drop does not arm the devices, unlike a first double click in the list.
    EXPECT_TRUE(host_.Messages(WM_MAIN_ARM_DEVICE).empty());
}

TEST_F(LiveTree, GroupRecordFailureStillWritesItsRow) {
    const std::int32_t hall = AddRecorder("hall", Channels(2));
    const std::int32_t group = GetDeviceManager().AddGroup("door");
    ASSERT_TRUE(GetDeviceManager().AddChannelToGroup(KeyOf(hall, 1), group));
    OpenHost();
    ::SetCursorPos(1200, 800);
    Sheet().OnGroupTab();
    // Taken from the group page's tree; the item of the same channel in the list page is a
    // different one.
    HTREEITEM item = ItemOf(Groups(), KeyOf(hall, 1));
    GetSelectedWindow().SetIndex(0);
    Menu(Groups(), item, ID_CHANNEL_OPEN);
    ASSERT_EQ(Groups().ItemImage(item), CGroupPage::kImageShown);
    // A folder nobody can write to: the recorder SDK cannot start the file.
    host_.folders.recordFolder = "/proc/no-such-folder";
    // The free space check passes with the host's default, and the host claims the folder can be
    // made, so the failure comes from starting the file itself.
    Menu(Groups(), item, ID_RECORD_TOGGLE);
    EXPECT_EQ(Groups().ItemImage(item), CGroupPage::kImageShown);
    // The row is written although nothing records, and no box appears: the group page logs the
    // command, not its success.
    EXPECT_EQ(LogRows(LOG_OP_LOCAL_RECORD),
              (std::vector<std::string>{"Device[hall] Channel[channel 02]: Start Record"}));
    EXPECT_TRUE(modal.Problems().empty());
}

}  // namespace
}  // namespace live_tree_test
