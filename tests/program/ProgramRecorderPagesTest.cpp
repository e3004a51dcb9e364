// A recorder page of the running program saved against a simulated recorder.

#include <gtest/gtest.h>

#include <cstring>

#include "ProgramFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "recorderpages/schedule/RecPlan.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Edits a recorder's settings through the page controls, presses the page's save button 1189 and
// compares the block the simulated recorder then holds at fixed offsets. Both tests queue the
// answer to the save box before that click and wait until it is used up before they read the
// block, which ties the bytes to a finished save.
class ProgramRecorderPagesTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramRecorderPagesTest, TheSystemPageRenamesTheRecorder) {
    const std::int32_t dvr = AddRecorder("hall");
    RunProgram([&](CDornaUIDlg& dialog) {
        HWND page = OpenRecorderPage(dialog, dvr, 1130, RecorderPageKind::System);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(page, 1142), "devsim recorder");
        ASSERT_TRUE(SetText(page, 1142, "Hall East"));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const std::vector<std::uint8_t> stored = Recorder(0).Model().Block(corvane::DVR_CFG_DEVICE);
        // The name starts at byte 72, and 105 bytes leave 33 for it, enough for "Hall East" and
        // its terminating zero.
        ASSERT_GE(stored.size(), 105u);
        EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 72), "Hall East");
    });
}

TEST_F(ProgramRecorderPagesTest, TheSchedulePagePaintsAMotionPlan) {
    const std::int32_t dvr = AddRecorder("yard");
    RunProgram([&](CDornaUIDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TOOL_REMOTE_CONFIG, BN_CLICKED), 0);
        Pump();
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));

        ASSERT_TRUE(Click(frame.MenuPage().m_hWnd, 1141));
        Pump();
        // A cast to a reference throws std::bad_cast if the frame holds another page type here, so
        // page is never null.
        auto& page = dynamic_cast<CRecPlan&>(frame.Page(RecorderPageKind::Schedule));
        ASSERT_TRUE(page.IsWindowVisible());
        ASSERT_TRUE(Click(page.m_hWnd, CRecPlan::kMotionRadio));
        HWND monday = page.Bar(1).m_hWnd;
        MouseDown(monday, {161, 7});
        MouseMove(monday, {170, 7}, Qt::LeftButton);
        MouseUp(monday, {173, 7});
        Pump();
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page.m_hWnd, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const std::vector<std::uint8_t> stored =
            Recorder(0).Model().Block(corvane::DVR_CFG_RECORD_PLAN_MOTION);
        ASSERT_GE(stored.size(), static_cast<std::size_t>(kWeekScheduleBytes));
        // Skips day 0 and then ten 64-bit words of day 1, the bar that was dragged. The drag from
        // x 161 to 173 must set bits 0 to 59 of that word and leave bits 60 to 63 clear.
        EXPECT_EQ(le::LoadU64(stored.data() + kDayPlanBytes + 10 * 8),
                  (std::uint64_t{1} << 60) - 1);
    });
}

}  // namespace program_test
