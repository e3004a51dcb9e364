// The encoding page of the running program saved against a simulated recorder.

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// The base's OpenRecorderPage does the whole way in, from Remote Config through the session to the
// menu label, so the test starts on the visible page.
class ProgramEncodingPageTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramEncodingPageTest, TheRecordBitrateOfOneChannelIsSaved) {
    const std::int32_t dvr = AddRecorder("hall");
    RunProgram([&](CDornaUIDlg& dialog) {
        // Record > Record Bitrate, then channel 2 of the strip.
        HWND page = OpenRecorderPage(dialog, dvr, 1138, RecorderPageKind::CodeConfig);
        ASSERT_NE(page, nullptr);
        // The strip's ids start at 1253 for channel 1, so 1254 is channel 2.
        ASSERT_TRUE(Click(page, 1254));
        EXPECT_EQ(Text(page, 1288), "1024 kbps");
        ASSERT_TRUE(Choose(page, 1288, "1536 kbps"));
        ASSERT_TRUE(Choose(page, 1282, "12"));
        // Queued ahead of the click so that an answer is waiting whenever the save raises its box.
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1189));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const std::vector<std::uint8_t> stored =
            Recorder(0).Model().Block(corvane::DVR_CFG_ENCODE_SCHEDULE);
        // Two channels of 16 bytes each must be present before the offsets below are read.
        ASSERT_GE(stored.size(), 32u);
        // Channel 2 starts at byte 16, so its bit rate is at 16 + 14 = 30 and the other chosen
        // value at 16 + 6 = 22. The rate is stored as the number shown, 1536, without scaling.
        EXPECT_EQ(le::LoadU16(stored.data() + 16 + 14), 1536);
        EXPECT_EQ(le::LoadU16(stored.data() + 16 + 6), 12);
        EXPECT_EQ(le::LoadU16(stored.data() + 14), 1024) << "channel 1 as it was";
    });
}

}  // namespace program_test
