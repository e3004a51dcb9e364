#include "decode/DecodePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DecodeTestSupport.h"
#include "decode/LittleEndian.h"

namespace {

using decodetest::ExpectedPicture;
using decodetest::FrameInfo;
using decodetest::H264Format;
using decodetest::PictureCollector;
using decodetest::QueueWithRetry;
using decodetest::ReceivedPicture;
using teststream::EncodedFrame;
using teststream::PlanarPicture;

constexpr int kWidth = 352;
constexpr int kHeight = 288;
// Enough frames to fill a source's slots twice over; a key frame every 25.
constexpr int kFrameCount = 72;
static_assert(kFrameCount > 2 * kSlotsPerSource + 2);
constexpr int kSlots = kSlotsPerSource;

// first, first + 1, ..., last.
std::vector<int> Indices(int first, int last) {
    std::vector<int> indices;
    for (int index = first; index <= last; ++index) {
        indices.push_back(index);
    }
    return indices;
}

const VideoSourceKey kSource{7, 3, 1};
const VideoSourceKey kOther{7, 4, 1};

class DecodePoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        frames_ = new std::vector<EncodedFrame>(
            teststream::EncodeMovingPattern(kWidth, kHeight, kFrameCount));
        reference_ = new std::vector<PlanarPicture>(teststream::ReferenceDecode(*frames_));
    }
    static void TearDownTestSuite() {
        delete frames_;
        delete reference_;
    }

    void SetUp() override {
        ASSERT_EQ(frames_->size(), static_cast<size_t>(kFrameCount));
        ASSERT_EQ(reference_->size(), static_cast<size_t>(kFrameCount));
    }

    void TearDown() override {
        collector_.Release();
        if (pool_) {
            pool_->Stop();
            pool_->Quit();
        }
    }

    // Declared after a test's threads and the locals they or the pool's callback write into:
    // when the scope ends, also when an assertion ended the test early, the feeders are told
    // to stop, the callback lets go and the pool stops (which ends its waiting calls and joins
    // its workers); the test's std::jthreads then join as they go out of scope.
    [[nodiscard]] auto StopPoolBeforeLocals(std::atomic<bool>* feeding = nullptr) {
        return test_wait::AtScopeEnd([this, feeding] {
            if (feeding != nullptr) {
                *feeding = false;
            }
            collector_.Release();
            if (pool_) {
                pool_->Stop();
            }
        });
    }

    CDecodePool& MakePool(int workerCount, int captureWaitMs = 10000) {
        pool_ = std::make_unique<CDecodePool>(CDecodePool::Settings{workerCount, captureWaitMs});
        pool_->Initial();
        pool_->SetDecDataCallback(&PictureCollector::Callback, &collector_);
        pool_->Start();
        return *pool_;
    }

    void AddSource(const VideoSourceKey& key, int width = kWidth, int height = kHeight) {
        pool_->Start(key);
        ASSERT_EQ(pool_->SetVideoFormat(key, H264Format(width, height)), 1);
    }

    // A one-worker pool with both sources, its worker held in the callback of kSource's
    // first frame.
    CDecodePool& HoldOneWorkerInTheFirstPicture() {
        CDecodePool& pool = MakePool(1);
        AddSource(kSource);
        AddSource(kOther);
        collector_.Block();
        EXPECT_EQ(Queue(kSource, 0, true), DECODE_FRAME_QUEUED);
        EXPECT_TRUE(collector_.WaitForCount(1));
        return pool;
    }

    long Queue(const VideoSourceKey& key, int index, bool keyFrameFlag) {
        encode_frame_info info = FrameInfo((*frames_)[index], kWidth, kHeight, 100 + index);
        info.keyFrame = keyFrameFlag ? 1 : 0;
        return pool_->DecodeOneFrame(key, info);
    }

    long QueueFrame(const VideoSourceKey& key, int index) {
        return QueueWithRetry([&] { return Queue(key, index, (*frames_)[index].keyFrame); });
    }

    // The pictures of the source are exactly the reference frames listed, in order.
    void ExpectPictures(const VideoSourceKey& key, const std::vector<int>& indices) {
        std::vector<ReceivedPicture> got =
            collector_.PicturesOf(key.deviceId, key.channel, key.stream);
        ASSERT_EQ(got.size(), indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(got[i].time, 100 + indices[i]);
            EXPECT_EQ(got[i].width, kWidth);
            EXPECT_EQ(got[i].height, kHeight);
            ASSERT_EQ(got[i].data, ExpectedPicture((*reference_)[indices[i]], kWidth, kHeight))
                << "picture " << i << " is not frame " << indices[i];
        }
    }

    static std::vector<EncodedFrame>* frames_;
    static std::vector<PlanarPicture>* reference_;
    PictureCollector collector_;
    std::unique_ptr<CDecodePool> pool_;
};

std::vector<EncodedFrame>* DecodePoolTest::frames_ = nullptr;
std::vector<PlanarPicture>* DecodePoolTest::reference_ = nullptr;

TEST_F(DecodePoolTest, WorkerCountFollowsTheActiveProcessors) {
    CDecodePool pool;
    pool.Initial();
    EXPECT_EQ(pool.WorkerCount(), CDecodePool::ActiveProcessorCount());
    EXPECT_GE(pool.WorkerCount(), 1);
    pool.Quit();
    EXPECT_EQ(pool.WorkerCount(), 0);
}

TEST_F(DecodePoolTest, OneWorkerHoldsAQueueOfFramesThenHasNoSlot) {
    MakePool(1);
    AddSource(kSource);
    collector_.Block();
    ASSERT_EQ(Queue(kSource, 0, true), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));  // the worker now waits inside the callback
    // The frame in the callback has left its slot already.
    for (int i = 1; i <= kSlots; ++i) {
        EXPECT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    EXPECT_EQ(Queue(kSource, kSlots + 1, false), DECODE_FRAME_NO_SLOT);
    collector_.Release();
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 1));
    ASSERT_EQ(QueueFrame(kSource, kSlots + 1), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 2));
    ExpectPictures(kSource, Indices(0, kSlots + 1));
}

// Slots belong to sources: a source with its slots full has no slot, while another source on
// the same worker still queues as many of its own.
TEST_F(DecodePoolTest, EverySourceHasItsOwnSlots) {
    HoldOneWorkerInTheFirstPicture();
    ASSERT_FALSE(HasFailure());
    for (int i = 1; i <= kSlots; ++i) {
        EXPECT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    EXPECT_EQ(Queue(kSource, kSlots + 1, false), DECODE_FRAME_NO_SLOT);
    for (int i = 0; i < kSlots; ++i) {
        EXPECT_EQ(Queue(kOther, i, i == 0), DECODE_FRAME_QUEUED);
    }
    EXPECT_EQ(Queue(kOther, kSlots, false), DECODE_FRAME_NO_SLOT);
    collector_.Release();
    ASSERT_TRUE(collector_.WaitForCount(2 * kSlots + 1));
    ExpectPictures(kSource, Indices(0, kSlots));
    ExpectPictures(kOther, Indices(0, kSlots - 1));
}

// Sources that start at the same moment spread over the workers: each of four workers is
// held in the callback of its own source (two sources on one worker would leave one frame
// waiting behind the other).
TEST_F(DecodePoolTest, SourcesStartingTogetherGoToDifferentWorkers) {
    MakePool(4);
    std::vector<VideoSourceKey> keys;
    for (int source = 0; source < 4; ++source) {
        keys.push_back(VideoSourceKey{200, source, 1});
        AddSource(keys.back());
    }
    collector_.Block();
    std::atomic<bool> go{false};
    std::vector<std::jthread> feeders;
    const auto stop = StopPoolBeforeLocals();
    for (const VideoSourceKey& key : keys) {
        feeders.emplace_back([&, key] {
            while (!go) {
                std::this_thread::yield();
            }
            EXPECT_EQ(Queue(key, 0, true), DECODE_FRAME_QUEUED);
        });
    }
    go = true;
    for (std::jthread& feeder : feeders) {
        feeder.join();
    }
    EXPECT_TRUE(collector_.WaitForCount(4));
    collector_.Release();
}

// The waiting call sleeps inside the pool while the source's slots are full: it queues once
// the worker has made room, gives up after its budget, and ends when the pool stops.
TEST_F(DecodePoolTest, WaitingCallQueuesWhenRoomGivesUpAfterItsBudgetAndOnStop) {
    CDecodePool& pool = MakePool(1);
    AddSource(kSource);
    collector_.Block();
    ASSERT_EQ(Queue(kSource, 0, true), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    for (int i = 1; i <= kSlots; ++i) {
        ASSERT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    auto frame = [&](int index) {
        return FrameInfo((*frames_)[index], kWidth, kHeight, 100 + index);
    };
    // Nothing is decoded while the callback holds the worker: the budget runs out.
    EXPECT_EQ(pool.QueueFrame(kSource, frame(kSlots + 1), 30), DECODE_FRAME_NO_SLOT);

    std::atomic<long> waited{-1};
    std::atomic<long> stopped{-1};
    std::jthread caller;
    std::jthread stuck;
    std::jthread stopper;
    const auto stop = StopPoolBeforeLocals();
    caller = std::jthread([&] { waited = pool.QueueFrame(kSource, frame(kSlots + 1), 60000); });
    collector_.Release();
    caller.join();
    EXPECT_EQ(waited.load(), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 2));
    ExpectPictures(kSource, Indices(0, kSlots + 1));

    collector_.Block();
    const int held = kSlots + 2;
    ASSERT_EQ(QueueFrame(kSource, held), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 3));
    for (int i = held + 1; i <= held + kSlots; ++i) {
        ASSERT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    stuck =
        std::jthread([&] { stopped = pool.QueueFrame(kSource, frame(held + kSlots + 1), 60000); });
    stopper = std::jthread([&] { pool.Stop(); });
    EXPECT_TRUE(test_wait::Eventually([&] { return !pool.IsRunning(); }, 30000, 1));
    stuck.join();  // ends with the stop, long before its budget
    EXPECT_EQ(stopped.load(), DECODE_FRAME_NOT_RUNNING);
    collector_.Release();
    stopper.join();
}

// Room made in one source's slots wakes that source's waiting caller, not the callers of the
// other sources on the same worker, whose slots are still full.
TEST_F(DecodePoolTest, RoomWakesOnlyTheCallerOfItsOwnSource) {
    CDecodePool& pool = HoldOneWorkerInTheFirstPicture();
    ASSERT_FALSE(HasFailure());
    for (int i = 1; i <= kSlots; ++i) {
        ASSERT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    for (int i = 0; i < kSlots; ++i) {
        ASSERT_EQ(Queue(kOther, i, i == 0), DECODE_FRAME_QUEUED);
    }
    auto frame = [&](int index) {
        return FrameInfo((*frames_)[index], kWidth, kHeight, 100 + index);
    };
    std::atomic<long> sourceQueued{-1};
    std::atomic<long> otherQueued{-1};
    std::thread sourceCaller(
        [&] { sourceQueued = pool.QueueFrame(kSource, frame(kSlots + 1), 60000); });
    std::thread otherCaller([&] { otherQueued = pool.QueueFrame(kOther, frame(kSlots), 60000); });
    EXPECT_TRUE(test_wait::Eventually(
        [&] {
            return pool.SourceWaitCounts(kSource).waiting == 1 &&
                   pool.SourceWaitCounts(kOther).waiting == 1;
        },
        30000, 1));
    // The worker decodes the first source's frames first: its caller gets room while the
    // other source is still full.
    collector_.Release();
    sourceCaller.join();
    otherCaller.join();
    EXPECT_EQ(sourceQueued.load(), DECODE_FRAME_QUEUED);
    EXPECT_EQ(otherQueued.load(), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(2 * kSlots + 3));
    ExpectPictures(kSource, Indices(0, kSlots + 1));
    ExpectPictures(kOther, Indices(0, kSlots));
    EXPECT_EQ(pool.SourceWaitCounts(kOther).fruitlessWakes, 0u);
    EXPECT_EQ(pool.SourceWaitCounts(kSource).fruitlessWakes, 0u);
}

// A caller that outruns its worker sleeps once per half queue, not once per frame: each wake
// finds half the slots free, and a worker decodes a run of one source's frames before it
// turns to the next source.
TEST_F(DecodePoolTest, CallerOutrunningItsWorkerSleepsOncePerHalfQueue) {
    CDecodePool& pool = HoldOneWorkerInTheFirstPicture();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Queue(kOther, 0, true), DECODE_FRAME_QUEUED);
    constexpr int kFed = kFrameCount - 1;
    std::atomic<int> failures{0};
    std::jthread feeder;
    const auto stop = StopPoolBeforeLocals();
    feeder = std::jthread([&] {
        for (int i = 1; i < kFrameCount; ++i) {
            if (pool.QueueFrame(kSource, FrameInfo((*frames_)[i], kWidth, kHeight, 100 + i),
                                60000) != DECODE_FRAME_QUEUED) {
                ++failures;
            }
        }
    });
    // The feeder fills the queue and waits before the worker goes on.
    ASSERT_TRUE(test_wait::Eventually([&] { return pool.SourceWaitCounts(kSource).waiting == 1; },
                                      30000, 1));
    collector_.Release();
    feeder.join();
    ASSERT_TRUE(collector_.WaitForCount(kFrameCount + 1));
    EXPECT_EQ(failures.load(), 0);
    ExpectPictures(kSource, Indices(0, kFrameCount - 1));
    const CDecodePool::WaitCounts counts = pool.SourceWaitCounts(kSource);
    EXPECT_GE(counts.waits, 1u);
    // At most one wait per eight frames fed.
    EXPECT_LE(counts.waits * 8, static_cast<uint64_t>(kFed + 7));
    EXPECT_EQ(counts.fruitlessWakes, 0u);
    // The other source's frame waited for the first run of the feeder's source: a whole
    // queue of it, the frame held in the callback included.
    const std::vector<ReceivedPicture> order = collector_.Pictures();
    const auto other = std::find_if(order.begin(), order.end(), [](const ReceivedPicture& p) {
        return p.channel == kOther.channel;
    });
    ASSERT_NE(other, order.end());
    EXPECT_EQ(other - order.begin(), kSlots);
}

// A source's slots hold at most kSourceQueueBytes of frames: large frames get no slot beyond
// it, and buffers grown for earlier large frames give way to new ones, so the memory a source
// holds stays within the limit whatever sizes come in which order.
TEST_F(DecodePoolTest, SlotsOfASourceStayWithinItsByteLimit) {
    CDecodePool& pool = MakePool(1);
    AddSource(kSource);
    // Zero bytes after an access unit are allowed trailing bytes: the picture stays the same.
    auto padded = [&](int index, size_t bytes) {
        std::vector<uint8_t> data = (*frames_)[static_cast<size_t>(index)].data;
        data.resize(std::max(bytes, data.size()), 0);
        return data;
    };
    std::vector<std::vector<uint8_t>> kept;
    auto queue = [&](int index, size_t bytes, bool wait) {
        kept.push_back(padded(index, bytes));
        encode_frame_info info = FrameInfo((*frames_)[index], kWidth, kHeight, 100 + index);
        info.data = kept.back().data();
        info.dataLength = static_cast<int32_t>(kept.back().size());
        const long queued = wait
                                ? QueueWithRetry([&] { return pool.DecodeOneFrame(kSource, info); })
                                : pool.DecodeOneFrame(kSource, info);
        EXPECT_LE(pool.SourceWaitCounts(kSource).heldBytes, kSourceQueueBytes);
        return queued;
    };
    constexpr size_t kHalf = kSlotBytes / 2;
    collector_.Block();
    ASSERT_EQ(queue(0, 0, false), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    // Five halves and a small frame fit in the limit, a sixth half not.
    int next = 1;
    for (; next <= 5; ++next) {
        ASSERT_EQ(queue(next, kHalf, false), DECODE_FRAME_QUEUED) << next;
    }
    ASSERT_EQ(queue(next++, 0, false), DECODE_FRAME_QUEUED);
    EXPECT_EQ(queue(next, kHalf, false), DECODE_FRAME_NO_SLOT);
    kept.pop_back();
    collector_.Release();
    ASSERT_TRUE(collector_.WaitForCount(static_cast<size_t>(next)));
    // Small frames through every slot, then whole-slot frames: each needs buffers that the
    // halves left behind.
    for (int i = 0; i < kSlots; ++i, ++next) {
        ASSERT_EQ(queue(next, 0, true), DECODE_FRAME_QUEUED);
    }
    for (int i = 0; i < 4; ++i, ++next) {
        ASSERT_EQ(queue(next, kSlotBytes, true), DECODE_FRAME_QUEUED);
    }
    ASSERT_TRUE(collector_.WaitForCount(static_cast<size_t>(next)));
    ExpectPictures(kSource, Indices(0, next - 1));
    EXPECT_LE(pool.SourceWaitCounts(kSource).heldBytes, kSourceQueueBytes);
}

// The source stays on the worker that has it, even when that worker is full and another idle.
TEST_F(DecodePoolTest, SourceOnAFullWorkerHasNoSlotWhileAnotherIsIdle) {
    MakePool(2);
    AddSource(kSource);
    AddSource(kOther);
    collector_.Block();
    ASSERT_EQ(Queue(kSource, 0, true), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    for (int i = 1; i <= kSlots; ++i) {
        EXPECT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);
    }
    EXPECT_EQ(Queue(kSource, kSlots + 1, false), DECODE_FRAME_NO_SLOT);
    EXPECT_EQ(Queue(kOther, 0, true), DECODE_FRAME_QUEUED);  // the idle worker takes it
    ASSERT_TRUE(collector_.WaitForCount(2));
    collector_.Release();
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 2));
    ExpectPictures(kSource, Indices(0, kSlots));
    ExpectPictures(kOther, {0});
}

// Many sources fed at once while one worker is slow: sources move between workers only while
// idle or waiting, so every source still gets each of its pictures once, in order, decoded right.
TEST_F(DecodePoolTest, SixtyFourSourcesKeepTheirOrderWhileOneWorkerIsSlow) {
    constexpr int kSources = 64;
    constexpr int kFrames = 12;
    struct SlowFirstWorker {
        PictureCollector* collector;
        std::atomic<std::thread::id> slow{};
        static void Callback(long deviceId, unsigned short channel, long stream,
                             decode_frameInfo frame, void* user) {
            auto* self = static_cast<SlowFirstWorker*>(user);
            std::thread::id none{};
            self->slow.compare_exchange_strong(none, std::this_thread::get_id());
            if (self->slow.load() == std::this_thread::get_id()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            PictureCollector::Callback(deviceId, channel, stream, frame, self->collector);
        }
    } slow{&collector_};
    CDecodePool& pool = MakePool(4);
    pool.SetDecDataCallback(&SlowFirstWorker::Callback, &slow);
    std::vector<VideoSourceKey> keys;
    for (int source = 0; source < kSources; ++source) {
        keys.push_back(VideoSourceKey{100 + source / 8, source % 8, 1});
        AddSource(keys.back());
    }
    // Four feeding threads, each taking every fourth source frame by frame. Two retry when a
    // source has no slot, two wait for room: idle workers take waiting sources over while
    // their callers wait.
    std::atomic<int> failures{0};
    std::vector<std::jthread> feeders;
    const auto stop = StopPoolBeforeLocals();  // the workers call into `slow`
    for (int feeder = 0; feeder < 4; ++feeder) {
        feeders.emplace_back([&, feeder] {
            for (int index = 0; index < kFrames; ++index) {
                for (int source = feeder; source < kSources; source += 4) {
                    const VideoSourceKey& key = keys[static_cast<size_t>(source)];
                    const long queued =
                        feeder % 2 == 0
                            ? QueueFrame(key, index)
                            : pool.QueueFrame(
                                  key, FrameInfo((*frames_)[index], kWidth, kHeight, 100 + index),
                                  60000);
                    if (queued != DECODE_FRAME_QUEUED) {
                        ++failures;
                    }
                }
            }
        });
    }
    for (std::jthread& feeder : feeders) {
        feeder.join();
    }
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(collector_.WaitForCount(kSources * kFrames));
    std::vector<int> all(kFrames);
    for (int index = 0; index < kFrames; ++index) {
        all[static_cast<size_t>(index)] = index;
    }
    for (const VideoSourceKey& key : keys) {
        SCOPED_TRACE(std::to_string(key.deviceId) + "/" + std::to_string(key.channel));
        ExpectPictures(key, all);
    }
    pool.SetDecDataCallback(&PictureCollector::Callback, &collector_);
}

TEST_F(DecodePoolTest, StopWithFramesPendingEndsAfterTheCurrentStep) {
    MakePool(2);
    AddSource(kSource);
    AddSource(kOther);
    collector_.Block();
    ASSERT_EQ(Queue(kSource, 0, true), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    for (int i = 1; i <= kSlots; ++i) {
        ASSERT_EQ(Queue(kSource, i, false), DECODE_FRAME_QUEUED);  // fills worker 0
    }
    ASSERT_EQ(Queue(kOther, 0, true), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(2));  // both workers are held in the callback
    for (int i = 1; i <= kSlots; ++i) {
        ASSERT_EQ(Queue(kOther, i, false), DECODE_FRAME_QUEUED);
    }
    std::jthread stopper;
    const auto stop = StopPoolBeforeLocals();
    stopper = std::jthread([&] { pool_->Stop(); });
    EXPECT_TRUE(test_wait::Eventually([&] { return !pool_->IsRunning(); }, 30000, 1));
    collector_.Release();
    stopper.join();
    EXPECT_EQ(collector_.Count(), 2u);  // the pending frames were not decoded
    EXPECT_EQ(Queue(kSource, kSlots + 1, false), DECODE_FRAME_NOT_RUNNING);
    EXPECT_EQ(pool_->SetVideoFormat(kSource, H264Format(kWidth, kHeight)), 0);  // removed

    // A restarted pool starts with every slot free.
    pool_->Start();
    AddSource(kSource);
    for (int i = 0; i < kSlots + 2; ++i) {
        ASSERT_EQ(QueueFrame(kSource, i), DECODE_FRAME_QUEUED);
    }
    ASSERT_TRUE(collector_.WaitForCount(kSlots + 4));
}

// One worker takes frames in queue order, so a later decoded frame proves the earlier
// ones were looked at and dropped.
TEST_F(DecodePoolTest, KeyFrameRules) {
    MakePool(1);
    AddSource(kSource);
    ASSERT_EQ(QueueFrame(kSource, 1), DECODE_FRAME_QUEUED);  // no key frame yet: dropped
    ASSERT_EQ(QueueFrame(kSource, 2), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueFrame(kSource, 0), DECODE_FRAME_QUEUED);  // the key frame itself decodes
    ASSERT_EQ(QueueFrame(kSource, 1), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(2));
    ExpectPictures(kSource, {0, 1});

    // A changed format waits for the next key frame; the key-frame flag decides, not the data.
    BITMAPINFOHEADER changed = H264Format(kWidth, kHeight);
    changed.biSizeImage = 1;
    ASSERT_EQ(pool_->SetVideoFormat(kSource, changed), 1);
    ASSERT_EQ(QueueWithRetry([&] { return Queue(kSource, 2, false); }), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueWithRetry([&] { return Queue(kSource, 25, false); }), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueWithRetry([&] { return Queue(kSource, 25, true); }), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueFrame(kSource, 26), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(4));
    ExpectPictures(kSource, {0, 1, 25, 26});
}

TEST_F(DecodePoolTest, UnusableFramesAreDroppedAndNothingElseChanges) {
    MakePool(1);
    AddSource(kSource);
    const VideoSourceKey neverStarted{99, 1, 1};
    ASSERT_EQ(QueueFrame(kSource, 0), DECODE_FRAME_QUEUED);
    EXPECT_EQ(QueueWithRetry([&] { return Queue(neverStarted, 1, false); }), DECODE_FRAME_QUEUED);
    for (auto [width, height] : {std::pair{kWidth * 2, kHeight}, std::pair{kWidth, kHeight - 16}}) {
        encode_frame_info info = FrameInfo((*frames_)[1], width, height, 101);
        ASSERT_EQ(QueueWithRetry([&] { return pool_->DecodeOneFrame(kSource, info); }),
                  DECODE_FRAME_QUEUED);
    }
    // The dropped frames left the decoder untouched: frame 1 still decodes exactly.
    ASSERT_EQ(QueueFrame(kSource, 1), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(2));
    EXPECT_TRUE(collector_.PicturesOf(99, 1, 1).empty());
    ExpectPictures(kSource, {0, 1});
}

TEST_F(DecodePoolTest, FrameLongerThanASlotIsRefusedAndCounted) {
    MakePool(1);
    AddSource(kSource);
    std::vector<uint8_t> huge(kSlotBytes + 1, 0x42);
    encode_frame_info info = FrameInfo((*frames_)[0], kWidth, kHeight, 1);
    info.data = huge.data();
    info.dataLength = kSlotBytes + 1;
    EXPECT_EQ(pool_->DecodeOneFrame(kSource, info), DECODE_FRAME_REFUSED);
    info.data = nullptr;
    info.dataLength = 10;
    EXPECT_EQ(pool_->DecodeOneFrame(kSource, info), DECODE_FRAME_REFUSED);
    EXPECT_EQ(pool_->RefusedFrameCount(), 2u);
    // A full slot is fine (and the damaged data is then waited out).
    info.data = huge.data();
    info.dataLength = kSlotBytes;
    EXPECT_EQ(QueueWithRetry([&] { return pool_->DecodeOneFrame(kSource, info); }),
              DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueFrame(kSource, 0), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    ExpectPictures(kSource, {0});
    EXPECT_EQ(pool_->RefusedFrameCount(), 2u);
}

TEST_F(DecodePoolTest, DamagedDataWaitsForTheNextKeyFrame) {
    MakePool(1);
    AddSource(kSource);
    ASSERT_EQ(QueueFrame(kSource, 0), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueFrame(kSource, 1), DECODE_FRAME_QUEUED);
    const EncodedFrame& whole = (*frames_)[2];
    std::vector<uint8_t> truncated(whole.data.begin(), whole.data.begin() + whole.data.size() / 2);
    encode_frame_info info = FrameInfo(whole, kWidth, kHeight, 102);
    info.data = truncated.data();
    info.dataLength = static_cast<int32_t>(truncated.size());
    ASSERT_EQ(QueueWithRetry([&] { return pool_->DecodeOneFrame(kSource, info); }),
              DECODE_FRAME_QUEUED);
    for (int i = 3; i < 6; ++i) {
        ASSERT_EQ(QueueFrame(kSource, i), DECODE_FRAME_QUEUED);  // depend on the damage
    }
    ASSERT_EQ(QueueFrame(kSource, 25), DECODE_FRAME_QUEUED);
    ASSERT_EQ(QueueFrame(kSource, 26), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(4));
    ExpectPictures(kSource, {0, 1, 25, 26});
}

// Sources fed from their own threads while another source changes format and a third comes
// and goes: the steady sources get every frame, in order, exactly.
TEST_F(DecodePoolTest, FormatChangesAndRemovalsWhileFramesAreQueued) {
    MakePool(4);
    const VideoSourceKey steady[] = {{1, 1, 1}, {1, 2, 1}, {1, 2, 2}};
    const VideoSourceKey changing{2, 1, 1};
    const VideoSourceKey coming{3, 1, 1};
    for (const VideoSourceKey& key : steady) {
        AddSource(key);
    }
    AddSource(changing);
    AddSource(coming);
    constexpr int kRounds = 3;
    std::atomic<bool> feeding{true};
    std::vector<std::jthread> feeders;
    std::jthread changer;
    const auto stop = StopPoolBeforeLocals(&feeding);
    for (const VideoSourceKey& key : steady) {
        feeders.emplace_back([&, key] {
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < 25; ++i) {
                    ASSERT_EQ(QueueFrame(key, i), DECODE_FRAME_QUEUED);
                }
            }
        });
    }
    for (const VideoSourceKey& key : {changing, coming}) {
        feeders.emplace_back([&, key] {
            for (int i = 0; feeding; i = (i + 1) % 30) {
                QueueFrame(key, i);
            }
        });
    }
    changer = std::jthread([&] {
        BITMAPINFOHEADER formats[2] = {H264Format(kWidth, kHeight), H264Format(kWidth, kHeight)};
        formats[1].biSizeImage = 12345;
        for (int i = 0; feeding; ++i) {
            pool_->SetVideoFormat(changing, formats[i % 2]);
            BITMAPINFOHEADER output{};
            pool_->GetDecVideoFormat(changing, &output);
            if (i % 3 == 0) {
                pool_->Stop(coming);
            } else {
                pool_->Start(coming);
                pool_->SetVideoFormat(coming, formats[0]);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 3; ++i) {
        feeders[i].join();
    }
    std::vector<int> expected;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 25; ++i) {
            expected.push_back(i);
        }
    }
    auto steadyCount = [&] {
        size_t count = 0;
        for (const VideoSourceKey& key : steady) {
            count += collector_.PicturesOf(key.deviceId, key.channel, key.stream).size();
        }
        return count;
    };
    test_wait::Eventually([&] { return steadyCount() >= 3 * expected.size(); }, 30000, 1);
    feeding = false;
    changer.join();
    feeders[3].join();
    feeders[4].join();
    for (const VideoSourceKey& key : steady) {
        ExpectPictures(key, expected);
    }
    for (const ReceivedPicture& picture : collector_.Pictures()) {
        EXPECT_EQ(picture.dataLength, kWidth * kHeight * 2);
    }
}

// Snapshots: the BMP file image of the next picture of a device and channel, of any stream.
struct SnapshotCase {
    int width, height;
};

class DecodePoolSnapshot : public ::testing::TestWithParam<SnapshotCase> {
protected:
    void TearDown() override {
        feeding_ = false;
        if (feeder_.joinable()) {
            feeder_.join();
        }
        pool_.Stop();
        pool_.Quit();
    }

    // Decodes the stream's key frame again and again on stream 2 of device 5, channel 9.
    void Feed(int width, int height) {
        frames_ = teststream::EncodeMovingPattern(width, height, 1);
        ASSERT_EQ(frames_.size(), 1u);
        reference_ = teststream::ReferenceDecode(frames_);
        ASSERT_EQ(reference_.size(), 1u);
        pool_.Initial();
        pool_.SetDecDataCallback(&PictureCollector::Callback, &collector_);
        pool_.Start();
        pool_.Start(key_);
        ASSERT_EQ(pool_.SetVideoFormat(key_, H264Format(width, height)), 1);
        feeder_ = std::jthread([this, width, height] {
            encode_frame_info info = FrameInfo(frames_[0], width, height, 1);
            while (feeding_) {
                if (pool_.DecodeOneFrame(key_, info) != DECODE_FRAME_QUEUED) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }

    const VideoSourceKey key_{5, 9, 2};
    CDecodePool pool_{CDecodePool::Settings{2, 20000}};
    PictureCollector collector_;
    std::vector<EncodedFrame> frames_;
    std::vector<PlanarPicture> reference_;
    std::atomic<bool> feeding_{true};
    std::jthread feeder_;
};

TEST_P(DecodePoolSnapshot, WritesTheWholeBmpFileImage) {
    const auto [width, height] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Feed(width, height));
    const size_t pixelBytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> buffer(8294400, 0x5A);
    unsigned long size = 0;
    ASSERT_EQ(pool_.CapturePicture(size, 5, 9, buffer.data(), buffer.size()), 1);
    EXPECT_EQ(size, 54 + pixelBytes);

    using namespace little_endian;
    EXPECT_EQ(buffer[0], 'B');
    EXPECT_EQ(buffer[1], 'M');
    EXPECT_EQ(GetU32(&buffer[2]), 54 + pixelBytes);
    EXPECT_EQ(GetU32(&buffer[6]), 0u);
    EXPECT_EQ(GetU32(&buffer[10]), 54u);
    EXPECT_EQ(GetU32(&buffer[14]), 40u);
    EXPECT_EQ(GetI32(&buffer[18]), width);
    EXPECT_EQ(GetI32(&buffer[22]), height);
    EXPECT_EQ(GetU16(&buffer[26]), 1);
    EXPECT_EQ(GetU16(&buffer[28]), 24);
    EXPECT_EQ(GetU32(&buffer[30]), 0u);
    EXPECT_EQ(GetU32(&buffer[34]), pixelBytes);

    // The pixels are the decoded picture, bottom row first; lines the 608 -> 600 correction
    // leaves out are black.
    const PlanarPicture& decoded = reference_[0];
    Hi264DecPicture planes{};
    planes.luma = decoded.luma.data();
    planes.chromaU = decoded.chromaU.data();
    planes.chromaV = decoded.chromaV.data();
    planes.width = decoded.width;
    planes.height = height == 608 ? 600 : decoded.height;
    planes.lumaStride = decoded.width;
    std::vector<uint8_t> expected(pixelBytes);
    ConvertPictureToBgr24(planes, width, height, expected.data(), width * 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + 54));
    EXPECT_EQ(buffer[54 + pixelBytes], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodePoolSnapshot,
                         ::testing::Values(SnapshotCase{704, 576}, SnapshotCase{1920, 1080},
                                           SnapshotCase{704, 608}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(DecodePoolTest, SnapshotBufferTooSmallGivesNothing) {
    MakePool(2);
    AddSource(kSource);
    std::atomic<bool> feeding{true};
    std::jthread feeder;
    const auto stop = StopPoolBeforeLocals(&feeding);
    feeder = std::jthread([&] {
        while (feeding) {
            QueueFrame(kSource, 0);
        }
    });
    const unsigned long needed = 54 + kWidth * kHeight * 3;
    for (unsigned long bufferSize :
         {needed - 1, static_cast<unsigned long>(kWidth * kHeight * 2), 100ul}) {
        std::vector<uint8_t> buffer(needed, 0x5A);
        unsigned long size = 77;
        EXPECT_EQ(pool_->CapturePicture(size, kSource.deviceId, kSource.channel, buffer.data(),
                                        bufferSize),
                  0)
            << bufferSize;
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), static_cast<long>(needed));
    }
    std::vector<uint8_t> buffer(needed);
    unsigned long size = 0;
    EXPECT_EQ(pool_->CapturePicture(size, kSource.deviceId, kSource.channel, buffer.data(), needed),
              1);
    EXPECT_EQ(size, needed);
    feeding = false;
    feeder.join();
}

TEST_F(DecodePoolTest, SnapshotWithoutPicturesTimesOut) {
    MakePool(1, 300);
    AddSource(kSource);
    ASSERT_EQ(QueueFrame(kSource, 0), DECODE_FRAME_QUEUED);
    ASSERT_TRUE(collector_.WaitForCount(1));
    std::vector<uint8_t> buffer(8294400, 0x5A);
    unsigned long size = 77;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(pool_->CapturePicture(size, kSource.deviceId, kSource.channel + 1, buffer.data(),
                                    buffer.size()),
              0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(CDecodePool::Settings{}.captureWaitMs, 10000);
}

}  // namespace
