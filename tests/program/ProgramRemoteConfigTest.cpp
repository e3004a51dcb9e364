// The remote configuration function of the running program against a simulated recorder.

#include <gtest/gtest.h>

#include <vector>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "corvane/IpcConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Takes a recorder through a remote configuration session: login, a double click in the device
// tree, a page opened from the menu, a save, and leaving for another function. One test changes a
// cached block and applies it through the frame directly, while the other sends the message a
// camera page would send and looks at the write that reaches the recorder. Both need the session
// open first, since the frame saves to the session's device.
class ProgramRemoteConfigTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramRemoteConfigTest, ARecorderIsOpenedBrowsedSavedAndLeft) {
    devsim::RecorderOptions options;
    options.audioChannels = 2;
    const std::int32_t dvr = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(frame.IsWindowVisible());
        CRect place;
        frame.GetWindowRect(&place);
        dialog.ScreenToClient(&place);
        EXPECT_EQ(place.TopLeft(), CPoint(0, 68));

        // Login runs in the background after the recorder is added, so the test waits up to 20
        // seconds for a positive login id before it refreshes the tree and opens the session.
        ASSERT_TRUE(PumpUntil([&] { return GetDeviceManager().GetLoginId(dvr) > 0; }, 20000));
        frame.RefreshDeviceTree();
        CTreeCtrl& tree = frame.Picker().Tree();
        HTREEITEM item = frame.Picker().FindItem(dvr);
        ASSERT_NE(item, nullptr);
        CRect itemRect;
        // TRUE asks for the rectangle of the item's text alone, so its centre is on the label and
        // not on the empty part of the row.
        tree.GetItemRect(item, &itemRect, TRUE);
        DoubleClickAt(tree.m_hWnd, itemRect.CenterPoint());
        Pump();
        ASSERT_EQ(frame.SessionDeviceId(), dvr);
        EXPECT_TRUE(frame.MenuPage().IsWindowVisible());
        EXPECT_EQ(frame.Cache().CurrentCount(), 58u);

        // The DST label opens its page; a changed block is saved to the recorder.
        EXPECT_TRUE(Click(frame.MenuPage().m_hWnd, 1132));
        Pump();
        EXPECT_TRUE(frame.PageWindow(RecorderPageKind::Dst).IsWindowVisible());
        EXPECT_EQ(Text(frame.m_hWnd, 1133), "DST");
        int size = 0;
        const std::uint8_t* cached = frame.GetCurrentConfig(corvane::DVR_CFG_DST, &size);
        ASSERT_NE(cached, nullptr);
        // The cached bytes are read-only, so the edit is made on a copy.
        std::vector<std::uint8_t> block(cached, cached + size);
        // Flipping bit 0 changes the block whatever value it held, so the recorder can match it
        // only if the save arrived.
        block[4] ^= 1;
        EXPECT_EQ(frame.ApplyConfig(corvane::DVR_CFG_DST, block.data(), size, 0), kApplySaved);
        EXPECT_EQ(Recorder(0).Model().Block(corvane::DVR_CFG_DST), block);

        // Another function with the cursor away from the top-right corner leaves the session.
        ::SetCursorPos(10, 300);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_LIVE, BN_CLICKED), 0);
        Pump();
        EXPECT_FALSE(frame.IsWindowVisible());
        EXPECT_TRUE(frame.IsSessionClosed());

        // Esc on the frame asks the program's closing question.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        std::string question;
        // Set up before the key message, because the box is answered while it is open. IDCANCEL
        // declines to close, which is why the dialog must still be visible at the end.
        modal.OnDialog(440, [&](HWND box) {
            question = Text(box, 1803);
            ::SendMessage(box, WM_COMMAND, IDCANCEL, 0);
        });
        frame.SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        EXPECT_EQ(question, "Are you sure you want to close it?");
        EXPECT_TRUE(dialog.IsWindowVisible());
    });
}

TEST_F(ProgramRemoteConfigTest, ACameraPagesSaveGoesThroughTheFrameToTheSessionDevice) {
    devsim::RecorderOptions options;
    options.audioChannels = 2;
    const std::int32_t dvr = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        // A camera page sends its save three levels up, from inside the window's tab control.
        std::vector<std::uint8_t> ftp(172);
        for (std::size_t i = 0; i < ftp.size(); ++i) {
            // The bytes run from 0 to 171 without repeating, so a shifted, shortened or reordered
            // copy would fail the comparison below.
            ftp[i] = static_cast<std::uint8_t>(i);
        }
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        CWnd* tabs = frame.CameraWindow().GetDlgItem(CIpcRemoteCfgDlg::kTabControlId);
        ASSERT_NE(tabs, nullptr);
        // Counted from a page inside the tab control, the control is one level up, its parent two
        // and the receiver of this message three. SendMessage returns only after the handler has
        // run, so the local ftp buffer outlives its use, and the box must already be answered on
        // the next line without any pumping.
        tabs->GetParent()->GetParent()->SendMessage(WM_IPC_SET_FTP, 0,
                                                    reinterpret_cast<LPARAM>(ftp.data()));
        EXPECT_EQ(modal.Pending(), 0u);
        const auto writes = Recorder(0).Model().IpcWrites();
        // Exactly one write is expected, so a save sent twice fails as well as one that is lost.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].id, corvane::IPC_CFG_SET_FTP);
        EXPECT_EQ(writes[0].bytes, ftp);
    });
}

}  // namespace program_test
