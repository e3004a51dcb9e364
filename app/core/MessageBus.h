#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

// Mailbox numbers: workers read their own; an answer goes to its request's source, which is
// MAILBOX_UI for every window.
enum : std::int32_t {
    MAILBOX_UI = 0,
    MAILBOX_SEARCH = 2,
    MAILBOX_PLAYBACK = 3,
    MAILBOX_DOWNLOAD = 4,
    MAILBOX_PTZ = 6,
    MAILBOX_LIVE = 7,
    MAILBOX_COUNT = 8,
};

// Correlation of a request posted without waiting: its worker sends no answer.
constexpr std::int32_t BUS_NO_REPLY = -1;

constexpr std::int32_t BUS_PAYLOAD_MARKER = 0x40001;
constexpr std::int32_t BUS_PAYLOAD_HEADER_SIZE = 12;

// The first 12 bytes of every payload.
struct BusPayloadHeader {
    std::int32_t type;
    std::int32_t dataLength;
    std::int32_t marker;
};
static_assert(sizeof(BusPayloadHeader) == BUS_PAYLOAD_HEADER_SIZE);

// The envelope copied into and out of a mailbox. The payload is a heap block of `length`
// bytes starting with a BusPayloadHeader; whoever pops a message owns it and frees it
// with CMessageBus::FreeMessage.
struct BusMessage {
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int32_t correlation = 0;
    std::int32_t parameter = 0;
    std::uint8_t* payload = nullptr;
    std::int32_t length = 0;

    // The request or reply type in the payload's header, 0 without a payload.
    std::int32_t Type() const;
    // The data after the header and its length.
    const std::uint8_t* Data() const;
    std::int32_t DataLength() const;
};

// Copies a `Record` from a message's data at `offset`; false when the data is too short.
template <typename Record>
bool ReadBusRecord(const BusMessage& message, Record& record, std::int32_t offset = 0) {
    if (offset < 0 || message.DataLength() - offset < static_cast<std::int32_t>(sizeof(Record))) {
        return false;
    }
    std::memcpy(&record, message.Data() + offset, sizeof(Record));
    return true;
}

// Eight numbered mailboxes, each a FIFO with its own lock.
class CMessageBus {
public:
    CMessageBus();
    ~CMessageBus();
    CMessageBus(const CMessageBus&) = delete;
    CMessageBus& operator=(const CMessageBus&) = delete;

    bool Init();
    // Frees every queued message; called at shutdown once the workers have stopped.
    void Clear();

    // Appends the record to the mailbox named by its target.
    void Push(const BusMessage& message);
    // Takes the oldest record of the mailbox named by `message.target`; false at once
    // when it is empty (the record is then left unchanged).
    bool Pop(BusMessage& message);

    // Builds {type, length, marker} + a copy of the data and pushes it without waiting.
    // The request is marked BUS_NO_REPLY whatever correlation is passed, so its answer
    // never lingers in mailbox 0 for a later waiter.
    void PostMessageRecord(std::int32_t source, std::int32_t target, std::int32_t correlation,
                           std::int32_t parameter, std::int32_t type, const void* data,
                           std::int32_t dataLength);

    // Pushes the request and waits for its answer in mailbox `source`, which only the calling
    // thread may read: MAILBOX_UI for the windows, a worker's own mailbox on that worker's
    // thread. Each call gets a correlation of its own, so threads waiting at once never take
    // each other's answers. True with the answer's correlation, parameter, payload and length
    // in `answer` (the caller frees it with FreeMessage). False, with no payload, when no
    // worker reads `target` (at once, also when its worker stops during the wait) or when no
    // answer came within the answer deadline or the wait hook's operator gave up: the request
    // is then taken back when its worker has not yet seen it, and a late answer is dropped.
    // A call made while the same thread already waits here (a handler run by the GUI
    // thread's wait) is refused at once, before anything is sent.
    bool SendAndWait(std::int32_t source, std::int32_t target, std::int32_t correlation,
                     std::int32_t parameter, std::int32_t type, const void* data,
                     std::int32_t dataLength, BusMessage& answer);

    // How long SendAndWait waits for an answer. The default is longer than the longest chain
    // of recorder calls that one request makes, also against a recorder that stopped
    // answering (each call ends within its reply time-out, and after three missed
    // heartbeats the SDK fails every call at once).
    static constexpr int kDefaultAnswerDeadlineMs = 120000;
    void SetAnswerDeadlineMs(int milliseconds);
    int AnswerDeadlineMs() const;

    // Frees the payload of a popped or answered message and clears the pointer.
    void FreeMessage(BusMessage& message);

    // A worker's answer to `request`: {request type, dataLength, marker} + data into the
    // request's source mailbox with the request's correlation. Nothing is sent for a request
    // posted without waiting, nor for one whose sender has stopped waiting.
    void Reply(const BusMessage& request, const void* data, std::int32_t dataLength);

    // A worker's loop says that it reads `mailbox` (from its start) and that it no longer
    // does (once its thread has ended). SendAndWait fails at once on a mailbox nobody reads.
    void AddReader(std::int32_t mailbox);
    void RemoveReader(std::int32_t mailbox);
    bool HasReader(std::int32_t mailbox);

    // For a worker's loop: blocks until `mailbox` holds a message, `keepRunning` is false
    // (WakeReader tells it so) or `maxWaitMs` has passed (below 0: no limit).
    void WaitForMessage(std::int32_t mailbox, int maxWaitMs, const std::atomic<bool>& keepRunning);
    // Wakes the reader of `mailbox` out of WaitForMessage; call it after clearing its flag.
    void WakeReader(std::int32_t mailbox);

    // A hook that waits on the GUI thread while keeping it responsive. It is called
    // instead of a plain sleep; it returns NotServed when the calling thread is not one it
    // serves, and otherwise serves window work until `answered()` is true or `maxWaitMs`
    // has passed (Served), or until the operator gave up the wait (GivenUp: the request is
    // then answered as failed and its late answer dropped).
    enum class WaitOutcome { NotServed, Served, GivenUp };
    using WaitHook =
        std::function<WaitOutcome(const std::function<bool()>& answered, int maxWaitMs)>;
    void SetWaitHook(WaitHook hook);

    // Messages queued in a mailbox (for diagnostics and tests).
    std::size_t QueuedCount(std::int32_t mailbox);

    static constexpr int kAnswerPollMs = 40;

private:
    struct BusMailbox {
        std::int32_t number = 0;
        std::mutex lock;  // guards messages, generation, readers and abandoned
        std::condition_variable changed;
        std::deque<BusMessage> messages;
        std::uint64_t generation = 0;  // bumped on every push
        int readers = 0;               // worker loops that read this mailbox
        // Correlations whose sender stopped waiting while the worker had the request: their
        // answers are dropped on arrival.
        std::set<std::int32_t> abandoned;
    };

    BusMailbox* MailboxFor(std::int32_t number);
    static BusMessage BuildMessage(std::int32_t source, std::int32_t target,
                                   std::int32_t correlation, std::int32_t parameter,
                                   std::int32_t type, const void* data, std::int32_t dataLength);
    // Takes the answer of (correlation, type) out of `box`; frees answers of that
    // correlation with another type on the way. Call with box.lock held.
    static bool TakeAnswer(BusMailbox& box, std::int32_t correlation, std::int32_t type,
                           BusMessage& answer);
    // Ends a wait without an answer: takes the request back from `target` when it is still
    // queued there, else marks its answer as one to drop. True when the answer came after
    // all (it is then in `answer`).
    bool GiveUpWait(BusMailbox& box, std::int32_t source, std::int32_t target,
                    std::int32_t correlation, std::int32_t type, BusMessage& answer);
    // Wakes every waiting sender so that it looks at the readers again.
    void NotifyReadersChanged();

    BusMailbox mailboxes_[MAILBOX_COUNT];
    std::mutex correlation_lock_;  // guards next_correlation_
    std::int32_t next_correlation_ = 1;
    std::mutex hook_lock_;  // guards wait_hook_
    WaitHook wait_hook_;
    std::atomic<int> answer_deadline_ms_{kDefaultAnswerDeadlineMs};
    std::atomic<std::uint64_t> readers_changed_{0};  // bumped when a reader comes or goes
};

CMessageBus& GetMessageBus();
