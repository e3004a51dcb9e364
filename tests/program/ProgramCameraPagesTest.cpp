// The camera pages of the running program: an IP camera's network and FTP tabs saved against
// a simulated camera, reached as the operator reaches it.

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

// Each test follows the same path: open the panel, click a tab, check the old value, type a new
// one, save, then compare both the last write the camera received and the block it now holds.
class ProgramCameraPagesTest : public ProgramCameraFixture {};

}  // namespace

TEST_F(ProgramCameraPagesTest, TheNetworkTabSavesANewHttpPort) {
    const std::int32_t camera = AddCamera("gate camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        // The operator clicks the NetWork tab.
        HWND page = ClickTab(panel, 2, IpcPageKind::Network);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(page, 1691), "80");
        ASSERT_TRUE(SetText(page, 1691, "8080"));
        // This save raises two boxes, a plain message box and then the success warning. The
        // answers are queued in that order, and both must be used before Pending reaches zero.
        controls::test::AnswerMessageBox(modal, IDOK);
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1685));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));

        const auto writes = camera_.ConfigWrites();
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().id, corvane::IPC_CFG_SET_NETWORK);
        ASSERT_EQ(writes.back().data.size(), 1412u);
        // The port is a little-endian 16-bit value at offset 1400 of the 1412 bytes: 8080 is
        // 0x1F90, sent as 90 then 1F.
        EXPECT_EQ(le::LoadU16(writes.back().data.data() + 1400), 8080);
        // The write travels under the SET id and the stored block is read under the GET id, so
        // this shows that the camera applied the write and did not just receive it.
        EXPECT_EQ(le::LoadU16(camera_.ConfigBlock(corvane::IPC_CFG_GET_NETWORK).data() + 1400),
                  8080);
    });
}

TEST_F(ProgramCameraPagesTest, TheFtpTabSavesANewAccount) {
    const std::int32_t camera = AddCamera("yard camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        // The operator clicks the FTP tab.
        HWND page = ClickTab(panel, 9, IpcPageKind::Ftp);
        ASSERT_NE(page, nullptr);
        // Checking the old name first shows that the page was filled from the camera, so the later
        // comparison cannot pass on a value that was there before.
        EXPECT_EQ(Text(page, 1521), "ftp-user");
        ASSERT_TRUE(SetText(page, 1521, "uploader"));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(page, 1049));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));

        const auto writes = camera_.ConfigWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().id, corvane::IPC_CFG_SET_FTP);
        ASSERT_EQ(writes.back().data.size(), 172u);
        const auto stored = camera_.ConfigBlock(corvane::IPC_CFG_GET_FTP);
        // The account name starts at offset 76 of the block and is read up to its zero byte.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data() + 76)), "uploader");
    });
}

}  // namespace program_test
