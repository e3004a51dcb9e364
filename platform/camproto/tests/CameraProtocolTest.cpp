/*
 * Pins the camera protocol's byte layouts and lookup tables with fixed expected values, so a
 * change to the wire format or to a slot number shows up here. The header and search record tests
 * encode a filled struct, look at raw bytes, then decode it again, which catches a mistake that
 * encoder and decoder share. The routing tests check where command and parameter ids lead and
 * which ids are refused. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "camproto/CameraProtocol.h"

using namespace camproto;

TEST(CameraHeader, EncodesLittleEndianAndRoundTrips) {
    CameraMsgHeader header;
    header.command = CAM_CMD_GET_PARAM;
    header.subId = 0xB090;
    // Equals kMaxPayloadBytes (131072); its one nonzero byte has to land at offset 6 in
    // little-endian order.
    header.payloadLength = 0x00020000;
    header.result = 7;
    std::uint8_t raw[kHeaderBytes];
    EncodeHeader(header, raw);
    const std::uint8_t expected[kHeaderBytes] = {0x02, 0xA4, 0x90, 0xB0, 0x00, 0x00, 0x02, 0x00,
                                                 7,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + 16),
              std::vector<std::uint8_t>(expected, expected + 16));
    CameraMsgHeader back = DecodeHeader(raw);
    EXPECT_EQ(back.command, header.command);
    EXPECT_EQ(back.subId, header.subId);
    EXPECT_EQ(back.payloadLength, header.payloadLength);
    EXPECT_EQ(back.result, 7);

    // A length of 0xFFFFFFFF must read as -1, so a signed comparison sees it as negative and not
    // as a huge size.
    raw[4] = raw[5] = raw[6] = raw[7] = 0xFF;
    EXPECT_EQ(SignedLength(DecodeHeader(raw)), -1);
}

TEST(ParameterTable, HoldsTheIdsWithTheirSlots) {
    // Room for more than the 120 ids, so the returned count is the table's own and not cut off by
    // the capacity.
    std::vector<std::uint32_t> ids(200);
    ASSERT_EQ(ParameterIds(ids.data(), ids.size()), kParameterIdCount);
    ids.resize(kParameterIdCount);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (std::uint32_t id : ids) {
        EXPECT_GE(ParameterSlot(id, false), 0) << std::hex << id;
        EXPECT_LT(ParameterSlot(id, false), kSlotCount) << std::hex << id;
    }
    struct Case {
        std::uint32_t id;
        int slot;
    };
    // Different ids may share a slot, as 0xB019 and 0xB044 do with 65. The -1 rows cover gaps,
    // both edges and ids wider than 16 bits: cut to 16 bits, 0x1B090 would wrongly match 0xB090
    // and give 183.
    const Case cases[] = {{0xB001, 40},  {0xB00D, 52},  {0xB00E, 54},  {0xB019, 65},  {0xB044, 65},
                          {0xB026, 170}, {0xB501, 170}, {0xB027, 171}, {0xB406, 171}, {0xB098, 190},
                          {0xB179, 190}, {0xB090, 183}, {0xB089, 129}, {0xB00F, -1},  {0xB016, -1},
                          {0xB01D, -1},  {0xB02E, -1},  {0xB000, -1},  {0xB502, -1},  {0xB0052, -1},
                          {0xB0055, -1}, {0x1B090, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParameterSlot(c.id, false), c.slot) << std::hex << c.id;
    }
    EXPECT_EQ(ParameterSlot(kParameterSetOnly, false), 168);
    EXPECT_EQ(ParameterSlot(kParameterSetOnly, true), -1);
    ASSERT_NE(FindParameterBlock(IPC_PARAM_DEVICE_MODEL), nullptr);
    EXPECT_EQ(FindParameterBlock(IPC_PARAM_DEVICE_MODEL)->size, 76u);
    // An id can have a reply slot (0xB001 has 40) and still no block of fixed size.
    EXPECT_EQ(FindParameterBlock(0xB001), nullptr);
}

TEST(CommandRoutes, FollowTheCatalogue) {
    EXPECT_EQ(CommandRoute(CAM_CMD_LOGIN), kSlotLogin);
    EXPECT_EQ(CommandRoute(CAM_CMD_SESSION_ID), kSlotSessionId);
    EXPECT_EQ(CommandRoute(CAM_CMD_GET_PARAM), kRouteByParameter);
    EXPECT_EQ(CommandRoute(CAM_CMD_ALARM_REPORT), kRouteAlarm);
    EXPECT_EQ(CommandRoute(CAM_CMD_TRANSPARENT_DATA), kRouteTransparent);
    EXPECT_EQ(CommandRoute(CAM_CMD_DISK_PARTITION), 78);
    // Known commands can be dropped too, with the same result as the undefined 0x1234.
    EXPECT_EQ(CommandRoute(CAM_CMD_LOGOUT), kRouteDrop);
    EXPECT_EQ(CommandRoute(CAM_CMD_SEARCH), kRouteDrop);
    EXPECT_EQ(CommandRoute(0x1234), kRouteDrop);
}

// The two configuration commands have slots of their own: a reply routed to a slot another
// command or parameter waits on would be taken as that request's answer.
TEST(CommandRoutes, ConfigurationCommandsShareNoSlot) {
    ASSERT_EQ(CommandRoute(CAM_CMD_GET_CONFIG), kSlotGetConfig);
    ASSERT_EQ(CommandRoute(CAM_CMD_SET_CONFIG), kSlotSetConfig);
    // The counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and the loop would
    // not end.
    for (std::uint32_t command = 0; command <= 0xFFFF; ++command) {
        if (command == CAM_CMD_GET_CONFIG || command == CAM_CMD_SET_CONFIG) {
            continue;
        }
        int slot = CommandRoute(static_cast<std::uint16_t>(command));
        EXPECT_NE(slot, kSlotGetConfig) << std::hex << command;
        EXPECT_NE(slot, kSlotSetConfig) << std::hex << command;
    }
    std::uint32_t ids[kParameterIdCount];
    ASSERT_EQ(ParameterIds(ids, kParameterIdCount), kParameterIdCount);
    for (std::uint32_t id : ids) {
        EXPECT_NE(ParameterSlot(id, false), kSlotGetConfig) << std::hex << id;
        EXPECT_NE(ParameterSlot(id, false), kSlotSetConfig) << std::hex << id;
    }
}

TEST(DeviceSearchRecord, RoundTripsAtItsOffsets) {
    DeviceSearchRecord record;
    record.dataPort = 5000;
    std::snprintf(record.ip, sizeof(record.ip), "127.0.0.9");
    record.kind = SEARCH_KIND_CAMERA;
    record.modelCode = 0xC10;
    std::uint8_t raw[kDeviceSearchRecordBytes];
    EncodeSearchRecord(record, raw);
    // 5000 is 0x1388, so the low byte 0x88 comes first at offset 4.
    EXPECT_EQ(raw[4], 0x88);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 60), "127.0.0.9");
    EXPECT_EQ(raw[200], SEARCH_KIND_CAMERA);
    DeviceSearchRecord back = DecodeSearchRecord(raw);
    EXPECT_EQ(back.dataPort, 5000u);
    EXPECT_STREQ(back.ip, "127.0.0.9");
    EXPECT_EQ(back.modelCode, 0xC10u);
}
