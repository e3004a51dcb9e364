/*
 * Drives firmware upgrades through the public calls against the simulated camera, checking both
 * the return code and what the camera received. A test logs in, writes a patterned file, scripts
 * the camera's progress reports, then runs the upgrade. Reports come back through a registered
 * callback into a locked list. Success needs a report of exactly 100; refusal, cancel and bad
 * arguments give -1, while silence or a logout during the wait gives 6.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "camnet/HalvoUpgrade.h"

namespace {

// The lock lets a test poll the list while an upgrade on another thread still appends to it.
struct Reports {
    std::mutex lock;
    std::vector<int> percents;
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> hold(lock);
        return percents;
    }
};

int32_t Note(int32_t percent, void* user) {
    auto* reports = static_cast<Reports*>(user);
    std::lock_guard<std::mutex> hold(reports->lock);
    reports->percents.push_back(percent);
    return 0;
}

class Upgrade : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // The process id in the name keeps test processes running at once from overwriting each
        // other's file.
        path = std::filesystem::temp_directory_path() /
               ("camnet-upgrade-" + std::to_string(::getpid()) + ".bin");
    }
    void TearDown() override {
        std::filesystem::remove(path);
        CameraFixture::TearDown();
    }
    std::vector<std::uint8_t> WriteFirmware(std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, byte 256 is 1 and
            // byte 1400 is 77, so swapped or repeated blocks show up in the comparison.
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before an upgrade opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    // Replaces the camera's whole option set, so nothing from an earlier script carries over.
    void Script(std::vector<std::int32_t> reports, bool refuse = false, bool wrong = false) {
        devsim::UpgradeOptions options;
        options.reports = std::move(reports);
        options.refuse = refuse;
        options.wrongCommand = wrong;
        camera.SetUpgradeOptions(options);
    }
    std::filesystem::path path;
    Reports reports;
};

}  // namespace

TEST_F(Upgrade, FileGoesOutInNumberedBlocksAndEndsAtOneHundred) {
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> blocks;
    };
    // Blocks hold at most 1400 bytes: 2801 leaves a last block of 1, and an empty file sends none
    // yet still succeeds.
    for (const Case& c : std::vector<Case>{
             {2800, {1400, 1400}}, {2801, {1400, 1400, 1}}, {0, {}}, {1399, {1399}}}) {
        SCOPED_TRACE(c.size);
        Login();
        Reports seen;
        ASSERT_EQ(kx_net_registerUpdateStatusCallback(handle, Note, &seen), 0);
        auto firmware = WriteFirmware(c.size);
        EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), 0);
        EXPECT_EQ(seen.Seen(), (std::vector<int>{10, 50, 100}));
        auto upgrades = camera.Upgrades();
        ASSERT_FALSE(upgrades.empty());
        EXPECT_TRUE(upgrades.back().valid);
        EXPECT_EQ(upgrades.back().announced, c.size);
        EXPECT_EQ(upgrades.back().blockSizes, c.blocks);
        EXPECT_EQ(upgrades.back().bytes, firmware);
        kx_net_userLogout(handle);
    }
}

TEST_F(Upgrade, ReportsOtherThanOneHundredGoOn) {
    Login();
    WriteFirmware(3000);
    // 101 and 99 sit on either side of 100, so ending on "at least 100" or "near 100" would fail
    // here.
    Script({0, 101, 99, 100});
    ASSERT_EQ(kx_net_registerUpdateStatusCallback(handle, Note, &reports), 0);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), 0);
    EXPECT_EQ(reports.Seen(), (std::vector<int>{0, 101, 99, 100}));
}

TEST_F(Upgrade, RunsWithoutCallback) {
    Login();
    WriteFirmware(100);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), 0);
    EXPECT_EQ(camera.Upgrades().size(), 1u);
}

TEST_F(Upgrade, CameraRefusalsAndBadReportsFail) {
    Login();
    WriteFirmware(2000);
    ASSERT_EQ(kx_net_registerUpdateStatusCallback(handle, Note, &reports), 0);
    Script({10, 100}, /*refuse=*/true);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), -1);
    // A refused upgrade leaves no record on the camera.
    EXPECT_TRUE(camera.Upgrades().empty());
    Script({10, 100}, false, /*wrong=*/true);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), -1);
    EXPECT_TRUE(reports.Seen().empty());
}

TEST_F(Upgrade, SilenceGivesSix) {
    Login();
    WriteFirmware(1500);
    Script({10});
    // Shortens the wait for the report that never follows the 10.
    halvo::GetSettings().upgradeReportWaitMs = 300;
    ASSERT_EQ(kx_net_registerUpdateStatusCallback(handle, Note, &reports), 0);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), 6);
    EXPECT_EQ(reports.Seen(), std::vector<int>{10});
}

TEST_F(Upgrade, LogoutEndsAWaitingUpgrade) {
    Login();
    WriteFirmware(1500);
    Script({});
    // Ten minutes, so the 6 below comes from the logout and not from the wait running out.
    halvo::GetSettings().upgradeReportWaitMs = 600000;
    auto running = std::async(std::launch::async,
                              [this] { return kx_net_upgradeSystem(handle, path.c_str()); });
    // Logging out before the camera has recorded the upgrade would test a different moment.
    ASSERT_TRUE(Eventually([&] { return !camera.Upgrades().empty(); }));
    kx_net_userLogout(handle);
    EXPECT_EQ(running.get(), 6);
}

// A cancel ends the call wherever it waits: in a send the camera no longer reads, or in the
// wait for a report; it holds for later starts until cleared.
TEST_F(Upgrade, CancelEndsARunningUpgradeAndHoldsUntilCleared) {
    Login();
    halvo::GetSettings().upgradeReportWaitMs = 600000;
    struct Case {
        const char* where;
        // -1 lets the upload finish, so that case waits for a report instead.
        int stallAfterBlocks;
        std::vector<std::int32_t> reports;
        std::size_t size;
    };
    // 16 MiB outgrow the loopback socket buffers, so the stalled upload blocks in its send.
    for (const Case& c :
         std::vector<Case>{{"upload", 3, {}, 16u << 20}, {"report", -1, {10}, 1500}}) {
        SCOPED_TRACE(c.where);
        devsim::UpgradeOptions options;
        options.reports = c.reports;
        options.stallAfterBlocks = c.stallAfterBlocks;
        camera.SetUpgradeOptions(options);
        WriteFirmware(c.size);
        Reports seen;
        ASSERT_EQ(kx_net_registerUpdateStatusCallback(handle, Note, &seen), 0);
        // Records pile up over the rounds; without this count the second round would take the
        // first one's record for its own.
        const std::size_t before = camera.Upgrades().size();
        auto running = std::async(std::launch::async,
                                  [this] { return kx_net_upgradeSystem(handle, path.c_str()); });
        ASSERT_TRUE(Eventually([&] {
            return camera.Upgrades().size() > before && seen.Seen().size() == c.reports.size();
        }));
        EXPECT_EQ(halvo_setUpgradeCancelled(handle, 1), 0);
        EXPECT_EQ(running.get(), -1);
        EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), -1) << "the cancel holds";
        EXPECT_EQ(halvo_setUpgradeCancelled(handle, 0), 0);
        // The callback holds a pointer to this round's list, which dies at the closing brace.
        kx_net_registerUpdateStatusCallback(handle, nullptr, nullptr);
    }
    // Default options remove the stall, so this run succeeds only if the cancel was really
    // cleared.
    camera.SetUpgradeOptions({});
    WriteFirmware(1500);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), 0);
    EXPECT_EQ(halvo_setUpgradeCancelled(0, 1), -1);
}

TEST_F(Upgrade, BadArgumentsFail) {
    EXPECT_EQ(kx_net_upgradeSystem(0, path.c_str()), -1);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), -1);  // not logged in
    Login();
    EXPECT_EQ(kx_net_upgradeSystem(handle, nullptr), -1);
    EXPECT_EQ(kx_net_upgradeSystem(handle, "/nonexistent/firmware.bin"), -1);
    camera.Stop();
    // With a readable file in place, the stopped camera is what makes the call fail.
    WriteFirmware(10);
    EXPECT_EQ(kx_net_upgradeSystem(handle, path.c_str()), -1);  // refused connection
}
