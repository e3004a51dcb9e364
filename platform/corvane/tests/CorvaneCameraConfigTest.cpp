// Configuration sessions, IPC_CFG_* blocks and PTZ of IP-camera logins: the SDK's calls
// reach the camera through the camera library.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "CorvaneTestSupport.h"
#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"

using namespace CORVANE;
using namespace corvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Adds a view of the camera's received PTZ messages to the login fixture, which supplies the
// simulated camera and the device and login handles that the SDK calls take.
class CameraConfigTest : public CameraLoginFixture {
protected:
    // The PTZ messages the camera received: sub-id (the code), channel and value words.
    struct Ptz {
        int code;
        std::uint32_t channel;
        std::uint32_t value;
        // Lets EXPECT_EQ compare whole vectors, so a missing, extra or reordered message fails as
        // well as a wrong word.
        bool operator==(const Ptz&) const = default;
    };
    // Reads the channel from bytes 0 to 3 and the value from bytes 4 to 7, both little-endian. A
    // PTZ message whose payload is not 32 bytes is skipped and so shows up as missing. The log is
    // not cleared here, so later calls in a test also return the earlier messages.
    std::vector<Ptz> PtzReceived() {
        std::vector<Ptz> out;
        for (const auto& entry : camera.Log()) {
            if (entry.command == camproto::CAM_CMD_PTZ && entry.payload.size() == 32) {
                out.push_back({entry.subId, le::LoadU32(entry.payload.data()),
                               le::LoadU32(entry.payload.data() + 4)});
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(CameraConfigTest, ACameraSessionOpensAndItsBlocksAreReadAndWritten) {
    EXPECT_EQ(CORVANE_EnterDVRConfig(device, login), 1);
    EXPECT_EQ(CORVANE_EnterDVRConfig(device, login), 1) << "nothing is held on a camera";

    Bytes caps(388, 0);
    // A read returns the number of bytes of the block, here 388, while a write returns 1; both
    // return 0 on failure.
    ASSERT_EQ(CORVANE_IPCGetIPCConfig(device, login, IPC_CFG_GET_ENCODE_CAPS, caps.data(), 388),
              388);
    EXPECT_EQ(caps, camera.ConfigBlock(IPC_CFG_GET_ENCODE_CAPS));

    // The buffer goes out as the request (the user list names its slot in it).
    Bytes auth(96, 0);
    // A single nonzero byte away from the start shows that the contents travel in their place and
    // not just the length.
    auth[4] = 1;
    ASSERT_EQ(CORVANE_IPCGetIPCConfig(device, login, IPC_CFG_GET_USER_AUTH, auth.data(), 96), 96);
    ASSERT_EQ(camera.ConfigReadRequests(IPC_CFG_GET_USER_AUTH).size(), 1u);
    EXPECT_EQ(camera.ConfigReadRequests(IPC_CFG_GET_USER_AUTH)[0][4], 1);

    // Written under the set id and read back under the get id. The read buffer starts as zeros, so
    // the 0x44 pattern can only have come from the camera.
    Bytes loss(192, 0x44);
    ASSERT_EQ(CORVANE_IPCSetIPCConfig(device, login, IPC_CFG_SET_VIDEO_LOSS, loss.data(), 192), 1);
    Bytes read(192, 0);
    ASSERT_EQ(CORVANE_IPCGetIPCConfig(device, login, IPC_CFG_GET_VIDEO_LOSS, read.data(), 192),
              192);
    EXPECT_EQ(read, loss);

    // Commands go without data; a block without data is refused before anything is sent.
    EXPECT_EQ(CORVANE_IPCSetIPCConfig(device, login, IPC_CFG_START_RECORD, nullptr, 0), 1);
    EXPECT_EQ(CORVANE_IPCSetIPCConfig(device, login, IPC_CFG_SET_UPNP, nullptr, 0), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    // Two entries for three further or earlier set calls: the video loss block and the record
    // command arrived, and the refused UPNP call left no trace.
    auto writes = camera.ConfigWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].id, IPC_CFG_START_RECORD);
    EXPECT_TRUE(writes[1].data.empty());

    EXPECT_EQ(CORVANE_ExitDVRConfig(device, login), 1);
}

TEST_F(CameraConfigTest, RefusalsAndShortBuffersAreFailuresThatLeaveTheBufferAlone) {
    struct Case {
        const char* what;
        std::uint32_t id;
        unsigned int size;
        // Runs just before the row's own call. The first two rows use the same id, and the second
        // expects a short-buffer error, so the refusal set up for the first has to be used up by
        // then.
        std::function<void()> arrange;
        int error;
    } cases[] = {
        {"refused", IPC_CFG_GET_SMTP, 1520, [&] { camera.RefuseNext(IPC_CFG_GET_SMTP); },
         CORVANE_ERR_REFUSED},
        {"shorter than the block", IPC_CFG_GET_SMTP, 1000, [] {}, CORVANE_ERR_BUFFER_TOO_SMALL},
        {"a write id", IPC_CFG_SET_SMTP, 1520, [] {}, CORVANE_ERR_REFUSED},
        {"wider than the sub-id", 0x15080, 1520, [] {}, CORVANE_ERR_INVALID_PARAMETER},
    };
    // The 0x77 fill is compared over the full size after each failure, so even a partly copied
    // block would be noticed. In the last row 0x15080 needs 17 bits; cut to 16 it would turn into
    // 0x5080, a different id, and it is refused as a parameter.
    for (const Case& c : cases) {
        c.arrange();
        Bytes buffer(c.size, 0x77);
        EXPECT_EQ(CORVANE_IPCGetIPCConfig(device, login, c.id, buffer.data(), c.size), 0) << c.what;
        EXPECT_EQ(CORVANE_GetLastError(), c.error) << c.what;
        EXPECT_EQ(buffer, Bytes(c.size, 0x77)) << c.what;
    }
    camera.RefuseNext(IPC_CFG_SET_PPPOE);
    Bytes pppoe(220, 1);
    EXPECT_EQ(CORVANE_IPCSetIPCConfig(device, login, IPC_CFG_SET_PPPOE, pppoe.data(), 220), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);
    // A write the camera refused is not recorded among its writes.
    EXPECT_TRUE(camera.ConfigWrites().empty());
}

TEST_F(CameraConfigTest, PtzCallsOfACameraLoginGoToTheCameraWithChannelAndValue) {
    // Sets the value for the calls that take none of their own: the track and auto-scan messages
    // below carry 6. It sends no message itself, so six calls follow and six messages are
    // expected.
    ASSERT_EQ(CORVANE_PTZAutoSpeed(device, 6), 0);
    EXPECT_EQ(CORVANE_PTZControl_Other(device, login, 0, 0xC001, 5), 0);
    EXPECT_EQ(CORVANE_PTZControl_Other(device, login, 0, 0xC002, 5), 0);
    EXPECT_EQ(CORVANE_PTZPreset_Other(device, login, 0, 16, 3), 0);
    EXPECT_EQ(CORVANE_PTZCruise_Other(device, login, 0, 22, 1), 0);
    EXPECT_EQ(CORVANE_PTZTrack_Other(device, login, 0, 27), 0);
    EXPECT_EQ(CORVANE_PTZAutoScan_Other(device, login, 0, 29), 0);
    std::vector<Ptz> expected = {{0xC001, 0, 5}, {0xC002, 0, 5}, {16, 0, 3},
                                 {22, 0, 1},     {27, 0, 6},     {29, 0, 6}};
    EXPECT_EQ(PtzReceived(), expected);

    // A camera's refusal code is a failure, as is no reply.
    camera.SetNextResult(camproto::CAM_CMD_PTZ, 7);
    EXPECT_EQ(CORVANE_PTZControl_Other(device, login, 0, 0xC003, 5), -1);
    EXPECT_EQ(CORVANE_PTZControl_Other(device, login, 0, -1, 5), -4);
    // Six messages from before plus the refused one, which did reach the camera. The call with
    // code -1 returned -4 without sending anything.
    EXPECT_EQ(PtzReceived().size(), 7u);
}
