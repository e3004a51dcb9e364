// The camera's encoding in the running program against a simulated camera: entering it
// shows the main stream on the Channel tab, and a save reaches the camera.

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/UnreadCover.h"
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

// Adds no members of its own; the base supplies the camera and the helpers. Both tests register
// the camera before RunProgram, because the steps given to it run inside the already started
// program.
class ProgramCameraEncodeTest : public ProgramCameraFixture {};

}  // namespace

TEST_F(ProgramCameraEncodeTest, EnteringShowsTheMainStreamAndASaveReachesTheCamera) {
    const std::int32_t camera = AddCamera("yard camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        // Entering shows the main stream's encoding on the Channel tab.
        HWND encode = panel.Page(IpcPageKind::Encode).PageWindow().m_hWnd;
        ASSERT_NE(encode, nullptr);
        ASSERT_TRUE(::IsWindowVisible(encode));
        // The page works in thousands: the box shows 4000, and the 2500 typed next is expected in
        // the block as 2500000.
        EXPECT_EQ(Text(encode, 1757), "4000");
        ASSERT_TRUE(SetText(encode, 1757, "2500"));
        // Queued before the click, because the box may open while the click is still being
        // handled. Pending falls to zero once the answer has been used.
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(encode, 1685));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const auto block = camera_.ConfigBlock(corvane::IPC_CFG_GET_ENCODE);
        ASSERT_EQ(block.size(), 264u);
        // The field is a little-endian 32-bit value at offset 40 + 20 = 60 of the 264-byte block.
        EXPECT_EQ(le::LoadU32(block.data() + 40 + 20), 2500000u);
    });
}

TEST_F(ProgramCameraEncodeTest, AnEncodeReadStalledAtEntryIsNeverSavedOverTheCamera) {
    const std::int32_t camera = AddCamera("yard camera");
    // Copied before the program runs, so the comparison at the end covers whatever the program did
    // from login onwards.
    const auto stored = camera_.ConfigBlock(corvane::IPC_CFG_GET_ENCODE);
    // Armed before the program starts, since the read to be stalled is the one made on entering
    // the camera, before the first step can act on the page.
    camera_.NoReplyNext(corvane::IPC_CFG_GET_ENCODE, devsim::ConfigRequest::Get);
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        HWND encode = opened->Page(IpcPageKind::Encode).PageWindow().m_hWnd;
        ASSERT_NE(encode, nullptr);
        ASSERT_TRUE(::IsWindowVisible(encode));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(encode, 1757))) << "no bit rate shown";
        EXPECT_EQ(Text(encode, CUnreadCover::kTextId), "Get param error!");
        // The operator's Save: the page says so and the camera keeps its settings.
        controls::test::AnswerWarning(modal, IDOK, "Get param error!");
        ::SendMessage(encode, WM_COMMAND, MAKEWPARAM(1685, BN_CLICKED), 0);
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        EXPECT_EQ(camera_.ConfigBlock(corvane::IPC_CFG_GET_ENCODE), stored);
        // An unchanged block alone would not prove that nothing was sent, since writing back equal
        // values leaves the same bytes. The log of writes is therefore searched for the encode id
        // as well.
        for (const devsim::CameraConfigWrite& write : camera_.ConfigWrites()) {
            EXPECT_NE(write.id, corvane::IPC_CFG_SET_ENCODE);
        }
    });
}

}  // namespace program_test
