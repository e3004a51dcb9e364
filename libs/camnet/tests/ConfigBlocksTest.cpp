// The configuration-block road of the recorder SDK stand-in: the two exports outside the
// kx_net_ family against a devsim camera.

#include <algorithm>
#include <cstring>
#include <vector>

#include "CameraFixture.h"
#include "byteorder/LittleEndian.h"
#include "camnet/HalvoConfig.h"
#include "corvane/IpcConfig.h"
#include "devsim/SecretFields.h"

using devsim::CameraFault;
using devsim::ConfigRequest;
using namespace camproto;
using namespace corvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

}  // namespace

TEST_F(CameraFixture, EveryConfigurationBlockIsReadWithItsSizeAndWrittenBackThroughItsPair) {
    Login();
    for (const IpcConfigSize& entry : kIpcConfigSizes) {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        // An entry of size 0 still gets one byte, so block[0] can be checked below. The 0xEE
        // filler shows whether a call wrote into the buffer.
        Bytes block(entry.bytes == 0 ? 1 : entry.bytes, 0xEE);
        const int length = static_cast<int>(block.size());
        if (IsIpcWriteOnly(entry.id)) {
            // A read of a write is refused and leaves the buffer alone.
            EXPECT_EQ(halvo_getIpcConfig(handle, entry.id, block.data(), length),
                      HALVO_CONFIG_FAILED);
            EXPECT_EQ(block[0], 0xEE);
            continue;
        }
        // The buffer travels to the camera with the request, so the filler would be taken as the
        // slot of the user to read.
        if (entry.id == IPC_CFG_GET_USER_AUTH) {
            std::fill(block.begin(), block.end(), 0);  // the request names slot 0
        }
        // A successful read returns the number of bytes, while a successful write returns 0. The
        // comparisons below need a filled block, hence the fatal check.
        ASSERT_EQ(halvo_getIpcConfig(handle, entry.id, block.data(), length), length);
        // ConfigBlock returns the camera's block with the passwords still in it. They are withheld
        // from this copy before it can match what the caller received.
        Bytes shown = camera.ConfigBlock(entry.id);  // passwords are never handed out
        devsim::WithholdSecrets(devsim::CameraConfigSecretFields(), entry.id, shown);
        EXPECT_EQ(block, shown);
        if (entry.id != IPC_CFG_GET_VERSION) {  // two texts, no size word
            EXPECT_EQ(le::LoadU32(block.data()), entry.bytes) << "first word: the block's size";
        }
    }
    // 0x5200 writes what 0x5190 reads; every write is recorded as sent.
    Bytes loss(192);
    // The bytes run 0, 3, 6 and so on, wrapping at 256: index 86 gives 258, stored as 2. No value
    // repeats within 192 bytes, so a shifted or shortened copy would show. The first word is no
    // size here, and the write is still accepted.
    for (std::size_t i = 0; i < loss.size(); ++i) {
        loss[i] = static_cast<std::uint8_t>(i * 3);
    }
    ASSERT_EQ(halvo_setIpcConfig(handle, IPC_CFG_SET_VIDEO_LOSS, loss.data(), 192), 0);
    Bytes read(192, 0);
    ASSERT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_VIDEO_LOSS, read.data(), 192), 192);
    EXPECT_EQ(read, loss);
    EXPECT_EQ(camera.ConfigBlock(IPC_CFG_SET_VIDEO_LOSS), loss);
    // Only this write is recorded. The reads in the loop above, refused ones included, leave no
    // entry.
    ASSERT_EQ(camera.ConfigWrites().size(), 1u);
    EXPECT_EQ(camera.ConfigWrites()[0].id, IPC_CFG_SET_VIDEO_LOSS);
    EXPECT_EQ(camera.ConfigWrites()[0].data, loss);
}

TEST_F(CameraFixture, ConfigurationWritesAreCheckedAgainstTheirSize) {
    Login();
    Bytes network(1412, 0x21);
    // Each row is one write call with its expected result. The two rows that succeed run in the
    // order restart, network, and the checks on the recorded writes rely on it. Cut to 16 bits,
    // 0x15011 would become 0x5011, so the wide id has to be refused rather than shortened.
    struct Case {
        const char* what;
        std::uint32_t id;
        const void* block;
        int length;
        int result;
    } cases[] = {
        {"one byte short", IPC_CFG_SET_NETWORK, network.data(), 1411, HALVO_CONFIG_FAILED},
        {"a read id", IPC_CFG_GET_NETWORK, network.data(), 1412, HALVO_CONFIG_FAILED},
        {"an unknown id", 0x5999, network.data(), 4, HALVO_CONFIG_FAILED},
        {"wider than the sub-id", 0x15011, network.data(), 1412, HALVO_CONFIG_FAILED},
        {"data missing", IPC_CFG_SET_NETWORK, nullptr, 1412, HALVO_CONFIG_FAILED},
        {"a command given data", IPC_CFG_RESTART, network.data(), 4, HALVO_CONFIG_FAILED},
        {"a command without data", IPC_CFG_RESTART, nullptr, 0, 0},
        {"the whole block", IPC_CFG_SET_NETWORK, network.data(), 1412, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(halvo_setIpcConfig(handle, c.id, c.block, c.length), c.result) << c.what;
    }
    auto writes = camera.ConfigWrites();
    // Six of the eight rows fail, so two writes are recorded.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].id, IPC_CFG_RESTART);
    EXPECT_TRUE(writes[0].data.empty());
    EXPECT_EQ(camera.ConfigBlock(IPC_CFG_GET_NETWORK), network);
    // What reached the wire: the command with no payload at all.
    EXPECT_EQ(camera.CountReceived(CAM_CMD_SET_CONFIG, IPC_CFG_RESTART), 2);
    // The restart with four bytes does reach the camera and is refused there, which is why two
    // restarts were received but one was recorded. Counting the entries of length 0 tells the two
    // apart.
    int withoutPayload = 0;
    for (const auto& entry : camera.Log()) {
        if (entry.command == CAM_CMD_SET_CONFIG && entry.subId == IPC_CFG_RESTART &&
            entry.length == 0) {
            ++withoutPayload;
        }
    }
    EXPECT_EQ(withoutPayload, 1);
    // This is the call that succeeded above, so the handle of 0 is the sole cause of the failure.
    EXPECT_EQ(halvo_setIpcConfig(0, IPC_CFG_RESTART, nullptr, 0), HALVO_CONFIG_FAILED);
}

TEST_F(CameraFixture, AConfigurationReadSendsTheCallersBufferAndCopiesOnlyOnSuccess) {
    Login();
    // The user list read names its slot in the buffer: the camera sees the bytes as given.
    Bytes request(96, 0);
    le::StoreU32(request.data(), 96);
    // Byte 4 follows the size word and names the slot, here slot 2.
    request[4] = 2;
    ASSERT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_USER_AUTH, request.data(), 96), 96);
    // The reply has overwritten the request buffer by now, so the bytes sent are checked on the
    // camera's own record of them.
    auto requests = camera.ConfigReadRequests(IPC_CFG_GET_USER_AUTH);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][4], 2);
    EXPECT_EQ(le::LoadU32(requests[0].data()), 96u);

    // A buffer shorter than the camera's block gets nothing.
    Bytes small(100, 0x5A);
    // The network block has 1412 bytes and the buffer 100. The result differs from a plain
    // failure, and not even the first 100 bytes are copied.
    EXPECT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_NETWORK, small.data(), 100),
              HALVO_CONFIG_TOO_LARGE);
    EXPECT_EQ(small, Bytes(100, 0x5A));

    // Faults of one request: refused, then the next read works; silent, then a time-out.
    halvo::GetSettings().requestWaitMs = 300;
    Bytes ddns(728, 0x5A);
    // Each of these faults is used up by one request, so the third read succeeds without a reset.
    // The 0x5A filler has to survive both failures.
    camera.RefuseNext(IPC_CFG_GET_DDNS);
    EXPECT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_DDNS, ddns.data(), 728), HALVO_CONFIG_FAILED);
    EXPECT_EQ(ddns, Bytes(728, 0x5A));
    camera.NoReplyNext(IPC_CFG_GET_DDNS, ConfigRequest::Get);
    EXPECT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_DDNS, ddns.data(), 728),
              HALVO_CONFIG_NO_REPLY);
    EXPECT_EQ(ddns, Bytes(728, 0x5A));
    // The read that timed out leaves the login usable for the next one.
    ASSERT_EQ(halvo_getIpcConfig(handle, IPC_CFG_GET_DDNS, ddns.data(), 728), 728);
    EXPECT_EQ(le::LoadU32(ddns.data() + 212), 0u) << "registration state";

    // A refused write stores nothing; a reply carrying another id is not this request's.
    Bytes upnp(72, 0x31);
    camera.RefuseNext(IPC_CFG_SET_UPNP, ConfigRequest::Set);
    EXPECT_EQ(halvo_setIpcConfig(handle, IPC_CFG_SET_UPNP, upnp.data(), 72), HALVO_CONFIG_FAILED);
    EXPECT_NE(camera.ConfigBlock(IPC_CFG_GET_UPNP), upnp);
    // Unlike RefuseNext, this fault stays on until it is switched off. The reply with the wrong id
    // is passed over, so the call ends as one without a reply after 300 ms.
    camera.SetFault(CameraFault::WrongSubId, true);
    EXPECT_EQ(halvo_setIpcConfig(handle, IPC_CFG_SET_UPNP, upnp.data(), 72), HALVO_CONFIG_NO_REPLY);
    camera.SetFault(CameraFault::WrongSubId, false);
    EXPECT_EQ(halvo_setIpcConfig(handle, IPC_CFG_SET_UPNP, upnp.data(), 72), 0);
}

TEST_F(CameraFixture, ParameterFaultsWifiScanAndJoinsAreTheTestsToSet) {
    Login();
    halvo::GetSettings().requestWaitMs = 300;
    std::uint8_t network[96];
    // The refusal is meant for a set. The get of the same id goes through without using it up, and
    // the set after it fails.
    camera.RefuseNext(IPC_PARAM_NETWORK, ConfigRequest::Set);
    // The array is uninitialised until this read fills it, so the read must succeed before the
    // bytes are checked and sent back.
    ASSERT_EQ(kx_net_getParam(handle, IPC_PARAM_NETWORK, network, 96), 0) << "gets untouched";
    EXPECT_EQ(network[56], 127);
    EXPECT_EQ(kx_net_setParam(handle, IPC_PARAM_NETWORK, network, 96), -1);
    camera.NoReplyNext(IPC_PARAM_DDNS);
    std::uint8_t ddns[524];
    // The kx_net_ calls return -1 for silence and refusal alike, where the halvo_ calls tell them
    // apart.
    EXPECT_EQ(kx_net_getParam(handle, IPC_PARAM_DDNS, ddns, 524), -1);
    ASSERT_EQ(kx_net_getParam(handle, IPC_PARAM_DDNS, ddns, 524), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(ddns + 12), "camera.devsim.test");

    // The search takes no array length, so the array is given the full kHalvoMaxAccessPoints
    // records.
    std::vector<WifiApRecord> aps(kHalvoMaxAccessPoints);
    camera.SetWifiScan({}, 50);
    // A scan that finds nothing is a success with a count of 0, not an error.
    EXPECT_EQ(kx_net_searchWirelessDevice(handle, aps.data()), 0);
    camera.SetWifiScan({{"open-net", 90, 0, 0}, {"wep-net", 40, 0, 2, 1, 3}});
    ASSERT_EQ(kx_net_searchWirelessDevice(handle, aps.data()), 2);
    EXPECT_STREQ(aps[1].ssid, "wep-net");
    EXPECT_EQ(aps[1].encryption, 2);
    EXPECT_EQ(le::LoadU32(reinterpret_cast<const std::uint8_t*>(&aps[1]) + 88), 3u);

    WifiApRecord join = aps[1];
    // The join request is the scanned record with the key text added at byte 92, just past the
    // word checked at byte 88.
    std::snprintf(reinterpret_cast<char*>(&join) + 92, 96, "wep-key");
    ASSERT_EQ(kx_net_setParam(handle, IPC_PARAM_WIFI, &join, sizeof(join)), 0);
    ASSERT_EQ(camera.WifiJoins().size(), 1u);
    EXPECT_EQ(std::memcmp(camera.WifiJoins()[0].data(), &join, sizeof(join)), 0);
}
