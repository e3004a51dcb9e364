#pragma once

// Simulated recorders logged in through a real device manager, and a message bus of the
// test's own that the worker under test serves.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "RecorderFixture.h"
#include "core/MessageBus.h"

class WorkerFixture : public RecorderFixture {
protected:
    // A recorder on devsim, registered and logged in; its device id.
    std::int32_t AddLoggedInRecorder(const char* name, devsim::RecorderOptions options = {}) {
        int channels = options.channels;
        devsim::RecorderServer& recorder = StartRecorder(std::move(options));
        std::int32_t id = AddRecorder(name, "127.0.0.1", recorder.Port(), channels);
        EXPECT_TRUE(manager_->StartAutoLogin());
        EXPECT_TRUE(WaitForLogin(id)) << name;
        return id;
    }

    // Sends a waited request and returns the answer's data.
    std::vector<std::uint8_t> Send(std::int32_t mailbox, std::int32_t type, const void* data,
                                   std::size_t length, std::int32_t parameter = 0) {
        BusMessage answer;
        EXPECT_TRUE(bus_.SendAndWait(MAILBOX_UI, mailbox, 0, parameter, type, data,
                                     static_cast<std::int32_t>(length), answer));
        EXPECT_EQ(answer.Type(), type);
        std::vector<std::uint8_t> reply(answer.Data(), answer.Data() + answer.DataLength());
        bus_.FreeMessage(answer);
        return reply;
    }

    // The i32 answer of a waited request; -999 when the answer is no i32.
    std::int32_t SendForResult(std::int32_t mailbox, std::int32_t type, const void* data,
                               std::size_t length, std::int32_t parameter = 0) {
        std::vector<std::uint8_t> reply = Send(mailbox, type, data, length, parameter);
        std::int32_t result = -999;
        EXPECT_EQ(reply.size(), sizeof(result));
        if (reply.size() == sizeof(result)) {
            std::memcpy(&result, reply.data(), sizeof(result));
        }
        return result;
    }

    template <typename Item>
    static std::vector<Item> ItemsOf(const std::vector<std::uint8_t>& reply) {
        EXPECT_EQ(reply.size() % sizeof(Item), 0u);
        std::vector<Item> items(reply.size() / sizeof(Item));
        if (!items.empty()) {
            std::memcpy(items.data(), reply.data(), items.size() * sizeof(Item));
        }
        return items;
    }

    CMessageBus bus_;
};
