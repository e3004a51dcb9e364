/*
 * Runs the kx_net_ request functions against a simulated camera and compares their return values
 * and output buffers with what the camera stored, logged or was told to answer. The tests log in
 * through the fixture, then steer the camera with faults, forced results or replaced payloads
 * before making the call under test. A forced result or payload is used up by one reply, so a
 * second identical call shows the normal answer again. Waits come from the shared halvo settings,
 * which are shortened where no usable reply will come. Clearing the camera's log just before a
 * call is what lets a test count the requests that call sent.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "CameraFixture.h"
#include "byteorder/LittleEndian.h"
#include "devsim/SecretFields.h"
#include "fileio/SafeSave.h"

using devsim::CameraFault;
using namespace camproto;

TEST_F(CameraFixture, EveryParameterIdReadsAndWritesTheCamerasBlock) {
    Login();
    std::vector<std::uint32_t> ids(kParameterIdCount);
    ParameterIds(ids.data(), ids.size());
    for (std::uint32_t id : ids) {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        // The camera's own copy is taken before the read, so the reply is compared with the source
        // and not with an earlier reply.
        std::vector<std::uint8_t> stored = camera.Parameter(id);
        if (id == kParameterSetOnly) {
            // The literal's four bytes are the number 1 with the low byte first. The length is
            // passed explicitly because the second byte is already a zero. This id is written but
            // not read back, since a get on it is refused.
            EXPECT_EQ(kx_net_setParam(handle, id, "\1\0\0\0", 4), 0);
            continue;
        }
        // The 0xEE fill makes bytes the call leaves unwritten stand out against the camera's
        // block.
        std::vector<std::uint8_t> block(stored.size(), 0xEE);
        ASSERT_EQ(kx_net_getParam(handle, id, block.data(), static_cast<int>(block.size())), 0);
        std::vector<std::uint8_t> shown = stored;  // passwords are never handed out
        devsim::WithholdSecrets(devsim::CameraParameterSecretFields(), id, shown);
        EXPECT_EQ(block, shown);
        // Raising each byte by one (0xFF wraps to 0x00) changes the whole block, so a set that did
        // nothing cannot pass. The withheld password bytes are raised too, and the comparison
        // after the set is made in full, with no field masked.
        for (std::uint8_t& b : block) {
            b = static_cast<std::uint8_t>(b + 1);
        }
        ASSERT_EQ(kx_net_setParam(handle, id, block.data(), static_cast<int>(block.size())), 0);
        EXPECT_EQ(camera.Parameter(id), block);
    }
    // Fields devsim fills for the program.
    std::uint8_t model[76];
    // The camera holds 40 bytes while the caller asks for 76. Bytes 0 to 39 must come from the
    // camera and 40 to 75 must be zeroed by the call, since model itself is not initialised.
    camera.SetParameter(IPC_PARAM_DEVICE_MODEL, std::vector<std::uint8_t>(40, 0x33));
    ASSERT_EQ(kx_net_getParam(handle, IPC_PARAM_DEVICE_MODEL, model, sizeof(model)), 0);
    EXPECT_EQ(model[39], 0x33);
    EXPECT_EQ(model[40], 0);
    EXPECT_EQ(model[75], 0);
}

TEST_F(CameraFixture, IdsOutsideTheTableSendNothing) {
    Login();
    // Drops what was recorded before this point, so the log checked at the end holds this test's
    // requests alone.
    camera.ClearLog();
    std::uint8_t block[64] = {};
    // The two five-digit ids check that the id is compared at full width: cut to sixteen bits,
    // 0xB0052 would become 0x0052.
    for (std::uint32_t id :
         {0xB00Fu, 0xB016u, 0xB01Du, 0xB02Eu, 0xB000u, 0xB502u, 0xB0052u, 0xB0055u}) {
        EXPECT_EQ(kx_net_getParam(handle, id, block, sizeof(block)), -1) << std::hex << id;
        EXPECT_EQ(kx_net_setParam(handle, id, block, sizeof(block)), -1) << std::hex << id;
    }
    EXPECT_EQ(kx_net_getParam(handle, kParameterSetOnly, block, 4), -1);
    // 131073 is one byte more than a payload may hold. The real buffer has 64 bytes, so the size
    // has to be refused before anything is written to it.
    EXPECT_EQ(kx_net_getParam(handle, IPC_PARAM_TIME, block, 131073), -1);
    // The next request is the first the camera sees.
    ASSERT_EQ(kx_net_getParam(handle, IPC_PARAM_TIME, block, 44), 0);
    auto log = camera.Log();
    // Eighteen calls were refused above: eight ids with a get and a set each, then two more gets.
    // Had one of them been sent, it would have reached the camera ahead of this request and the
    // log would hold more than one entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].subId, IPC_PARAM_TIME);
}

TEST_F(CameraFixture, ParameterRequestsTakeOnlyTheirOwnSubId) {
    Login();
    // A reply with the wrong sub id does not end the wait, so the call below runs for its full
    // limit. 300 ms keeps that short.
    halvo::GetSettings().requestWaitMs = 300;
    camera.SetFault(CameraFault::WrongSubId, true);
    std::uint8_t block[388] = {};
    EXPECT_EQ(kx_net_getParam(handle, IPC_PARAM_FTP, block, sizeof(block)), -1);
    camera.SetFault(CameraFault::WrongSubId, false);
    // The longer wait is restored before the threads start, so a slow reply is not counted as a
    // mix-up.
    halvo::GetSettings().requestWaitMs = 3000;

    // Both ids of a shared slot asked at once from two threads each get their own block.
    camera.SetParameter(0xB019, std::vector<std::uint8_t>(388, 0x19));
    // The two blocks differ in size and in fill byte, 388 of 0x19 against 64 of 0x44, so a reply
    // handed to the wrong thread shows in the comparison.
    camera.SetParameter(0xB044, std::vector<std::uint8_t>(64, 0x44));
    // Both threads add to this count, so it is atomic. It is checked once, after they have ended.
    std::atomic<int> failures{0};
    auto ask = [&](std::uint32_t id, std::size_t size, std::uint8_t expected) {
        for (int i = 0; i < 20; ++i) {
            std::vector<std::uint8_t> got(size);
            // The contents are compared only after a successful call; a failed call and a foreign
            // block count the same.
            if (kx_net_getParam(handle, id, got.data(), static_cast<int>(size)) != 0 ||
                got != std::vector<std::uint8_t>(size, expected)) {
                failures++;
            }
        }
    };
    // Twenty rounds on each side make it likely that requests for the two ids overlap.
    std::thread first(ask, 0xB019, 388, 0x19);
    std::thread second(ask, 0xB044, 64, 0x44);
    // Both joins must come before the count is read, and before the locals that ask captures by
    // reference go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);

    // A refused set is a failure; a failed read leaves the buffer alone.
    camera.SetNextResult(CAM_CMD_SET_PARAM, 3);
    // The camera's result 3 reaches the caller as -1, not as 3.
    EXPECT_EQ(kx_net_setParam(handle, IPC_PARAM_AUDIO, block, 12), -1);
    camera.SetNextResult(CAM_CMD_GET_PARAM, 3);
    // 0x77 marks the buffer, so a failed read that cleared or filled its start would be noticed.
    std::memset(block, 0x77, 12);
    EXPECT_EQ(kx_net_getParam(handle, IPC_PARAM_AUDIO, block, 12), -1);
    EXPECT_EQ(block[0], 0x77);
}

namespace {

// One export of the family that answers with the result byte, the camera's command.
struct ResultCase {
    // Shown in the failure trace, as all cases run through the same assertions.
    const char* name;
    std::uint16_t command;
    // Payload bytes the camera must see in the request; 0 means the header travels alone.
    std::size_t payload;
    // Takes the handle as an argument so that one case can run with the live session and again
    // with handle 0.
    std::function<int(HalvoHandle)> call;
};

}  // namespace

TEST_F(CameraFixture, ResultRequestsSendTheirPayloadAndMapTheResult) {
    Login();
    // The arguments are mostly zeroed records, because this table checks command, length and
    // result mapping; the contents are looked at for the video case alone.
    const ResultCase cases[] = {
        {"setVersion", CAM_CMD_SET_VERSION, 184,
         [](HalvoHandle h) { return kx_net_setVersion(h, CameraVersionInfo{}); }},
        {"startRecord", CAM_CMD_START_RECORD, 8,
         [](HalvoHandle h) { return kx_net_remote_start_hand_record(h, 1, 2); }},
        {"stopRecord", CAM_CMD_STOP_RECORD, 8,
         [](HalvoHandle h) { return kx_net_remote_stop_hand_record(h, 1, 2); }},
        {"deleteFile", CAM_CMD_DELETE_FILE, 48,
         [](HalvoHandle h) { return kx_net_deleteFile(h, CameraFileRecord{}); }},
        {"deleteLog", CAM_CMD_DELETE_LOG, 52,
         [](HalvoHandle h) { return kx_net_deleteLog(h, CameraLogQuery{}); }},
        {"alarmControl", CAM_CMD_ALARM_CONTROL, 4,
         [](HalvoHandle h) { return kx_net_alarmControl(h, 1); }},
        {"restart", CAM_CMD_RESTART, 0, [](HalvoHandle h) { return kx_net_restartDevice(h); }},
        {"default", CAM_CMD_DEFAULT_SETTING, 0,
         [](HalvoHandle h) { return kx_net_defaultSetting(h); }},
        {"factory", CAM_CMD_FACTORY_SETTING, 0,
         [](HalvoHandle h) { return kx_net_defOutPutSetting(h); }},
        {"video", CAM_CMD_DEFAULT_VIDEO, 1,
         [](HalvoHandle h) { return kx_net_defaultVidioParame(h, 0x102); }},
        {"ccd", CAM_CMD_DEFAULT_CCD, 0, [](HalvoHandle h) { return kx_net_defaultCcdParame(h); }},
        {"itu", CAM_CMD_DEFAULT_ITU, 0, [](HalvoHandle h) { return kx_net_defaultItuParame(h); }},
        {"cmos", CAM_CMD_DEFAULT_CMOS, 0,
         [](HalvoHandle h) { return kx_net_defaultCmosParame(h); }},
        {"bulb", CAM_CMD_DEFAULT_BULB, 0,
         [](HalvoHandle h) { return kx_net_defaultBulbParame(h); }},
        {"3g", CAM_CMD_DEFAULT_3G, 4, [](HalvoHandle h) { return kx_net_default3gConfig(h, 1); }},
        {"restart3g", CAM_CMD_RESTART_3G, 0,
         [](HalvoHandle h) { return kx_net_restart_3G_module(h); }},
        {"beginPlay", CAM_CMD_BEGIN_PLAYBACK, 0,
         [](HalvoHandle h) { return kx_net_beginplayback(h); }},
        {"stopPlay", CAM_CMD_STOP_PLAYBACK, 0,
         [](HalvoHandle h) { return kx_net_stopplayback(h); }},
        {"poll", CAM_CMD_SET_POLL_CONFIG, 16,
         [](HalvoHandle h) { return kx_net_setPollConfig(h, CameraBlock16{}); }},
        {"transparent", CAM_CMD_SEND_TRANSPARENT, 1028,
         [](HalvoHandle h) { return kx_net_sendBidiTransparentCmd(h, CameraTransparentBlock{}); }},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so exactly one logged request can be demanded of each call.
        camera.ClearLog();
        EXPECT_EQ(c.call(handle), 0);
        auto log = camera.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].command, c.command);
        EXPECT_EQ(log[0].length, c.payload);
        // The call passes 0x102, which does not fit the one-byte payload: 0x102 & 0xFF leaves
        // 0x02.
        if (c.command == CAM_CMD_DEFAULT_VIDEO) {
            EXPECT_EQ(log[0].payload, std::vector<std::uint8_t>{0x02});  // the low byte only
        }
        // The forced 4 must come back as -1. It is spent on this call, so the next case starts
        // with an accepting camera again.
        camera.SetNextResult(c.command, 4);
        EXPECT_EQ(c.call(handle), -1);
        EXPECT_EQ(c.call(0), -1);
    }
}

TEST_F(CameraFixture, RawResultRequestsReturnTheCamerasByte) {
    Login();
    // Unlike the table above, this family returns the camera's byte unchanged: 7 stays 7, and the
    // repeated call gives 0 because the forced result has been used.
    camera.SetNextResult(CAM_CMD_PTZ, 7);
    EXPECT_EQ(kx_net_ptzControl(handle, 21, CameraBlock32{}), 7);
    EXPECT_EQ(kx_net_ptzControl(handle, 21, CameraBlock32{}), 0);
    camera.ClearLog();
    // A null block is accepted and travels as an empty payload, which the logged length of 0
    // confirms.
    EXPECT_EQ(kx_net_matrixControl(handle, 5, nullptr), 0);
    EXPECT_EQ(kx_net_matrixControl_login(handle, 6, nullptr), 0);
    EXPECT_EQ(kx_net_matrixControl_loginout(handle, 7), 0);
    auto log = camera.Log();
    ASSERT_EQ(log.size(), 3u);
    // The second argument arrives as the sub id of the request, not inside its payload.
    EXPECT_EQ(log[0].subId, 5);
    EXPECT_EQ(log[0].length, 0u);
    camera.SetNextResult(CAM_CMD_DISK_FORMAT, 9);
    EXPECT_EQ(kx_net_harddiskFormat(handle, CameraBlock16{}), 9);
    CameraDiskInfo disk{};
    // With a nonzero result the record must stay untouched. disk starts zeroed, so its first byte
    // is still 0 after the refused call, and the next call fills it.
    camera.SetNextResult(CAM_CMD_GET_DISK_INFO, 2);
    EXPECT_EQ(kx_net_getHarddiskInfo(handle, &disk), 2);
    EXPECT_EQ(disk.bytes[0], 0);
    EXPECT_EQ(kx_net_getHarddiskInfo(handle, &disk), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(disk.bytes, disk.bytes + 968), camera.SdCardInfo());
    // Without a reply there is no byte to return. The answer is -1, which cannot be confused with
    // a result byte from 0 to 255.
    halvo::GetSettings().requestWaitMs = 300;
    camera.SetFault(CameraFault::DropReplies, true);
    EXPECT_EQ(kx_net_ptzControl(handle, 21, CameraBlock32{}), -1);
}

TEST_F(CameraFixture, DataRequestsFillTheirRecords) {
    Login();
    CameraTime time{};
    // The camera's clock runs on from this setting, so the time is read back straight away, while
    // the second is still 58.
    ASSERT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2025, 12, 31, 23, 59, 58}), 0);
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.second, 58);
    // Month 13 does not exist, so the camera refuses the setting and the call reports -1.
    EXPECT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2025, 13, 1, 0, 0, 0}), -1);
    CameraVersionInfo version{};
    ASSERT_EQ(kx_net_getVersionInfo(handle, &version), 0);
    EXPECT_STREQ(version.version, "V1.2.3 devsim");
    EXPECT_STREQ(version.onvifVersion, "2.4");
    CameraRunState state{};
    ASSERT_EQ(kx_net_getSystemStatus(handle, &state), 0);
    EXPECT_EQ(state.cpuPercent, 12);
    EXPECT_EQ(state.memoryPercent, 30);
    // 2 GiB is 0x80000000. With the low byte first, that is 00 00 00 80, so the byte at index 3
    // holds 0x80.
    EXPECT_EQ(state.diskBytes[3], 0x80);  // 2 GiB
    int32_t upgrade = 0;
    ASSERT_EQ(kx_net_getUpgradeStatus(handle, &upgrade), 0);
    EXPECT_EQ(upgrade, 42);
    CameraBlock8 platform{};
    ASSERT_EQ(kx_net_getPlatformType(handle, &platform), 0);
    EXPECT_EQ(platform.bytes[0], 'D');
    CameraRfId rf{};
    ASSERT_EQ(kx_net_getRfId(handle, &rf), 0);
    EXPECT_EQ(rf.bytes[167], 0x52);
    // This call and the next return the camera's status number itself, so 1 and 100 are answers
    // and not error codes.
    EXPECT_EQ(kx_net_fdiskStatus(handle, CameraBlock8{}), 1);
    EXPECT_EQ(kx_net_harddiskFormatStatus(handle, CameraBlock12{}), 100);
    Camera3GModuleInfo info{};
    ASSERT_EQ(kx_net_get3GModuleInfo(handle, &info), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes), "3G module ready");
    EXPECT_EQ(kx_net_getVersionInfo(0, &version), -1);
}

TEST_F(CameraFixture, SendOnlyRequestsNeedNoReply) {
    Login();
    // With replies dropped, a call that waited for an answer would fail, so a return of 0 shows
    // that sending is enough.
    camera.SetFault(CameraFault::DropReplies, true);
    camera.ClearLog();
    EXPECT_EQ(kx_net_harddiskPartition(handle, CameraBlock12{}), 0);
    CameraBlock12 ck{};
    EXPECT_EQ(kx_net_setCkCmd(handle, &ck), 0);
    EXPECT_EQ(kx_net_stopBidiTransparentCmd(handle), 0);
    // The third argument is wider than a sub id: 0x10005 loses its upper half and reaches the
    // camera as 5.
    EXPECT_EQ(kx_net_sendMsgToServer(handle, 0x1234, 0x10005, "ab", 2), 0);
    // The calls return before the camera has necessarily read them, so the log is polled until all
    // four requests are in it. Reading it at once could find fewer.
    ASSERT_TRUE(Eventually([&] { return camera.Log().size() == 4; }));
    auto log = camera.Log();
    EXPECT_EQ(log[0].command, CAM_CMD_DISK_PARTITION);
    EXPECT_EQ(log[1].command, CAM_CMD_SET_CK);
    EXPECT_EQ(log[2].command, CAM_CMD_STOP_TRANSPARENT);
    EXPECT_EQ(log[3].subId, 5);
    EXPECT_EQ(kx_net_harddiskPartition(0, CameraBlock12{}), -1);
}

TEST_F(CameraFixture, ListQueriesCopyWhatTheReplyHolds) {
    Login();
    // The query takes no buffer size, so the caller has to provide room for the largest list.
    std::vector<_msg_user_info_t> users(kHalvoMaxUsers);
    camera.SetUsers({{"admin", "admin", 0xFFFF}, {"guest", "g", 1}, {"op", "o", 3}});
    // A successful list query returns the number of records copied, not 0.
    ASSERT_EQ(kx_net_queryUserInfo(handle, users.data()), 3);
    EXPECT_STREQ(users[1].name, "guest");
    EXPECT_STREQ(users[1].password, "");  // never handed out
    EXPECT_EQ(users[2].rights, 3u);

    // A count above what the payload carries copies only what is there.
    std::vector<CameraLogEntry> logs(2000);
    camera.SetEventLog(std::vector<devsim::CameraEvent>(3, {1, {2024, 5, 6, 7, 8, 9}, "0"}));
    CameraLogQuery day{};  // all types, 2024-05-06 00:00:00 to 23:59:59
    const std::int32_t bounds[13] = {0, 2024, 5, 6, 0, 0, 0, 2024, 5, 6, 23, 59, 59};
    // The thirteen 32-bit fields take 13 * 4 = 52 bytes, the same length a log query has in the
    // deleteLog case above. The first field is the type, followed by the start and end times.
    le::Writer w(day.bytes, sizeof day.bytes);
    for (std::int32_t field : bounds) {
        w.I32(field);
    }
    // The reply announces ten entries but carries three, and three is what the call must return.
    camera.SetNextListCount(CAM_CMD_QUERY_LOG, 10);
    EXPECT_EQ(kx_net_queryLog(handle, day, logs.data()), 3);
    // A refused log query is a failure, not an empty log.
    camera.SetNextResult(CAM_CMD_QUERY_LOG, 3);
    EXPECT_EQ(kx_net_queryLog(handle, day, logs.data()), -1);
    // queryLog tells its failures apart: -1 for a refusal, -2 when no reply comes and -3 for a
    // handle without a session.
    EXPECT_EQ(kx_net_queryLog(0, CameraLogQuery{}, logs.data()), -3);

    // The program's array of 100 access points is never overrun.
    std::vector<std::uint8_t> many(4 + 300 * kWifiApBytes, 0);
    // The count is four bytes with the low byte first: 300 is 0x12C, so 2C 01 and two zeros from
    // the fill. Here the count is honest and all 300 records are present, so the limit has to come
    // from the receiving side.
    many[0] = 0x2C;  // 300
    many[1] = 0x01;
    camera.SetNextPayload(CAM_CMD_SEARCH_WIFI, many);
    // One record more than the limit serves as a guard behind the program's array.
    std::vector<WifiApRecord> aps(kHalvoMaxAccessPoints + 1);
    // The guard is filled with 0x5A; if its first byte has changed after the search, the copy ran
    // past record 100.
    std::memset(&aps[kHalvoMaxAccessPoints], 0x5A, sizeof(WifiApRecord));
    EXPECT_EQ(kx_net_searchWirelessDevice(handle, aps.data()), kHalvoMaxAccessPoints);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&aps[kHalvoMaxAccessPoints])[0], 0x5A);
    // The replaced payload is spent, so this search returns the camera's own two access points.
    EXPECT_EQ(kx_net_searchWirelessDevice(handle, aps.data()), 2);
    EXPECT_STREQ(aps[0].ssid, "devsim-ap-1");
    EXPECT_EQ(aps[0].connected, 1);

    // Sized generously, because neither file query is told how much room there is.
    std::vector<CameraFileEntry> files(3000);
    EXPECT_EQ(kx_net_queryFileList(handle, CameraFileQuery{}, files.data()), 2);
    std::vector<CameraTimeSegment> segments(1200);
    EXPECT_EQ(kx_net_queryFileListByTime(handle, CameraFileQuery{}, segments.data()), 2);

    halvo::GetSettings().requestWaitMs = 300;
    camera.SetFault(CameraFault::DropReplies, true);
    // The same missing reply gives -2 here and -1 from the user query below, so callers cannot
    // treat the two alike.
    EXPECT_EQ(kx_net_queryLog(handle, CameraLogQuery{}, logs.data()), -2);
    EXPECT_EQ(kx_net_queryUserInfo(handle, users.data()), -1);
}

TEST_F(CameraFixture, UsersAreAddedChangedAndDeletedWithoutLosingPasswords) {
    Login();
    _msg_user_info_t user{};
    std::snprintf(user.name, sizeof(user.name), "viewer");
    std::snprintf(user.password, sizeof(user.password), "secret");
    user.rights = 0x1;
    ASSERT_EQ(kx_net_addUser(handle, user), 0);
    // The name is already taken, so a second add is refused and does not replace the first.
    EXPECT_EQ(kx_net_addUser(handle, user), -1);
    // An empty password in a change means keep the stored one. The stored user must still have
    // "secret" while the rights go from 1 to 3.
    user.password[0] = 0;
    user.rights = 0x3;
    ASSERT_EQ(kx_net_changeUser(handle, user), 0);
    auto stored = camera.Users();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].password, "secret");
    EXPECT_EQ(stored[1].rights, 3u);
    // The record passed here has an empty password by now, so the deletion does not depend on it.
    ASSERT_EQ(kx_net_deleteUser(handle, user), 0);
    EXPECT_EQ(camera.Users().size(), 1u);
    // The user is already gone, and deleting a missing name is a failure.
    EXPECT_EQ(kx_net_deleteUser(handle, user), -1);

    // The first user is the administrator and stays.
    _msg_user_info_t admin{};
    std::snprintf(admin.name, sizeof(admin.name), "admin");
    EXPECT_EQ(kx_net_deleteUser(handle, admin), -1);
    EXPECT_EQ(camera.Users().size(), 1u);
}

TEST_F(CameraFixture, TheCameraClockRunsFromTheLastSetting) {
    // The camera reads this while the test advances it, so it is atomic. Time moves only when the
    // test says so, which makes the rollover below exact.
    std::atomic<std::int64_t> nowMs{1000};
    camera.SetClockSource([&] { return nowMs.load(); });
    Login();
    ASSERT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2025, 12, 31, 23, 59, 58}), 0);
    nowMs += 2500;  // two whole seconds on: over midnight into the new year
    CameraTime time{};
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(time.year, 2026);
    EXPECT_EQ(time.month, 1);
    EXPECT_EQ(time.day, 1);
    EXPECT_EQ(time.second, 0);
    // A day that does not exist is refused and the clock kept.
    EXPECT_EQ(kx_net_setSystemTime(handle, 0, CameraTime{2026, 2, 30, 0, 0, 0}), -1);
    // The clock is read from the camera directly; element 0 is the year, still 2026 after the
    // refused setting.
    EXPECT_EQ(camera.Clock()[0], 2026);
    // The clock source refers to the local nowMs, so it is taken out before that variable goes
    // away.
    camera.SetClockSource({});
}

TEST_F(CameraFixture, HeartbeatFollowsTheCamera) {
    Login();
    EXPECT_EQ(kx_net_getHeartbeatStatus(handle), 1);
    EXPECT_EQ(kx_net_getServerConnectCount(handle), 1);
    halvo::GetSettings().requestWaitMs = 300;
    // From here the camera no longer answers. The heartbeat must turn to 0 while the login status
    // stays 1: the two are kept apart, and silence alone does not log the user out.
    camera.SetFault(CameraFault::Silent, true);
    EXPECT_EQ(kx_net_getHeartbeatStatus(handle), 0);
    EXPECT_EQ(kx_net_getLoginStatus(handle), 1);
    EXPECT_EQ(kx_net_getHeartbeatStatus(0), 0);
}

namespace {
// Raised by the callback while the test polls it, hence atomic.
std::atomic<int> transparentCalls{0};
// A call with another first argument or block length is not counted, so a wrong delivery shows up
// as a poll that times out.
void OnTransparent(int32_t zero, CameraTransparentBlock block, void* user) {
    (void)user;
    if (zero == 0 && block.length == 3) {
        transparentCalls++;
    }
}
}  // namespace

TEST_F(CameraFixture, TransparentChannelStartsDeliversAndStops) {
    Login();
    // The counter has file scope and outlives a test run, so it is reset before use.
    transparentCalls = 0;
    // Registered before the channel starts, so no data can arrive without a receiver.
    ASSERT_EQ(kx_net_registerTransparentCmdCallback(handle, OnTransparent, nullptr), 0);
    ASSERT_EQ(kx_net_startBidiTransparentCmd(handle, 9600, 8, 1), 0);
    auto log = camera.Log();
    ASSERT_EQ(log.back().payload.size(), 16u);
    // 9600 is 0x2580, sent with the low byte first, so the byte at offset 4 is 0x80.
    EXPECT_EQ(log.back().payload[4], 0x80);  // 9600
    std::vector<std::uint8_t> block(kTransparentBlockBytes, 0);
    // The length leads the block with its low byte first; 3 followed by zeros gives the length the
    // callback looks for.
    block[0] = 3;
    camera.PushMessage(CAM_CMD_TRANSPARENT_DATA, 0, block);
    ASSERT_TRUE(Eventually([] { return transparentCalls.load() == 1; }));
    // The second push must come after this stop, as it checks that data arriving on a stopped
    // channel does not reach the callback.
    ASSERT_EQ(kx_net_stopBidiTransparentCmd(handle), 0);
    camera.PushMessage(CAM_CMD_TRANSPARENT_DATA, 0, block);
    // A request after the push shows it was read and dropped.
    CameraTime time{};
    ASSERT_EQ(kx_net_getSystemTime(handle, 0, &time), 0);
    EXPECT_EQ(transparentCalls.load(), 1);
}

TEST_F(CameraFixture, ConfigurationExportThenImportIsByteExact) {
    Login();
    // The process id in the name keeps test runs at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("halvo-config-" + std::to_string(::getpid()) + ".bin");
    ASSERT_EQ(kx_net_outputFileCmd(handle, path.c_str()), 0);
    std::vector<std::uint8_t> exported = camera.ExportBlob();
    // The file is the camera's blob behind a 16-byte header.
    EXPECT_EQ(std::filesystem::file_size(path), 16 + exported.size());
    camera.SetNextPayload(CAM_CMD_OUTPUT_FILE, {});
    ASSERT_EQ(kx_net_inputFileCmd(handle, path.c_str()), 0);
    auto log = camera.Log();
    EXPECT_EQ(log.back().command, CAM_CMD_INPUT_FILE);
    // The import sends the blob alone: the header stays in the file.
    EXPECT_EQ(log.back().payload, exported);

    // A file announcing more than one payload may hold is refused and nothing is sent.
    {
        // The inner scope closes the stream, so the whole file is on disk before the import reads
        // it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::uint8_t header[16] = {};
        // The length sits at offset 8 with the low byte first: 40 0D 03 00 is 200000, above the
        // limit of 131072.
        header[8] = 0x40;  // 200000 = 0x30D40
        header[9] = 0x0D;
        header[10] = 0x03;
        out.write(reinterpret_cast<const char*>(header), sizeof(header));
        // The announced 200000 bytes really follow, so the refusal comes from the limit and not
        // from a file that is too short.
        std::vector<char> body(200000, 1);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
    }
    camera.ClearLog();
    EXPECT_EQ(kx_net_inputFileCmd(handle, path.c_str()), -1);
    EXPECT_EQ(kx_net_inputFileCmd(handle, "/nonexistent/halvo.bin"), -1);
    EXPECT_EQ(kx_net_outputFileCmd(handle, "/nonexistent/dir/halvo.bin"), -1);
    // The oversized file and the missing one must both fail before a request goes out.
    EXPECT_EQ(camera.CountReceived(CAM_CMD_INPUT_FILE), 0);
    std::filesystem::remove(path);
}

TEST_F(CameraFixture, AFailedConfigurationExportKeepsThePreviousFile) {
    Login();
    const auto path = std::filesystem::temp_directory_path() /
                      ("halvo-config-kept-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "the previous export";
    }
    // The save stops after the bytes were written, as a crash or a full disk would.
    fileio::SetSaveStepHookForTests(
        [](fileio::SaveStep step) { return step != fileio::SaveStep::kWritten; });
    // The result is kept and checked later, so the hook is removed before any assertion. It is
    // global, and left in place it would break later saves.
    const int failed = kx_net_outputFileCmd(handle, path.c_str());
    fileio::SetSaveStepHookForTests(nullptr);
    EXPECT_EQ(failed, -1);
    {
        std::ifstream in(path, std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "the previous export");
    }
    // With the hook gone, the same export must succeed and replace the old text, whatever the
    // stopped save left behind.
    ASSERT_EQ(kx_net_outputFileCmd(handle, path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 16 + camera.ExportBlob().size());
    std::filesystem::remove(path);
    // The stopped save can leave its temporary file. Removing a file that does not exist is no
    // error, so this needs no check.
    std::filesystem::remove(path.string() + ".tmp");
}
