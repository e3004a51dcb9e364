#pragma once
// The decode library's state: the channel table of started sources and a pool of decoding
// workers, one per active processor, each with a thread; every source has a bounded queue of
// frame slots of its own on the worker it keeps.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "decode/Decode.h"
#include "decode/H264Decode.h"

// {device id, channel, stream}, compared as 32-bit values.
struct VideoSourceKey {
    int32_t deviceId = 0;
    int32_t channel = 0;
    int32_t stream = 0;

    friend bool operator==(const VideoSourceKey&, const VideoSourceKey&) = default;
};

// One started source. Shared with the workers, so that a source removed while a worker
// holds it stays valid (and says so) until the worker lets go.
struct DecodeChannel {
    explicit DecodeChannel(const VideoSourceKey& sourceKey) : key(sourceKey) {}

    const VideoSourceKey key;
    // Set under the pool and entry locks, cleared by a key frame under the pool lock.
    std::atomic<int32_t> waitKeyFrame{1};
    // Written under the pool lock by the workers.
    int32_t time = 0;

    // Guards everything below; taken after the pool lock where both are held.
    std::mutex lock;
    BITMAPINFOHEADER inputFormat{};
    BITMAPINFOHEADER outputFormat{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t pictureSize = 0;
    std::unique_ptr<CH264Decode> decoder;
    uint64_t decoderGeneration = 0;  // counts the decoders this source had
    bool removed = false;
};

// Frames a source may have queued at once; its caller waits (or gets no slot) beyond that.
// Deep enough that a caller feeding faster than its worker decodes sleeps once per half
// queue, not once per frame, and that a worker decodes a run of frames of one source.
constexpr int kSlotsPerSource = 32;
constexpr int32_t kSlotBytes = 1048576;
// The frame bytes a source may hold in its slots: a frame that would take the source above
// this waits (or gets no slot) until older frames are decoded.
constexpr int64_t kSourceQueueBytes = 3 * static_cast<int64_t>(kSlotBytes);

struct FrameSlot {
    int32_t keyFrame = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t time = 0;
    int32_t spare = 0;
    int32_t length = 0;
    // Grown to the longest frame of the source so far, never shrunk.
    std::unique_ptr<uint8_t[]> buffer;
    int32_t capacity = 0;
};

// The frames of one source on their way through its worker. A source keeps its worker (its
// decoder's reference pictures stay warm in that processor's cache) and moves only while
// none of its frames is queued or being decoded, or, waiting with its queued frames while its
// worker decodes another source, to a worker with nothing to do; a source being decoded
// never moves, so its pictures come out in arrival order.
struct SourceQueue {
    explicit SourceQueue(const VideoSourceKey& sourceKey) : key(sourceKey) {}

    const VideoSourceKey key;
    // One caller at a time queues the source's frames: it picks the worker, waits for room,
    // copies the frame and publishes it, so a source's frames keep their order.
    std::mutex producer;
    // The worker the source's frames go to: set by the holder of `producer` while nothing of
    // the source is in flight, or by a worker taking it over, under the locks of both workers.
    std::atomic<int> worker{-1};

    // Guarded by the lock of worker `worker`; a slot's buffer and capacity change only under
    // `producer`, while the slot is not queued.
    std::array<FrameSlot, kSlotsPerSource> slots;
    int head = 0;             // the oldest queued frame
    int queued = 0;           // filled slots from `head`, the one being decoded included
    int64_t queuedBytes = 0;  // capacity of the queued slots' buffers
    // Capacity of all slots' buffers: written under `producer`, read by the counts below.
    std::atomic<int64_t> heldBytes{0};
    bool decoding = false;   // the worker has taken the source and not yet let go
    bool scheduled = false;  // in the worker's ready list
    int waiters = 0;         // callers waiting for room
    // The caller waiting for room waits here, under the lock of the worker that has the
    // source: freeing a slot wakes this source's caller alone.
    std::condition_variable room;
    // Waits for room, and those that ended with the source still full (woken for something
    // else).
    uint64_t waits = 0;
    uint64_t fruitlessWakes = 0;
};

// The sources waiting on a worker, oldest first: a ring that grows with the number of
// sources and then queues and takes them without allocating.
class ReadySources {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    std::shared_ptr<SourceQueue>& front() { return ring_[head_]; }
    std::shared_ptr<SourceQueue>& back() { return ring_[(head_ + count_ - 1) % ring_.size()]; }
    void push_back(std::shared_ptr<SourceQueue> queue);
    void pop_front();
    void pop_back();
    void clear();
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (size_t i = 0; i < count_; ++i) {
            visit(*ring_[(head_ + i) % ring_.size()]);
        }
    }

private:
    std::vector<std::shared_ptr<SourceQueue>> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct DecodeWorker {
    int index = 0;
    // Guards the ready list, the sleeping flag and the queues of the sources on this worker.
    std::mutex lock;
    // Sources with queued frames that the thread has not taken yet, oldest first.
    ReadySources ready;
    bool sleeping = false;         // the thread waits on `wake`: a publish must notify it
    std::condition_variable wake;  // the thread waits for a ready source
    std::thread thread;
    // Frames queued on this worker or being decoded and delivered by it.
    std::atomic<int> backlog{0};
    // Sources whose frames go to this worker.
    std::atomic<int> sources{0};
    // Whether the thread is decoding a source, and the ready list's size: written under the
    // lock, read without it by idle workers looking for a source to take.
    std::atomic<bool> busy{false};
    std::atomic<int> readyCount{0};
    // The picture of the frame being decoded, reused from frame to frame (the callback gets
    // it only for its own duration). Touched by the worker's thread alone.
    std::vector<uint8_t> picture;
};

struct VideoSourceKeyHash {
    size_t operator()(const VideoSourceKey& key) const {
        return (static_cast<size_t>(static_cast<uint32_t>(key.deviceId)) * 1000003u) ^
               (static_cast<size_t>(static_cast<uint32_t>(key.channel)) * 131u) ^
               static_cast<size_t>(static_cast<uint32_t>(key.stream));
    }
};

class CDecodePool {
public:
    struct Settings {
        int workerCount = 0;  // 0: one per active processor
        int captureWaitMs = 10000;
    };

    CDecodePool();
    explicit CDecodePool(const Settings& settings);
    ~CDecodePool();
    CDecodePool(const CDecodePool&) = delete;
    CDecodePool& operator=(const CDecodePool&) = delete;

    int Initial();
    int Start();
    int Start(const VideoSourceKey& key);
    int SetVideoFormat(const VideoSourceKey& key, const BITMAPINFOHEADER& format);
    int GetDecVideoFormat(const VideoSourceKey& key, BITMAPINFOHEADER* outputFormat);
    // Queues the frame at once or not at all (DECODE_FRAME_NO_SLOT while the source's slots
    // are full).
    long DecodeOneFrame(const VideoSourceKey& key, const encode_frame_info& frame);
    // The same, waiting up to `budgetMs` for a slot of the source: the caller sleeps until the
    // worker has taken the source's queue down to half, or the pool stops.
    long QueueFrame(const VideoSourceKey& key, const encode_frame_info& frame, int budgetMs);
    void Stop(const VideoSourceKey& key);
    void Stop();
    void Quit();
    int SetDecDataCallback(DecDataCallback callback, void* user);
    int SetSnapDataCallback(SnapDataCallback callback, void* user);
    int CapturePicture(unsigned long& size, int32_t deviceId, uint32_t channel,
                       unsigned char* buffer, unsigned long bufferSize);
    // The same for the picture the source decoded last, at once: 0 when it has none yet.
    int CaptureLatestPicture(unsigned long& size, int32_t deviceId, uint32_t channel,
                             unsigned char* buffer, unsigned long bufferSize);

    int WorkerCount() const;
    bool IsRunning() const { return running_; }
    // Frames refused by DecodeOneFrame because they do not fit a slot.
    uint64_t RefusedFrameCount() const { return refusedFrames_.load(); }
    // Callers of the source waiting for room now, how often one had to wait and how often
    // one woke while there was still no room; the bytes its slots hold.
    struct WaitCounts {
        int waiting = 0;
        uint64_t waits = 0;
        uint64_t fruitlessWakes = 0;
        int64_t heldBytes = 0;
    };
    WaitCounts SourceWaitCounts(const VideoSourceKey& key);

    // Set bits of the process's affinity mask among the configured processors; at least 1.
    static int ActiveProcessorCount();
    // Bytes of the BMP file image of a picture of that format: 54 + padded rows; 0 if none.
    static int64_t SnapshotFileBytes(const BITMAPINFOHEADER& format);

private:
    struct CaptureRequest {
        bool armed = false;
        bool signalled = false;
        bool bufferTooSmall = false;
        int32_t deviceId = 0;
        uint32_t channel = 0;
        unsigned long bufferSize = 0;
        std::shared_ptr<DecodeChannel> source;
        uint64_t decoderGeneration = 0;
        BITMAPINFOHEADER outputFormat{};
    };

    void WorkerLoop(DecodeWorker* worker);
    void ProcessFrame(DecodeWorker* worker, SourceQueue* queue);
    static void ReleaseHead(DecodeWorker* worker, SourceQueue* queue);
    std::shared_ptr<SourceQueue> QueueOf(const VideoSourceKey& key);
    // Locks the worker that has the queue now and names it in `owner`.
    std::unique_lock<std::mutex> LockOwner(SourceQueue* queue, DecodeWorker** owner);
    // A waiting source of a busy worker, taken over by `thief` (whose lock is held); null
    // when there is none to take.
    std::shared_ptr<SourceQueue> TrySteal(DecodeWorker* thief);
    // Names the worker a new source goes to, or moves an idle source off a busy worker.
    void PlaceSource(SourceQueue* queue, int count);
    void ServeCapture(const std::shared_ptr<DecodeChannel>& source, uint64_t decoderGeneration,
                      const BITMAPINFOHEADER& outputFormat);
    void RemoveSource(DecodeChannel* channel);
    // Whether a frame of `length` bytes fits the source's next slot now (worker lock held).
    static bool HasRoom(const SourceQueue& queue, int32_t length);
    // Copies the frame into the source's next slot, growing its buffer within the source's
    // byte limit (freeing the buffers of slots that are not queued when it must).
    static bool FillSlot(SourceQueue* queue, int slotIndex, int head, int queued,
                         const encode_frame_info& frame);

    const Settings settings_;

    // Guards the channel table, in which every decoded frame looks its source up.
    std::mutex poolLock_;
    std::unordered_map<VideoSourceKey, std::shared_ptr<DecodeChannel>, VideoSourceKeyHash>
        channels_;

    // Guards the table of source queues; held only to find or add one.
    std::shared_mutex queuesLock_;
    std::unordered_map<VideoSourceKey, std::shared_ptr<SourceQueue>, VideoSourceKeyHash> queues_;

    // Held shared while frames are queued, exclusively while the workers are built or freed.
    mutable std::shared_mutex workersLock_;
    std::vector<std::unique_ptr<DecodeWorker>> workers_;
    bool threadsStarted_ = false;  // guarded by threadControlLock_
    std::mutex threadControlLock_;
    // Serialises the placement of new sources, so that sources starting together spread.
    std::mutex placementLock_;

    std::mutex callbackLock_;
    DecDataCallback decodedCallback_ = nullptr;
    void* decodedUser_ = nullptr;
    SnapDataCallback snapCallback_ = nullptr;
    void* snapUser_ = nullptr;

    std::atomic<bool> running_{false};
    std::atomic<bool> formatChange_{false};
    std::atomic<uint64_t> refusedFrames_{0};

    std::mutex captureCallLock_;  // one capture at a time
    std::mutex captureLock_;      // guards capture_
    std::condition_variable captureDone_;
    std::atomic<bool> captureArmed_{false};
    CaptureRequest capture_;
};
