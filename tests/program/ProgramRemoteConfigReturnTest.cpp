// Remote Config left for another function and chosen again: the page the operator left, of a
// camera or of a recorder, is on screen again, whichever road led away and back.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProgramFixture.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

class ProgramRemoteConfigReturnTest : public ProgramCameraFixture {
protected:
    struct Road {
        const char* name;
        std::function<void(CDornaUIDlg&)> leave;
        std::function<void(CDornaUIDlg&)> back;
    };

    // Away by a function tab or a title-bar menu, back by the tab or the Tools menu. The
    // cursor stays off the top-right corner, so every leave closes the session.
    std::vector<Road> Roads() {
        return {
            {"the Live tab, back by the tab", [&](CDornaUIDlg& d) { Command(d, ID_TOOL_LIVE); },
             [&](CDornaUIDlg& d) { Command(d, ID_TOOL_REMOTE_CONFIG); }},
            {"the Tools menu's User Manage, back by the Tools menu",
             [&](CDornaUIDlg& d) {
                 shell.ChooseMenuCommand(ID_TOOL_USER_MANAGE);
                 Command(d, 1632);
             },
             [&](CDornaUIDlg& d) {
                 shell.ChooseMenuCommand(ID_TOOL_REMOTE_CONFIG);
                 Command(d, 1632);
             }},
            {"the System menu's Local Config, back by the tab",
             [&](CDornaUIDlg& d) {
                 shell.ChooseMenuCommand(ID_TOOL_LOCAL_CONFIG);
                 Command(d, 1629);
             },
             [&](CDornaUIDlg& d) { Command(d, ID_TOOL_REMOTE_CONFIG); }},
        };
    }

    // Leaves Remote Config by the road and comes back; false when either step did not happen.
    static ::testing::AssertionResult LeaveAndReturn(CDornaUIDlg& dialog, const Road& road) {
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ::SetCursorPos(10, 300);
        road.leave(dialog);
        if (frame.IsWindowVisible()) {
            return ::testing::AssertionFailure() << "the frame stayed on screen";
        }
        road.back(dialog);
        if (!frame.IsWindowVisible()) {
            return ::testing::AssertionFailure() << "the frame did not come back";
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(ProgramRemoteConfigReturnTest, ACamerasTabComesBackFilledAsItWasLeft) {
    const std::int32_t camera = AddCamera("gate camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;
        CRemoteConfigTitle& frame = dialog.RemoteConfig();

        // The NetWork tab. A page shown again fills itself from the blocks it last read, so
        // an edit not saved goes, as when another tab is chosen.
        HWND page = ClickTab(panel, 2, IpcPageKind::Network);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(Text(page, 1691), "80");
        ASSERT_TRUE(SetText(page, 1691, "8080"));
        HWND encode = panel.Page(IpcPageKind::Encode).PageWindow().m_hWnd;
        ASSERT_NE(encode, nullptr);

        for (const Road& road : Roads()) {
            SCOPED_TRACE(road.name);
            ASSERT_TRUE(LeaveAndReturn(dialog, road));
            EXPECT_TRUE(panel.IsWindowVisible()) << "only the breadcrumb came back";
            EXPECT_EQ(panel.Tabs().GetCurSel(), 2);
            EXPECT_EQ(panel.CurrentTab(), 2);
            EXPECT_TRUE(::IsWindowVisible(page));
            EXPECT_FALSE(::IsWindowVisible(encode));
            EXPECT_EQ(Text(page, 1691), "80");
            EXPECT_EQ(frame.SessionDeviceId(), camera);
        }

        // A tab chosen after the return reads and shows its page as before.
        HWND ftp = ClickTab(panel, 9, IpcPageKind::Ftp);
        ASSERT_NE(ftp, nullptr);
        EXPECT_FALSE(::IsWindowVisible(page));

        // Left from the camera's menu page, the menu comes back, not the tabs.
        frame.OnCameraCrumbRoot();
        Pump();
        ASSERT_TRUE(frame.CameraMenu().IsWindowVisible());
        ASSERT_TRUE(LeaveAndReturn(dialog, Roads().front()));
        EXPECT_TRUE(frame.CameraMenu().IsWindowVisible());
        EXPECT_FALSE(panel.IsWindowVisible());
    });
}

TEST_F(ProgramRemoteConfigReturnTest, ACameraSessionEnteredAgainStartsOnTheEncodeTab) {
    const std::int32_t camera = AddCamera("gate camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;
        HWND network = ClickTab(panel, 2, IpcPageKind::Network);
        ASSERT_NE(network, nullptr);
        ASSERT_TRUE(LeaveAndReturn(dialog, Roads().front()));
        ASSERT_TRUE(::IsWindowVisible(network));

        // A double click on the camera starts the session over: tab 0 and its page only.
        ASSERT_TRUE(OpenConfigSession(dialog, camera));
        EXPECT_TRUE(panel.IsWindowVisible());
        EXPECT_EQ(panel.Tabs().GetCurSel(), 0);
        EXPECT_EQ(panel.CurrentTab(), 0);
        EXPECT_TRUE(panel.Page(IpcPageKind::Encode).PageWindow().IsWindowVisible());
        EXPECT_FALSE(::IsWindowVisible(network));
    });
}

TEST_F(ProgramRemoteConfigReturnTest, ARecorderPageAndThePrivacyMaskEditorComeBack) {
    const std::int32_t dvr = AddRecorder("hall");
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        // Left from the privacy-mask editor: its preview stops and the return shows the
        // page the editor was opened from, as its Back button does.
        ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, 1151));
        HWND cover = frame.PageWindow(RecorderPageKind::CoverSetup).m_hWnd;
        ASSERT_NE(cover, nullptr);
        ASSERT_TRUE(Click(cover, 1254));
        ASSERT_TRUE(Click(cover, 1419));
        CCoverDlg& editor = frame.CoverPage();
        ASSERT_TRUE(
            PumpUntil([&] { return editor.m_hWnd != nullptr && editor.IsWindowVisible(); }));
        ASSERT_FALSE(::IsWindowVisible(cover));
        ASSERT_TRUE(LeaveAndReturn(dialog, Roads().front()));
        EXPECT_FALSE(editor.IsWindowVisible());
        EXPECT_TRUE(::IsWindowVisible(cover)) << "the frame came back empty";
        EXPECT_FALSE(frame.MenuPage().IsWindowVisible());

        // A recorder page comes back by every road, its breadcrumb with it.
        frame.OnCrumbRoot();
        Pump();
        ASSERT_TRUE(frame.MenuPage().IsWindowVisible());
        ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, 1132));
        Pump();
        HWND dst = frame.PageWindow(RecorderPageKind::Dst).m_hWnd;
        ASSERT_NE(dst, nullptr);
        for (const Road& road : Roads()) {
            SCOPED_TRACE(road.name);
            ASSERT_TRUE(LeaveAndReturn(dialog, road));
            EXPECT_TRUE(::IsWindowVisible(dst));
            EXPECT_FALSE(::IsWindowVisible(cover));
            EXPECT_FALSE(frame.CameraWindow().IsWindowVisible());
            EXPECT_EQ(Text(frame.m_hWnd, 1133), "DST");
            EXPECT_TRUE(frame.IsSessionClosed());
        }
    });
}

}  // namespace program_test
