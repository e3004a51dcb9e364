/*
 * Runs the LAN search and the broadcast settings calls against a SearchResponder on the loopback
 * address. The fixture points the global halvo settings at the responder's port and at a free
 * local port, shortens the waits and resets the settings afterwards. Each test sets the
 * responder's answers before the call, then checks the result and the requests that arrived.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "camnet/Halvo.h"
#include "camnet/HalvoSettings.h"
#include "camproto/CameraProtocol.h"
#include "devsim/SearchResponder.h"
#include "net/UdpSocket.h"

namespace {

// A UDP socket bound to a free port, kept to hold it or closed to lend it.
net::UdpSocket BindFreePort(std::uint16_t* port) {
    // Port 0 lets the system choose, and the choice is read back from the bound socket. The port
    // is 0 if that lookup fails.
    net::UdpSocket socket;
    EXPECT_TRUE(socket.Open() && net::Bind(socket.Fd(), {net::kAnyAddress, 0}));
    *port = net::LocalEndpoint(socket.Fd()).value_or(net::Endpoint{}).port;
    return socket;
}

class LanSearch : public ::testing::Test {
protected:
    void SetUp() override {
        halvo::ResetSettings();
        ASSERT_TRUE(responder.Start("127.0.0.1", 0));
        halvo::Settings& s = halvo::GetSettings();
        s.broadcastAddress = INADDR_LOOPBACK;  // never a real broadcast in tests
        s.searchPort = responder.Port();
        // The socket is closed at once because the search has to bind this port itself.
        BindFreePort(&localPort).Close();
        s.searchLocalPort = localPort;
        s.searchReplyWaitMs = 300;
        s.searchAckWaitMs = 2000;
        std::vector<camproto::DeviceSearchRecord> devices;
        for (int i = 0; i < 5; ++i) {
            devices.push_back(devsim::SearchResponder::Record(
                i == 0 ? camproto::SEARCH_KIND_RECORDER : camproto::SEARCH_KIND_CAMERA,
                "device" + std::to_string(i), "127.0.0." + std::to_string(i + 10),
                static_cast<std::uint32_t>(5000 + i), 12));
        }
        responder.SetDevices(devices);
    }
    void TearDown() override {
        responder.Stop();
        halvo::ResetSettings();
    }
    devsim::SearchResponder responder;
    std::uint16_t localPort = 0;
};

}  // namespace

TEST_F(LanSearch, RecordsOfEveryAnswerUpToTheArray) {
    // Otherwise the five devices would answer each of the three requests, and the 15 records would
    // fill the array of eight.
    responder.SetAnswerOncePerBurst(true);  // three requests, one set of answers
    std::vector<DeviceSearchRecord> records(8);
    ASSERT_EQ(kx_net_searchDevice(records.data(), 8), 5);
    EXPECT_EQ(responder.Requests(), 3);
    camproto::DeviceSearchRecord first = camproto::DecodeSearchRecord(records[0].bytes);
    EXPECT_STREQ(first.name, "device0");
    EXPECT_EQ(first.dataPort, 5000u);
    EXPECT_EQ(camproto::DecodeSearchRecord(records[4].bytes).dataPort, 5004u);

    // The array's length caps the result. No room or no array gives 0 devices, not an error.
    EXPECT_EQ(kx_net_searchDevice(records.data(), 2), 2);
    EXPECT_EQ(kx_net_searchDevice(records.data(), 0), 0);
    EXPECT_EQ(kx_net_searchDevice(nullptr, 4), 0);
}

TEST_F(LanSearch, RepeatsAreKeptAndAMalformedDatagramEndsTheSearch) {
    responder.SetDevices({devsim::SearchResponder::Record(camproto::SEARCH_KIND_CAMERA, "cam",
                                                          "127.0.0.9", 5000, 0)});
    responder.SetRepeats(2);
    std::vector<DeviceSearchRecord> records(8);
    ASSERT_EQ(kx_net_searchDevice(records.data(), 8), 6);  // two a request, three requests
    EXPECT_EQ(std::memcmp(records[0].bytes, records[1].bytes, 276), 0);

    auto good = devsim::SearchResponder::Answer(
        devsim::SearchResponder::Record(camproto::SEARCH_KIND_CAMERA, "lead", "127.0.0.8", 1, 0));
    auto bad = good;
    bad.pop_back();  // one byte short of its header's length
    responder.SetRepeats(1);
    // These go out ahead of the usual answer. The good one is kept and the short one ends the
    // search, so the count is 1 and "cam" is not among the results.
    responder.SetLeadingDatagrams({good, bad});
    ASSERT_EQ(kx_net_searchDevice(records.data(), 8), 1);
    EXPECT_STREQ(camproto::DecodeSearchRecord(records[0].bytes).name, "lead");
}

TEST_F(LanSearch, ATakenPortFails) {
    // The port another search (or the program's own) holds.
    net::UdpSocket holder;
    ASSERT_TRUE(holder.Open() && net::Bind(holder.Fd(), {net::kAnyAddress, localPort}));
    DeviceSearchRecord record;
    EXPECT_EQ(kx_net_searchDevice(&record, 1), -1);
    // The settings broadcasts bind the same local port as the search, so they fail with it.
    EXPECT_EQ(kx_net_broadcastSetIp(CameraSetIpRecord{}), -1);
    holder.Close();
    // Both calls fail at the bind, before anything is sent.
    EXPECT_EQ(responder.Requests(), 0);
}

TEST_F(LanSearch, SettingsRequestsNeedTheirOwnAcknowledgement) {
    CameraSetIpRecord setIp{};
    setIp.bytes[0] = 0x11;
    CameraResetRecord reset{};
    reset.bytes[171] = 0x22;
    EXPECT_EQ(kx_net_broadcastSetIp(setIp), 0);
    EXPECT_EQ(kx_net_broadcastDefaultSetting(reset), 0);
    EXPECT_EQ(kx_net_broadcastFactorySetting(reset), 0);
    auto requests = responder.SettingRequests();
    ASSERT_EQ(requests.size(), 3u);
    // The caller's record follows a 16-byte header: 16 + 348 = 364 bytes here and 16 + 172 = 188
    // for a reset. Byte 16 is therefore the record's first byte, and byte 171 of a reset record is
    // the last one sent.
    EXPECT_EQ(requests[0].size(), 364u);
    EXPECT_EQ(requests[0][16], 0x11);
    EXPECT_EQ(camproto::DecodeHeader(requests[1].data()).command,
              camproto::CAM_CMD_DEFAULT_SETTING);
    EXPECT_EQ(requests[1].size(), 188u);
    EXPECT_EQ(requests[2].back(), 0x22);

    // Three answers that must not pass for success: a non-zero result, an acknowledgement of
    // another command, and silence. The options are cleared between them so that each call meets a
    // single fault.
    devsim::SearchResponder::AckOptions ack;
    ack.result = 1;
    responder.SetAckOptions(ack);
    EXPECT_EQ(kx_net_broadcastSetIp(setIp), -1);
    ack = {};
    ack.command = camproto::CAM_CMD_SET_IP;
    responder.SetAckOptions(ack);
    EXPECT_EQ(kx_net_broadcastDefaultSetting(reset), -1);
    ack = {};
    ack.silent = true;
    responder.SetAckOptions(ack);
    halvo::GetSettings().searchAckWaitMs = 200;
    EXPECT_EQ(kx_net_broadcastFactorySetting(reset), -1);
}
