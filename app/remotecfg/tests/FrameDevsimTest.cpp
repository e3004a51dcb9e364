// The frame's cache and page interface against simulated recorders.

#include <gtest/gtest.h>

#include <vector>

#include "RecorderFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "remotecfg/RemoteConfigTitle.h"

namespace {

// Loads a recorder's configuration into the frame's cache and checks it against blocks read
// straight from the device, then applies changes and reads both sides again. Recorder logs in and
// enters the configuration session, which comes before LoadRecorderConfig in each test. frame_ and
// the direct reads share manager_, so they talk to the same simulated devices. ReadBack shows the
// device's side and Cached the frame's, both without the reply header, so the two can be compared
// byte for byte.
class FrameDevsim : public RecorderFixture {
protected:
    // A logged-in recorder whose configuration session is held.
    std::int32_t Recorder(devsim::RecorderOptions options, const char* name) {
        devsim::RecorderServer& server = StartRecorder(std::move(options));
        std::int32_t id = AddRecorder(name, "127.0.0.1", server.Port());
        // These are EXPECTs because ASSERT returns without a value, which a function returning an
        // id does not allow.
        EXPECT_TRUE(manager_->StartAutoLogin());
        EXPECT_TRUE(WaitForLogin(id)) << name;
        EXPECT_EQ(manager_->EnterDvrConfig(id), 1) << name;
        return id;
    }
    std::vector<std::uint8_t> ReadBack(std::int32_t device, std::uint32_t configId) {
        std::vector<std::uint8_t> reply(DvrConfigCache::kReplyBufferBytes);
        int n = manager_->GetDvrConfig(device, configId, -1, reply.data(),
                                       static_cast<std::uint32_t>(reply.size()), 0);
        // n includes the header, so a reply of exactly that length has no data. Errors end here
        // too; a negative n would put the end of the range below before its start.
        if (n <= DvrConfigCache::kReplyHeaderBytes) {
            return {};
        }
        return {reply.begin() + DvrConfigCache::kReplyHeaderBytes, reply.begin() + n};
    }
    // Returns a copy, so a result taken before ApplyConfig still holds the old bytes afterwards. A
    // missing entry becomes an empty vector.
    std::vector<std::uint8_t> Cached(std::uint32_t configId) {
        int size = 0;
        const std::uint8_t* block = frame_.GetCurrentConfig(configId, &size);
        return block ? std::vector<std::uint8_t>(block, block + size) : std::vector<std::uint8_t>{};
    }
    void SetUp() override {
        RecorderFixture::SetUp();
        // Follows the base SetUp, so the frame gets the manager as the base has left it.
        frame_.SetDeviceManager(manager_.get());
    }

    CRemoteConfigTitle frame_;
};

// The recorders in these tests all start from two audio channels; a test adds its unserved, short
// or read-only blocks to the returned copy.
devsim::RecorderOptions WithAudio() {
    devsim::RecorderOptions options;
    options.audioChannels = 2;
    return options;
}

}  // namespace

TEST_F(FrameDevsim, ASessionCachesEveryBlockTwiceWithoutItsHeader) {
    std::int32_t device = Recorder(WithAudio(), "dvr");
    std::vector<int> progress;
    frame_.LoadRecorderConfig(device, [&](int percent) { progress.push_back(percent); });
    // The callback runs 58 times, as often as there are blocks in either half of the cache.
    EXPECT_EQ(progress.size(), 58u);
    EXPECT_EQ(frame_.SessionDeviceId(), device);
    EXPECT_FALSE(frame_.IsSessionClosed());
    EXPECT_EQ(frame_.Cache().CurrentCount(), 58u);
    EXPECT_EQ(frame_.Cache().DefaultCount(), 58u);
    for (std::uint32_t id : DvrConfigCache::SessionIds()) {
        SCOPED_TRACE(id);
        std::vector<std::uint8_t> direct = ReadBack(device, id);
        // An absent block would be empty on both sides and the comparison below would pass, so
        // emptiness has to stop the test first.
        ASSERT_FALSE(direct.empty());
        EXPECT_EQ(Cached(id), direct);
        int size = 0;
        EXPECT_NE(frame_.GetDefaultConfig(id, &size), nullptr);
        // For the default copy only presence and length are checked, not its bytes.
        EXPECT_EQ(size, static_cast<int>(direct.size()));
    }

    std::uint8_t info[kRemoteConfigDeviceInfoBytes];
    frame_.GetDeviceInfo(info);
    EXPECT_EQ(info[0], 4);  // the recorder's channel count
}

TEST_F(FrameDevsim, UnservedAndShortBlocksHaveNoEntry) {
    devsim::RecorderOptions options = WithAudio();
    options.unservedConfigIds = {corvane::DVR_CFG_SMTP};
    options.shortReplyConfigIds = {corvane::DVR_CFG_DDNS};
    std::int32_t device = Recorder(options, "dvr");
    frame_.LoadRecorderConfig(device);
    // One unserved and one short block are missing from both halves: 58 - 2 = 56. The other blocks
    // still load after the failures.
    EXPECT_EQ(frame_.Cache().CurrentCount(), 56u);
    EXPECT_EQ(frame_.Cache().DefaultCount(), 56u);
    for (std::uint32_t id : {corvane::DVR_CFG_SMTP, corvane::DVR_CFG_DDNS}) {
        SCOPED_TRACE(id);
        // Starts at 5 so that the 0 expected below must have been written by the call.
        int size = 5;
        EXPECT_EQ(frame_.GetCurrentConfig(id, &size), nullptr);
        EXPECT_EQ(size, 0);
        std::uint8_t block[16] = {1};
        // Without a cached entry there is nothing to compare the block with, and the answer is
        // kApplyNoEntry.
        EXPECT_EQ(frame_.ApplyConfig(id, block, sizeof block, 0), kApplyNoEntry);
    }
}

TEST_F(FrameDevsim, ApplyWritesTheSessionRecorder) {
    devsim::RecorderOptions options = WithAudio();
    options.readOnlyConfigIds = {corvane::DVR_CFG_DST};
    std::int32_t device = Recorder(options, "dvr");
    std::int32_t other = Recorder(WithAudio(), "other");
    frame_.LoadRecorderConfig(device);
    // The picker has moved on to another recorder since the session began.
    manager_->SetCurrentDeviceId(other);

    std::vector<std::uint8_t> system = Cached(corvane::DVR_CFG_SYSTEM);
    // Guards the accesses to the words at offsets 4 and 12 below.
    ASSERT_GE(system.size(), 36u);
    const int length = static_cast<int>(system.size());
    EXPECT_EQ(frame_.ApplyConfig(corvane::DVR_CFG_SYSTEM, system.data(), length, 0),
              kApplyUnchanged);

    std::uint32_t plain4 = le::LoadU32(system.data() + 4) % 10000;
    // The mark is 10000 added to a value kept below 10000. If the block holds 7, the page sends
    // 10008 and the recorder stores 8; after 9999 the value wraps to 0 and 10000 is sent.
    le::StoreU32(system.data() + 4, 10000 + (plain4 + 1) % 10000);
    le::StoreU32(system.data() + 12, 9999);
    EXPECT_EQ(frame_.ApplyConfig(corvane::DVR_CFG_SYSTEM, system.data(), length, 0), kApplySaved);
    std::vector<std::uint8_t> written = ReadBack(device, corvane::DVR_CFG_SYSTEM);
    ASSERT_EQ(written.size(), system.size());
    // The recorder understood the mark and keeps the plain value, as page and cache do.
    EXPECT_EQ(le::LoadU32(written.data() + 4), (plain4 + 1) % 10000);
    EXPECT_EQ(le::LoadU32(written.data() + 12), 9999u);
    // ApplyConfig changes the caller's buffer: the mark is gone from it after saving. Otherwise
    // the page would differ from the cache and IsConfigUnchanged below would fail.
    EXPECT_EQ(le::LoadU32(system.data() + 4), (plain4 + 1) % 10000);
    EXPECT_EQ(Cached(corvane::DVR_CFG_SYSTEM), system);
    EXPECT_TRUE(frame_.IsConfigUnchanged(corvane::DVR_CFG_SYSTEM, system.data(), length));
    EXPECT_NE(le::LoadU32(ReadBack(other, corvane::DVR_CFG_SYSTEM).data() + 12), 9999u)
        << "the recorder the picker shows is not written";

    std::vector<std::uint8_t> dst = Cached(corvane::DVR_CFG_DST);
    std::vector<std::uint8_t> before = dst;
    // One flipped bit makes the block differ from the cache, so the write is really tried instead
    // of ending as kApplyUnchanged.
    dst[4] ^= 1;
    EXPECT_EQ(frame_.ApplyConfig(corvane::DVR_CFG_DST, dst.data(), static_cast<int>(dst.size()), 0),
              kApplyRefused);
    // A refused write must leave the cached block as it was, or the next comparison would take the
    // lost edit for saved.
    EXPECT_EQ(Cached(corvane::DVR_CFG_DST), before);
}
