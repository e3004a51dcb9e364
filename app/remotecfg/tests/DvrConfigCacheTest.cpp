/*
 * Tests the cache of a recorder's configuration blocks against a fake recorder made of two
 * callbacks, so no network is involved. Fill asks the reader for each session id twice, with flag
 * 0 for the current block and 1 for the default, and keeps what follows a 12-byte header. Apply
 * compares a page's block with the cached one, sends it through the writer only if it differs, and
 * updates the cache once the writer has accepted it. StoreItem changes the cached copy alone. The
 * fake logs reads and writes in order, and the tests check those logs beside the cache.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/IRemoteConfigFrame.h"
#include "remotecfg/DvrConfigCache.h"

namespace {

// A recorder as the cache sees it: reply sizes per id (header included) and what it was
// asked to write.
struct FakeRecorder {
    std::map<std::uint32_t, int> replyBytes;  // missing: the read fails
    bool refuseWrites = false;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> writes;
    std::vector<std::pair<std::uint32_t, int>> reads;

    // The callable keeps a pointer to this object, so the recorder must outlive it; the same holds
    // for Writer.
    DvrConfigCache::Reader Reader() {
        return [this](std::uint32_t id, void* buffer, std::uint32_t size, int flag) {
            reads.emplace_back(id, flag);
            auto it = replyBytes.find(id);
            if (it == replyBytes.end()) {
                return -1;
            }
            auto* bytes = static_cast<std::uint8_t*>(buffer);
            // Copying stops at the caller's buffer size, but the return value still gives the full
            // reply length. Byte 12 is the first block byte, so a current block starts with the
            // low byte of id + 12 and a default block with that of id + 13.
            for (int i = 0; i < it->second && i < static_cast<int>(size); ++i) {
                // Header bytes 0xEE; block bytes tell current (id) from default (id + 1).
                bytes[i] = i < 12 ? 0xEE : static_cast<std::uint8_t>(id + flag + i);
            }
            return it->second;
        };
    }
    DvrConfigCache::Writer Writer() {
        return [this](std::uint32_t id, const void* data, std::uint32_t size) {
            auto* bytes = static_cast<const std::uint8_t*>(data);
            // Logged before the refusal is decided, so refused attempts show up in writes as well.
            writes.emplace_back(id, std::vector<std::uint8_t>(bytes, bytes + size));
            return refuseWrites ? 0 : 1;
        };
    }
};

// Returns a copy that later changes to the cache do not touch, which lets a test compare before
// and after. A missing block gives an empty vector.
std::vector<std::uint8_t> Copy(const DvrConfigCache& cache, std::uint32_t id) {
    int size = 0;
    const std::uint8_t* block = cache.Current(id, &size);
    return block ? std::vector<std::uint8_t>(block, block + size) : std::vector<std::uint8_t>{};
}

}  // namespace

TEST(DvrConfigCache, SessionIdsAreTheFiftyEightDistinctBlocksWithoutCruises) {
    const auto& ids = DvrConfigCache::SessionIds();
    // The set counts distinct ids only; the next test's 116 reads, two per id, show that the list
    // itself holds no repeats.
    std::set<std::uint32_t> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 58u);
    EXPECT_EQ(ids.front(), corvane::DVR_CFG_DEVICE);
    EXPECT_EQ(ids.back(), corvane::DVR_CFG_EXCEPTION_NET_DOWN);
    EXPECT_FALSE(distinct.count(corvane::DVR_CFG_PTZ_CRUISES));
}

TEST(DvrConfigCache, FillReadsBothBlocksInOrderAndDropsTheHeader) {
    FakeRecorder recorder;
    for (std::uint32_t id : DvrConfigCache::SessionIds()) {
        // Each reply is 32 bytes long, which leaves a block of 20 after the header.
        recorder.replyBytes[id] = 12 + 20;
    }
    std::vector<int> progress;
    DvrConfigCache cache;
    cache.Fill(recorder.Reader(), [&](int percent) { progress.push_back(percent); });

    ASSERT_EQ(recorder.reads.size(), 2u * 58u);
    // Even entries of the log are current reads and odd ones default reads, so both blocks of an
    // id are read before the next id.
    for (std::size_t i = 0; i < 58; ++i) {
        EXPECT_EQ(recorder.reads[2 * i].first, DvrConfigCache::SessionIds()[i]);
        EXPECT_EQ(recorder.reads[2 * i].second, 0);
        EXPECT_EQ(recorder.reads[2 * i + 1].second, 1);
    }
    // One report per id, with percent = index * 100 / 58 rounded down: index 29 gives 50 and the
    // last, 57, gives 98. Fill itself does not report 100 here.
    ASSERT_EQ(progress.size(), 58u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress[29], 50);
    EXPECT_EQ(progress.back(), 98);

    EXPECT_EQ(cache.CurrentCount(), 58u);
    EXPECT_EQ(cache.DefaultCount(), 58u);
    int size = 0;
    const std::uint8_t* current = cache.Current(corvane::DVR_CFG_SYSTEM, &size);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(current[0], static_cast<std::uint8_t>(corvane::DVR_CFG_SYSTEM + 12));
    const std::uint8_t* defaults = cache.Default(corvane::DVR_CFG_SYSTEM, &size);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(defaults[0], static_cast<std::uint8_t>(corvane::DVR_CFG_SYSTEM + 1 + 12));
}

// A reply makes an entry only when at least one byte follows the header: 12 bytes give none, 13
// give a block of one byte.
TEST(DvrConfigCache, RepliesWithoutABlockMakeNoEntry) {
    struct Case {
        const char* what;
        int replyBytes;  // -99: the read fails
        bool entry;
    };
    const Case cases[] = {
        {"failed read", -99, false}, {"zero bytes", 0, false},   {"one byte", 1, false},
        {"eleven bytes", 11, false}, {"header only", 12, false}, {"one block byte", 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRecorder recorder;
        // Leaving the id out of the map makes the reader return -1.
        if (c.replyBytes != -99) {
            recorder.replyBytes[corvane::DVR_CFG_DST] = c.replyBytes;
        }
        DvrConfigCache cache;
        cache.Fill(recorder.Reader());
        // A value no case expects, so the check below proves that Current sets the size to 0 when
        // it finds no entry.
        int size = 77;
        EXPECT_EQ(cache.Current(corvane::DVR_CFG_DST, &size) != nullptr, c.entry);
        EXPECT_EQ(size, c.entry ? c.replyBytes - 12 : 0);
        EXPECT_EQ(cache.Default(corvane::DVR_CFG_DST, &size) != nullptr, c.entry);
        if (!c.entry) {
            std::uint8_t block[4] = {};
            // Even a comparison of zero bytes is not "unchanged" without an entry to compare with.
            EXPECT_FALSE(cache.IsUnchanged(corvane::DVR_CFG_DST, block, 0));
            EXPECT_EQ(cache.Apply(corvane::DVR_CFG_DST, block, 1, recorder.Writer()),
                      kApplyNoEntry);
            EXPECT_TRUE(recorder.writes.empty());
            EXPECT_EQ(cache.CurrentCount(), 0u);
        }
    }
}

TEST(DvrConfigCache, AFillReplacesTheWholeCache) {
    FakeRecorder first;
    first.replyBytes[corvane::DVR_CFG_DST] = 40;
    DvrConfigCache cache;
    cache.Fill(first.Reader());
    FakeRecorder second;
    second.replyBytes[corvane::DVR_CFG_USERS] = 40;
    // The second recorder has no DST block, so that read fails; the entry from the first fill must
    // go and not linger.
    cache.Fill(second.Reader());
    EXPECT_EQ(cache.Current(corvane::DVR_CFG_DST, nullptr), nullptr);
    EXPECT_NE(cache.Current(corvane::DVR_CFG_USERS, nullptr), nullptr);
    EXPECT_EQ(cache.CurrentCount(), 1u);
}

class DvrConfigCacheApply : public ::testing::Test {
protected:
    // Only these two blocks can be read, with 52 and 28 bytes after the header; the other session
    // ids make no entry.
    void SetUp() override {
        recorder_.replyBytes[corvane::DVR_CFG_SYSTEM] = 12 + 52;
        recorder_.replyBytes[corvane::DVR_CFG_DST] = 12 + 28;
        cache_.Fill(recorder_.Reader());
    }
    FakeRecorder recorder_;
    DvrConfigCache cache_;
};

// Follows one block through the three outcomes: equal data is not sent, a refused write leaves the
// cache as it was, and an accepted one makes the cache equal to the page's block.
TEST_F(DvrConfigCacheApply, EqualChangedAndRefusedBlocks) {
    std::vector<std::uint8_t> block = Copy(cache_, corvane::DVR_CFG_DST);
    ASSERT_EQ(block.size(), 28u);
    const int length = static_cast<int>(block.size());

    EXPECT_TRUE(cache_.IsUnchanged(corvane::DVR_CFG_DST, block.data(), length));
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_DST, block.data(), length, recorder_.Writer()),
              kApplyUnchanged);
    EXPECT_TRUE(recorder_.writes.empty());

    // Flipping every bit of a byte is certain to make it differ from the cached one.
    block[5] ^= 0xFF;
    EXPECT_FALSE(cache_.IsUnchanged(corvane::DVR_CFG_DST, block.data(), length));
    recorder_.refuseWrites = true;
    std::vector<std::uint8_t> before = Copy(cache_, corvane::DVR_CFG_DST);
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_DST, block.data(), length, recorder_.Writer()),
              kApplyRefused);
    EXPECT_EQ(Copy(cache_, corvane::DVR_CFG_DST), before);

    recorder_.refuseWrites = false;
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_DST, block.data(), length, recorder_.Writer()),
              kApplySaved);
    // The refused attempt and the accepted one; the unchanged block before them added none.
    ASSERT_EQ(recorder_.writes.size(), 2u);
    EXPECT_EQ(recorder_.writes.back().second, block);
    EXPECT_TRUE(cache_.IsUnchanged(corvane::DVR_CFG_DST, block.data(), length));
    EXPECT_EQ(Copy(cache_, corvane::DVR_CFG_DST), block);
}

// Byte 0 lies inside the 10 bytes applied and byte 27 outside. The first reaches the cache, the
// second does not, and the cached block stays 28 bytes long.
TEST_F(DvrConfigCacheApply, APrefixIsComparedAndCopiedAndTheSizeKept) {
    std::vector<std::uint8_t> block = Copy(cache_, corvane::DVR_CFG_DST);
    std::uint8_t tail = block[27];
    block[0] ^= 1;
    block[27] ^= 1;
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_DST, block.data(), 10, recorder_.Writer()),
              kApplySaved);
    std::vector<std::uint8_t> cached = Copy(cache_, corvane::DVR_CFG_DST);
    ASSERT_EQ(cached.size(), 28u);
    EXPECT_EQ(cached[0], block[0]);
    EXPECT_EQ(cached[27], tail);
}

TEST_F(DvrConfigCacheApply, ALengthBeyondTheCachedBlockIsRefusedUnsent) {
    std::vector<std::uint8_t> block = Copy(cache_, corvane::DVR_CFG_DST);
    // The buffer is grown to 64 so that it really holds the lengths tried. Against a cached block
    // of 28, length 29 is the first one too long.
    block.resize(64, 0x55);
    for (int length : {29, 64, -1}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(cache_.IsUnchanged(corvane::DVR_CFG_DST, block.data(), length));
        EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_DST, block.data(), length, recorder_.Writer()),
                  kApplyNoEntry);
    }
    // The length of 4 would fit, so it is the null pointer that decides here.
    EXPECT_FALSE(cache_.IsUnchanged(corvane::DVR_CFG_DST, nullptr, 4));
    EXPECT_TRUE(recorder_.writes.empty());
    EXPECT_EQ(Copy(cache_, corvane::DVR_CFG_DST).size(), 28u);
}

// A mark is 10000 added to a field's value, so 10002 stands for a changed 2 and 10000 for a
// changed 0. The recorder receives the marked values; after an accepted save both the page's block
// and the cache hold the plain ones. Offset 8 keeps its 10005 because marks are taken off in
// certain fields only.
TEST_F(DvrConfigCacheApply, SystemChangeMarksAreSentThenTakenOff) {
    std::vector<std::uint8_t> block = Copy(cache_, corvane::DVR_CFG_SYSTEM);
    ASSERT_EQ(block.size(), 52u);
    le::StoreU32(block.data() + 4, 10002);   // marked
    le::StoreU32(block.data() + 12, 9999);   // not a mark
    le::StoreU32(block.data() + 32, 10000);  // marked zero
    le::StoreU32(block.data() + 8, 10005);   // not a marked field
    const int length = static_cast<int>(block.size());

    recorder_.refuseWrites = true;
    // A refusal leaves the page's block as it was, so the same block can be applied again below
    // with its marks in place.
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_SYSTEM, block.data(), length, recorder_.Writer()),
              kApplyRefused);
    EXPECT_EQ(le::LoadU32(block.data() + 4), 10002u) << "a refused save keeps the marks";

    recorder_.refuseWrites = false;
    EXPECT_EQ(cache_.Apply(corvane::DVR_CFG_SYSTEM, block.data(), length, recorder_.Writer()),
              kApplySaved);
    const std::vector<std::uint8_t>& sent = recorder_.writes.back().second;
    EXPECT_EQ(le::LoadU32(sent.data() + 4), 10002u);
    EXPECT_EQ(le::LoadU32(sent.data() + 32), 10000u);
    std::vector<std::uint8_t> cached = Copy(cache_, corvane::DVR_CFG_SYSTEM);
    // Apply strips the marks in the caller's buffer too, so the block passed in must be writable.
    for (const std::vector<std::uint8_t>* b : {&block, &cached}) {
        EXPECT_EQ(le::LoadU32(b->data() + 4), 2u);
        EXPECT_EQ(le::LoadU32(b->data() + 12), 9999u);
        EXPECT_EQ(le::LoadU32(b->data() + 32), 0u);
        EXPECT_EQ(le::LoadU32(b->data() + 8), 10005u);
    }
}

TEST_F(DvrConfigCacheApply, AnItemIsStoredOnlyWhereItFits) {
    const std::vector<std::uint8_t> before = Copy(cache_, corvane::DVR_CFG_DST);
    ASSERT_GE(before.size(), 8u);
    const std::uint8_t item[4] = {1, 2, 3, 4};
    struct Case {
        std::uint32_t id;
        std::size_t offset;
        std::size_t bytes;
        bool stored;
    };
    // With 28 cached bytes, offset 24 plus 4 just fits and 25 plus 4 does not. An offset past the
    // end fails even for zero bytes. The offset of -2 wraps round to 2 when 4 is added, so
    // comparing the plain sum with the size would wrongly let it through.
    const Case cases[] = {
        {corvane::DVR_CFG_DST, 4, 4, true},
        {corvane::DVR_CFG_DST, before.size() - 4, 4, true},
        {corvane::DVR_CFG_DST, before.size() - 3, 4, false},
        {corvane::DVR_CFG_DST, before.size() + 100, 0, false},
        {corvane::DVR_CFG_DST, std::size_t(-2), 4, false},
        {0x7777, 0, 4, false},
    };
    // Builds up over the cases, since stored items stay in the cache. Comparing the whole block
    // each time also shows that a rejected item changed nothing.
    std::vector<std::uint8_t> expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(cache_.StoreItem(c.id, c.offset, item, c.bytes), c.stored);
        if (c.stored) {
            std::memcpy(expected.data() + c.offset, item, c.bytes);
        }
        EXPECT_EQ(Copy(cache_, corvane::DVR_CFG_DST), expected);
    }
    EXPECT_TRUE(recorder_.writes.empty());
}
