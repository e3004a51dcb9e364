// The motion alarm page and its area editor in the running program against a simulated
// recorder: reached through the configuration menu, saved to the recorder, and the editor's
// preview stopped by the main window's function switch.

#include <gtest/gtest.h>

#include <cstring>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LittleEndian.h"
#include "core/MessageBus.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "remotecfg/MotionDlg.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

class ProgramMotionPageTest : public ProgramFixture {
protected:
    static void Command(CDornaUIDlg& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        Pump();
    }
    // The channel key when the live worker has a stream of the channel, else 255.
    static std::int32_t StreamOf(std::int32_t key) {
        const std::int32_t request[2] = {key, 0};
        BusMessage answer;
        LiveQueryReply reply{-1, 0};
        if (GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_QUERY, request,
                                        sizeof(request), answer) &&
            answer.DataLength() == static_cast<std::int32_t>(sizeof(reply))) {
            std::memcpy(&reply, answer.Data(), sizeof(reply));
        }
        GetMessageBus().FreeMessage(answer);
        return reply.channelKey;
    }
};

}  // namespace

TEST_F(ProgramMotionPageTest, TheMotionPageSavesAndItsAreaEditorPreviewsWithoutAWindow) {
    const std::int32_t dvr = AddRecorder("yard");
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        // Menu label "Motion", then channel 2 switched off and applied.
        ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, 1149));
        Pump();
        HWND page = frame.PageWindow(RecorderPageKind::MotionAlarm).m_hWnd;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(::IsWindowVisible(page));
        ASSERT_TRUE(Click(page, 1254));
        Pump();
        ASSERT_TRUE(Click(page, 1433));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        std::vector<std::uint8_t> stored = Recorder(0).Model().Block(corvane::DVR_CFG_MOTION);
        ASSERT_GE(stored.size(), 2 * 2056u);
        EXPECT_EQ(stored[2056 + 4], 0);
        EXPECT_EQ(stored[4], 1) << "channel 1 as it was";

        // The area button: the editor previews channel 2 on a stream of its own.
        ChannelRecord channels[16] = {};
        ASSERT_GE(GetDeviceManager().GetDeviceChannels(dvr, channels, 16), 2);
        ASSERT_EQ(StreamOf(channels[1].key), 255);
        ASSERT_TRUE(Click(page, 1419));
        Pump();
        CMotionDlg& editor = frame.MotionPage();
        ASSERT_TRUE(editor.IsWindowVisible());
        EXPECT_EQ(StreamOf(channels[1].key), channels[1].key);
        EXPECT_EQ(g_bMotionPreview.load(), 1);
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(editor.m_hWnd, 1652));
        ASSERT_TRUE(Click(editor.m_hWnd, 1656));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        stored = Recorder(0).Model().Block(corvane::DVR_CFG_MOTION);
        EXPECT_EQ(motion_item::UnpackRows(stored.data() + 2056), motion_item::AreaRows{});
        EXPECT_EQ(stored[2056 + 4], 0) << "the page's enable flag went with the area";

        // Switching to Live stops the preview and clears the flag.
        Command(dialog, ID_TOOL_LIVE);
        EXPECT_EQ(g_bMotionPreview.load(), 0);
        EXPECT_EQ(StreamOf(channels[1].key), 255);
    });
}

}  // namespace program_test
