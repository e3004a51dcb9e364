// A devsim camera's configuration session through the frame, the device manager, the SDK and
// the camera library: entry reads the encode blocks into the first tab, hiding and re-entry
// leave the session and enter it again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "remotecfg/StubIpcPage.h"
#include "remotecfg/testing/FrameFixture.h"

using remotecfg_test::FrameFixture;
using remotecfg_test::OtherClient;
using namespace corvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each byte is 7 more than the one before, modulo 256: seed 1 gives 1, 8, 15. Since 7 is odd the
// values repeat only after 256 bytes, so a shifted or swapped block does not pass for the right
// one.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes block(size);
    for (std::size_t i = 0; i < size; ++i) {
        block[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return block;
}

class FrameCameraDevsim : public FrameFixture {
protected:
    // Hides the fixture's method of the same name, hence the qualified call. camera_ then points
    // at the newest camera, which the fixture owns.
    std::int32_t AddCamera(std::uint32_t modelCode) {
        devsim::CameraOptions options;
        options.modelCode = modelCode;
        std::int32_t id = FrameFixture::AddCamera("ipc", options);
        camera_ = &CameraServer(CameraCount() - 1);
        return id;
    }
    CIpcRemoteCfgDlg& Window() { return frame_->CameraWindow(); }
    CStubIpcPage& Encode() {
        // The reference form of dynamic_cast throws if another page is installed, so a wrong setup
        // fails here and not later.
        return dynamic_cast<CStubIpcPage&>(Window().Page(IpcPageKind::Encode));
    }
    int Reads(std::uint32_t id) { return static_cast<int>(camera_->ConfigReadRequests(id).size()); }
    devsim::CameraServer* camera_ = nullptr;
};

}  // namespace

TEST_F(FrameCameraDevsim, EnteringACameraReadsItsEncodeBlocksIntoTheFirstTab) {
    // 0xA10 is 2576, the number looked for in the page's calls below.
    std::int32_t camera = AddCamera(0xA10);
    const Bytes caps = Pattern(388, 1);
    const Bytes encode = Pattern(264, 2);
    // Set before the double click, because entering the session is what reads the blocks.
    camera_->SetConfigBlock(IPC_CFG_GET_ENCODE_CAPS, caps);
    camera_->SetConfigBlock(IPC_CFG_GET_ENCODE, encode);

    DoubleClickDevice(camera);
    ASSERT_TRUE(frame_->SessionIsCamera());
    EXPECT_EQ(frame_->SessionDeviceId(), camera);
    EXPECT_EQ(frame_->LastLoadingProgress(), 100);
    EXPECT_EQ(Reads(IPC_CFG_GET_ENCODE_CAPS), 1);
    EXPECT_EQ(Reads(IPC_CFG_GET_ENCODE), 1);
    EXPECT_EQ(camera_->CountReceived(camproto::CAM_CMD_GET_PARAM, camproto::IPC_PARAM_DEVICE_MODEL),
              1);

    ASSERT_NE(Window().m_hWnd, nullptr);
    EXPECT_TRUE(Window().IsWindowVisible());
    EXPECT_EQ(Window().CurrentTab(), 0);
    EXPECT_TRUE(Encode().PageWindow().IsWindowVisible());
    // The page gets one joined block, capabilities first: 388 + 264 = 652 bytes, the size in the
    // SetParamBlock call below.
    Bytes both = caps;
    both.insert(both.end(), encode.begin(), encode.end());
    EXPECT_EQ(Encode().Block(), both);
    const std::vector<std::string> calls = Encode().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetDeviceType(2576)"), calls.end())
        << "the dome's model code";
    ASSERT_GE(calls.size(), 2u);
    // The block must reach the page before its controls are filled from it, so the order of the
    // last two calls matters.
    EXPECT_EQ(calls[calls.size() - 2], "SetParamBlock(652)");
    EXPECT_EQ(calls.back(), "FillControls(0)");
}

TEST_F(FrameCameraDevsim, HidingAndReEntryLeaveTheSessionAndTheNextEntryReadsAgain) {
    std::int32_t camera = AddCamera(0x0A01);
    std::int32_t dvr = AddRecorder("dvr");
    // Logs in to the recorder but takes no configuration session until EnterConfig is called.
    OtherClient probe(PortOf(dvr));

    DoubleClickDevice(camera);
    ASSERT_TRUE(frame_->SessionIsCamera());
    ::SetCursorPos(5, 500);
    frame_->ShowWindow(SW_HIDE);
    winui::test::Pump();
    EXPECT_FALSE(Window().IsWindowVisible());

    // The next entry reads the camera afresh: the first tab shows what the camera holds now.
    const Bytes encode = Pattern(264, 9);
    // Stored under the set id, while entry reads with the get id; the comparison below expects the
    // simulator to hand back the same block.
    camera_->SetConfigBlock(IPC_CFG_SET_ENCODE, encode);
    frame_->ShowWindow(SW_SHOW);
    DoubleClickDevice(camera);
    EXPECT_EQ(Reads(IPC_CFG_GET_ENCODE), 2);
    EXPECT_TRUE(Window().IsWindowVisible());
    // The encode block begins after the 388 bytes of capabilities.
    EXPECT_TRUE(std::equal(encode.begin(), encode.end(), Encode().Block().begin() + 388));

    // From the camera to a recorder and back: the recorder's session is left on re-entry.
    DoubleClickDevice(dvr);
    ASSERT_FALSE(frame_->SessionIsCamera());
    EXPECT_FALSE(Window().IsWindowVisible());
    EXPECT_EQ(probe.EnterConfig(), -1) << "the frame holds the recorder";
    DoubleClickDevice(camera);
    EXPECT_TRUE(frame_->SessionIsCamera());
    EXPECT_EQ(probe.EnterConfig(), 1) << "entering the camera left the recorder's session";
    // The probe did get the session this time, so it has to give it back; the attempt answered
    // with -1 held nothing.
    probe.ExitConfig();
    // One read for each of the three entries into the camera.
    EXPECT_EQ(Reads(IPC_CFG_GET_ENCODE), 3);
}
