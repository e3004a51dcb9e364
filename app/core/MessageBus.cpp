/*
 * Passes requests and answers between threads through numbered mailboxes. PostMessageRecord queues
 * a request and returns, while SendAndWait queues one and blocks until a matching answer lands in
 * the sender's own mailbox. On the other side a worker loops through WaitForMessage, Pop, Reply
 * and FreeMessage, and it must have called AddReader first, or SendAndWait refuses its mailbox.
 * Envelopes are copied by value, but the payload pointer inside has one owner at a time: sender,
 * queue, then receiver. Each mailbox's lock guards its queue, and its generation counter tells a
 * waiting sender that something new was pushed.
 */
#include "core/MessageBus.h"

#include "winui/GuiThread.h"

#include <chrono>
#include <cstring>

std::int32_t BusMessage::Type() const {
    // A block shorter than 12 bytes cannot hold the header, so it counts as type 0, like a missing
    // payload.
    if (payload == nullptr || length < BUS_PAYLOAD_HEADER_SIZE) {
        return 0;
    }
    BusPayloadHeader header;
    // Copied out because a byte buffer should not be read through a struct pointer.
    std::memcpy(&header, payload, sizeof(header));
    return header.type;
}

const std::uint8_t* BusMessage::Data() const {
    return payload == nullptr ? nullptr : payload + BUS_PAYLOAD_HEADER_SIZE;
}

std::int32_t BusMessage::DataLength() const {
    // Derived from the envelope's length, not from the header's dataLength field: a length of 32
    // gives 20, and 12 or less gives 0.
    return length > BUS_PAYLOAD_HEADER_SIZE ? length - BUS_PAYLOAD_HEADER_SIZE : 0;
}

CMessageBus::CMessageBus() {
    for (std::int32_t i = 0; i < MAILBOX_COUNT; ++i) {
        mailboxes_[i].number = i;
    }
}

CMessageBus::~CMessageBus() {
    Clear();
}

bool CMessageBus::Init() {
    for (std::int32_t i = 0; i < MAILBOX_COUNT; ++i) {
        std::lock_guard guard(mailboxes_[i].lock);
        mailboxes_[i].number = i;
    }
    return true;
}

void CMessageBus::Clear() {
    for (BusMailbox& box : mailboxes_) {
        std::lock_guard guard(box.lock);
        for (BusMessage& message : box.messages) {
            delete[] message.payload;
        }
        // Erasing an envelope does not free its payload, since BusMessage has no destructor; hence
        // the loop before this. The reader counts stay, because worker loops own them.
        box.messages.clear();
        box.abandoned.clear();
    }
}

CMessageBus::BusMailbox* CMessageBus::MailboxFor(std::int32_t number) {
    if (number < 0 || number >= MAILBOX_COUNT) {
        return nullptr;
    }
    return &mailboxes_[number];
}

void CMessageBus::Push(const BusMessage& message) {
    BusMailbox* box = MailboxFor(message.target);
    if (box == nullptr) {
        // Nobody reads such a mailbox: drop the message rather than leak it.
        delete[] message.payload;
        return;
    }
    {
        std::lock_guard guard(box->lock);
        // From here the queue owns the payload, and a reader may pop and free it as soon as the
        // lock is released.
        box->messages.push_back(message);
        ++box->generation;
    }
    box->changed.notify_all();
}

bool CMessageBus::Pop(BusMessage& message) {
    BusMailbox* box = MailboxFor(message.target);
    if (box == nullptr) {
        return false;
    }
    std::lock_guard guard(box->lock);
    if (box->messages.empty()) {
        return false;
    }
    message = box->messages.front();
    // Drops only the envelope; the payload now belongs to the caller through the copied pointer.
    box->messages.pop_front();
    return true;
}

BusMessage CMessageBus::BuildMessage(std::int32_t source, std::int32_t target,
                                     std::int32_t correlation, std::int32_t parameter,
                                     std::int32_t type, const void* data, std::int32_t dataLength) {
    // Null data with a length of 50 becomes a message with no data, 12 bytes long, instead of a
    // read through null.
    if (data == nullptr || dataLength < 0) {
        dataLength = 0;
    }
    BusMessage message;
    message.source = source;
    message.target = target;
    message.correlation = correlation;
    message.parameter = parameter;
    message.length = BUS_PAYLOAD_HEADER_SIZE + dataLength;
    message.payload = new std::uint8_t[static_cast<std::size_t>(message.length)];
    BusPayloadHeader header{type, dataLength, BUS_PAYLOAD_MARKER};
    std::memcpy(message.payload, &header, sizeof(header));
    if (dataLength > 0) {
        std::memcpy(message.payload + BUS_PAYLOAD_HEADER_SIZE, data,
                    static_cast<std::size_t>(dataLength));
    }
    return message;
}

void CMessageBus::PostMessageRecord(std::int32_t source, std::int32_t target,
                                    std::int32_t /*correlation*/, std::int32_t parameter,
                                    std::int32_t type, const void* data, std::int32_t dataLength) {
    // The passed correlation is ignored. BUS_NO_REPLY makes Reply return early, so nobody has to
    // collect an answer.
    Push(BuildMessage(source, target, BUS_NO_REPLY, parameter, type, data, dataLength));
}

bool CMessageBus::TakeAnswer(BusMailbox& box, std::int32_t correlation, std::int32_t type,
                             BusMessage& answer) {
    // Searches the whole queue, because messages for other requests may stand in front; those stay
    // where they are, in order.
    for (auto it = box.messages.begin(); it != box.messages.end();) {
        if (it->correlation != correlation) {
            ++it;
            continue;
        }
        if (it->Type() != type) {
            delete[] it->payload;
            it = box.messages.erase(it);
            continue;
        }
        // Source and target are not copied, so in SendAndWait they keep the request's values. The
        // payload changes owner here, which is why the erase below must not free it.
        answer.correlation = it->correlation;
        answer.parameter = it->parameter;
        answer.payload = it->payload;
        answer.length = it->length;
        box.messages.erase(it);
        return true;
    }
    return false;
}

bool CMessageBus::SendAndWait(std::int32_t source, std::int32_t target,
                              std::int32_t /*correlation*/, std::int32_t parameter,
                              std::int32_t type, const void* data, std::int32_t dataLength,
                              BusMessage& answer) {
    // A thread waits for one answer at a time: on the GUI thread, a handler that runs while
    // another request waits gets no second one.
    static thread_local bool waiting = false;
    // Checked before the scope object exists, so a refused nested call leaves the outer call's
    // flag set.
    if (waiting || winui::OperatorWaitOutstanding()) {
        answer.payload = nullptr;
        answer.length = 0;
        return false;
    }
    struct WaitingScope {
        explicit WaitingScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~WaitingScope() { flag_ = false; }
        bool& flag_;
    } scope(waiting);
    std::int32_t correlation = 0;
    {
        std::lock_guard guard(correlation_lock_);
        correlation = next_correlation_;
        // Wraps from 2147483647 to 1, so a waiting request is never numbered 0 or -1, the latter
        // being BUS_NO_REPLY.
        next_correlation_ = next_correlation_ == INT32_MAX ? 1 : next_correlation_ + 1;
    }
    answer = BuildMessage(source, target, correlation, parameter, type, data, dataLength);
    BusMailbox* box = MailboxFor(source);
    // Checked before the push, so a refused request never enters a queue and its payload can still
    // be freed here.
    if (box == nullptr || !HasReader(target)) {
        delete[] answer.payload;
        answer.payload = nullptr;
        answer.length = 0;
        return false;
    }
    Push(answer);
    // The pushed copy holds the same pointer and the worker may already have freed it, so the
    // local one is forgotten, not deleted.
    answer.payload = nullptr;
    answer.length = 0;

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerDeadlineMs());
    // Copied so that the hook runs without hook_lock_ held. A hook set during this wait takes
    // effect from the next call.
    WaitHook hook;
    {
        std::lock_guard guard(hook_lock_);
        hook = wait_hook_;
    }
    for (;;) {
        // Read before the queue and the readers are checked. A reader leaving after this point
        // makes the value differ, so the wait below ends at once instead of missing the change.
        const std::uint64_t seen_readers = readers_changed_.load();
        std::uint64_t seen_generation = 0;
        {
            std::lock_guard guard(box->lock);
            if (TakeAnswer(*box, correlation, type, answer)) {
                return true;
            }
            // Taken under the same lock as the search, so an answer pushed after the search always
            // shows as a newer generation.
            seen_generation = box->generation;
        }
        const auto now = std::chrono::steady_clock::now();
        // Comes after the search, so an answer already queued is still returned when the deadline
        // has passed or the worker has gone.
        if (!HasReader(target) || now >= deadline) {
            return GiveUpWait(*box, source, target, correlation, type, answer);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The cast cuts off fractions, so one is added: 12.7 ms left gives 12, then a wait of 13
        // ms. Without it, the last fraction of a millisecond would spin with zero waits. With 40
        // ms or more left the wait is 40 ms.
        const int wait_ms =
            left.count() < kAnswerPollMs ? static_cast<int>(left.count()) + 1 : kAnswerPollMs;
        // Needs box->lock held. The condition variable holds it when it calls this; the hook does
        // not, so it gets the wrapper that locks first.
        auto changed = [this, box, seen_generation, seen_readers] {
            return box->generation != seen_generation || readers_changed_.load() != seen_readers;
        };
        auto arrived = [box, &changed] {
            std::lock_guard guard(box->lock);
            return changed();
        };
        if (hook) {
            // The hook waits until something arrives or the deadline, serving the windows.
            const WaitOutcome outcome = hook(arrived, static_cast<int>(left.count()) + 1);
            if (outcome == WaitOutcome::GivenUp) {
                return GiveUpWait(*box, source, target, correlation, type, answer);
            }
            // Served says only that something changed or time ran out, so the loop searches again.
            // NotServed falls through to the plain wait.
            if (outcome == WaitOutcome::Served) {
                continue;
            }
        }
        std::unique_lock guard(box->lock);
        box->changed.wait_for(guard, std::chrono::milliseconds(wait_ms), changed);
    }
}

bool CMessageBus::GiveUpWait(BusMailbox& box, std::int32_t source, std::int32_t target,
                             std::int32_t correlation, std::int32_t type, BusMessage& answer) {
    // Stays false when the worker has already popped the request, which means an answer may still
    // come.
    bool taken_back = false;
    if (BusMailbox* queue = MailboxFor(target)) {
        std::lock_guard guard(queue->lock);
        for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
            if (it->correlation == correlation && it->source == source) {
                delete[] it->payload;
                queue->messages.erase(it);
                taken_back = true;
                break;
            }
        }
    }
    // The target's lock is released by now, so two mailbox locks are never held together, even
    // when source and target are the same mailbox.
    std::lock_guard guard(box.lock);
    if (TakeAnswer(box, correlation, type, answer)) {
        return true;
    }
    if (!taken_back) {
        // Done under the same lock as the search above. Reply therefore either queued its answer
        // before the search, which found it, or comes later and finds this mark.
        box.abandoned.insert(correlation);
    }
    answer.payload = nullptr;
    answer.length = 0;
    return false;
}

void CMessageBus::SetAnswerDeadlineMs(int milliseconds) {
    // Zero or a negative value restores the default of 120000 ms.
    answer_deadline_ms_ = milliseconds > 0 ? milliseconds : kDefaultAnswerDeadlineMs;
}

int CMessageBus::AnswerDeadlineMs() const {
    return answer_deadline_ms_.load();
}

void CMessageBus::FreeMessage(BusMessage& message) {
    BusMailbox* box = MailboxFor(message.target);
    if (box == nullptr) {
        delete[] message.payload;
        message.payload = nullptr;
        return;
    }
    std::lock_guard guard(box->lock);
    delete[] message.payload;
    // With the pointer cleared, a second call deletes null, which does nothing.
    message.payload = nullptr;
}

void CMessageBus::Reply(const BusMessage& request, const void* data, std::int32_t dataLength) {
    if (request.correlation == BUS_NO_REPLY) {
        return;
    }
    // Source and target swap places, and the request's type is repeated because TakeAnswer
    // discards an answer of another type.
    BusMessage answer = BuildMessage(request.target, request.source, request.correlation, 0,
                                     request.Type(), data, dataLength);
    BusMailbox* box = MailboxFor(request.source);
    if (box == nullptr) {
        delete[] answer.payload;
        return;
    }
    {
        std::lock_guard guard(box->lock);
        // The check and the push share one lock, which is why Push is not used: a sender could
        // give up between the two. Erasing the mark uses it up.
        if (box->abandoned.erase(request.correlation) > 0) {
            delete[] answer.payload;  // its sender has stopped waiting
            return;
        }
        box->messages.push_back(answer);
        ++box->generation;
    }
    box->changed.notify_all();
}

void CMessageBus::AddReader(std::int32_t mailbox) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return;
    }
    {
        std::lock_guard guard(box->lock);
        ++box->readers;
    }
    NotifyReadersChanged();
}

void CMessageBus::RemoveReader(std::int32_t mailbox) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return;
    }
    {
        std::lock_guard guard(box->lock);
        // An unmatched call leaves the count at 0, so the next AddReader still brings it to 1.
        if (box->readers > 0) {
            --box->readers;
        }
    }
    NotifyReadersChanged();
}

bool CMessageBus::HasReader(std::int32_t mailbox) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return false;
    }
    std::lock_guard guard(box->lock);
    return box->readers > 0;
}

void CMessageBus::NotifyReadersChanged() {
    ++readers_changed_;
    // All mailboxes are woken because a sender sleeps on its own source mailbox, not on the one
    // whose readers changed.
    for (BusMailbox& box : mailboxes_) {
        // Taking the lock orders the bump before a waiter's next look at it.
        { std::lock_guard guard(box.lock); }
        box.changed.notify_all();
    }
}

void CMessageBus::WaitForMessage(std::int32_t mailbox, int maxWaitMs,
                                 const std::atomic<bool>& keepRunning) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return;
    }
    // Runs with the lock held, and first before any sleep, so a message already queued returns at
    // once. The caller is not told why it woke and has to try Pop and check its flag.
    auto woken = [&] { return !box->messages.empty() || !keepRunning.load(); };
    std::unique_lock guard(box->lock);
    if (maxWaitMs < 0) {
        box->changed.wait(guard, woken);
    } else {
        box->changed.wait_for(guard, std::chrono::milliseconds(maxWaitMs), woken);
    }
}

void CMessageBus::WakeReader(std::int32_t mailbox) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return;
    }
    { std::lock_guard guard(box->lock); }
    // Passing through the lock first means the reader is either asleep, and gets this call, or has
    // yet to test its flag. Without that, the wake-up could fall between its test and its sleep.
    box->changed.notify_all();
}

void CMessageBus::SetWaitHook(WaitHook hook) {
    std::lock_guard guard(hook_lock_);
    wait_hook_ = std::move(hook);
}

std::size_t CMessageBus::QueuedCount(std::int32_t mailbox) {
    BusMailbox* box = MailboxFor(mailbox);
    if (box == nullptr) {
        return 0;
    }
    std::lock_guard guard(box->lock);
    return box->messages.size();
}

CMessageBus& GetMessageBus() {
    // Built on the first call; C++ makes other threads wait until that is finished.
    static CMessageBus bus;
    return bus;
}
