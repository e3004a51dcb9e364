// The e-mail page of the running program saved against a simulated recorder.

#include <gtest/gtest.h>

#include <cstring>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Types a new receiver into a recorder's e-mail page, saves it, and reads the result back from the
// configuration block held by the simulated recorder.
class ProgramMailPageTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramMailPageTest, TheMailPageSavesANewReceiver) {
    const std::int32_t dvr = AddRecorder("hall");
    RunProgram([&](CDornaUIDlg& dialog) {
        HWND page = OpenRecorderPage(dialog, dvr, 1158, RecorderPageKind::Smtp);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(page, 1348), "ops@site.example");
        ASSERT_TRUE(SetText(page, 1348, "hall@site.example"));
        // The answer is queued before the click so that it is ready when the box opens; no pending
        // answers afterwards means that the save reported success.
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1216));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const std::vector<std::uint8_t> stored = Recorder(0).Model().Block(corvane::DVR_CFG_SMTP);
        // The size is asserted before the pointer arithmetic, since the receiver's text is read
        // from byte 664 of the block.
        ASSERT_EQ(stored.size(), 1444u);
        EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 664), "hall@site.example");
    });
}

}  // namespace program_test
