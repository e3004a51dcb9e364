// The device picker pane in the frame (double click enters a device) and in the upgrade tools
// page (a click chooses it), against the registry and simulated recorders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/services/MainWndServices.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/SelectDeviceDlg.h"
#include "recorderpages/ToolsManageDlg.h"
#include "remotecfg/testing/FrameFixture.h"
#include "threads/ThreadReaper.h"
#include "winui/DialogTemplate.h"
#include "winui/WinApp.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

namespace {

using remotecfg_test::FrameFixture;
using winui::test::Pump;
using winui::test::PumpUntil;

// Stands in for the main window: keeps the device types it is told.
class MainStandIn : public CDialog {
public:
    std::vector<std::pair<WPARAM, LPARAM>> types;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MAIN_DEVICE_TYPE) {
            types.emplace_back(wParam, lParam);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class DevicePickerTest : public FrameFixture {
protected:
    CSelectDeviceDlg& Picker() { return frame_->Picker(); }
    int Image(CSelectDeviceDlg& picker, std::int32_t node) {
        return picker.ItemImage(picker.FindItem(node));
    }
    // A click on the node's label, as the operator makes it.
    static void ClickNode(CSelectDeviceDlg& picker, std::int32_t node) {
        HTREEITEM item = picker.FindItem(node);
        ASSERT_NE(item, nullptr);
        picker.Tree().EnsureVisible(item);
        CRect rect;
        picker.Tree().GetItemRect(item, &rect, TRUE);
        winui::test::MouseMove(picker.Tree().m_hWnd, rect.CenterPoint());
        winui::test::ClickAt(picker.Tree().m_hWnd, rect.CenterPoint());
        Pump();
    }
    static void DoubleClickNode(CSelectDeviceDlg& picker, std::int32_t node) {
        HTREEITEM item = picker.FindItem(node);
        ASSERT_NE(item, nullptr);
        picker.Tree().EnsureVisible(item);
        CRect rect;
        picker.Tree().GetItemRect(item, &rect, TRUE);
        winui::test::MouseMove(picker.Tree().m_hWnd, rect.CenterPoint());
        winui::test::DoubleClickAt(picker.Tree().m_hWnd, rect.CenterPoint());
        Pump();
    }
    // The tools page in the host window, its picker on the fixture's registry.
    CToolsManageDlg& OpenToolsPage() {
        tools_.SetDeviceManager(manager_.get());
        EXPECT_TRUE(tools_.Create(CToolsManageDlg::IDD, &host_));
        tools_.ShowWindow(SW_SHOW);
        Pump();
        return tools_;
    }
    void TearDown() override {
        if (tools_.m_hWnd != nullptr) {
            tools_.DestroyWindow();
        }
        FrameFixture::TearDown();
    }

    CToolsManageDlg tools_;
};

TEST_F(DevicePickerTest, TheTreeFollowsTheRegistryOrder) {
    const std::int32_t inner = manager_->AddRegion(region_, "inner");
    const std::int32_t other = manager_->AddRegion(0, "other");
    const std::int32_t a = AddOfflineRecorder("a");
    const std::int32_t b = manager_->AddDevice(inner, "b", "127.0.0.1", 7, "admin", "admin", 4, 0);
    const std::int32_t c = manager_->AddDevice(other, "c", "127.0.0.1", 9, "admin", "admin", 4, 0);
    frame_->RefreshDeviceTree();

    CTreeCtrl& tree = Picker().Tree();
    HTREEITEM site = tree.GetRootItem();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(tree.GetItemText(site), "site");
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(site)), "other");
    EXPECT_EQ(tree.GetParentItem(Picker().FindItem(b)), Picker().FindItem(inner));
    EXPECT_EQ(tree.GetParentItem(Picker().FindItem(a)), site);
    EXPECT_EQ(tree.GetParentItem(Picker().FindItem(c)), Picker().FindItem(other));
    EXPECT_EQ(tree.GetItemText(Picker().FindItem(c)), "c");
    for (std::int32_t region : {region_, inner, other}) {
        EXPECT_EQ(Image(Picker(), region), CSelectDeviceDlg::kImageRegion);
    }
    for (std::int32_t device : {a, b, c}) {
        EXPECT_EQ(Image(Picker(), device), CSelectDeviceDlg::kImageOffline);
    }
    // Regions under others are expanded with their parents; roots stay as they were.
    EXPECT_NE(tree.GetItemState(site, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
}

// The 2-second refresh finds each device by its id: many devices in many regions, refreshed
// over and over, never make it search the tree; an item gone from under it is found again.
TEST_F(DevicePickerTest, TheRefreshFindsDevicesWithoutSearchingTheTree) {
    const std::int32_t online = AddRecorder("online");
    std::vector<std::int32_t> offline;
    for (int r = 0; r < 8; ++r) {
        const std::int32_t region = manager_->AddRegion(0, ("site " + std::to_string(r)).c_str());
        for (int d = 0; d < 8; ++d) {
            const std::string name = "dvr " + std::to_string(r) + "-" + std::to_string(d);
            // Nothing listens there: the devices stay offline.
            const auto port = static_cast<std::uint16_t>(20000 + offline.size());
            offline.push_back(manager_->AddDevice(region, name.c_str(), "127.0.0.1", port, "admin",
                                                  "admin", 4, 0));
            ASSERT_NE(offline.back(), 0);
        }
    }
    frame_->RefreshDeviceTree();
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(online) != 0; }, 20000));
    const int walks = Picker().TreeWalks();
    for (int refresh = 0; refresh < 5; ++refresh) {
        Picker().RefreshState();
    }
    EXPECT_EQ(Picker().TreeWalks(), walks);
    EXPECT_EQ(Image(Picker(), online), CSelectDeviceDlg::kImageOnline);
    for (const std::int32_t device : offline) {
        EXPECT_EQ(Image(Picker(), device), CSelectDeviceDlg::kImageOffline);
    }
    EXPECT_EQ(Picker().TreeWalks(), walks);

    // Items replaced behind the picker's back: one reading of the tree finds them again.
    CTreeCtrl& tree = Picker().Tree();
    tree.DeleteAllItems();
    HTREEITEM region = tree.InsertItem("again", CSelectDeviceDlg::kImageRegion,
                                       CSelectDeviceDlg::kImageRegion, TVI_ROOT);
    tree.SetItemData(region, static_cast<DWORD_PTR>(region_));
    HTREEITEM item = tree.InsertItem("online", CSelectDeviceDlg::kImageOffline,
                                     CSelectDeviceDlg::kImageOffline, region);
    tree.SetItemData(item, static_cast<DWORD_PTR>(online));
    EXPECT_EQ(Picker().FindItem(online), item);
    EXPECT_EQ(Picker().FindItem(region_), region);
    EXPECT_EQ(Picker().TreeWalks(), walks + 1);
    EXPECT_EQ(Picker().FindItem(offline.front()), nullptr);
}

TEST_F(DevicePickerTest, IconsFollowTheDevicesAndTheChoice) {
    const std::int32_t first = AddRecorder("first");
    const std::int32_t second = AddRecorder("second");
    // The 2-second refresh alone brings both online.
    ASSERT_TRUE(
        PumpUntil([&] { return Image(Picker(), first) == CSelectDeviceDlg::kImageOnline; }, 8000));
    EXPECT_EQ(Image(Picker(), second), CSelectDeviceDlg::kImageOnline);

    DoubleClickNode(Picker(), second);
    ASSERT_EQ(frame_->SessionDeviceId(), second);
    EXPECT_EQ(Picker().ChosenDevice(), second);
    EXPECT_EQ(manager_->GetCurrentDeviceId(), second);
    ASSERT_TRUE(
        PumpUntil([&] { return Image(Picker(), second) == CSelectDeviceDlg::kImageChosen; }, 8000));
    EXPECT_EQ(Image(Picker(), first), CSelectDeviceDlg::kImageOnline);

    // The chosen device going off line shows the offline icon, not the chosen one.
    Server(1).Stop();
    ASSERT_TRUE(PumpUntil(
        [&] { return Image(Picker(), second) == CSelectDeviceDlg::kImageOffline; }, 20000));
    EXPECT_EQ(Image(Picker(), first), CSelectDeviceDlg::kImageOnline);
}

TEST_F(DevicePickerTest, TheRefreshStopsAtADeviceAddedLater) {
    const std::int32_t later = manager_->AddRegion(0, "later");
    const std::int32_t early = AddRecorder("early");
    devsim::RecorderServer other{devsim::RecorderOptions{}};
    ASSERT_TRUE(other.Start("127.0.0.1", 0));
    const std::int32_t behind =
        manager_->AddDevice(later, "behind", "127.0.0.1", other.Port(), "admin", "admin", 4, 0);
    ASSERT_NE(behind, 0);
    frame_->RefreshDeviceTree();
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(behind) != 0; }, 20000));
    Picker().RefreshState();
    EXPECT_EQ(Image(Picker(), behind), CSelectDeviceDlg::kImageOnline);

    // A device added now lists before "behind": the refresh ends at it.
    const std::int32_t added =
        manager_->AddDevice(region_, "added", "127.0.0.1", 9, "admin", "admin", 4, 0);
    ASSERT_NE(added, 0);
    other.Stop();
    Server(0).Stop();
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(behind) == 0; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(early) == 0; }, 20000));
    Picker().RefreshState();
    EXPECT_EQ(Picker().FindItem(added), nullptr);
    EXPECT_EQ(Image(Picker(), early), CSelectDeviceDlg::kImageOffline);
    EXPECT_EQ(Image(Picker(), behind), CSelectDeviceDlg::kImageOnline) << "not refreshed";

    frame_->RefreshDeviceTree();
    Picker().RefreshState();
    EXPECT_EQ(Image(Picker(), behind), CSelectDeviceDlg::kImageOffline);
    EXPECT_EQ(Image(Picker(), added), CSelectDeviceDlg::kImageOffline);
}

// The 2-second refresh runs only while the picker is shown; shown again, it is brought up to
// date at once.
TEST_F(DevicePickerTest, AHiddenPickerPollsNothingAndCatchesUpWhenShown) {
    const std::int32_t dvr = AddRecorder("dvr");
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(dvr) != 0; }, 20000));
    frame_->RefreshDeviceTree();
    Picker().RefreshState();
    ASSERT_EQ(Image(Picker(), dvr), CSelectDeviceDlg::kImageOnline);

    Picker().ShowWindow(SW_HIDE);
    Pump();
    Server(0).Stop();
    ASSERT_TRUE(PumpUntil([&] { return manager_->GetDeviceStatus(dvr) == 0; }, 20000));
    ASSERT_TRUE(winui::test::FireTimer(Picker().m_hWnd, CSelectDeviceDlg::kStateTimer));
    EXPECT_EQ(Image(Picker(), dvr), CSelectDeviceDlg::kImageOnline) << "a hidden picker polled";

    Picker().ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(Image(Picker(), dvr), CSelectDeviceDlg::kImageOffline);
}

TEST_F(DevicePickerTest, DoubleClicksEnterDevicesOnlyInTheFrame) {
    const std::int32_t dvr = AddRecorder("dvr");
    // A region: nothing is entered and nothing asked.
    DoubleClickNode(Picker(), region_);
    EXPECT_EQ(frame_->SessionDeviceId(), 0);
    EXPECT_EQ(Picker().ChosenDevice(), 0);

    CToolsManageDlg& tools = OpenToolsPage();
    DoubleClickNode(tools.Picker(), dvr);
    EXPECT_EQ(frame_->SessionDeviceId(), 0) << "the tools page's picker enters nothing";
    EXPECT_EQ(tools.Picker().ChosenDevice(), dvr) << "its click chose the device";

    tools.ShowWindow(SW_HIDE);
    DoubleClickNode(Picker(), dvr);
    EXPECT_EQ(frame_->SessionDeviceId(), dvr);
}

TEST_F(DevicePickerTest, AClickChoosesInSelectionModeAndTellsTheDeviceType) {
    const std::int32_t dvr = AddRecorder("dvr");
    const std::int32_t offline = AddOfflineRecorder("offline");
    CToolsManageDlg& tools = OpenToolsPage();
    CSelectDeviceDlg& picker = tools.Picker();
    EXPECT_EQ(picker.SelectionMode(), 1);

    MainStandIn main;
    winui::DialogTemplate mainTemplate;
    mainTemplate.style = WS_POPUP;
    mainTemplate.cx = 10;
    mainTemplate.cy = 10;
    mainTemplate.inPixels = true;
    ASSERT_TRUE(main.CreateIndirect(&mainTemplate, nullptr));
    CWinApp app("device-picker-test");
    app.m_pMainWnd = &main;

    ClickNode(picker, dvr);
    EXPECT_EQ(picker.ChosenDevice(), dvr);
    EXPECT_EQ(manager_->GetCurrentDeviceId(), dvr);
    EXPECT_EQ(Image(picker, dvr), CSelectDeviceDlg::kImageChosen) << "refreshed at once";
    ClickNode(picker, offline);
    EXPECT_EQ(picker.ChosenDevice(), offline);
    EXPECT_EQ(Image(picker, dvr), CSelectDeviceDlg::kImageOnline);
    ClickNode(picker, region_);
    EXPECT_EQ(picker.ChosenDevice(), offline);

    // Only the device whose information could be read told its type. The information is
    // read on threads of their own, which post their answers: wait for the one answer and
    // for every such thread to end, so that a wrong second answer would be in the queue.
    const auto& types = main.types;
    ASSERT_TRUE(winui::test::PumpUntil(
        [&] { return !types.empty() && threads::ThreadReaper::Instance().Pending() == 0; }, 20000));
    Pump();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].second, static_cast<LPARAM>(dvr));
    CORVANE::_corvane_deviceinfo info{};
    ASSERT_NE(manager_->GetDeviceInfo(dvr, &info), 0);
    EXPECT_EQ(types[0].first, info.deviceTypeCode);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

}  // namespace
