// The account pages of the running program: an account added against a simulated recorder
// can log in to it.

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "corvane/DvrConfig.h"
#include "mainwnd/services/MainWndServices.h"
#include "rcframe/RecorderPage.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Adds an account through the running program's pages, from the account list to the editor and its
// form, and then asks the simulated recorder itself whether the new login works.
class ProgramAccountPageTest : public ProgramFixture {};

}  // namespace

TEST_F(ProgramAccountPageTest, AnAccountAddedOnThePageLogsInToTheRecorder) {
    const std::int32_t dvr = AddRecorder("hall");
    RunProgram([&](CDornaUIDlg& dialog) {
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        HWND list = OpenRecorderPage(dialog, dvr, 1164, RecorderPageKind::EditAccount);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(Click(list, 1037));
        Pump();
        HWND editor = frame.PageWindow(RecorderPageKind::EditAccountForm).m_hWnd;
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(::IsWindowVisible(editor));
        // The account form is the editor's child dialog.
        HWND form = ::GetWindow(editor, GW_CHILD);
        // Walks the editor's children until one contains control 1112, so the form need not be the
        // first child.
        while (form != nullptr && ::GetDlgItem(form, 1112) == nullptr) {
            form = ::GetWindow(form, GW_HWNDNEXT);
        }
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(SetText(form, 1112, "Guard"));
        ASSERT_TRUE(SetText(form, 1118, "night"));
        ASSERT_TRUE(SetText(form, 1120, "night"));
        // The answer is queued before the click, so it is ready whenever the box opens; the wait
        // below ends once it has been used.
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(editor, 1411));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        EXPECT_TRUE(::IsWindowVisible(list));
        // The name typed as "Guard" is held as "guard", and the login check is case-sensitive, so
        // the typed spelling is refused.
        EXPECT_TRUE(Recorder(0).Model().CheckLogin("guard", "night", nullptr));
        EXPECT_FALSE(Recorder(0).Model().CheckLogin("Guard", "night", nullptr));
    });
}

}  // namespace program_test
