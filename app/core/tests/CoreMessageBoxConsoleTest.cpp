// Without a window application (tools, tests, a display-only GUI application), core and
// database messages go to standard error.

#include "core/ADODB.h"
#include "core/CoreMessageBox.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>
#include <string>

namespace {

// Covers a message with a title, one with an empty title and a database message, which takes no
// title.
void ShowBoth() {
    ShowCoreMessageBox("Can not open file!", "Error");
    ShowCoreMessageBox("Create Thread Failed!", "");
    ShowDatabaseMessage("Excute db Conn null.");
}

// An empty title adds no "Error: " style prefix, and each message ends with its own newline.
constexpr const char* kExpected =
    "Error: Can not open file!\nCreate Thread Failed!\nExcute db Conn null.\n";

TEST(CoreMessageBoxConsole, WithoutAnApplicationMessagesGoToStandardError) {
    ASSERT_FALSE(HasWindowApplication());
    ::testing::internal::CaptureStderr();
    ShowBoth();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), kExpected);
}

TEST(CoreMessageBoxConsole, ADisplayOnlyApplicationShowsNoBoxes) {
    int argc = 1;
    char name[] = "console_test";
    char* argv[] = {name, nullptr};
    // Qt keeps using argc and argv while the application exists, so they are locals declared
    // before it and outlive it.
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    EXPECT_FALSE(HasWindowApplication());
    ::testing::internal::CaptureStderr();
    ShowBoth();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), kExpected);
}

}  // namespace
