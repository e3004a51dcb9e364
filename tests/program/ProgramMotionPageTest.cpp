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

// Clicks through the motion, main output, audio and file pages of the running dialog and checks
// the bytes the simulated recorder holds afterwards. Each test adds its recorder before
// RunProgram, and the lambda given to RunProgram works on the live dialog. The answer to a save
// box is queued on modal before the click that raises it, and Pending() back at zero shows that
// the box was answered. The motion test also asks the live worker over the message bus whether a
// channel has a stream.
class ProgramMotionPageTest : public ProgramFixture {
protected:
    // Filled by the output page test before AddRecorder; the motion test adds its recorder without
    // it.
    devsim::RecorderOptions options_;
    // The channel key when the live worker has a stream of the channel, else 255.
    static std::int32_t StreamOf(std::int32_t key) {
        const std::int32_t request[2] = {key, 0};
        BusMessage answer;
        // Starts at -1 so that a failed or wrongly sized answer cannot pass for the 255 that means
        // no stream.
        LiveQueryReply reply{-1, 0};
        if (GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_QUERY, request,
                                        sizeof(request), answer) &&
            answer.DataLength() == static_cast<std::int32_t>(sizeof(reply))) {
            std::memcpy(&reply, answer.Data(), sizeof(reply));
        }
        // Runs on both paths, a failed send included; reply is a copy by now and does not need the
        // message.
        GetMessageBus().FreeMessage(answer);
        return reply.channelKey;
    }
};

}  // namespace

// Saves the same block twice, first the enable flag from the page and then the area from the
// editor, so the last check shows that the second save kept the flag of the first.
TEST_F(ProgramMotionPageTest, TheMotionPageSavesAndItsAreaEditorPreviewsWithoutAWindow) {
    const std::int32_t dvr = AddRecorder("yard");
    RunProgram([&](CDornaUIDlg& dialog) {
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        // Menu label "Motion", then channel 2 switched off and applied.
        HWND page = OpenRecorderPage(dialog, dvr, 1149, RecorderPageKind::MotionAlarm);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Click(page, 1254));
        Pump();
        ASSERT_TRUE(Click(page, 1433));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        std::vector<std::uint8_t> stored = Recorder(0).Model().Block(corvane::DVR_CFG_MOTION);
        // Each channel's record takes 2056 bytes, so channel 2 starts at byte 2056 with its enable
        // flag at 2060, while channel 1's flag is at byte 4. The size check asks for two whole
        // records, 4112 bytes.
        ASSERT_GE(stored.size(), 2 * 2056u);
        EXPECT_EQ(stored[2056 + 4], 0);
        EXPECT_EQ(stored[4], 1) << "channel 1 as it was";

        // The area button: the editor previews channel 2 on a stream of its own.
        ChannelRecord channels[16] = {};
        ASSERT_GE(GetDeviceManager().GetDeviceChannels(dvr, channels, 16), 2);
        // With no stream beforehand, the match after the click on 1419 must come from opening the
        // editor.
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
        // The earlier stored is a copy from before this save, so the block is fetched again.
        stored = Recorder(0).Model().Block(corvane::DVR_CFG_MOTION);
        EXPECT_EQ(motion_item::UnpackRows(stored.data() + 2056), motion_item::AreaRows{});
        EXPECT_EQ(stored[2056 + 4], 0) << "the page's enable flag went with the area";

        // Switching to Live stops the preview and clears the flag.
        Command(dialog, ID_TOOL_LIVE);
        EXPECT_EQ(g_bMotionPreview.load(), 0);
        EXPECT_EQ(StreamOf(channels[1].key), 255);
    });
}

TEST_F(ProgramMotionPageTest, OutputAudioAndFilePagesOpenFromTheirLabelsAndPopupCommands) {
    options_.channels = 16;
    const std::int32_t dvr = AddRecorder("hall", options_);
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));
        struct Case {
            UINT label;
            UINT popupCommand;
            RecorderPageKind page;
        };
        for (const Case& c : {Case{1171, 32880, RecorderPageKind::MainMonitor},
                              Case{1145, 32882, RecorderPageKind::LiveAudio},
                              Case{1665, 32956, RecorderPageKind::ImportExport}}) {
            SCOPED_TRACE(c.label);
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(1130, BN_CLICKED), 0);  // System first
            Pump();
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(c.popupCommand, 0), 0);
            Pump();
            EXPECT_TRUE(frame.PageWindow(c.page).IsWindowVisible());
            // The labels sit on the menu page, so the menu has to be back before one can be
            // clicked.
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(1122, BN_CLICKED), 0);  // the root crumb
            Pump();
            ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, static_cast<int>(c.label)));
            Pump();
            EXPECT_TRUE(frame.PageWindow(c.page).IsWindowVisible());
        }

        // The main output in 2X2, saved to the recorder.
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(32880, 0), 0);
        Pump();
        HWND page = frame.PageWindow(RecorderPageKind::MainMonitor).m_hWnd;
        ASSERT_TRUE(Choose(page, 1283, "2X2"));
        Pump();
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const std::vector<std::uint8_t> stored =
            Recorder(0).Model().Block(corvane::DVR_CFG_MAIN_OUTPUT);
        ASSERT_GE(stored.size(), 136u);
        // Loaded little-endian, 0x20000 means that bytes 4 to 7 hold 00 00 02 00.
        EXPECT_EQ(le::LoadU32(stored.data() + 4), 0x20000u);
    });
}

}  // namespace program_test
