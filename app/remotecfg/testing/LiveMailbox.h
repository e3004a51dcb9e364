/*
 * Plays the live worker on the process-wide bus with one thread of its own. Start registers the
 * mailbox's reader and runs Serve, which records each request under the lock and then replies with
 * the value last set by Answer; the test's thread collects the records with Take. A started
 * mailbox must be stopped before it is destroyed, because destroying a joinable std::thread ends
 * the program.
 */
#pragma once

// The live worker's mailbox as an area editor's preview sees it, for tests that stop the
// frame fixture's live worker: every request recorded and answered as the test says
// (whether the channel is shown, what an open answers).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/BusTypes.h"
#include "core/MessageBus.h"

namespace remotecfg_test {

class LiveMailbox {
public:
    struct Request {
        std::int32_t type = 0;
        std::int32_t first = 0;  // device id (shown) or channel key (open, close)
        std::int32_t streamKind = -1;
        std::uint16_t window = 0;
        bool operator==(const Request&) const = default;
    };

    void Start() {
        running_ = true;
        GetMessageBus().AddReader(MAILBOX_LIVE);
        thread_ = std::thread([this] { Serve(); });
    }
    void Stop() {
        // The flag is cleared before the wake, so the woken loop sees it and ends; the reader is
        // removed only once the thread has joined.
        running_ = false;
        GetMessageBus().WakeReader(MAILBOX_LIVE);
        thread_.join();
        GetMessageBus().RemoveReader(MAILBOX_LIVE);
    }
    void Answer(std::int32_t shown, std::int32_t open) {
        shown_ = shown;
        open_ = open;
    }
    std::vector<Request> Take() {
        std::lock_guard guard(lock_);
        // Empties the list as it returns it, so each call gives the requests since the last one.
        return std::exchange(requests_, {});
    }

private:
    void Serve() {
        while (running_) {
            GetMessageBus().WaitForMessage(MAILBOX_LIVE, 100, running_);
            BusMessage message;
            message.target = MAILBOX_LIVE;
            while (GetMessageBus().Pop(message)) {
                Request request;
                request.type = message.Type();
                // Data too short for a field leaves that field at its default: 0, -1 or 0.
                if (message.DataLength() >= 4) {
                    std::memcpy(&request.first, message.Data(), 4);
                }
                if (request.type != BUS_CHANNEL_SHOWN && message.DataLength() >= 12) {
                    std::memcpy(&request.streamKind, message.Data() + 4, 4);
                    std::memcpy(&request.window, message.Data() + 8, 2);
                }
                {
                    // Recorded before the reply, so a sender that has its answer will find the
                    // request with Take.
                    std::lock_guard guard(lock_);
                    requests_.push_back(request);
                }
                const std::int32_t answer = request.type == BUS_CHANNEL_SHOWN ? shown_.load()
                                            : request.type == BUS_LIVE_OPEN   ? open_.load()
                                                                              : 0;
                GetMessageBus().Reply(message, &answer, sizeof(answer));
                GetMessageBus().FreeMessage(message);
                // The freed message is replaced by a fresh one, with its target set again for the
                // next Pop.
                message = BusMessage{};
                message.target = MAILBOX_LIVE;
            }
        }
    }

    std::atomic<bool> running_{false};
    std::atomic<std::int32_t> shown_{0};
    std::atomic<std::int32_t> open_{0};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Request> requests_;
};

}  // namespace remotecfg_test
