// The IP-camera pages' write requests, served by the frame against a simulated recorder
// whose protocol carries the camera configuration blocks.

#include <gtest/gtest.h>

#include <cstring>

#include "controls/testing/BoxAnswers.h"
#include "corvane/IpcConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/testing/FrameFixture.h"

using controls::test::AnswerWarning;
using remotecfg_test::FrameFixture;
using namespace corvane;

namespace {

using Write = devsim::RecorderModel::IpcWrite;

// Session adds a recorder and enters its configuration, Request sends the frame what a camera page
// would send, and Writes shows what the recorder accepted. The tests compare the result box and
// the write log, since a save can fail after some of its blocks were written.
class FrameCameraRequests : public FrameFixture {
protected:
    void Session(devsim::RecorderOptions options = {}) {
        options.audioChannels = 2;
        std::int32_t id = AddRecorder("dvr", options);
        DoubleClickDevice(id);
        // A failed assertion here returns from this helper only; the test that called it goes on.
        ASSERT_EQ(frame_->SessionDeviceId(), id);
        device_ = id;
    }
    // Sends a request as a camera page does and answers its result box.
    void Request(UINT message, WPARAM wParam, void* block, bool saved) {
        // The answer is set up first because SendMessage does not return until the modal box has
        // closed. Texts 548 and 183 are the ones expected for a saved and a failed request, and
        // nothing left pending means the box did appear.
        AnswerWarning(modal, IDOK, Lang(saved ? 548 : 183));
        EXPECT_EQ(frame_->SendMessage(message, wParam, reinterpret_cast<LPARAM>(block)), 0);
        EXPECT_EQ(modal.Pending(), 0u);
    }
    // Returns a copy of the log as it stands now. Writes the recorder refused are not in it, as
    // the storage test relies on.
    std::vector<Write> Writes() { return Server(0).Model().IpcWrites(); }
    static std::vector<std::uint8_t> Pattern(std::size_t bytes, std::uint8_t seed) {
        std::vector<std::uint8_t> block(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            block[i] = static_cast<std::uint8_t>(seed + i * 7);
        }
        return block;
    }
    std::int32_t device_ = 0;
};

// Lays the time out as a Win32 SYSTEMTIME: eight 16-bit words, low byte first, so the year 2000
// (0x07D0) becomes D0 07. The third word, the day of the week, stays 0.
std::array<std::uint8_t, 16> SystemTime(unsigned year, unsigned month, unsigned day, unsigned hour,
                                        unsigned minute, unsigned second, unsigned millis) {
    const unsigned fields[8] = {year, month, 0, day, hour, minute, second, millis};
    std::array<std::uint8_t, 16> time{};
    for (int i = 0; i < 8; ++i) {
        time[2 * i] = static_cast<std::uint8_t>(fields[i]);
        time[2 * i + 1] = static_cast<std::uint8_t>(fields[i] >> 8);
    }
    return time;
}

}  // namespace

TEST_F(FrameCameraRequests, EachRequestWritesItsBlockWhole) {
    Session();
    struct Case {
        UINT message;
        std::uint32_t id;
        std::size_t bytes;
    };
    const Case cases[] = {
        {WM_IPC_SET_USER_AUTH, IPC_CFG_SET_USER_AUTH, 96},
        {WM_IPC_SET_ENCODE, IPC_CFG_SET_ENCODE, 264},
        {WM_IPC_SET_NETWORK, IPC_CFG_SET_NETWORK, 1412},
        {WM_IPC_SET_PTZ, IPC_CFG_SET_PTZ, 84},
        {WM_IPC_SET_OSD, IPC_CFG_SET_OSD, 908},
        {WM_IPC_SET_PPPOE, IPC_CFG_SET_PPPOE, 220},
        {WM_IPC_SET_DDNS, IPC_CFG_SET_DDNS, 728},
        {WM_IPC_SET_SMTP, IPC_CFG_SET_SMTP, 1520},
        {WM_IPC_SET_FTP, IPC_CFG_SET_FTP, 172},
        {WM_IPC_SET_UPNP, IPC_CFG_SET_UPNP, 72},
        {WM_IPC_SET_DAY_NIGHT, IPC_CFG_SET_DAY_NIGHT, 20},
        {WM_IPC_SET_SENSOR_ALARM, IPC_CFG_SET_SENSOR_ALARM, 256},
        {WM_IPC_SET_VIDEO_LOSS, IPC_CFG_SET_VIDEO_LOSS, 192},
        {WM_IPC_SET_MOTION_ALARM, IPC_CFG_SET_MOTION_ALARM, 1784},
        {WM_IPC_SET_ALARM_OUTPUT, IPC_CFG_SET_ALARM_OUTPUT, 148},
        {WM_IPC_SET_RELAY_STATE, IPC_CFG_SET_RELAY_STATE, 12},
    };
    // A new seed for each case, so a write left from an earlier case cannot match.
    std::uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The page's buffer is larger than the block: only the block's length goes out.
        std::vector<std::uint8_t> page = Pattern(c.bytes + 40, seed++);
        // The 5 has no bearing on these requests: each one still writes its own block.
        Request(c.message, 5, page.data(), true);
        ASSERT_FALSE(Writes().empty());
        std::vector<std::uint8_t> expected(page.begin(), page.begin() + c.bytes);
        EXPECT_TRUE(Writes().back() == (Write{c.id, expected}));
        // The length sent must also agree with the configuration table's entry for that id.
        ASSERT_NE(FindIpcConfig(c.id), nullptr);
        EXPECT_EQ(FindIpcConfig(c.id)->bytes, c.bytes);
    }
    // Each request makes exactly one write, 16 in all.
    EXPECT_EQ(Writes().size(), std::size(cases));
}

// wParam selects the action: 0 writes the storage blocks, 1 starts and 2 stops recording, 3
// unmounts the disk, 4 formats it, and 5 is unknown and fails.
TEST_F(FrameCameraRequests, StorageRequestsBySelector) {
    devsim::RecorderOptions options;
    options.refusedIpcConfigIds = {IPC_CFG_SET_STORAGE_POLICY, IPC_CFG_STOP_RECORD};
    Session(options);

    // All three blocks are written although the policy is refused.
    std::vector<std::uint8_t> blocks = Pattern(56, 3);
    // The 56 bytes hold the parameters at 0 to 19, the policy at 20 to 31 and the stream at 32 to
    // 55. The refused policy is missing from the log, yet the stream after it is there, and the
    // box still reports a failure.
    Request(WM_IPC_SET_STORAGE, 0, blocks.data(), false);
    std::vector<Write> expected = {
        {IPC_CFG_SET_STORAGE_PARAM, {blocks.begin(), blocks.begin() + 20}},
        {IPC_CFG_SET_STORAGE_STREAM, {blocks.begin() + 32, blocks.begin() + 56}},
    };
    EXPECT_TRUE(Writes() == expected);

    // The page's word is an output: an accepted start sets it to 1, while the request itself
    // carries no data. Starting from 7 shows whether it was touched.
    std::uint32_t word = 7;
    Request(WM_IPC_SET_STORAGE, 1, &word, true);
    EXPECT_EQ(word, 1u);
    EXPECT_TRUE(Writes().back() == (Write{IPC_CFG_START_RECORD, {}}));
    word = 7;
    Request(WM_IPC_SET_STORAGE, 2, &word, false);
    EXPECT_EQ(word, 7u) << "a refused stop leaves the page's word";

    // Unmounting needs no data, so the page may pass null.
    Request(WM_IPC_SET_STORAGE, 3, nullptr, true);
    EXPECT_TRUE(Writes().back() == (Write{IPC_CFG_UNMOUNT_DISK, {}}));

    std::vector<std::uint8_t> format = Pattern(40, 9);
    Request(WM_IPC_SET_STORAGE, 4, format.data(), true);
    // Only the first 20 of the 40 bytes belong to the format request.
    EXPECT_TRUE(Writes().back() ==
                (Write{IPC_CFG_FORMAT_DISK, {format.begin(), format.begin() + 20}}));

    const std::size_t before = Writes().size();
    Request(WM_IPC_SET_STORAGE, 5, format.data(), false);
    Request(WM_IPC_SET_SYSTEM, 0x1234, format.data(), false);
    EXPECT_EQ(Writes().size(), before) << "an unknown selector or id writes nothing";
}

TEST_F(FrameCameraRequests, SystemRequestsById) {
    devsim::RecorderOptions options;
    options.refusedIpcConfigIds = {IPC_CFG_SET_NTP};
    Session(options);
    // The first 68 of these bytes are the time zone. The NTP write is refused, so the box reports
    // a failure although the time zone has already been accepted.
    std::vector<std::uint8_t> zone = Pattern(152, 11);
    Request(WM_IPC_SET_SYSTEM, IPC_CFG_SET_TIME_ZONE, zone.data(), false);
    EXPECT_TRUE(Writes().back() ==
                (Write{IPC_CFG_SET_TIME_ZONE, {zone.begin(), zone.begin() + 68}}))
        << "the time zone stays written when the NTP write fails";

    // These two are bare commands: the page passes null and the write is empty.
    for (std::uint32_t id : {IPC_CFG_RESTART, IPC_CFG_FACTORY_RESET}) {
        Request(WM_IPC_SET_SYSTEM, id, nullptr, true);
        EXPECT_TRUE(Writes().back() == (Write{id, {}}));
    }

    auto time = SystemTime(2000, 1, 1, 0, 0, 0, 0);
    Request(WM_IPC_SET_SYSTEM, IPC_CFG_SET_CLOCK, time.data(), true);
    // Midnight in UTC+8 is 28800 seconds before midnight UTC, so 946684800 becomes 946656000, or
    // 0x386CD300, sent as eight bytes with the lowest first.
    std::vector<std::uint8_t> clock = {0x00, 0xD3, 0x6C, 0x38, 0, 0, 0, 0};  // 946656000
    EXPECT_TRUE(Writes().back() == (Write{IPC_CFG_SET_CLOCK, clock}));

    const std::size_t before = Writes().size();
    // 30 February passes a simple range check on the day but is no real date, so the save fails
    // and nothing is sent.
    auto impossible = SystemTime(2020, 2, 30, 0, 0, 0, 0);
    Request(WM_IPC_SET_SYSTEM, IPC_CFG_SET_CLOCK, impossible.data(), false);
    EXPECT_EQ(Writes().size(), before);
}

TEST_F(FrameCameraRequests, ACameraThatIsNotLoggedInFailsTheSave) {
    Session();
    // New credentials drop the session; the recorder refuses them, so it stays logged out.
    ASSERT_TRUE(
        manager_->ModifyDevice(device_, "dvr", "127.0.0.1", PortOf(device_), "admin", "wrong"));
    // The frame still has the device's session open, but without a login the save must fail with
    // its box and write nothing.
    ASSERT_LT(manager_->GetLoginId(device_), 0);
    std::vector<std::uint8_t> block = Pattern(172, 1);
    Request(WM_IPC_SET_FTP, 0, block.data(), false);
    EXPECT_TRUE(Writes().empty());
}

// Seconds count from 1970 for a clock eight hours ahead of UTC, so 08:00 on the first day gives 0.
// Milliseconds are dropped toward zero: 07:59:59.500 is half a second before that and gives 0, not
// -1, while 07:59:58 gives -2. Impossible fields are rejected, such as hour 24, 1000 milliseconds
// or 29 February in 2023, and so is the year 1600, which lies before the start of Windows file
// time in 1601.
TEST(CameraClock, SystemTimesBecomeSecondsOfUtcPlusEight) {
    struct Case {
        std::array<std::uint8_t, 16> time;
        bool valid;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {SystemTime(2000, 1, 1, 0, 0, 0, 0), true, 946656000},
        {SystemTime(1970, 1, 1, 8, 0, 0, 0), true, 0},
        {SystemTime(2012, 6, 15, 12, 30, 45, 999), true, 1339734645},
        {SystemTime(2012, 6, 15, 12, 30, 45, 0), true, 1339734645},
        {SystemTime(1970, 1, 1, 7, 59, 59, 500), true, 0},
        {SystemTime(1970, 1, 1, 7, 59, 58, 0), true, -2},
        {SystemTime(2024, 2, 29, 23, 59, 59, 0), true, 1709222399},
        {SystemTime(2023, 2, 29, 0, 0, 0, 0), false, 0},
        {SystemTime(2020, 13, 1, 0, 0, 0, 0), false, 0},
        {SystemTime(2020, 1, 32, 0, 0, 0, 0), false, 0},
        {SystemTime(2020, 1, 1, 24, 0, 0, 0), false, 0},
        {SystemTime(2020, 1, 1, 0, 0, 0, 1000), false, 0},
        {SystemTime(1600, 12, 31, 0, 0, 0, 0), false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a result of 0 proves that the function wrote it.
        // For an invalid time only the return value is checked.
        std::int64_t seconds = 12345;
        EXPECT_EQ(SystemTimeToCameraSeconds(c.time.data(), &seconds), c.valid);
        if (c.valid) {
            EXPECT_EQ(seconds, c.seconds);
        }
    }
}
