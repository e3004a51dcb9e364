// The SD card calls of IP-camera logins: disk information, format and format progress reach
// the camera through the camera library.

#include <gtest/gtest.h>

#include <vector>

#include "CorvaneTestSupport.h"
#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "corvane/Corvane.h"
#include "devsim/CameraServer.h"

using namespace CORVANE;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives the simulated camera's SD card: Script sets how a format will go, and Status asks for its
// progress through the SDK.
class CameraDiskTest : public CameraLoginFixture {
protected:
    // Replaces the whole card, so settings from an earlier Script fall back to their defaults.
    // Status queries use up the progress values in order, and the last one repeats.
    void Script(std::vector<std::int32_t> progress, bool refuse = false) {
        devsim::SdCardOptions card;
        card.formatProgress = std::move(progress);
        card.refuseFormat = refuse;
        camera.SetSdCard(card);
    }
    int Status() {
        // Eight different bytes, so a request that lost or reordered some of them can be told
        // apart.
        char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        return CORVANE_HardDiskFormatStatus(device, login, buffer);
    }
};

}  // namespace

TEST_F(CameraDiskTest, DiskInformationIsTheCamerasOwn) {
    devsim::SdCardOptions card;
    card.device = "sdb1";
    // 7 GiB does not fit in 32 bits, so a size cut to its low word would fail the check at offset
    // 24.
    card.size = 7ull << 30;
    card.fileSystem = 1;
    card.slots[2] = {3, 1, 2, 5ull << 30, 1ull << 30};
    camera.SetSdCard(card);
    Bytes info(968, 0xEE);
    ASSERT_EQ(CORVANE_GetHardDiskInfo(device, login, reinterpret_cast<char*>(info.data())), 0);
    EXPECT_EQ(info, camera.SdCardInfo());
    EXPECT_EQ(le::LoadU64(info.data() + 24), 7ull << 30);
    // Slot records are 24 bytes each and start at offset 32, so slot 2 begins at byte 80 with its
    // first field, 3.
    EXPECT_EQ(info[32 + 2 * 24], 3);

    // A refusal is a failure and leaves the buffer as it was.
    camera.SetNextResult(camproto::CAM_CMD_GET_DISK_INFO, 2);
    Bytes kept(968, 0x5A);
    EXPECT_EQ(CORVANE_GetHardDiskInfo(device, login, reinterpret_cast<char*>(kept.data())), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);
    EXPECT_EQ(kept, Bytes(968, 0x5A));
}

TEST_F(CameraDiskTest, AFormatStartsAndItsProgressClimbsToDone) {
    Script({40, 85, 100});
    // The nonzero byte at index 8 lies in the second half, so a record cut to eight bytes would
    // not match.
    const char record[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(CORVANE_HardDiskFormat(device, login, record), 0);
    ASSERT_EQ(camera.SdFormats().size(), 1u);
    EXPECT_EQ(camera.SdFormats()[0], Bytes(record, record + 16)) << "the record goes out whole";
    EXPECT_EQ(Status(), 40);
    EXPECT_EQ(Status(), 85);
    EXPECT_EQ(Status(), 100);
    // The status request carries the caller's 8 bytes, then zeros.
    Bytes request;
    // Keeps the last match; the three status calls sent the same bytes, so any of them would do.
    for (const auto& entry : camera.Log()) {
        if (entry.command == camproto::CAM_CMD_DISK_FORMAT_STATUS) {
            request = entry.payload;
        }
    }
    EXPECT_EQ(request, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
}

TEST_F(CameraDiskTest, RefusedStallingAndNegativeFormats) {
    const char record[16] = {};
    Script({100}, true);
    EXPECT_EQ(CORVANE_HardDiskFormat(device, login, record), -1) << "refused start";
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);

    Script({30});
    ASSERT_EQ(CORVANE_HardDiskFormat(device, login, record), 0);
    EXPECT_EQ(Status(), 30);
    EXPECT_EQ(Status(), 30) << "a stalled format keeps reporting where it stands";

    // The second value is negative, and the caller gets -1 and not the camera's own -4, so
    // failures look alike whatever the camera reported.
    Script({10, -4});
    ASSERT_EQ(CORVANE_HardDiskFormat(device, login, record), 0);
    EXPECT_EQ(Status(), 10);
    EXPECT_EQ(Status(), -1) << "a negative progress is a failure";

    camera.SetNextResult(camproto::CAM_CMD_DISK_FORMAT_STATUS, 4);
    EXPECT_EQ(Status(), -1);
}
