// The device management page against the real device manager: its trees, every command of
// its menus and buttons with their registry changes, flags and log rows, the refusals while
// video is shown, and export and import of the registry file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "DevicePageFixture.h"
#include "core/RegistryFile.h"
#include "devices/AddDeviceDlg.h"
#include "winui/ComboBox.h"
#include "winui/testkit/Input.h"

namespace devices_test {
namespace {

using controls::test::AnswerMessageBox;
using controls::test::AnswerWarning;
using namespace winui::test;

// Returns the whole file. One that cannot be opened gives an empty vector, the same as an empty
// file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes as the function returns, so the page can read the
// file straight afterwards.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class DeviceManageDlgTest : public DevicePageFixture {};

// Fills the registry first and opens the page afterwards, so the trees come from what the page
// loads on opening. The rest follows the same page through its layout, one poll tick, a click and
// Esc.
TEST_F(DeviceManageDlgTest, TreesShowTheRegistryAndThePollMarksOnlineDevices) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const std::int32_t gate = Registry().AddRegion(north, "gate");
    const std::int32_t hall = AddRecorder(north, "hall", 2);
    const std::int32_t shed = Registry().AddDevice(gate, "shed", "127.0.0.1", 1, "admin", "", 1, 0);
    const std::int32_t group = Registry().AddGroup("doors");
    ChannelRecord channels[2] = {};
    ASSERT_EQ(Registry().GetDeviceChannels(hall, channels, 2), 2);
    // Puts the second channel into the group, so the group tree below has to name "channel 02" and
    // not just the device's first one.
    ASSERT_TRUE(Registry().AddChannelToGroup(channels[1].key, group));
    OpenPage();

    // Each level is indented by two blanks. An area's sub-areas come before its own devices, so
    // "gate" with its contents stands above "hall".
    EXPECT_EQ(Shape(page_->AreaTree()),
              (std::vector<std::string>{"north", "  gate", "    shed", "      channel 01", "  hall",
                                        "    channel 01", "    channel 02"}));
    // The group tree has no device level, so each channel's text carries its device's name.
    EXPECT_EQ(Shape(page_->GroupTree()),
              (std::vector<std::string>{"doors", "  hall : channel 02"}));
    // Two channels of "hall" and one of "shed"; the group's entry refers to one of these and is
    // not counted again.
    EXPECT_EQ(page_->ChannelsInUse(), 3);

    // The layout: trees 450 wide and as high as the page less 4, the buttons in one column
    // 28 pixels right of the area tree.
    CRect client;
    page_->GetClientRect(&client);
    // Window rectangles come in screen coordinates; converting them to the page's own lets them be
    // compared with the client area.
    auto placed = [&](CWnd& window) {
        CRect rect;
        window.GetWindowRect(&rect);
        page_->ScreenToClient(&rect);
        return rect;
    };
    const CRect areas = placed(page_->AreaTree());
    EXPECT_EQ(areas.Width(), 450);
    EXPECT_EQ(areas.Height(), client.Height() - 4);
    EXPECT_EQ(placed(page_->GroupTree()).Width(), 450);
    // The upper pair is placed from the top and the lower pair from the bottom, both 36 apart. In
    // a page 600 high, export starts at 600 - 120 - 22 = 458 and import at 422.
    const struct {
        int id;
        int top;
    } buttons[] = {{CDeviceManageDlg::kAddToGroupId, 120},
                   {CDeviceManageDlg::kRemoveFromGroupId, 156},
                   {CDeviceManageDlg::kImportId, client.bottom - 120 - 22 - 36},
                   {CDeviceManageDlg::kExportId, client.bottom - 120 - 22}};
    for (const auto& b : buttons) {
        const CRect rect = placed(*page_->GetDlgItem(b.id));
        EXPECT_EQ(rect, CRect(areas.right + 28, b.top, areas.right + 28 + 64, b.top + 22)) << b.id;
    }
    EXPECT_EQ(TimerInterval(page_->m_hWnd, CDeviceManageDlg::kOnlineTimer), 2000u);
    // Starts at a value that is no picture, so a call that fills in nothing cannot pass the check.
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(page_->AreaTree().GetItemImage(page_->FindDeviceItem(hall), image, selected));
    EXPECT_EQ(image, CDeviceManageDlg::kDeviceImage);

    ASSERT_TRUE(BringOnline({hall}));
    // Runs the tick at once instead of waiting out the two seconds. The device came online before
    // it, and the picture is expected to change with the tick.
    ASSERT_TRUE(FireTimer(page_->m_hWnd, CDeviceManageDlg::kOnlineTimer));
    page_->AreaTree().GetItemImage(page_->FindDeviceItem(hall), image, selected);
    EXPECT_EQ(image, CDeviceManageDlg::kOnlineDeviceImage);
    // "shed" was not brought online, so its plain picture shows that the poll marks devices one by
    // one.
    page_->AreaTree().GetItemImage(page_->FindDeviceItem(shed), image, selected);
    EXPECT_EQ(image, CDeviceManageDlg::kDeviceImage);

    // A click on a channel tells the main window its device's type.
    LeftClick(page_->AreaTree(), Find(page_->AreaTree(), "channel 02"));
    ASSERT_FALSE(host_.deviceTypes.empty());
    // The click was on a channel, yet the message carries the id of the device above it.
    EXPECT_EQ(host_.deviceTypes.back().second, static_cast<LPARAM>(hall));

    // Esc starts the main window's closing question.
    page_->SendMessage(WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_EQ(host_.cancels, 1);
    EXPECT_TRUE(modal.Problems().empty());
}

// The online poll runs only while the page is shown; a page shown again is brought up to
// date at once, without waiting for the next tick.
TEST_F(DeviceManageDlgTest, HiddenPagePollsNothingAndCatchesUpWhenShown) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const std::int32_t hall = AddRecorder(north, "hall", 1);
    OpenPage();
    // Looks the item up anew on each call, so the helper does not rely on an item handle staying
    // valid while the page is hidden and shown.
    const auto imageOf = [&](std::int32_t device) {
        int image = -1;
        int selected = -1;
        page_->AreaTree().GetItemImage(page_->FindDeviceItem(device), image, selected);
        return image;
    };
    page_->ShowWindow(SW_HIDE);
    Pump();
    ASSERT_TRUE(BringOnline({hall}));
    // The device is already online and the tick is delivered by hand, so an unchanged picture
    // means the hidden page ignored it.
    ASSERT_TRUE(FireTimer(page_->m_hWnd, CDeviceManageDlg::kOnlineTimer));
    EXPECT_EQ(imageOf(hall), CDeviceManageDlg::kDeviceImage) << "a hidden page polled";

    // No tick is fired after this, so the new picture can only come from showing the page.
    page_->ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(imageOf(hall), CDeviceManageDlg::kOnlineDeviceImage);
}

// One long session in which each step works on what the step before left: an area is added, then a
// device in it, both are renamed, and both are deleted. The log is checked after each successful
// command.
TEST_F(DeviceManageDlgTest, AreaDeviceAndChannelCommandsChangeRegistryTreeFlagsAndLog) {
    OpenPage();
    CTreeCtrl& tree = page_->AreaTree();

    // On empty space only Add Area is offered; it makes a top-level area.
    AnswerName(344, 1100, "north");
    // The name for the area editor (dialog 344, field 1100) is queued first, because the menu
    // command opens the editor before RightClick returns.
    RightClick(tree, nullptr, ID_AREA_ADD);
    const auto menus = shell.Menus();
    ASSERT_FALSE(menus.empty());
    for (const auto& item : menus.back().items) {
        const bool grayed = (item.state & MF_GRAYED) != 0;
        if (item.id == ID_AREA_ADD) {
            EXPECT_FALSE(grayed);
            // Entries with id 0, such as separators, are not commands and are passed over.
            EXPECT_EQ(item.text, "Add Area");
        } else if (item.id != 0) {
            EXPECT_TRUE(grayed) << item.text;
        }
    }
    HTREEITEM north = Find(tree, "north");
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(tree.GetParentItem(north), nullptr);
    // An item's data is the registry id of its node, which links the tree to the registry in these
    // checks.
    const auto northId = static_cast<std::int32_t>(tree.GetItemData(north));
    EXPECT_EQ(Registry().GetNodeType(northId), TREE_NODE_REGION);
    EXPECT_EQ(LastLog(), "Area[north]: Add Area");
    EXPECT_TRUE(page_->TakeDevicesChanged());
    // Taking the flag also clears it, so a second call without a change in between gives false.
    EXPECT_FALSE(page_->TakeDevicesChanged());

    // Add Device on the area: the editor's defaults with four channels.
    modal.OnDialog(345, [](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1115), "north");
        // Chosen by the text of the entry here, not by its position.
        Choose(dialog, 1639, "4");
        Click(dialog, 1118);
    });
    RightClick(tree, north, ID_DEVICE_ADD);
    HTREEITEM device = Find(tree, "192.168.1.10");
    ASSERT_NE(device, nullptr);
    const auto deviceId = static_cast<std::int32_t>(tree.GetItemData(device));
    DeviceRecord record{};
    ASSERT_TRUE(Registry().GetDeviceRecord(deviceId, record));
    EXPECT_EQ(record.port, 5000);
    EXPECT_EQ(record.channelCount, 4);
    EXPECT_EQ(std::string(record.user), "admin");
    // The device's channels are created and named along with it; no step adds them.
    EXPECT_EQ(Shape(tree, device),
              (std::vector<std::string>{"channel 01", "channel 02", "channel 03", "channel 04"}));
    EXPECT_EQ(page_->ChannelsInUse(), 4);
    EXPECT_EQ(LastLog(), "Device[192.168.1.10]: Add Device");

    // Modify Channel of an offline device: its windows close before the editor opens, also
    // when the editor is cancelled; a double click opens the same editor.
    bool closedFirst = false;
    // The order can only be seen from inside the editor's handler: the close event must already be
    // the last one when the editor appears. Cancelling afterwards shows that the closing does not
    // depend on the outcome.
    modal.OnDialog(346, [&](HWND dialog) {
        closedFirst =
            !host_.events.empty() && host_.events.back() == "close " + std::to_string(deviceId);
        EXPECT_EQ(Text(dialog, 1121), "channel 02");
        EXPECT_EQ(Text(dialog, 1120), "Channel Name");
        Click(dialog, IDCANCEL);
    });
    RightClick(tree, Find(tree, "channel 02"), ID_CHANNEL_MODIFY);
    EXPECT_TRUE(closedFirst);
    // Drops the first close event, so the comparison below sees only what the double click causes.
    host_.events.clear();
    AnswerName(346, 1121, "door");
    DoubleClickAt(tree.m_hWnd, CentreOf(tree, Find(tree, "channel 02")));
    Pump();
    EXPECT_EQ(host_.events, std::vector<std::string>{"close " + std::to_string(deviceId)});
    ASSERT_NE(Find(tree, "door"), nullptr);
    ChannelRecord channels[4] = {};
    Registry().GetDeviceChannels(deviceId, channels, 4);
    // "channel 02" is the second entry of the array, so index 1 holds the new name.
    EXPECT_EQ(std::string(channels[1].name), "door");
    EXPECT_EQ(LastLog(), "Device[192.168.1.10] Channel[door]: Modify Channel");

    // Modify Device: the form shows the record; a new name reaches registry and tree.
    modal.OnDialog(345, [](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1110), "5000");
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, 1120)));
        // The channel count is fixed once the device exists, so its box is shown but cannot be
        // changed.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, 1639)));
        SetText(dialog, 1104, "gatehouse");
        Click(dialog, 1118);
    });
    RightClick(tree, device, ID_DEVICE_MODIFY);
    // The old item handle still works, because renaming changes the item in place.
    EXPECT_EQ(std::string(tree.GetItemText(device)), "gatehouse");
    ASSERT_TRUE(Registry().GetDeviceRecord(deviceId, record));
    EXPECT_EQ(std::string(record.name), "gatehouse");
    EXPECT_EQ(LastLog(), "Device[gatehouse]: Modify Device");

    // Modify Area keeps an unchanged name, then renames.
    AnswerName(344, 1100, "south");
    RightClick(tree, north, ID_AREA_MODIFY);
    EXPECT_EQ(std::string(tree.GetItemText(north)), "south");
    EXPECT_EQ(LastLog(), "Area[south]: Modify Area");

    // Delete Device asks first; Cancel keeps it, OK removes it with its channels.
    AnswerMessageBox(modal, IDCANCEL, "Are you sure you want to delete the gatehouse device?");
    RightClick(tree, device, ID_DEVICE_DELETE);
    // Cancel leaves the record in the registry, so the second attempt has a device to delete.
    EXPECT_TRUE(Registry().GetDeviceRecord(deviceId, record));
    AnswerMessageBox(modal, IDOK, "gatehouse");
    RightClick(tree, device, ID_DEVICE_DELETE);
    EXPECT_FALSE(Registry().GetDeviceRecord(deviceId, record));
    EXPECT_EQ(Shape(tree), std::vector<std::string>{"south"});
    // The count drops by the device's four channels, from 4 to 0.
    EXPECT_EQ(page_->ChannelsInUse(), 0);
    EXPECT_EQ(LastLog(), "Device[gatehouse]: Delete Device");

    // Delete Area.
    AnswerMessageBox(modal, IDOK, "Are you sure you want to delete the south area?");
    RightClick(tree, Find(tree, "south"), ID_AREA_DELETE);
    EXPECT_TRUE(Shape(tree).empty());
    // The registry answers with the root type for an id it no longer holds.
    EXPECT_EQ(Registry().GetNodeType(northId), TREE_NODE_ROOT);
    EXPECT_EQ(LastLog(), "Area[south]: Delete Area");
    // The flag has gathered every change since it was last taken. The group flag stays down
    // because no group was touched.
    EXPECT_TRUE(page_->TakeDevicesChanged());
    EXPECT_FALSE(page_->TakeGroupsChanged());
    EXPECT_TRUE(modal.Problems().empty());
    EXPECT_TRUE(shell.Problems().empty());
}

// When the registry cannot save a change it undoes it; the page then shows nothing as done.
TEST_F(DeviceManageDlgTest, AChangeTheRegistryCannotSaveLeavesTreesFlagsAndLogAsTheyWere) {
    // The area, device and group are stored while saving still works; the way is blocked only
    // after the page has opened.
    const std::int32_t north = Registry().AddRegion(0, "north");
    Registry().AddDevice(north, "hall", "127.0.0.1", 1, "admin", "", 1, 0);
    Registry().AddGroup("doors");
    OpenPage();
    // A folder in the way of the save's temporary file.
    std::filesystem::create_directory(RegistryFilePath() + ".tmp");
    // A copy of the tree as it stood before the commands, to compare with afterwards.
    const std::vector<std::string> areas = Shape(page_->AreaTree());
    CTreeCtrl& tree = page_->AreaTree();

    // Each command gets its normal answers and runs up to the save, so it is the failed save that
    // stops it, not a refusal or a cancelled dialog. The four cover adding an area, renaming a
    // channel, and deleting a device and a group.
    AnswerName(344, 1100, "south");
    RightClick(tree, nullptr, ID_AREA_ADD);
    AnswerName(346, 1121, "door");
    RightClick(tree, Find(tree, "channel 01"), ID_CHANNEL_MODIFY);
    AnswerMessageBox(modal, IDOK, "hall");
    RightClick(tree, Find(tree, "hall"), ID_DEVICE_DELETE);
    AnswerMessageBox(modal, IDOK, "doors");
    RightClick(page_->GroupTree(), Find(page_->GroupTree(), "doors"), ID_GROUP_DELETE);

    EXPECT_EQ(Shape(tree), areas);
    EXPECT_EQ(Shape(page_->GroupTree()), std::vector<std::string>{"doors"});
    EXPECT_FALSE(page_->TakeDevicesChanged());
    EXPECT_FALSE(page_->TakeGroupsChanged());
    // A change that was undone leaves no log row, so the log does not report something that never
    // took effect.
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(DeviceManageDlgTest, WithoutTheRightNothingChanges) {
    Registry().AddRegion(0, "north");
    OpenPage();
    // Set after the page has opened, so only the commands below meet the missing right.
    host_.rights = 0x7FFF;
    // No editor, question or file dialog is answered in this test, because none may open: the
    // right is checked first.
    RightClick(page_->AreaTree(), nullptr, ID_AREA_ADD);
    PressButton(CDeviceManageDlg::kAddToGroupId);
    PressButton(CDeviceManageDlg::kExportId);
    // One refusal for each of the three commands, all with the same text number.
    EXPECT_EQ(host_.refusals, (std::vector<int>{889, 889, 889}));
    EXPECT_EQ(Shape(page_->AreaTree()), std::vector<std::string>{"north"});
    EXPECT_FALSE(page_->TakeDevicesChanged());
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(modal.Problems().empty());
}

// What the main window shows decides whether a change may go on: a shown device (or one below
// a changed area) refuses with 782, a shown group holding one of the channels with 781, before
// any editor or question opens.
TEST_F(DeviceManageDlgTest, ChangesThatTakeShownVideoAwayAreRefused) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const std::int32_t hall = AddRecorder(north, "hall", 2);
    const std::int32_t yard = AddRecorder(north, "yard", 1);
    const std::int32_t doors = Registry().AddGroup("doors");
    const std::int32_t other = Registry().AddGroup("other");
    ChannelRecord channels[2] = {};
    Registry().GetDeviceChannels(hall, channels, 2);
    // Each group holds a channel of a different device: "doors" the second one of "hall", "other"
    // the one of "yard". The cases below rely on this split.
    ASSERT_TRUE(Registry().AddChannelToGroup(channels[1].key, doors));
    ChannelRecord yardChannel[1] = {};
    Registry().GetDeviceChannels(yard, yardChannel, 1);
    ASSERT_TRUE(Registry().AddChannelToGroup(yardChannel[0].key, other));
    OpenPage();
    ASSERT_TRUE(BringOnline({hall, yard}));
    // No case may change anything, so one copy of the file is enough for the comparison at the
    // end.
    const std::vector<std::uint8_t> before = ReadBytes(RegistryFilePath());

    struct Case {
        std::string what;
        std::string item;  // text of the item right-clicked (area tree unless a group)
        UINT command;
        std::set<std::int32_t> devices;
        std::set<std::int32_t> groups;
        int refusal;  // 782, 781, or 0 when the question or editor opens (and is cancelled)
    };
    // Deleting "hall" is refused with 781 while "doors" is shown, because that group holds its
    // channel 02, but goes on to the question while only "other" is shown. Likewise "channel 01"
    // can be edited with "doors" on screen, since the group holds the other channel. In the area
    // case the set of shown ids holds the area's own id, not a device's.
    const Case cases[] = {
        {"shown device", "hall", ID_DEVICE_MODIFY, {hall}, {}, 782},
        {"shown group with its channel", "hall", ID_DEVICE_DELETE, {}, {doors}, 781},
        {"shown group without its channels", "hall", ID_DEVICE_DELETE, {}, {other}, 0},
        {"shown channel of the device", "channel 02", ID_CHANNEL_MODIFY, {hall}, {}, 782},
        {"group holding another channel", "channel 01", ID_CHANNEL_MODIFY, {}, {doors}, 0},
        {"area of a shown device", "north", ID_AREA_DELETE, {north}, {}, 782},
        {"shown group below the area", "north", ID_AREA_MODIFY, {}, {other}, 781},
        {"shown group renamed", "doors", ID_GROUP_MODIFY, {}, {doors}, 781},
        {"shown group deleted", "other", ID_GROUP_DELETE, {}, {other}, 781},
        {"nothing shown", "north", ID_AREA_DELETE, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.shownDevices = c.devices;
        host_.shownGroups = c.groups;
        host_.events.clear();
        // Relies on the group commands being numbered from ID_GROUP_ADD upwards, above those of
        // the area tree.
        const bool group = c.command >= ID_GROUP_ADD;
        CTreeCtrl& tree = group ? page_->GroupTree() : page_->AreaTree();
        if (c.refusal != 0) {
            // The refusal number is also the id of its text, so the table states each expectation
            // once.
            AnswerWarning(modal, IDOK, GetLangTable().GetLangText(c.refusal));
        } else if (c.command == ID_CHANNEL_MODIFY || c.command == ID_AREA_MODIFY) {
            // Registered under 0 and not under a dialog number, since this branch serves both the
            // channel and the area editor.
            modal.OnDialog(0, [](HWND dialog) { Click(dialog, IDCANCEL); });
        } else {
            AnswerMessageBox(modal, IDCANCEL, "Are you sure");
        }
        const std::size_t shownBefore = modal.History().size();
        RightClick(tree, Find(tree, c.item), c.command);
        // Exactly one box per case: no editor opens after a refusal, and no refusal follows a
        // question.
        ASSERT_EQ(modal.History().size(), shownBefore + 1);
        // Online devices are asked about, never closed.
        for (const std::string& event : host_.events) {
            // A search that may match only at position 0 tests whether the event starts with
            // "close".
            EXPECT_EQ(event.rfind("close", 0), std::string::npos) << event;
        }
    }
    EXPECT_EQ(ReadBytes(RegistryFilePath()), before);
    EXPECT_FALSE(page_->TakeDevicesChanged());
    EXPECT_FALSE(page_->TakeGroupsChanged());
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(modal.Problems().empty());
    EXPECT_TRUE(shell.Problems().empty());
}

// Follows one device's two channels through the groups, by button and by menu. The target group
// depends on what is selected in the group tree, so the selections between the steps matter.
TEST_F(DeviceManageDlgTest, GroupCommandsAndMovesBetweenTheTrees) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const std::int32_t hall =
        Registry().AddDevice(north, "hall", "127.0.0.1", 1, "admin", "", 2, 0);
    OpenPage();
    CTreeCtrl& areas = page_->AreaTree();
    CTreeCtrl& groups = page_->GroupTree();

    // "=>>" needs a channel, then a group.
    AnswerWarning(modal, IDOK, "Please select the channel!");
    // Nothing is selected and no group exists yet. The missing channel is reported first; the
    // missing group shows up only once a channel is selected.
    PressButton(CDeviceManageDlg::kAddToGroupId);
    LeftClick(areas, Find(areas, "channel 01"));
    AnswerWarning(modal, IDOK, "Please make sure there is presence of the group");
    PressButton(CDeviceManageDlg::kAddToGroupId);
    EXPECT_EQ(modal.History().back().caption, "Warning");

    // Right after Add Group the channel goes into the new group.
    AnswerName(346, 1121, "doors");
    RightClick(groups, nullptr, ID_GROUP_ADD);
    EXPECT_EQ(LastLog(), "Group[doors]: Add Group");
    EXPECT_TRUE(page_->TakeGroupsChanged());
    LeftClick(areas, Find(areas, "channel 01"));
    // No group was clicked after adding it, so the channel going into "doors" shows that the new
    // group counts as the selected one.
    PressButton(CDeviceManageDlg::kAddToGroupId);
    EXPECT_EQ(Shape(groups), (std::vector<std::string>{"doors", "  hall : channel 01"}));
    EXPECT_EQ(LastLog(), "Device[hall] Channel[channel 01]: Add the channel to group");
    std::vector<GroupRecord> stored;
    Registry().GetGroups(stored);
    ASSERT_EQ(stored.size(), 1u);
    ChannelRecord inGroup[4] = {};
    // Asks the registry as well, since the tree alone would not show that the membership was
    // stored.
    EXPECT_EQ(Registry().GetGroupChannels(stored[0].id, inGroup, 4), 1);

    // Again: the group has it already.
    AnswerMessageBox(modal, IDOK, "The group already exist this channel!");
    PressButton(CDeviceManageDlg::kAddToGroupId);

    // A duplicate name is refused by the editor, which stays open.
    modal.OnDialog(346, [&](HWND dialog) {
        SetText(dialog, 1121, "doors");
        // Queued inside the editor's handler, because this box opens on top of the editor while
        // the editor is still running.
        AnswerMessageBox(modal, IDOK, "This group name already exists");
        Click(dialog, IDOK);
        EXPECT_TRUE(::IsWindow(dialog));
        Click(dialog, IDCANCEL);
    });
    RightClick(groups, nullptr, ID_GROUP_ADD);
    // The group and its one channel, as before; the cancelled editor added nothing.
    EXPECT_EQ(Shape(groups).size(), 2u);

    // A second group; with its channel... selected in the group tree the channel goes into
    // that channel's group.
    AnswerName(346, 1121, "gates");
    RightClick(groups, nullptr, ID_GROUP_ADD);
    // A channel selected in the group tree stands for its group. This moves the target back from
    // the new "gates" to "doors", where channel 02 then goes.
    LeftClick(groups, Find(groups, "hall : channel 01"));
    LeftClick(areas, Find(areas, "channel 02"));
    PressButton(CDeviceManageDlg::kAddToGroupId);
    EXPECT_EQ(Shape(groups), (std::vector<std::string>{"doors", "  hall : channel 01",
                                                       "  hall : channel 02", "gates"}));

    // "<<=" takes the selected group channel out; without one it warns.
    groups.SelectItem(Find(groups, "gates"));
    AnswerWarning(modal, IDOK, "Please select the group channel!");
    PressButton(CDeviceManageDlg::kRemoveFromGroupId);
    groups.SelectItem(Find(groups, "hall : channel 02"));
    PressButton(CDeviceManageDlg::kRemoveFromGroupId);
    // The log uses the channel's text from the group tree, which includes the device's name.
    EXPECT_EQ(LastLog(), "Group[doors] Channel[hall : channel 02]: Remove the channel from group");
    // The menu command does the same as the button, this time for the remaining channel.
    RightClick(groups, Find(groups, "hall : channel 01"), ID_GROUP_CHANNEL_DELETE);
    EXPECT_EQ(Shape(groups), (std::vector<std::string>{"doors", "gates"}));
    EXPECT_EQ(Registry().GetGroupChannels(stored[0].id, inGroup, 4), 0);

    // Rename and delete a group; deleting a device takes its channels out of the groups.
    AnswerName(346, 1121, "entries");
    RightClick(groups, Find(groups, "gates"), ID_GROUP_MODIFY);
    EXPECT_EQ(Shape(groups), (std::vector<std::string>{"doors", "entries"}));
    LeftClick(areas, Find(areas, "channel 02"));
    // Puts a channel into "entries" so that deleting the device has a membership to clear; the
    // group itself must remain.
    groups.SelectItem(Find(groups, "entries"));
    PressButton(CDeviceManageDlg::kAddToGroupId);
    AnswerMessageBox(modal, IDOK, "hall");
    RightClick(areas, Find(areas, "hall"), ID_DEVICE_DELETE);
    EXPECT_EQ(Shape(groups), (std::vector<std::string>{"doors", "entries"}));
    AnswerMessageBox(modal, IDOK, "Are you sure you want to delete the doors group?");
    RightClick(groups, Find(groups, "doors"), ID_GROUP_DELETE);
    EXPECT_EQ(Shape(groups), std::vector<std::string>{"entries"});
    EXPECT_EQ(LastLog(), "Group[doors]: Delete Group");
    DeviceRecord gone{};
    EXPECT_FALSE(Registry().GetDeviceRecord(hall, gone));
    EXPECT_TRUE(page_->TakeGroupsChanged());
    EXPECT_TRUE(modal.Problems().empty());
}

// Gets a duplicate name past the editor, so that the page has to deal with it.
TEST_F(DeviceManageDlgTest, AnAddedGroupWithAnExistingNameWarnsAndStillFlagsAndLogs) {
    Registry().AddGroup("doors");
    OpenPage();
    // The name is taken after the editor checked it (here: the editor's language changed
    // under it, so it took the name for a channel's): the page warns, flags and logs.
    std::string taken;
    modal.OnDialog(346, [&](HWND dialog) {
        SetText(dialog, 1121, "doors");
        // The editor looks for duplicates only if its label equals the group label of the current
        // language. Its label was set in English, so after this load the two differ and "doors"
        // passes as a channel's name would.
        GetLangTable().Load(CLangTable::kChineseLanguageId);
        // Read after the switch, because the page's warning will appear in the language loaded at
        // that moment.
        taken = GetLangTable().GetLangText(785);
        AnswerMessageBox(modal, IDOK, taken);
        Click(dialog, IDOK);
    });
    page_->SendMessage(WM_COMMAND, ID_GROUP_ADD, 0);
    Pump();
    // Puts English back before any later test compares texts.
    GetLangTable().Load(CLangTable::kEnglishLanguageId);
    // The warning came instead of a second entry: the tree still holds a single "doors".
    EXPECT_EQ(Shape(page_->GroupTree()), std::vector<std::string>{"doors"});
    EXPECT_TRUE(page_->TakeGroupsChanged());
    EXPECT_EQ(LogRows().size(), 1u);
    EXPECT_TRUE(modal.Problems().empty());
}

// Makes a round trip: export, destroy, import, and compare with the start. The device has a
// password so that the file holds something private.
TEST_F(DeviceManageDlgTest, ExportCopiesTheRegistryPrivatelyAndImportReloadsTheTrees) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    Registry().AddDevice(north, "hall", "127.0.0.1", 1, "admin", "secret", 2, 0);
    Registry().AddGroup("doors");
    OpenPage();
    const std::string exported = folder_ + "/devices.bin";

    shell.AnswerFile(exported);
    PressButton(CDeviceManageDlg::kExportId);
    const std::vector<std::uint8_t> registry = ReadBytes(RegistryFilePath());
    // The export is a byte-for-byte copy of the registry file.
    EXPECT_EQ(ReadBytes(exported), registry);
    struct stat info {};
    ASSERT_EQ(::stat(exported.c_str(), &info), 0);
    // The mask drops the file type bits. 0600 lets only the owner read and write, which matters
    // because the file carries device logins.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(LastLog(), "Export device info");
    ASSERT_FALSE(shell.FileDialogs().empty());

    // The registry changes; importing the export brings the old one back.
    AnswerMessageBox(modal, IDOK, "north");
    RightClick(page_->AreaTree(), Find(page_->AreaTree(), "north"), ID_AREA_DELETE);
    EXPECT_TRUE(Shape(page_->AreaTree()).empty());
    // Also clears the flag, so that the check after the import sees the import's own change.
    EXPECT_TRUE(page_->TakeDevicesChanged());
    shell.AnswerFile(exported);
    PressButton(CDeviceManageDlg::kImportId);
    EXPECT_EQ(ReadBytes(RegistryFilePath()), registry);
    EXPECT_EQ(Shape(page_->AreaTree()),
              (std::vector<std::string>{"north", "  hall", "    channel 01", "    channel 02"}));
    // The group was not deleted, but its tree is reloaded along with the areas.
    EXPECT_EQ(Shape(page_->GroupTree()), std::vector<std::string>{"doors"});
    EXPECT_TRUE(page_->TakeDevicesChanged());
    EXPECT_TRUE(page_->TakeGroupsChanged());
    EXPECT_EQ(LastLog(), "Import device info");
    // The count is taken afresh from the imported file; deleting the area had removed both
    // channels.
    EXPECT_EQ(page_->ChannelsInUse(), 2);

    // A cancelled dialog does nothing.
    shell.CancelFile();
    PressButton(CDeviceManageDlg::kImportId);
    // Export, Delete Area and Import made the three rows; the cancelled dialog added none.
    EXPECT_EQ(LogRows().size(), 3u);
    EXPECT_TRUE(modal.Problems().empty());
    EXPECT_TRUE(shell.Problems().empty());
}

// Feeds the import four files it must refuse. After each one the registry file, the tree on screen
// and the registry in memory must all be as before.
TEST_F(DeviceManageDlgTest, AnUnsoundImportIsRefusedAndLosesNothing) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    Registry().AddDevice(north, "hall", "127.0.0.1", 1, "admin", "", 1, 0);
    OpenPage();
    const std::vector<std::uint8_t> registry = ReadBytes(RegistryFilePath());
    // A registry file that could not be read would come back empty, and the damaged copies below
    // could not be built from it.
    ASSERT_GT(registry.size(), 16u);
    const std::vector<std::string> shape = Shape(page_->AreaTree());

    std::vector<std::uint8_t> badMagic = registry;
    badMagic[0] = 'X';
    std::vector<std::uint8_t> truncated(registry.begin(), registry.end() - 40);
    // A channel entry that names a device the file does not hold.
    std::vector<std::uint8_t> strayChannel = registry;
    // The position of the last of 4096 channel slots, index 4095, counted from the end of the
    // header.
    const std::size_t entry = sizeof(RegistryFileHeader) + 4095 * sizeof(ChannelRecord);
    // Low byte first, these bytes write 0x3039 = 12345 at the start of the slot and 0x0FFF = 4095
    // four bytes in, the latter equal to the slot's own index. The header and the other entries
    // stay valid, so only a check of the references between entries can find this.
    strayChannel[entry] = 0x39;
    strayChannel[entry + 1] = 0x30;
    strayChannel[entry + 4] = 0xFF;
    strayChannel[entry + 5] = 0x0F;
    const struct {
        std::string what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"bad magic", badMagic},
                 {"truncated", truncated},
                 {"stray channel", strayChannel},
                 {"empty", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_ + "/bad.bin";
        // The same path is used each time; writing truncates it, so no bytes of the previous case
        // remain.
        WriteBytes(path, c.bytes);
        shell.AnswerFile(path);
        AnswerWarning(modal, IDOK, "Import Fail!");
        PressButton(CDeviceManageDlg::kImportId);
        EXPECT_EQ(ReadBytes(RegistryFilePath()), registry);
        EXPECT_EQ(Shape(page_->AreaTree()), shape);
        std::vector<DeviceTreeEntry> entries;
        Registry().EnumDeviceTree(entries);
        // The area and its device; channels are not entries of this list.
        EXPECT_EQ(entries.size(), 2u);
    }
    EXPECT_FALSE(page_->TakeDevicesChanged());
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(modal.Problems().empty());
}

// Tries a shown device and a shown group separately, since each has its own refusal.
TEST_F(DeviceManageDlgTest, ImportIsRefusedWhileAnyDeviceOrGroupIsShown) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const std::int32_t hall =
        Registry().AddDevice(north, "hall", "127.0.0.1", 1, "admin", "", 1, 0);
    const std::int32_t doors = Registry().AddGroup("doors");
    OpenPage();
    host_.shownDevices = {hall};
    AnswerWarning(modal, IDOK, "Device is preview");
    PressButton(CDeviceManageDlg::kImportId);
    // Emptied so that the second refusal can only come from the group.
    host_.shownDevices.clear();
    host_.shownGroups = {doors};
    AnswerWarning(modal, IDOK, "Group is preview");
    PressButton(CDeviceManageDlg::kImportId);
    // Both refusals came before the user was asked for a file.
    EXPECT_TRUE(shell.FileDialogs().empty());
    EXPECT_TRUE(modal.Problems().empty());
}

// Makes the export fail on its temporary name and checks that the earlier file at the target
// survives.
TEST_F(DeviceManageDlgTest, AFailedExportKeepsTheOldFileAndLeavesNoPartOfTheNewOne) {
    Registry().AddRegion(0, "north");
    OpenPage();
    const std::string folder = folder_ + "/exports";
    std::filesystem::create_directory(folder);
    const std::string target = folder + "/old.bin";
    // Three known bytes stand for the earlier export, so any overwriting or truncation shows.
    WriteBytes(target, {1, 2, 3});
    // The new file cannot be written beside the old one: a folder holds its name.
    std::filesystem::create_directory(target + ".tmp");
    shell.AnswerFile(target);
    // The operator is told, with the file that was not written.
    AnswerWarning(modal, IDOK, "Export Fail!\n" + target);
    PressButton(CDeviceManageDlg::kExportId);
    // The queued answer was used up, so the warning really appeared.
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    // Counts the entries of the folder: the old file and the blocking folder make two, and a third
    // would be a leftover of the failed export.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    EXPECT_TRUE(std::filesystem::is_empty(target + ".tmp"));
    // A failed export is not logged as done.
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(shell.Problems().empty());
}

}  // namespace
}  // namespace devices_test
