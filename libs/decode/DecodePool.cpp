#include "decode/DecodePool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "decode/LittleEndian.h"

namespace {

constexpr int64_t kBmpHeaderBytes = 54;
// How soon an idle worker looks again for a source to take while others have sources waiting.
constexpr auto kStealRetry = std::chrono::milliseconds(2);
// Larger formats are not believed: their pictures could not be allocated per frame.
constexpr int32_t kMaxPictureSide = 8192;

// An H.264 format whose picture this library can hold.
bool IsDecodableFormat(const BITMAPINFOHEADER& format) {
    return format.biCompression == DECODE_COMPRESSION_H264 && format.biWidth > 0 &&
           format.biWidth <= kMaxPictureSide && format.biHeight > 0 &&
           format.biHeight <= kMaxPictureSide && format.biBitCount > 0 && format.biBitCount <= 32;
}

int64_t BmpRowBytes(int32_t width) {
    return ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
}

void WriteBmpHeaders(uint8_t* out, const BITMAPINFOHEADER& format, uint32_t imageBytes) {
    out[0] = 'B';
    out[1] = 'M';
    little_endian::PutU32(out + 2, imageBytes + kBmpHeaderBytes);
    little_endian::PutU16(out + 6, 0);
    little_endian::PutU16(out + 8, 0);
    little_endian::PutU32(out + 10, kBmpHeaderBytes);
    uint8_t* info = out + 14;
    little_endian::PutU32(info, 40);
    little_endian::PutI32(info + 4, format.biWidth);
    little_endian::PutI32(info + 8, format.biHeight);
    little_endian::PutU16(info + 12, format.biPlanes);
    little_endian::PutU16(info + 14, 24);
    little_endian::PutU32(info + 16, 0);
    little_endian::PutU32(info + 20, imageBytes);
    little_endian::PutI32(info + 24, format.biXPelsPerMeter);
    little_endian::PutI32(info + 28, format.biYPelsPerMeter);
    little_endian::PutU32(info + 32, format.biClrUsed);
    little_endian::PutU32(info + 36, format.biClrImportant);
}

}  // namespace

void ReadySources::push_back(std::shared_ptr<SourceQueue> queue) {
    if (count_ == ring_.size()) {
        std::vector<std::shared_ptr<SourceQueue>> grown(std::max<size_t>(8, 2 * ring_.size()));
        for (size_t i = 0; i < count_; ++i) {
            grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        }
        ring_ = std::move(grown);
        head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = std::move(queue);
    ++count_;
}

void ReadySources::pop_front() {
    ring_[head_].reset();
    head_ = (head_ + 1) % ring_.size();
    --count_;
}

void ReadySources::pop_back() {
    back().reset();
    --count_;
}

void ReadySources::clear() {
    while (!empty()) {
        pop_front();
    }
}

CDecodePool::CDecodePool() : CDecodePool(Settings{}) {}

CDecodePool::CDecodePool(const Settings& settings) : settings_(settings) {}

CDecodePool::~CDecodePool() {
    Quit();
}

int CDecodePool::ActiveProcessorCount() {
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (configured <= 0 || sched_getaffinity(0, sizeof(mask), &mask) != 0) {
        return 1;
    }
    int count = 0;
    for (long cpu = 0; cpu < std::min<long>(configured, CPU_SETSIZE); ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            ++count;
        }
    }
    return count > 0 ? count : 1;
}

int64_t CDecodePool::SnapshotFileBytes(const BITMAPINFOHEADER& format) {
    if (format.biWidth <= 0 || format.biHeight <= 0) {
        return 0;
    }
    return kBmpHeaderBytes + BmpRowBytes(format.biWidth) * format.biHeight;
}

int CDecodePool::Initial() {
    Quit();
    {
        std::lock_guard guard(callbackLock_);
        decodedCallback_ = nullptr;
        decodedUser_ = nullptr;
        snapCallback_ = nullptr;
        snapUser_ = nullptr;
    }
    running_ = false;
    formatChange_ = false;

    const int count = settings_.workerCount > 0 ? settings_.workerCount : ActiveProcessorCount();
    std::vector<std::unique_ptr<DecodeWorker>> built;
    for (int index = 0; index < count; ++index) {
        auto worker = std::make_unique<DecodeWorker>();
        worker->index = index;
        built.push_back(std::move(worker));
    }
    std::lock_guard control(threadControlLock_);
    std::unique_lock workers(workersLock_);
    workers_ = std::move(built);
    return 1;
}

int CDecodePool::Start() {
    std::lock_guard control(threadControlLock_);
    running_ = true;
    if (threadsStarted_) {
        return 1;
    }
    for (const auto& worker : workers_) {
        try {
            worker->thread = std::thread(&CDecodePool::WorkerLoop, this, worker.get());
        } catch (...) {
            // A worker without a thread only leaves its slots unused.
        }
    }
    threadsStarted_ = true;
    return 1;
}

int CDecodePool::Start(const VideoSourceKey& key) {
    std::lock_guard pool(poolLock_);
    auto found = channels_.find(key);
    if (found == channels_.end()) {
        channels_.emplace(key, std::make_shared<DecodeChannel>(key));
    }
    return 1;
}

int CDecodePool::SetVideoFormat(const VideoSourceKey& key, const BITMAPINFOHEADER& format) {
    formatChange_ = true;
    int result = 1;
    {
        std::lock_guard pool(poolLock_);
        auto found = channels_.find(key);
        if (found == channels_.end()) {
            result = 0;
        } else if (std::memcmp(&format, &found->second->inputFormat, sizeof(format)) != 0) {
            DecodeChannel& channel = *found->second;
            std::lock_guard entry(channel.lock);
            channel.inputFormat = format;
            if (channel.decoder) {
                channel.decoder->Destroy();
                channel.decoder.reset();
            }
            BITMAPINFOHEADER output{};
            if (IsDecodableFormat(format)) {
                try {
                    auto decoder = std::make_unique<CH264Decode>();
                    decoder->SetFormat(&format, &output);
                    // A failed creation keeps the decoder, which then gives no pictures.
                    decoder->Create(&format, &output);
                    channel.decoder = std::move(decoder);
                } catch (...) {
                    output = BITMAPINFOHEADER{};
                }
                ++channel.decoderGeneration;
            }
            channel.outputFormat = output;
            channel.pictureSize = static_cast<int32_t>(static_cast<int64_t>(output.biWidth) *
                                                       output.biHeight * output.biBitCount / 8);
            channel.waitKeyFrame = 1;
            channel.width = output.biWidth;
            channel.height = output.biHeight;
        }
    }
    formatChange_ = false;
    return result;
}

int CDecodePool::GetDecVideoFormat(const VideoSourceKey& key, BITMAPINFOHEADER* outputFormat) {
    std::lock_guard pool(poolLock_);
    auto found = channels_.find(key);
    if (found == channels_.end()) {
        return 0;
    }
    if (outputFormat != nullptr) {
        *outputFormat = found->second->outputFormat;
    }
    return 1;
}

bool CDecodePool::HasRoom(const SourceQueue& queue, int32_t length) {
    if (queue.queued >= kSlotsPerSource) {
        return false;
    }
    const FrameSlot& next = queue.slots[(queue.head + queue.queued) % kSlotsPerSource];
    return length <= next.capacity || queue.queuedBytes + length <= kSourceQueueBytes;
}

bool CDecodePool::FillSlot(SourceQueue* queue, int slotIndex, int head, int queued,
                           const encode_frame_info& frame) {
    const int32_t length = std::max(frame.dataLength, 0);
    FrameSlot* slot = &queue->slots[static_cast<size_t>(slotIndex)];
    // Only the producer fills slots, so the slots that were not queued at the room check are
    // still free, and their buffers the producer's to move.
    auto isQueued = [&](int index) {
        return (index - head + kSlotsPerSource) % kSlotsPerSource < queued;
    };
    // The frame takes the smallest free buffer that holds it (a key frame the one the last
    // key frame left), so that buffers grow once to the sizes the stream has, not per slot.
    int best = -1;
    for (int index = 0; index < kSlotsPerSource; ++index) {
        const FrameSlot& other = queue->slots[static_cast<size_t>(index)];
        if (isQueued(index) || other.capacity < length) {
            continue;
        }
        if (best < 0 || other.capacity < queue->slots[static_cast<size_t>(best)].capacity) {
            best = index;
        }
    }
    if (best >= 0 && best != slotIndex) {
        FrameSlot& chosen = queue->slots[static_cast<size_t>(best)];
        std::swap(slot->buffer, chosen.buffer);
        std::swap(slot->capacity, chosen.capacity);
    }
    if (length > slot->capacity) {
        // Buffers of free slots may go to keep the source within its limit.
        for (int index = 0; index < kSlotsPerSource &&
                            queue->heldBytes - slot->capacity + length > kSourceQueueBytes;
             ++index) {
            FrameSlot& other = queue->slots[static_cast<size_t>(index)];
            if (index != slotIndex && !isQueued(index) && other.capacity > 0) {
                queue->heldBytes -= other.capacity;
                other.buffer.reset();
                other.capacity = 0;
            }
        }
        queue->heldBytes -= slot->capacity;
        slot->buffer.reset();
        slot->capacity = 0;
        // A power of two (at least 4 KiB) where the limit allows: the frames of a stream
        // vary in length, and the buffers stop growing after a few.
        int32_t grown = std::max<int32_t>(
            4096, static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(length))));
        if (grown > kSlotBytes || queue->heldBytes + grown > kSourceQueueBytes) {
            grown = length;
        }
        slot->buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(grown)]);
        if (!slot->buffer) {
            return false;
        }
        slot->capacity = grown;
        queue->heldBytes += grown;
    }
    slot->keyFrame = frame.keyFrame;
    slot->width = frame.width;
    slot->height = frame.height;
    slot->time = frame.time;
    slot->spare = frame.spare;
    slot->length = length;
    if (length > 0) {
        std::memcpy(slot->buffer.get(), frame.data, static_cast<size_t>(length));
    }
    return true;
}

std::shared_ptr<SourceQueue> CDecodePool::QueueOf(const VideoSourceKey& key) {
    {
        std::shared_lock queues(queuesLock_);
        auto found = queues_.find(key);
        if (found != queues_.end()) {
            return found->second;
        }
    }
    std::unique_lock queues(queuesLock_);
    auto& queue = queues_[key];
    if (!queue) {
        queue = std::make_shared<SourceQueue>(key);
    }
    return queue;
}

void CDecodePool::PlaceSource(SourceQueue* queue, int count) {
    const int current = queue->worker;
    if (current < 0 || current >= count) {
        // A new source goes to the worker with the fewest sources (then the least backlog):
        // sources that start together would otherwise all see the same idle worker.
        std::lock_guard placement(placementLock_);
        int fewest = 0;
        for (int index = 1; index < count; ++index) {
            const int sources = workers_[index]->sources.load();
            const int best = workers_[fewest]->sources.load();
            if (sources < best || (sources == best && workers_[index]->backlog.load() <
                                                          workers_[fewest]->backlog.load())) {
                fewest = index;
            }
        }
        workers_[fewest]->sources.fetch_add(1);
        queue->worker = fewest;
        return;
    }
    // An idle source leaves its worker only when that worker is at least two frames busier
    // than the least busy one; with frames in flight it stays where they are. A source with
    // queued frames may be taken over by an idle worker at any time, so its owner is read
    // under the owner's lock; an idle one is in no ready list and only this caller moves it.
    DecodeWorker* worker = nullptr;
    std::unique_lock<std::mutex> guard = LockOwner(queue, &worker);
    if (queue->queued != 0 || queue->decoding) {
        return;  // a source fed faster than it decodes stays without looking at the others
    }
    int least = 0;
    for (int index = 1; index < count; ++index) {
        if (workers_[index]->backlog.load(std::memory_order_relaxed) <
            workers_[least]->backlog.load(std::memory_order_relaxed)) {
            least = index;
        }
    }
    if (worker == workers_[least].get() ||
        worker->backlog.load(std::memory_order_relaxed) <
            workers_[least]->backlog.load(std::memory_order_relaxed) + 2) {
        return;
    }
    worker->sources.fetch_sub(1);
    workers_[least]->sources.fetch_add(1);
    queue->worker = least;
}

std::unique_lock<std::mutex> CDecodePool::LockOwner(SourceQueue* queue, DecodeWorker** owner) {
    // The owner changes only under its own lock (and the new owner's): read under the lock of
    // the worker named, the name holds.
    for (;;) {
        DecodeWorker* worker = workers_[static_cast<size_t>(queue->worker.load())].get();
        std::unique_lock<std::mutex> guard(worker->lock);
        if (queue->worker.load() == worker->index) {
            *owner = worker;
            return guard;
        }
    }
}

std::shared_ptr<SourceQueue> CDecodePool::TrySteal(DecodeWorker* thief) {
    // Called with the thief's lock held; the victims' locks are only tried, so two thieves
    // never wait on each other. A busy worker's waiting source moves whole, with its queued
    // frames: it is not being decoded, so its pictures keep their order.
    for (const auto& candidate : workers_) {
        DecodeWorker* victim = candidate.get();
        if (victim == thief || !victim->busy.load(std::memory_order_relaxed) ||
            victim->readyCount.load(std::memory_order_relaxed) == 0) {
            continue;
        }
        std::unique_lock<std::mutex> guard(victim->lock, std::try_to_lock);
        if (!guard.owns_lock() || !victim->busy || victim->ready.empty()) {
            continue;
        }
        // The source that would wait longest on the busy worker.
        std::shared_ptr<SourceQueue> queue = std::move(victim->ready.back());
        victim->ready.pop_back();
        victim->readyCount.store(static_cast<int>(victim->ready.size()), std::memory_order_relaxed);
        victim->backlog.fetch_sub(queue->queued, std::memory_order_relaxed);
        thief->backlog.fetch_add(queue->queued, std::memory_order_relaxed);
        victim->sources.fetch_sub(1);
        thief->sources.fetch_add(1);
        queue->worker = thief->index;
        const bool waiters = queue->waiters > 0;
        guard.unlock();
        if (waiters) {
            queue->room.notify_all();  // its caller goes on waiting under the thief's lock
        }
        return queue;
    }
    return nullptr;
}

long CDecodePool::DecodeOneFrame(const VideoSourceKey& key, const encode_frame_info& frame) {
    return QueueFrame(key, frame, 0);
}

long CDecodePool::QueueFrame(const VideoSourceKey& key, const encode_frame_info& frame,
                             int budgetMs) {
    if (!running_) {
        return DECODE_FRAME_NOT_RUNNING;
    }
    if (frame.dataLength > kSlotBytes || (frame.dataLength > 0 && frame.data == nullptr)) {
        ++refusedFrames_;
        return DECODE_FRAME_REFUSED;
    }
    std::shared_lock workers(workersLock_);
    if (workers_.empty()) {
        return DECODE_FRAME_NO_SLOT;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    const std::shared_ptr<SourceQueue> queue = QueueOf(key);
    std::lock_guard producer(queue->producer);
    PlaceSource(queue.get(), static_cast<int>(workers_.size()));

    const int32_t length = std::max(frame.dataLength, 0);
    int slotIndex = 0;
    int head = 0;
    int queuedBefore = 0;
    {
        // An idle worker may take the queued source over while this caller waits for room;
        // the wait then goes on under the lock of the worker that has it.
        DecodeWorker* worker = nullptr;
        std::unique_lock<std::mutex> guard = LockOwner(queue.get(), &worker);
        while (!HasRoom(*queue, length)) {
            if (budgetMs <= 0) {
                return DECODE_FRAME_NO_SLOT;
            }
            // The worker wakes waiters when the queue is down to half, not per freed slot.
            ++queue->waiters;
            ++queue->waits;
            bool first = true;
            const bool woken = queue->room.wait_until(guard, deadline, [&] {
                // A source taken over is no longer guarded by this lock: its owner is
                // looked at before its queue.
                const bool done =
                    queue->worker != worker->index || !running_ || HasRoom(*queue, length);
                if (!done && !first) {
                    ++queue->fruitlessWakes;
                }
                first = false;
                return done;
            });
            if (queue->worker != worker->index) {
                // The count moved with the source: it is the new owner's to lower.
                guard.unlock();
                guard = LockOwner(queue.get(), &worker);
                --queue->waiters;
                if (!running_) {
                    return DECODE_FRAME_NOT_RUNNING;
                }
                continue;
            }
            --queue->waiters;
            if (!running_) {
                return DECODE_FRAME_NOT_RUNNING;
            }
            if (!woken) {
                return DECODE_FRAME_NO_SLOT;
            }
        }
        head = queue->head;
        queuedBefore = queue->queued;
        slotIndex = (head + queuedBefore) % kSlotsPerSource;
    }
    // The slot is copied outside the locks: the worker reads only the queued slots, and the
    // producer lock keeps every other caller of this source out.
    if (!FillSlot(queue.get(), slotIndex, head, queuedBefore, frame)) {
        return DECODE_FRAME_NO_SLOT;
    }
    bool wakeWorker = false;
    DecodeWorker* worker = nullptr;
    {
        std::unique_lock<std::mutex> guard = LockOwner(queue.get(), &worker);
        if (!running_) {
            return DECODE_FRAME_NOT_RUNNING;
        }
        ++queue->queued;
        queue->queuedBytes += queue->slots[static_cast<size_t>(slotIndex)].capacity;
        worker->backlog.fetch_add(1, std::memory_order_relaxed);
        if (!queue->scheduled && !queue->decoding) {
            queue->scheduled = true;
            worker->ready.push_back(queue);
            worker->readyCount.store(static_cast<int>(worker->ready.size()),
                                     std::memory_order_relaxed);
            wakeWorker = worker->sleeping;
        }
    }
    if (wakeWorker) {
        worker->wake.notify_one();
    }
    return DECODE_FRAME_QUEUED;
}

void CDecodePool::RemoveSource(DecodeChannel* channel) {
    std::lock_guard entry(channel->lock);
    if (channel->decoder) {
        channel->decoder->Destroy();
        channel->decoder.reset();
    }
    channel->removed = true;
}

void CDecodePool::Stop(const VideoSourceKey& key) {
    formatChange_ = true;
    {
        std::lock_guard pool(poolLock_);
        auto found = channels_.find(key);
        if (found != channels_.end()) {
            RemoveSource(found->second.get());
            channels_.erase(found);
        }
    }
    {
        // The queue goes when nothing of it is in flight; frames still queued drain into a
        // source that is gone and are dropped.
        std::shared_lock workers(workersLock_);
        std::unique_lock queues(queuesLock_);
        auto found = queues_.find(key);
        if (found != queues_.end()) {
            std::shared_ptr<SourceQueue> queue = found->second;
            std::unique_lock producer(queue->producer, std::try_to_lock);
            bool idle = producer.owns_lock();
            int place = queue->worker;
            if (idle && place >= 0 && place < static_cast<int>(workers_.size())) {
                DecodeWorker* owner = nullptr;
                std::unique_lock<std::mutex> guard = LockOwner(queue.get(), &owner);
                idle = queue->queued == 0 && !queue->decoding;
                place = owner->index;
            }
            if (idle) {
                if (place >= 0 && place < static_cast<int>(workers_.size())) {
                    workers_[place]->sources.fetch_sub(1);
                }
                queues_.erase(found);
            }
        }
    }
    formatChange_ = false;
}

void CDecodePool::Stop() {
    {
        std::lock_guard control(threadControlLock_);
        running_ = false;
        formatChange_ = false;
        // A woken worker finishes the frame it decodes, then sees the cleared flag; callers
        // waiting for room give up. Each has looked at the flag under its worker's lock or
        // waits by the time that lock is free again.
        for (const auto& worker : workers_) {
            { std::lock_guard guard(worker->lock); }
            worker->wake.notify_all();
        }
        {
            std::shared_lock queues(queuesLock_);
            for (const auto& [key, queue] : queues_) {
                queue->room.notify_all();
            }
        }
        for (const auto& worker : workers_) {
            if (worker->thread.joinable()) {
                worker->thread.join();
            }
        }
        threadsStarted_ = false;
        // Frames left queued belong to the sources removed below; a restarted pool starts
        // with empty queues.
        std::unique_lock queues(queuesLock_);
        for (const auto& worker : workers_) {
            std::lock_guard guard(worker->lock);
            worker->ready.ForEach([](SourceQueue& queue) { queue.scheduled = false; });
            worker->ready.clear();
            worker->readyCount = 0;
            worker->busy = false;
            worker->backlog = 0;
            worker->sources = 0;
        }
        for (const auto& [key, queue] : queues_) {
            const int place = queue->worker;
            if (place >= 0 && place < static_cast<int>(workers_.size())) {
                std::lock_guard guard(workers_[place]->lock);
                queue->queued = 0;
                queue->queuedBytes = 0;
                queue->head = 0;
                queue->decoding = false;
            }
        }
        queues_.clear();
    }
    std::lock_guard pool(poolLock_);
    for (const auto& [key, channel] : channels_) {
        RemoveSource(channel.get());
    }
    channels_.clear();
}

void CDecodePool::Quit() {
    bool threadsRun = false;
    {
        std::lock_guard control(threadControlLock_);
        threadsRun = threadsStarted_;
    }
    if (threadsRun) {
        Stop();
    }
    std::lock_guard control(threadControlLock_);
    std::unique_lock workers(workersLock_);
    workers_.clear();
}

int CDecodePool::SetDecDataCallback(DecDataCallback callback, void* user) {
    std::lock_guard guard(callbackLock_);
    decodedCallback_ = callback;
    decodedUser_ = user;
    return 1;
}

int CDecodePool::SetSnapDataCallback(SnapDataCallback callback, void* user) {
    std::lock_guard guard(callbackLock_);
    snapCallback_ = callback;
    snapUser_ = user;
    return 1;
}

CDecodePool::WaitCounts CDecodePool::SourceWaitCounts(const VideoSourceKey& key) {
    std::shared_lock workers(workersLock_);
    std::shared_ptr<SourceQueue> queue;
    {
        std::shared_lock queues(queuesLock_);
        auto found = queues_.find(key);
        if (found == queues_.end()) {
            return {};
        }
        queue = found->second;
    }
    if (queue->worker < 0 || queue->worker >= static_cast<int>(workers_.size())) {
        return {};
    }
    DecodeWorker* owner = nullptr;
    std::unique_lock<std::mutex> guard = LockOwner(queue.get(), &owner);
    return WaitCounts{queue->waiters, queue->waits, queue->fruitlessWakes, queue->heldBytes.load()};
}

int CDecodePool::WorkerCount() const {
    std::shared_lock workers(workersLock_);
    return static_cast<int>(workers_.size());
}

void CDecodePool::WorkerLoop(DecodeWorker* worker) {
    // Named for profiles and per-thread counts.
    char name[16];
    std::snprintf(name, sizeof(name), "decode %d", worker->index);
    pthread_setname_np(pthread_self(), name);
    std::unique_lock guard(worker->lock);
    while (running_) {
        if (worker->ready.empty()) {
            if (std::shared_ptr<SourceQueue> stolen = TrySteal(worker)) {
                stolen->scheduled = true;
                worker->ready.push_back(std::move(stolen));
                continue;
            }
            // While another worker has sources waiting, look again soon: a saturated source
            // is never idle, so it would not move on its own.
            const bool backlogElsewhere =
                std::any_of(workers_.begin(), workers_.end(), [&](const auto& other) {
                    return other.get() != worker &&
                           other->readyCount.load(std::memory_order_relaxed) > 0 &&
                           other->busy.load(std::memory_order_relaxed);
                });
            worker->sleeping = true;
            if (backlogElsewhere) {
                worker->wake.wait_for(guard, kStealRetry,
                                      [&] { return !running_ || !worker->ready.empty(); });
            } else {
                worker->wake.wait(guard, [&] { return !running_ || !worker->ready.empty(); });
            }
            worker->sleeping = false;
            continue;
        }
        // A source's queued frames are decoded one after another before the next source:
        // its decoder stays in this processor's cache.
        std::shared_ptr<SourceQueue> queue = std::move(worker->ready.front());
        worker->ready.pop_front();
        worker->readyCount.store(static_cast<int>(worker->ready.size()), std::memory_order_relaxed);
        queue->scheduled = false;
        queue->decoding = true;
        worker->busy = true;
        // At most one queue's worth, so that a source fed as fast as it decodes still lets
        // the others on this worker have their turn.
        for (int taken = 0; running_ && queue->queued > 0 && taken < kSlotsPerSource; ++taken) {
            guard.unlock();
            while (formatChange_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ProcessFrame(worker, queue.get());
            guard.lock();
            if (worker->backlog.fetch_sub(1, std::memory_order_relaxed) <= 0) {
                worker->backlog = 0;  // a frame queued across a stop, after the stop's reset
            }
        }
        queue->decoding = false;
        worker->busy = false;
        if (queue->queued > 0 && running_) {
            queue->scheduled = true;
            worker->ready.push_back(std::move(queue));
        }
        worker->readyCount.store(static_cast<int>(worker->ready.size()), std::memory_order_relaxed);
    }
}

void CDecodePool::ReleaseHead(DecodeWorker* worker, SourceQueue* queue) {
    bool wakeCallers = false;
    {
        std::lock_guard guard(worker->lock);
        if (queue->queued == 0) {
            return;  // emptied by a stop
        }
        queue->queuedBytes -= queue->slots[static_cast<size_t>(queue->head)].capacity;
        queue->head = (queue->head + 1) % kSlotsPerSource;
        --queue->queued;
        wakeCallers = queue->waiters > 0 && queue->queued <= kSlotsPerSource / 2;
    }
    if (wakeCallers) {
        queue->room.notify_one();
    }
}

void CDecodePool::ProcessFrame(DecodeWorker* worker, SourceQueue* queue) {
    const FrameSlot& slot = queue->slots[queue->head];
    const VideoSourceKey& key = queue->key;

    std::shared_ptr<DecodeChannel> source;
    {
        std::lock_guard pool(poolLock_);
        auto found = channels_.find(key);
        if (found != channels_.end()) {
            source = found->second;
            source->time = slot.time;
            if (slot.keyFrame != 0) {
                source->waitKeyFrame = 0;
            }
        }
    }
    if (!source) {
        ReleaseHead(worker, queue);
        return;
    }

    // The source's current state is read under its lock: a format change or a removal since
    // the lookup shows here as another decoder, a new wait for a key frame, or none.
    uint8_t* picture = nullptr;
    decode_frameInfo info{};
    uint64_t decoderGeneration = 0;
    BITMAPINFOHEADER outputFormat{};
    int decoded = 1;
    {
        std::lock_guard entry(source->lock);
        if (source->decoder && source->waitKeyFrame == 0 &&
            slot.width == source->inputFormat.biWidth &&
            slot.height == source->inputFormat.biHeight) {
            try {
                if (worker->picture.size() < static_cast<size_t>(source->pictureSize)) {
                    worker->picture.resize(static_cast<size_t>(source->pictureSize));
                }
                picture = worker->picture.data();
            } catch (const std::bad_alloc&) {
                picture = nullptr;
            }
        }
        if (picture) {
            int pictureLength = source->pictureSize;
            decoded =
                source->decoder->Decode(slot.buffer.get(), slot.length, picture, &pictureLength, 0);
            if (decoded == 0) {
                // What the packed picture leaves of the buffer (the 1088 and 608 line
                // pictures are packed shorter) is zero.
                const size_t packedBytes = 2 * static_cast<size_t>(pictureLength);
                std::memset(picture + packedBytes, 0,
                            static_cast<size_t>(source->pictureSize) - packedBytes);
            }
            if (decoded != 0 && source->decoder->LastResult() < 0) {
                // Damaged data: what follows cannot be trusted before the next key frame.
                source->waitKeyFrame = 1;
            }
            info = decode_frameInfo{source->width, source->height, slot.time, source->pictureSize,
                                    picture};
            decoderGeneration = source->decoderGeneration;
            outputFormat = source->outputFormat;
        }
    }
    // The slot is free again before the callback runs: the caller may queue the next frame.
    ReleaseHead(worker, queue);
    if (decoded != 0) {
        return;
    }

    DecDataCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard guard(callbackLock_);
        callback = decodedCallback_;
        user = decodedUser_;
    }
    if (callback == nullptr) {
        return;
    }
    callback(source->key.deviceId, static_cast<unsigned short>(source->key.channel),
             source->key.stream, info, user);
    ServeCapture(source, decoderGeneration, outputFormat);
}

void CDecodePool::ServeCapture(const std::shared_ptr<DecodeChannel>& source,
                               uint64_t decoderGeneration, const BITMAPINFOHEADER& outputFormat) {
    if (!captureArmed_) {
        return;
    }
    std::lock_guard guard(captureLock_);
    if (!capture_.armed || capture_.signalled || source->key.deviceId != capture_.deviceId ||
        static_cast<uint32_t>(source->key.channel) != capture_.channel) {
        return;
    }
    const int64_t fileBytes = SnapshotFileBytes(outputFormat);
    if (fileBytes == 0 || static_cast<int64_t>(capture_.bufferSize) < fileBytes) {
        capture_.bufferTooSmall = true;
    } else {
        capture_.source = source;
        capture_.decoderGeneration = decoderGeneration;
        capture_.outputFormat = outputFormat;
    }
    capture_.signalled = true;
    captureDone_.notify_all();
}

int CDecodePool::CaptureLatestPicture(unsigned long& size, int32_t deviceId, uint32_t channel,
                                      unsigned char* buffer, unsigned long bufferSize) {
    std::vector<std::shared_ptr<DecodeChannel>> sources;
    {
        std::lock_guard pool(poolLock_);
        for (const auto& [key, source] : channels_) {
            if (key.deviceId == deviceId && static_cast<uint32_t>(key.channel) == channel) {
                sources.push_back(source);
            }
        }
    }
    // Of several streams of the channel, the lowest (live before playback).
    std::sort(sources.begin(), sources.end(),
              [](const auto& a, const auto& b) { return a->key.stream < b->key.stream; });
    for (const std::shared_ptr<DecodeChannel>& source : sources) {
        std::lock_guard entry(source->lock);
        const BITMAPINFOHEADER format = source->outputFormat;
        const int64_t fileBytes = SnapshotFileBytes(format);
        if (source->removed || !source->decoder || fileBytes == 0 ||
            fileBytes > static_cast<int64_t>(bufferSize) || buffer == nullptr) {
            continue;
        }
        int pixelBytes = 0;
        source->decoder->ToBgr24Rows(format, buffer + kBmpHeaderBytes,
                                     static_cast<size_t>(BmpRowBytes(format.biWidth)), &pixelBytes);
        if (pixelBytes == 0) {
            continue;  // nothing decoded yet
        }
        const auto imageBytes = static_cast<uint32_t>(fileBytes - kBmpHeaderBytes);
        WriteBmpHeaders(buffer, format, imageBytes);
        size = imageBytes + kBmpHeaderBytes;
        return 1;
    }
    return 0;
}

int CDecodePool::CapturePicture(unsigned long& size, int32_t deviceId, uint32_t channel,
                                unsigned char* buffer, unsigned long bufferSize) {
    std::lock_guard oneAtATime(captureCallLock_);
    CaptureRequest taken;
    {
        std::unique_lock guard(captureLock_);
        capture_ = CaptureRequest{};
        capture_.armed = true;
        capture_.deviceId = deviceId;
        capture_.channel = channel;
        capture_.bufferSize = buffer != nullptr ? bufferSize : 0;
        captureArmed_ = true;
        captureDone_.wait_for(guard, std::chrono::milliseconds(settings_.captureWaitMs),
                              [&] { return capture_.signalled; });
        captureArmed_ = false;
        taken = std::move(capture_);
        capture_ = CaptureRequest{};
    }
    if (!taken.signalled || taken.bufferTooSmall || !taken.source) {
        return 0;
    }
    const BITMAPINFOHEADER& format = taken.outputFormat;
    const int64_t fileBytes = SnapshotFileBytes(format);
    if (fileBytes == 0 || fileBytes > static_cast<int64_t>(bufferSize)) {
        return 0;
    }
    int pixelBytes = 0;
    {
        // Under the entry lock no frame of the source is decoded and its decoder stays.
        std::lock_guard entry(taken.source->lock);
        if (taken.source->removed || !taken.source->decoder ||
            taken.source->decoderGeneration != taken.decoderGeneration) {
            return 0;
        }
        taken.source->decoder->ToBgr24Rows(format, buffer + kBmpHeaderBytes,
                                           static_cast<size_t>(BmpRowBytes(format.biWidth)),
                                           &pixelBytes);
    }
    if (pixelBytes == 0) {
        return 0;
    }
    const auto imageBytes = static_cast<uint32_t>(fileBytes - kBmpHeaderBytes);
    WriteBmpHeaders(buffer, format, imageBytes);
    size = imageBytes + kBmpHeaderBytes;
    return 1;
}
