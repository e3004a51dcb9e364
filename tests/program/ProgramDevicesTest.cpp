// Device management in the running program: the page reached as the operator reaches it,
// a change saved against a simulated recorder, shown video refusing a change, and the live
// view's tree following the change when the operator goes back to Live.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "devices/DeviceManageDlg.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

class ProgramDevicesTest : public ProgramFixture {
protected:
    static HTREEITEM Find(CTreeCtrl& tree, const std::string& text, HTREEITEM from = nullptr) {
        for (HTREEITEM item = from == nullptr ? tree.GetRootItem() : tree.GetChildItem(from);
             item != nullptr; item = tree.GetNextSiblingItem(item)) {
            if (std::string(tree.GetItemText(item)) == text) {
                return item;
            }
            if (HTREEITEM below = Find(tree, text, item)) {
                return below;
            }
        }
        return nullptr;
    }
    static POINT CentreOf(CTreeCtrl& tree, HTREEITEM item) {
        tree.EnsureVisible(item);
        Pump();
        CRect rect;
        tree.GetItemRect(item, &rect, TRUE);
        return POINT{rect.left + rect.Width() / 2, rect.top + rect.Height() / 2};
    }
    audio::FakeAudioBackend audio_;
};

TEST_F(ProgramDevicesTest, DeviceManageFromTheToolsMenuRenamesAChannelThatLiveThenShows) {
    devsim::RecorderOptions options;
    options.channels = 2;
    const std::int32_t hall = AddRecorder("hall", options);

    RunProgram([&](CDornaUIDlg& dialog) {
        // Tools, then Device Manage.
        shell.ChooseMenuCommand(ID_TOOL_DEVICE_MANAGE);
        Command(dialog, 1632);
        CDeviceManageDlg& page = dialog.DeviceManage();
        ASSERT_NE(page.m_hWnd, nullptr);
        EXPECT_TRUE(page.IsWindowVisible());
        EXPECT_EQ(dialog.ActiveTool(), dialog.Tool(7));
        CRect placed;
        page.GetWindowRect(&placed);
        dialog.ScreenToClient(&placed);
        EXPECT_EQ(placed.left, 0);
        EXPECT_EQ(placed.top, 68);
        CTreeCtrl& tree = page.AreaTree();
        ASSERT_NE(Find(tree, "hall"), nullptr);
        // Under a real display the screen can be kept for people to look at.
        if (const char* screenshot = std::getenv("TAMOK_TEST_SCREENSHOT")) {
            tree.Expand(Find(tree, "hall"), TVE_EXPAND);
            PumpFor(500);
            EXPECT_TRUE(SaveScreenshot(screenshot));
        }

        // The recorder logs in; the page's poll shows it online.
        ASSERT_TRUE(PumpUntil(
            [&] {
                FireTimer(page.m_hWnd, CDeviceManageDlg::kOnlineTimer);
                int image = -1;
                int selected = -1;
                tree.GetItemImage(page.FindDeviceItem(hall), image, selected);
                return image == CDeviceManageDlg::kOnlineDeviceImage;
            },
            30000));

        // A double click on a channel renames it; the registry file holds the new name.
        modal.OnDialog(346, [](HWND editor) {
            SetText(editor, 1121, "door");
            Click(editor, IDOK);
        });
        DoubleClickAt(tree.m_hWnd, CentreOf(tree, Find(tree, "channel 02")));
        Pump();
        ASSERT_NE(Find(tree, "door"), nullptr);
        CDeviceManager reread;
        ASSERT_TRUE(reread.Load());
        ChannelRecord channels[2] = {};
        ASSERT_EQ(reread.GetDeviceChannels(hall, channels, 2), 2);
        EXPECT_EQ(std::string(channels[1].name), "door");

        // Back in Live the device tree shows the new name.
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_NE(dialog.TreeSheet(), nullptr);
        EXPECT_NE(Find(dialog.TreeSheet()->Tree(), "door"), nullptr);
        EXPECT_FALSE(page.IsWindowVisible());

        // With the recorder's channels in the video area, changing the recorder is refused.
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        Command(dialog, ID_TOOL_DEVICE_MANAGE);
        controls::test::AnswerWarning(modal, IDOK,
                                      "Device is preview, please first stop device preview!");
        shell.ChooseMenuCommand(ID_DEVICE_MODIFY);
        ClickAt(tree.m_hWnd, CentreOf(tree, Find(tree, "hall")), Qt::RightButton);
        Pump();
        EXPECT_EQ(modal.Pending(), 0u);

        controls::test::AnswerMessageBox(modal, IDOK, "Are you sure you want to close it?");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1017, BN_CLICKED), 0);
    });
    EXPECT_TRUE(modal.Problems().empty());
    EXPECT_TRUE(shell.Problems().empty());
}

}  // namespace
}  // namespace program_test
