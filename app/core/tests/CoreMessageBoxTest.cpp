// Message boxes of the core services and the database access with a window application:
// the framework's box comes up with the text, the title and an OK button, also when a
// worker thread asks for it.

#include "core/ADODB.h"
#include "core/CoreMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

class CoreMessageBoxTest : public UiTest {
protected:
    // The one box that came up.
    ModalScript::Shown OnlyBox() {
        // With no box shown the size check fails and an empty record is returned, so callers'
        // comparisons fail too instead of reading from an empty list.
        const std::vector<ModalScript::Shown> shown = modal.History();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? ModalScript::Shown{} : shown.front();
    }
};

TEST_F(CoreMessageBoxTest, ACoreMessageIsABoxWithItsTitleAndAnOkButton) {
    ASSERT_TRUE(HasWindowApplication());
    // The answer is set up first because the box is modal: the call below returns once it has been
    // answered.
    modal.AnswerBox(IDOK, "Can not open file!");
    ShowCoreMessageBox("Can not open file!", "Error");
    const ModalScript::Shown box = OnlyBox();
    EXPECT_TRUE(box.messageBox);
    EXPECT_EQ(box.text, "Can not open file!");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.boxType, static_cast<UINT>(MB_OK));
}

TEST_F(CoreMessageBoxTest, AWorkersMessageIsShownByTheGuiThreadWhileTheWorkerWaits) {
    modal.AnswerBox(IDOK, "Create Thread Failed!");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ShowCoreMessageBox("Create Thread Failed!", "");
        done = true;
    });
    // This thread has to keep handling events. Joining the worker right away would deadlock, as
    // the worker waits for a box that this thread must show.
    const bool answered = PumpUntil([&] { return done.load(); }, 20000);
    if (!answered) {
        // Joining could block forever here, and destroying a thread that is still joinable would
        // terminate the whole test program.
        worker.detach();
        FAIL() << "the worker's box was never shown";
    }
    worker.join();
    const ModalScript::Shown box = OnlyBox();
    EXPECT_EQ(box.text, "Create Thread Failed!");
    EXPECT_EQ(box.caption, "");
}

TEST_F(CoreMessageBoxTest, ADatabaseFailureIsAnOkBoxWithItsText) {
    modal.AnswerBox(IDOK, "Excute db Conn null.");
    CADODB database;  // never opened
    EXPECT_FALSE(database.Execute("DELETE FROM SysLog"));
    const ModalScript::Shown box = OnlyBox();
    EXPECT_TRUE(box.messageBox);
    EXPECT_EQ(box.text, "Excute db Conn null.");
    // The mask keeps the button type alone, so an icon flag does not matter here, unlike in the
    // core message test.
    EXPECT_EQ(box.boxType & MB_TYPEMASK, static_cast<UINT>(MB_OK));
}

TEST_F(CoreMessageBoxTest, ADatabaseMessageHandlerTakesTheMessageInsteadOfTheBox) {
    std::string taken;
    SetDatabaseMessageHandler([&](const std::string& text) { taken = text; });
    ShowDatabaseMessage("login open err:2--/nowhere");
    // The handler refers to a local string, so it is removed before the test ends; a later message
    // would otherwise write to a dead object.
    SetDatabaseMessageHandler(nullptr);
    EXPECT_EQ(taken, "login open err:2--/nowhere");
    EXPECT_TRUE(modal.History().empty());
}

}  // namespace
