// Recorder firmware upgrades against devsim: the upload, its progress, and what the recorder
// refuses, stalls and drops.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneTestSupport.h"
#include "corvane/RecorderProtocol.h"

namespace {

using namespace CORVANE;

// Gives each test a recorder, an admin login and a patterned firmware file on disk, with the same
// bytes kept in memory to compare against what the recorder received.
class UpgradeTest : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        path = std::filesystem::temp_directory_path() /
               ("recorder-firmware-" + std::to_string(::getpid()) + ".tar");
        // Three full chunks and a remainder, so an upload covers both whole chunks and a shorter
        // last one.
        firmware.resize(3 * corvane::kRecUpgradeChunkBytes + 1234);
        for (std::size_t i = 0; i < firmware.size(); ++i) {
            // i * 13 alone would repeat every 256 bytes. The second term adds 1 for each 512
            // bytes, so nearby blocks differ and misplaced data shows up in the comparison.
            firmware[i] = static_cast<char>(i * 13 + (i >> 9));
        }
        // The stream is a temporary and closes at the end of the statement, so the file is
        // completely written before an upload opens it.
        std::ofstream(path, std::ios::binary).write(firmware.data(), firmware.size());
        loginId = Login(&handle);
        ASSERT_GT(loginId, 0);
    }
    void TearDown() override {
        // Ends the SDK and the server first, as an upload may still be reading the file that is
        // removed next.
        RecorderFixture::TearDown();
        std::filesystem::remove(path);
    }

    std::filesystem::path path;
    std::vector<char> firmware;
    int handle = 0;
    int loginId = 0;
};

TEST_F(UpgradeTest, TheRecorderHoldsTheWholeFileAtOneHundredPercent) {
    const int upgrade = CORVANE_Upgrade(handle, loginId, path.c_str());
    ASSERT_GT(upgrade, 0);
    std::vector<int> seen;
    ASSERT_TRUE(WaitFor([&] {
        const int percent = CORVANE_GetUpgradeProgress(handle, upgrade);
        // Keeps a value only when it changes, so the growth check below can be strict. A drop,
        // including a failure reported as -1, would break it.
        if (seen.empty() || seen.back() != percent) {
            seen.push_back(percent);
        }
        return percent == 100;
    }));
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]) << "progress only grows";
    }
    // Read without a further wait: once the client has seen 100, the recorder must already hold
    // the complete file.
    auto uploads = server->Upgrades().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].complete);
    EXPECT_EQ(uploads[0].name, path.filename().string());
    EXPECT_EQ(uploads[0].announced, firmware.size());
    EXPECT_EQ(std::string(uploads[0].bytes.begin(), uploads[0].bytes.end()),
              std::string(firmware.begin(), firmware.end()));

    EXPECT_EQ(CORVANE_CloseUpgradeHandle(handle, upgrade), 1);
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(handle, upgrade), 0);
    EXPECT_EQ(CORVANE_GetUpgradeProgress(handle, upgrade), -1);
}

TEST_F(UpgradeTest, RefusedStartsFailWithTheirReason) {
    const auto empty = path.string() + ".empty";
    std::ofstream(empty, std::ios::binary).close();
    int viewerHandle = 0;
    const int viewer = Login(&viewerHandle, "viewer", "look");
    ASSERT_GT(viewer, 0);
    // Each row makes one start fail for one reason; the other arguments are valid, so the error
    // code can be tied to that reason.
    struct Case {
        const char* what;
        int deviceHandle;
        int login;
        std::string file;
        bool refuse;
        int error;
    } cases[] = {
        {"missing file", handle, loginId, "/nonexistent/firmware.tar", false, CORVANE_ERR_FILE},
        {"empty file", handle, loginId, empty, false, CORVANE_ERR_FILE},
        {"account without the right", viewerHandle, viewer, path.string(), false,
         CORVANE_ERR_NO_RIGHT},
        {"recorder refuses", handle, loginId, path.string(), true, CORVANE_ERR_REFUSED},
        {"unknown login", handle, loginId + 1000, path.string(), false, CORVANE_ERR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Set anew for every row, so the recorder's own refusal affects just the row that asks for
        // it.
        server->Upgrades().SetRefuse(c.refuse);
        EXPECT_EQ(CORVANE_Upgrade(c.deviceHandle, c.login, c.file.c_str()), -1) << c.what;
        EXPECT_EQ(CORVANE_GetLastError(), c.error) << c.what;
    }
    // Not one of the refused starts may leave an upload behind on the recorder, not even the one
    // it turned down itself.
    EXPECT_TRUE(server->Upgrades().Uploads().empty());
    EXPECT_EQ(CORVANE_GetUpgradeProgress(handle, 12345), -1);
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(handle, 12345), 0);
    std::filesystem::remove(empty);
}

TEST_F(UpgradeTest, AStalledRecorderKeepsTheProgressBelowOneHundredUntilClosed) {
    server->Upgrades().SetStallAfterBytes(corvane::kRecUpgradeChunkBytes);
    const int upgrade = CORVANE_Upgrade(handle, loginId, path.c_str());
    ASSERT_GT(upgrade, 0);
    ASSERT_TRUE(WaitFor([&] { return server->Upgrades().Stalled(); }));
    // The recorder has taken one chunk of more than three and reads no further, so the progress
    // has to stay below 100.
    const int percent = CORVANE_GetUpgradeProgress(handle, upgrade);
    EXPECT_GE(percent, 0);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(handle, upgrade), 1);
    // Closing the handle has to end the connection, which releases the recorder from its stall.
    EXPECT_TRUE(WaitFor([&] { return !server->Upgrades().Stalled(); }));
    auto uploads = server->Upgrades().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_FALSE(uploads[0].complete);
    EXPECT_EQ(uploads[0].bytes.size(), corvane::kRecUpgradeChunkBytes);
}

TEST_F(UpgradeTest, ADroppedUploadReportsFailureAndLogoutEndsARunningOne) {
    server->Upgrades().SetFailAfterBytes(2 * corvane::kRecUpgradeChunkBytes);
    const int failing = CORVANE_Upgrade(handle, loginId, path.c_str());
    ASSERT_GT(failing, 0);
    // A broken upload reports -1 but keeps its handle until it is closed, which is why the close
    // that follows still returns 1.
    EXPECT_TRUE(WaitFor([&] { return CORVANE_GetUpgradeProgress(handle, failing) == -1; }));
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(handle, failing), 1);

    // -1 turns the drop off again, and a stall after 0 bytes holds the next upload at its very
    // start.
    server->Upgrades().SetFailAfterBytes(-1);
    server->Upgrades().SetStallAfterBytes(0);
    const int stalled = CORVANE_Upgrade(handle, loginId, path.c_str());
    ASSERT_GT(stalled, 0);
    ASSERT_TRUE(WaitFor([&] { return server->Upgrades().Stalled(); }));
    // Logging out both ends the running upload and gives up its handle, so the progress call
    // afterwards answers -1.
    EXPECT_EQ(CORVANE_Logout(handle, loginId), 1);
    EXPECT_EQ(CORVANE_GetUpgradeProgress(handle, stalled), -1);
    EXPECT_TRUE(WaitFor([&] { return !server->Upgrades().Stalled(); }));
    for (const auto& upload : server->Upgrades().Uploads()) {
        EXPECT_FALSE(upload.complete);
    }
}

}  // namespace
