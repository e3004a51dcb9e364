/*
 * Drives the SDK's login, configuration and maintenance calls against the simulated recorder,
 * checking the SDK's answers and, for several writes, what the recorder's model holds afterwards.
 * A login yields a device handle and a login id that belong together, and the fixture's info keeps
 * the device description it returned. Configuration can be read as a whole block with a header or
 * as one channel's bare item, and is written back without a header. Success values differ between
 * calls: 1 for reading or writing configuration, but 0 for changing the password, reading disk
 * information or starting a format.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "CorvaneTestSupport.h"
#include "corvane/ByteOrder.h"
#include "corvane/DvrConfig.h"

using namespace CORVANE;
using corvane::LoadU32;

using SessionTest = RecorderFixture;

// A wrong password, an empty one and an unknown user all give the same error, so the caller cannot
// tell which part was wrong. The last case has valid credentials, so its different error comes
// from the recorder refusing logins.
TEST_F(SessionTest, LoginChecksCredentialsAndReportsWhy) {
    struct Case {
        const char* user;
        const char* password;
        bool refuseAll;
        int error;
    };
    const Case cases[] = {
        {"admin", "admin", false, CORVANE_ERR_NONE},
        {"admin", "wrong", false, CORVANE_ERR_BAD_LOGIN},
        {"admin", "", false, CORVANE_ERR_BAD_LOGIN},
        {"nobody", "admin", false, CORVANE_ERR_BAD_LOGIN},
        {"admin", "admin", true, CORVANE_ERR_REFUSED},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.user) + "/" + test.password);
        // Set for each case, so that no case depends on what an earlier one left behind.
        server->SetRefuseLogins(test.refuseAll);
        int handle = 0;
        int login = Login(&handle, test.user, test.password);
        // Read straight after the login, before further SDK calls can change the last error.
        EXPECT_EQ(CORVANE_GetLastError(), test.error);
        if (test.error == CORVANE_ERR_NONE) {
            EXPECT_GE(login, 1);
            EXPECT_EQ(info.channelCount, 4);
            EXPECT_STREQ(info.deviceName, "devsim recorder");
            EXPECT_EQ(CORVANE_GetDeviceStatus(handle, login), 1);
            EXPECT_EQ(CORVANE_Logout(handle, login), 1);
        } else {
            EXPECT_LT(login, 1);
            // The failed result is handed back to Logout by the callers.
            EXPECT_EQ(CORVANE_Logout(handle, login), 0);
        }
    }
}

// Covers failures that happen before any credentials are checked: a closed port, an address that
// is none, and a device of the wrong kind.
TEST_F(SessionTest, UnreachableRecorderAndIpCameraFailCleanly) {
    int spare = socket(AF_INET, SOCK_STREAM, 0);
    std::uint16_t closedPort = 0;
    std::string error;
    // Port 0 lets the system choose a free port, which is reported in closedPort. Once the
    // listener is closed, a connection to that port is refused.
    int listener = corvane::ListenTcp("127.0.0.1", 0, &closedPort, &error);
    close(listener);  // nothing listens there any more
    close(spare);
    int handle = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
    EXPECT_EQ(CORVANE_Login(handle, "127.0.0.1", closedPort, "admin", "admin", &info), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_CONNECT_FAILED);
    EXPECT_EQ(CORVANE_Login(handle, "not-an-address", server->Port(), "admin", "admin", &info), 0);

    int camera = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_IPCAMERA);
    ASSERT_GE(camera, 1);
    // The type belongs to the device handle and is known without a login: 1 for a camera, and 0
    // for the recorder in the next test.
    EXPECT_EQ(CORVANE_Get_Device_Type(camera, 0), 1);
    // A recorder does not speak the camera protocol: the camera login finds no camera there.
    EXPECT_EQ(CORVANE_Login(camera, "127.0.0.1", server->Port(), "admin", "admin", &info), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_CONNECT_FAILED);
    // The camera attempt did reach the recorder's port, but must not count as a login there.
    EXPECT_EQ(server->LoginCount(), 0);
}

TEST_F(SessionTest, DeviceInfoAndStatusOfALogin) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    _corvane_deviceinfo fetched{};
    ASSERT_EQ(CORVANE_GetDeviceInfo(handle, login, &fetched), 1);
    // Compares raw bytes, so the fetched record has to equal the one Login filled in throughout,
    // not just in the fields checked below.
    EXPECT_EQ(std::memcmp(&fetched, &info, sizeof(info)), 0);
    EXPECT_EQ(fetched.channelCount + fetched.extraChannelCount, 4);
    EXPECT_EQ(fetched.alarmInputCount, 4);
    EXPECT_EQ(fetched.deviceTypeCode, 10);
    EXPECT_EQ(CORVANE_Get_Device_Type(handle, login), 0);
    // A login id of another device handle is not accepted.
    int other = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
    // The login is still valid here; only its pairing with the other handle is wrong.
    EXPECT_EQ(CORVANE_GetDeviceInfo(other, login, &fetched), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_HANDLE);
    CORVANE_Logout(handle, login);
    EXPECT_EQ(CORVANE_GetDeviceInfo(handle, login, &fetched), 0);
    EXPECT_EQ(CORVANE_GetDeviceStatus(handle, login), 0);
}

// Walks the SDK's own table, so an id added there is covered without a change here. Each id is
// read with flag 0 for the current values and flag 1 for the defaults.
TEST_F(SessionTest, EveryConfigurationIdIsServedWithItsGeometry) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    std::vector<std::uint8_t> buffer(0x80000);
    for (const auto& geometry : corvane::kDvrConfigTable) {
        SCOPED_TRACE(geometry.id);
        for (int flag = 0; flag < 2; ++flag) {
            unsigned int returned = 0;
            ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, geometry.id, -1, buffer.data(),
                                           static_cast<unsigned>(buffer.size()), &returned, flag),
                      1);
            // The header takes 12 bytes: the id at 0, the item count at 2 and the item size at 4,
            // each 16 bits wide, and the payload length at 8 in 32 bits. The system block has a
            // payload of 52 bytes, so 64 are returned in total.
            std::uint32_t count = corvane::LoadU16(buffer.data() + 2);
            std::uint32_t size = corvane::LoadU16(buffer.data() + 4);
            EXPECT_EQ(corvane::LoadU16(buffer.data()), geometry.id);
            EXPECT_EQ(returned, 12 + count * size);
            EXPECT_EQ(LoadU32(buffer.data() + 8), count * size);
        }
    }
    unsigned int returned = 0;
    EXPECT_EQ(CORVANE_GetDVRConfig(handle, login, 0x9999, -1, buffer.data(), 1000, &returned, 0),
              0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_FOUND);
    // A buffer too small for the reply is refused, not overrun.
    EXPECT_EQ(CORVANE_GetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, buffer.data(), 20,
                                   &returned, 0),
              0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUFFER_TOO_SMALL);
}

TEST_F(SessionTest, ConfigurationRoundTripKeepsDefaultsAndPlainMarkedFields) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    // Takes the configuration session for this login; while one login holds it, writes from
    // another are refused as busy.
    ASSERT_EQ(CORVANE_EnterDVRConfig(handle, login), 1);
    std::uint8_t block[12 + 52];
    unsigned int returned = 0;
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, block, sizeof(block),
                                   &returned, 0),
              1);
    ASSERT_EQ(returned, sizeof(block));
    std::uint8_t items[52];
    // Writing takes the items alone, so the 12-byte header is left behind.
    std::memcpy(items, block + 12, 52);
    corvane::StoreU32(items + 4, 10000);  // standard 0, marked as changed
    corvane::StoreU32(items + 20, 300);
    ASSERT_EQ(CORVANE_SetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, items, 52), 1);
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, block, sizeof(block),
                                   &returned, 0),
              1);
    // The mark is removed on the way: 10000 went in and plain 0 comes back. The 300 carried no
    // mark and returns unchanged.
    EXPECT_EQ(LoadU32(block + 12 + 4), 0u);
    EXPECT_EQ(LoadU32(block + 12 + 20), 300u);
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, block, sizeof(block),
                                   &returned, 1),
              1);
    // Flag 1 asks for the defaults, which still say 1 here although the current value is now 0.
    EXPECT_EQ(LoadU32(block + 12 + 4), 1u);

    // One channel's item, read and written alone.
    std::uint8_t name[140];
    // Channels count from 0, so channel 2 is "CAMERA 03". With a channel given, the reply is the
    // bare 140-byte item without the header, and the name sits at offset 8.
    ASSERT_EQ(CORVANE_GetDVRConfig(handle, login, corvane::DVR_CFG_CHANNEL, 2, name, sizeof(name),
                                   &returned, 0),
              1);
    EXPECT_EQ(returned, 140u);
    EXPECT_STREQ(reinterpret_cast<char*>(name + 8), "CAMERA 03");
    std::snprintf(reinterpret_cast<char*>(name + 8), 64, "Gate");
    ASSERT_EQ(CORVANE_SetDVRConfig(handle, login, corvane::DVR_CFG_CHANNEL, 2, name, 140), 1);
    auto stored = server->Model().Block(corvane::DVR_CFG_CHANNEL);
    // The model stores the channel items back to back, so the third one starts at 280 and its name
    // at 288.
    EXPECT_STREQ(reinterpret_cast<char*>(stored.data() + 2 * 140 + 8), "Gate");

    // Wrong sizes and channels change nothing.
    EXPECT_EQ(CORVANE_SetDVRConfig(handle, login, corvane::DVR_CFG_SYSTEM, -1, items, 51), 0);
    // The recorder has channels 0 to 3, so 4 is the first one out of range; the size is correct
    // here.
    EXPECT_EQ(CORVANE_SetDVRConfig(handle, login, corvane::DVR_CFG_CHANNEL, 4, name, 140), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    EXPECT_EQ(CORVANE_ExitDVRConfig(handle, login), 1);
}

// Entering answers 1 when granted, -1 while another login holds the session, -2 without the right
// and -4 for an unknown device handle. The viewer gets -2 although the session is also taken, so
// the missing right outweighs the busy state.
TEST_F(SessionTest, ConfigurationSessionIsHeldByOneLoginAndNeedsTheRight) {
    int first = 0, second = 0, viewer = 0;
    int a = Login(&first);
    int b = Login(&second);
    int c = Login(&viewer, "viewer", "look");
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    ASSERT_GE(c, 1);
    EXPECT_EQ(CORVANE_EnterDVRConfig(first, a), 1);
    EXPECT_EQ(CORVANE_EnterDVRConfig(second, b), -1);
    EXPECT_EQ(CORVANE_EnterDVRConfig(viewer, c), -2);
    std::uint8_t block[52] = {};
    EXPECT_EQ(CORVANE_SetDVRConfig(second, b, corvane::DVR_CFG_SYSTEM, -1, block, 52), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);
    // Logging out releases the hold.
    CORVANE_Logout(first, a);
    // The recorder may notice the logout a moment after the call returns, so entering is tried
    // again until it succeeds.
    EXPECT_TRUE(WaitFor([&] { return CORVANE_EnterDVRConfig(second, b) == 1; }));
    EXPECT_EQ(CORVANE_EnterDVRConfig(999, b), -4);
}

TEST_F(SessionTest, MaintenanceCallsReachTheRecorder) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);

    // The record is two text fields of 36 bytes each. The same record is accepted once and
    // answered with 13 the second time, when the password is already s3cret.
    char record[72] = {};
    std::snprintf(record, 36, "admin");
    std::snprintf(record + 36, 36, "s3cret");
    EXPECT_EQ(CORVANE_ModifyPassword(login, corvane::DVR_CFG_USERS, -1, record, 72), 0);
    EXPECT_EQ(CORVANE_ModifyPassword(login, corvane::DVR_CFG_USERS, -1, record, 72), 13);
    int again = 0;
    EXPECT_GE(Login(&again, "admin", "s3cret"), 1);

    // Leaves room for 64 entries of 92 bytes. The call reports the bytes it filled, 184 for the
    // two accounts here.
    std::vector<std::uint8_t> users(92 * 64);
    unsigned int bytes = 0;
    ASSERT_EQ(CORVANE_GetAllUserInfo(login, users.data(), &bytes), 1);
    EXPECT_EQ(bytes, 2 * 92u);
    EXPECT_STREQ(reinterpret_cast<char*>(users.data()), "admin");
    EXPECT_EQ(users[32], 0);  // no password is handed out

    char server_name[132] = "ntp.invalid";
    EXPECT_EQ(CORVANE_SyncTime(handle, login, server_name, sizeof(server_name)), 1);
    EXPECT_EQ(server->Model().LastTimeServer(), "ntp.invalid");
    EXPECT_EQ(CORVANE_ChangTime(handle, login, 1700000000ull), 1);

    char condition[52] = {};
    // Room for 1024 log entries of 76 bytes; the text of an entry starts at offset 12.
    std::vector<char> logs(1024 * 76);
    int found = CORVANE_FindDVRLog(handle, login, condition, logs.data());
    EXPECT_GE(found, 2);
    EXPECT_STREQ(logs.data() + 12, "power on");

    char disk[968];
    EXPECT_EQ(CORVANE_GetHardDiskInfo(handle, login, disk), 0);
    EXPECT_EQ(LoadU32(reinterpret_cast<std::uint8_t*>(disk)), 1u);
    char format[16] = {};
    char status[8];
    EXPECT_EQ(CORVANE_HardDiskFormat(handle, login, format), 0);
    int progress = 0;
    // The format runs on after the start call, so its progress is polled. The limit of five polls
    // turns a stalled format into a failed check instead of an endless loop.
    for (int i = 0; i < 5 && progress < 100; ++i) {
        progress = CORVANE_HardDiskFormatStatus(handle, login, status);
    }
    EXPECT_EQ(progress, 100);

    unsigned int b = 0, c = 0, s = 0, h = 0, x = 0;
    EXPECT_EQ(CORVANE_SetVideoEffect(handle, login, 1, 10, 20, 30, 40, 50), 1);
    EXPECT_EQ(CORVANE_GetVideoEffect(handle, login, 1, &b, &c, &s, &h, &x), 1);
    // The sum of the five values set above: 10 + 20 + 30 + 40 + 50.
    EXPECT_EQ(b + c + s + h + x, 150u);
    EXPECT_EQ(CORVANE_GetDefaultVideoEffect(handle, login, &b, &c, &s, &h, &x), 1);
    // The default stays 128 although 10 was just set for channel 1, so setting a value does not
    // move the defaults.
    EXPECT_EQ(b, 128u);
    EXPECT_EQ(CORVANE_GetVideoEffect(handle, login, 9, &b, &c, &s, &h, &x), 0);

    std::uint8_t camera[24] = {24, 0, 0, 0, 1};
    EXPECT_EQ(CORVANE_IPCSetIPCConfig(handle, login, 0x5040, camera, sizeof(camera)), 1);
    std::uint8_t back[64];
    // Success is the number of bytes stored under the id, 24 here, even though the buffer holds
    // 64. An id that nothing was written to gives 0.
    EXPECT_EQ(CORVANE_IPCGetIPCConfig(handle, login, 0x5040, back, sizeof(back)), 24);
    EXPECT_EQ(CORVANE_IPCGetIPCConfig(handle, login, 0x5041, back, sizeof(back)), 0);
}

// Exports the configuration, changes a channel name and imports the file again, which must bring
// the old name back.
TEST_F(SessionTest, ConfigurationFileExportsAndImports) {
    int handle = 0;
    int login = Login(&handle);
    ASSERT_GE(login, 1);
    // The process id keeps test runs that go on at the same time out of each other's folder.
    auto folder =
        std::filesystem::temp_directory_path() / ("corvane-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string path = (folder / "recorder.cfg").string();
    ASSERT_EQ(CORVANE_GetConfigFile(handle, login, path.c_str()), 1);
    EXPECT_GT(std::filesystem::file_size(path), 1000u);

    std::uint8_t name[140] = {};
    std::snprintf(reinterpret_cast<char*>(name + 8), 64, "Changed");
    // Accepted without entering a configuration session first, since no other login holds one.
    ASSERT_EQ(CORVANE_SetDVRConfig(handle, login, corvane::DVR_CFG_CHANNEL, 0, name, 140), 1);
    ASSERT_EQ(CORVANE_SetConfigFile(handle, login, path.c_str()), 1);
    auto stored = server->Model().Block(corvane::DVR_CFG_CHANNEL);
    EXPECT_STREQ(reinterpret_cast<char*>(stored.data() + 8), "CAMERA 01");

    // A damaged file is refused whole.
    std::string bad = (folder / "bad.cfg").string();
    std::FILE* file = std::fopen(bad.c_str(), "wb");
    // The length is given as 16 because the data contains zero bytes, where a C string would end.
    std::fwrite("VDSC\x05\x00\x00\x00\x01\x01\x00\x00\xFF\xFF\xFF\x7F", 1, 16, file);
    std::fclose(file);
    EXPECT_EQ(CORVANE_SetConfigFile(handle, login, bad.c_str()), 0);
    EXPECT_EQ(CORVANE_SetConfigFile(handle, login, (folder / "missing").c_str()), 0);
    std::filesystem::remove_all(folder);
}

TEST_F(SessionTest, CleanupEndsEveryLoginAndIsHarmlessTwice) {
    int handle = 0;
    ASSERT_GE(Login(&handle), 1);
    // Overwrites the handle of the first login, so the cleanup has to end a login that the test
    // itself can no longer name.
    ASSERT_GE(Login(&handle), 1);
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Control) == 2; }));
    CORVANE_Cleanup();
    CORVANE_Cleanup();
    // The recorder sees the connections close on its own time, so the count is waited for rather
    // than read once.
    EXPECT_TRUE(
        WaitFor([&] { return server->ConnectionCount(devsim::ConnectionKind::Control) == 0; }));
    // After the cleanup the SDK counts as not initialised, so even creating a device handle fails.
    EXPECT_EQ(CORVANE_CreateDeviceHandle(0), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_INITIALISED);
}
