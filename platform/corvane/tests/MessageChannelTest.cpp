/*
 * Feeds a MessageChannel through a local socket pair and checks how it turns a byte stream into
 * messages. Most tests write raw bytes at one end, built from Header() and Concat(), so that they
 * can send headers and cuts a proper sender would not produce. The rest cover the header's byte
 * layout, joining of fragments, limits of size and time, read-ahead, and the number of system
 * calls a waiting reader makes. Streams too long for the socket's buffer are written from a second
 * thread while the test thread receives.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "TestWait.h"
#include "camproto/CameraProtocol.h"
#include "corvane/ByteOrder.h"
#include "corvane/MessageChannel.h"

using namespace corvane;

namespace {

// A channel under test on one end and a bare descriptor on the other, through which a test sends
// whatever bytes it likes. Only the bare end is closed here by hand.
struct Pair {
    Pair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        reader = std::make_unique<MessageChannel>(fds[0]);
        writer = fds[1];
    }
    ~Pair() {
        if (writer >= 0) {
            close(writer);
        }
    }
    // Meant for short input: it writes from the calling thread, so anything the socket cannot
    // buffer would block with nobody reading.
    void Write(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseWriter() {
        close(writer);
        // Marks the descriptor as closed so that the destructor does not close the same number
        // again, which by then may belong to another file.
        writer = -1;
    }
    std::unique_ptr<MessageChannel> reader;
    int writer = -1;
};

// Encodes whatever it is given without checking it, so tests can build invalid headers too. The
// fixed default sequence makes fragments from separate calls belong to the same message; tests
// about mixing pass their own.
std::vector<std::uint8_t> Header(std::uint16_t command, std::uint32_t length,
                                 std::uint8_t flags = 0, std::uint16_t reserved = 0,
                                 std::uint32_t sequence = 7) {
    RecMsgHeader header{};
    header.command = command;
    header.payloadLength = length;
    header.flags = flags;
    header.reserved = reserved;
    header.sequence = sequence;
    std::vector<std::uint8_t> out(kRecHeaderBytes);
    EncodeHeader(header, out.data());
    return out;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

TEST(RecorderHeader, EncodesLittleEndianFieldsAtTheirOffsets) {
    RecMsgHeader header{};
    header.command = 0xC103;
    header.subId = 0x0201;
    // 131072, the largest payload one header may announce, so the CheckHeader call below also
    // shows that the limit itself is accepted.
    header.payloadLength = 0x00020000;
    header.result = 5;
    header.flags = kRecFlagMore;
    header.sequence = 0xA1B2C3D4;
    std::uint8_t raw[16];
    EncodeHeader(header, raw);
    // The low byte comes first in each field: command 0xC103 is stored as 03 C1, and the sequence
    // ends the header as D4 C3 B2 A1.
    const std::uint8_t expected[16] = {0x03, 0xC1, 0x01, 0x02, 0x00, 0x00, 0x02, 0x00,
                                       5,    1,    0,    0,    0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::memcmp(raw, expected, 16), 0);
    RecMsgHeader back = DecodeHeader(raw);
    EXPECT_EQ(back.command, header.command);
    EXPECT_EQ(back.sequence, header.sequence);
    EXPECT_EQ(CheckHeader(back), nullptr);
    // It is the camera protocol's header; the recorder's fields fill its reserved bytes.
    camproto::CameraMsgHeader camera = camproto::DecodeHeader(raw);
    EXPECT_EQ(camera.command, header.command);
    EXPECT_EQ(camera.subId, header.subId);
    EXPECT_EQ(camera.payloadLength, header.payloadLength);
    EXPECT_EQ(camera.result, header.result);
    // The camera's reserved bytes begin right after the result, at offset 9: index 0 falls on the
    // recorder's flags and index 6 on offset 15, the top byte of the sequence.
    EXPECT_EQ(camera.reserved[0], kRecFlagMore);
    EXPECT_EQ(camera.reserved[6], 0xA1);
}

TEST(MessageChannel, LongMessageTravelsAsFragmentsAndIsJoined) {
    Pair pair;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    MessageChannel sender(fds[0]);
    MessageChannel receiver(fds[1]);
    // More than two full payloads: 300000 bytes travel as 131072, 131072 and 37856.
    std::vector<std::uint8_t> payload(300000);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Sent from its own thread, because Send can block on a full socket buffer until the receiver
    // below starts to read.
    std::thread writer([&] {
        EXPECT_TRUE(sender.Send(REC_DATA_FRAME, 3, 42, 0, payload.data(), payload.size()));
    });
    RecMessage message;
    std::string error;
    ASSERT_EQ(receiver.Receive(message, 2000, kRecMaxMessageBytes, &error), IoStatus::Ok) << error;
    writer.join();
    EXPECT_EQ(message.header.command, REC_DATA_FRAME);
    EXPECT_EQ(message.header.subId, 3);
    EXPECT_EQ(message.header.sequence, 42u);
    EXPECT_EQ(message.payload, payload);
    // One byte above the message limit is refused by the sender itself.
    EXPECT_FALSE(sender.Send(REC_DATA_FRAME, 0, 1, 0, payload.data(), kRecMaxMessageBytes + 1));
}

TEST(MessageChannel, EmptyPayloadIsExactlyTheHeader) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    MessageChannel sender(fds[0]);
    ASSERT_TRUE(sender.Send(REC_CMD_HEARTBEAT, 9, 0, {}));
    // Twice the size of a header, so a read of exactly 16 shows that nothing follows the header.
    std::uint8_t raw[32];
    ASSERT_EQ(read(fds[1], raw, sizeof(raw)), 16);
    EXPECT_EQ(DecodeHeader(raw).payloadLength, 0u);
    close(fds[1]);
}

// One input for the table below. `closeAfter` tells a peer that hangs up from one that merely goes
// silent, which lead to different results.
struct BadInput {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool closeAfter;
    IoStatus expected;
};

TEST(MessageChannel, BadInputClosesCleanly) {
    std::vector<std::uint8_t> body(100, 0xAB);
    // The place where input stops decides the outcome. Between messages, silence is a Timeout and
    // a close is Closed; inside a header or payload, both are an Error. Malformed is for bytes
    // that break the protocol's rules.
    const BadInput cases[] = {
        {"payload above 131072", Header(REC_CMD_LOGIN, kRecMaxPayloadBytes + 1), false,
         IoStatus::Malformed},
        {"huge length", Header(REC_CMD_LOGIN, 0xFFFFFFFF), false, IoStatus::Malformed},
        {"unknown flag", Header(REC_CMD_LOGIN, 0, 0x80), false, IoStatus::Malformed},
        {"reserved bytes", Header(REC_CMD_LOGIN, 0, 0, 1), false, IoStatus::Malformed},
        {"camera command", Header(0xA001, 0), false, IoStatus::Malformed},
        {"fragment of another command",
         Concat({Header(REC_CMD_GET_CONFIG, 100, kRecFlagMore), body,
                 Header(REC_CMD_SET_CONFIG, 100), body}),
         false, IoStatus::Malformed},
        {"fragment of another sequence",
         Concat({Header(REC_CMD_GET_CONFIG, 100, kRecFlagMore, 0, 1), body,
                 Header(REC_CMD_GET_CONFIG, 100, 0, 0, 2), body}),
         false, IoStatus::Malformed},
        {"header cut short", std::vector<std::uint8_t>(10, 0), true, IoStatus::Error},
        {"payload cut short", Concat({Header(REC_CMD_LOGIN, 100), std::vector<std::uint8_t>(40)}),
         true, IoStatus::Error},
        {"closed between messages", {}, true, IoStatus::Closed},
        {"nothing sent", {}, false, IoStatus::Timeout},
        {"stalled inside a message",
         Concat({Header(REC_CMD_LOGIN, 100), std::vector<std::uint8_t>(4)}), false,
         IoStatus::Error},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh pair for each case, as a connection that has failed cannot serve the next one.
        Pair pair;
        if (!test.bytes.empty()) {
            pair.Write(test.bytes);
        }
        if (test.closeAfter) {
            pair.CloseWriter();
        }
        RecMessage message;
        std::string error;
        EXPECT_EQ(pair.reader->Receive(message, 100, kRecMaxMessageBytes, &error), test.expected);
        // Running out of time before a message begins is no failure, so that is the one case where
        // no error text is demanded; even an orderly close must give one.
        if (test.expected != IoStatus::Timeout) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// One byte at a time, each well inside the idle wait: the message as a whole is late, and
// that loses the connection instead of holding the reader for ever.
TEST(MessageChannel, TrickledMessageFailsAtItsDeadline) {
    Pair pair;
    // 116 bytes at 20 ms each take over 2.3 s. Every gap is far below the idle wait of 200 ms, so
    // it is the limit of 300 ms for the whole message that has to end the receive.
    std::vector<std::uint8_t> bytes =
        Concat({Header(REC_CMD_LOGIN, 100), std::vector<std::uint8_t>(100, 1)});
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (std::uint8_t byte : bytes) {
            // Ends the thread early once the test has its result, so the join does not have to
            // wait for the remaining bytes.
            if (stop || write(pair.writer, &byte, 1) != 1) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    RecMessage message;
    std::string error;
    EXPECT_EQ(pair.reader->Receive(message, 200, kRecMaxMessageBytes, &error, 300),
              IoStatus::Error);
    EXPECT_NE(error.find("not complete"), std::string::npos) << error;
    stop = true;
    trickle.join();
}

TEST(MessageChannel, JoinedMessageAboveTheCallersLimitIsRefused) {
    Pair pair;
    std::vector<std::uint8_t> chunk(1000, 1);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 5; ++i) {
        // Every fragment announces another, so the message never completes. The sum passes the
        // limit of 4500 at the fifth fragment, 5000 after 4000, and the refusal must come without
        // waiting for an end.
        auto header = Header(REC_DATA_FRAME, 1000, kRecFlagMore);
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    pair.Write(bytes);
    RecMessage message;
    std::string error;
    EXPECT_EQ(pair.reader->Receive(message, 500, 4500, &error), IoStatus::Malformed);
    EXPECT_NE(error.find("longer"), std::string::npos);
}

// The reader takes whatever each read gives: messages of every size, whole or in fragments,
// cut anywhere by the stream, come out whole and in order, in place or joined.
TEST(MessageChannel, StreamCutAnywhereGivesEveryMessageInOrder) {
    Pair pair;
    // Fixed seeds, here and for the cuts, give the same payloads and the same piece lengths in
    // every run.
    std::mt19937 random(11);
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::uint8_t> stream;
    // Sizes around the 16 bytes of a header and around the payload limit, where a message starts
    // to need a second fragment.
    const std::size_t sizes[] = {0,
                                 1,
                                 15,
                                 16,
                                 17,
                                 4000,
                                 kRecMaxPayloadBytes - 1,
                                 kRecMaxPayloadBytes,
                                 kRecMaxPayloadBytes + 1,
                                 3 * kRecMaxPayloadBytes};
    for (int round = 0; round < 6; ++round) {
        for (std::size_t size : sizes) {
            std::vector<std::uint8_t> payload(size);
            for (auto& byte : payload) {
                byte = static_cast<std::uint8_t>(random());
            }
            const auto sequence = static_cast<std::uint32_t>(payloads.size());
            // The loop tests for the end at the bottom, so an empty payload still produces its one
            // header. A payload one byte above the limit gives a full fragment with the flag set
            // and then one of a single byte without it.
            for (std::size_t offset = 0;;) {
                const std::size_t chunk = std::min<std::size_t>(size - offset, kRecMaxPayloadBytes);
                const bool more = offset + chunk < size;
                auto header = Header(REC_DATA_FRAME, static_cast<std::uint32_t>(chunk),
                                     more ? kRecFlagMore : 0, 0, sequence);
                stream.insert(stream.end(), header.begin(), header.end());
                stream.insert(stream.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
                              payload.begin() + static_cast<std::ptrdiff_t>(offset + chunk));
                offset += chunk;
                if (!more) {
                    break;
                }
            }
            payloads.push_back(std::move(payload));
        }
    }
    // The stream is over 4.7 million bytes, far more than a socket holds, so writing and receiving
    // have to run side by side.
    std::thread writer([&] {
        std::mt19937 cuts(5);
        for (std::size_t offset = 0; offset < stream.size();) {
            // Pieces of 1 to 70000 bytes, chosen without regard to where headers and payloads
            // begin.
            const std::size_t piece =
                std::min<std::size_t>(stream.size() - offset, 1 + cuts() % 70000);
            if (write(pair.writer, stream.data() + offset, piece) != static_cast<ssize_t>(piece)) {
                return;
            }
            offset += piece;
        }
    });
    for (std::size_t index = 0; index < payloads.size(); ++index) {
        SCOPED_TRACE(index);
        std::string error;
        // Takes turns between the two ways of receiving on one channel, so they have to share what
        // was read ahead. With ten sizes in a round, a size meets the same call each time: 0, 15,
        // 17 and the payload limit minus and plus one go to ReceiveView.
        if (index % 2 == 0) {
            RecMessageView view;
            ASSERT_EQ(pair.reader->ReceiveView(view, 2000, kRecMaxMessageBytes, &error),
                      IoStatus::Ok)
                << error;
            EXPECT_EQ(view.header.sequence, index);
            ASSERT_EQ(view.size, payloads[index].size());
            // The size is tested first so that memcmp is not handed the pointer of an empty view.
            EXPECT_EQ(
                view.size == 0 || std::memcmp(view.payload, payloads[index].data(), view.size) == 0,
                true);
        } else {
            RecMessage message;
            ASSERT_EQ(pair.reader->Receive(message, 2000, kRecMaxMessageBytes, &error),
                      IoStatus::Ok)
                << error;
            EXPECT_EQ(message.header.sequence, index);
            EXPECT_EQ(message.payload, payloads[index]);
        }
    }
    writer.join();
}

// Three messages (one in two fragments) written in two pieces, cut at every byte.
TEST(MessageChannel, EveryCutOfTheStreamGivesTheSameMessages) {
    std::vector<std::uint8_t> body(40);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(i + 1);
    }
    const std::vector<std::uint8_t> half(body.begin(), body.begin() + 20);
    const std::vector<std::uint8_t> rest(body.begin() + 20, body.end());
    // Four headers of 16 bytes and 80 bytes of payload make 144 bytes, so the loop tries 145 cuts,
    // counting the two at the ends where one piece is empty.
    const auto stream =
        Concat({Header(REC_DATA_FRAME, 40, 0, 0, 1), body, Header(REC_CMD_HEARTBEAT, 0, 0, 0, 2),
                Header(REC_DATA_FRAME, 20, kRecFlagMore, 0, 3), half,
                Header(REC_DATA_FRAME, 20, 0, 0, 3), rest});
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Pair pair;
        std::thread writer([&] {
            ASSERT_EQ(write(pair.writer, stream.data(), cut), static_cast<ssize_t>(cut));
            // Gives the reader a chance to take the first piece alone; without the pause both
            // pieces would often arrive as one.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(write(pair.writer, stream.data() + cut, stream.size() - cut),
                      static_cast<ssize_t>(stream.size() - cut));
        });
        RecMessage message;
        std::string error;
        const std::pair<std::uint32_t, std::vector<std::uint8_t>> expected[] = {
            {1, body}, {2, {}}, {3, body}};
        for (const auto& [sequence, payload] : expected) {
            ASSERT_EQ(pair.reader->Receive(message, 2000, kRecMaxMessageBytes, &error),
                      IoStatus::Ok)
                << error;
            EXPECT_EQ(message.header.sequence, sequence);
            EXPECT_EQ(message.payload, payload);
        }
        writer.join();
    }
}

// A message read ahead with the one before it is waiting in the channel, not in the socket:
// a wait for input must see it.
TEST(MessageChannel, MessageReadAheadCountsAsInput) {
    Pair pair;
    // Both messages go out in one write, so the channel's first read can pick up the second along
    // with the first.
    pair.Write(
        Concat({Header(REC_CMD_HEARTBEAT, 0, 0, 0, 1), Header(REC_CMD_HEARTBEAT, 0, 0, 0, 2)}));
    RecMessage message;
    std::string error;
    ASSERT_EQ(pair.reader->Receive(message, 500, kRecMaxMessageBytes, &error), IoStatus::Ok);
    EXPECT_EQ(message.header.sequence, 1u);
    // A wait of 0 just asks. If the second message already sits in the channel's buffer, the
    // socket is empty, and looking there alone would answer no.
    EXPECT_TRUE(pair.reader->WaitReadable(0));
    ASSERT_EQ(pair.reader->Receive(message, 500, kRecMaxMessageBytes, &error), IoStatus::Ok);
    EXPECT_EQ(message.header.sequence, 2u);
    EXPECT_FALSE(pair.reader->WaitReadable(0));
}

// Whether thread `tid` of this process sleeps in the kernel now.
bool Sleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses in this file and may itself contain spaces or a
    // closing one, so the search starts from the end. The state letter follows two places later, S
    // for an interruptible sleep. A thread that is gone gives empty text and the answer false.
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// A receiving thread that waits in the channel before anything is sent to it.
struct WaitingReader {
    explicit WaitingReader(MessageChannel& channel, int messages, int idleMs = 10000)
        : thread([&, messages, idleMs] {
              tid = static_cast<pid_t>(syscall(SYS_gettid));
              for (int i = 0; i < messages; ++i) {
                  RecMessageView view;
                  std::string why;
                  statuses.push_back(channel.ReceiveView(view, idleMs, kRecMaxMessageBytes, &why));
                  // Raised after the status is stored, so a test that has seen the count may read
                  // that many entries of `statuses`. Failed receives count as well, since the loop
                  // does not stop at them.
                  received = i + 1;
              }
          }) {}
    // The join waits for all the receives to return. A reader has to be declared after the channel
    // it uses, so that it ends first.
    ~WaitingReader() { thread.join(); }
    // Waits until the reader has taken `count` messages and sleeps in its next wait.
    void AwaitAsleepAfter(int count) {
        EXPECT_TRUE(test_wait::Eventually(
            [&] { return received.load() >= count && tid.load() != 0 && Sleeps(tid.load()); },
            30000, 1));
    }
    void AwaitReceived(int count) {
        EXPECT_TRUE(test_wait::Eventually([&] { return received.load() >= count; }, 60000, 1));
    }
    std::atomic<pid_t> tid{0};
    std::atomic<int> received{0};
    std::vector<IoStatus> statuses;
    // Declared last on purpose: members are set up in this order, and the thread writes to the
    // others as soon as it starts.
    std::thread thread;
};

// A message that finds its reader waiting costs the reader one system call: the read that
// waits takes it whole, with no read that finds nothing and no separate wait before it.
TEST(MessageChannel, MessageFindingItsReaderWaitingTakesOneCall) {
    Pair pair;
    constexpr int kMessages = 20;
    const std::vector<std::uint8_t> message =
        Concat({Header(REC_DATA_FRAME, 3000), std::vector<std::uint8_t>(3000, 5)});
    {
        // The inner block joins the reader before the channel's call count is looked at.
        WaitingReader reader(*pair.reader, kMessages);
        for (int i = 0; i < kMessages; ++i) {
            // Sends a message only when the reader has taken the previous ones and is asleep
            // again. Otherwise two messages could be picked up by one read, or a message could be
            // there before the wait, and the count would mean nothing.
            reader.AwaitAsleepAfter(i);
            pair.Write(message);
        }
        reader.AwaitReceived(kMessages);
        EXPECT_EQ(reader.statuses, std::vector<IoStatus>(kMessages, IoStatus::Ok));
    }
    EXPECT_EQ(pair.reader->ReceiveCalls(), static_cast<std::uint64_t>(kMessages));
}

// How a wait for a message's first byte ends when none comes: by the idle wait, by a shutdown
// from another thread, or by the peer's close.
TEST(MessageChannel, WaitForAFirstByteEndsAsItsCauseSays) {
    struct Case {
        const char* name;
        int idleMs;
        int action;  // 0 none, 1 shutdown, 2 the peer closes
        IoStatus expected;
    };
    const Case cases[] = {
        {"idle wait runs out", 100, 0, IoStatus::Timeout},
        {"shut down meanwhile", 60000, 1, IoStatus::Error},
        {"peer closes", 60000, 2, IoStatus::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        WaitingReader reader(*pair.reader, 1, c.idleMs);
        // A shutdown or close has to hit a reader that is already asleep. The idle wait of 60 s in
        // those cases keeps a timeout from being mistaken for the cause.
        if (c.action != 0) {
            reader.AwaitAsleepAfter(0);
            if (c.action == 1) {
                pair.reader->Shutdown();
            } else {
                pair.CloseWriter();
            }
        }
        reader.AwaitReceived(1);
        EXPECT_EQ(reader.statuses, std::vector<IoStatus>{c.expected});
    }
}

TEST(WireReader, ShortBufferFailsWithoutReadingPastIt) {
    std::uint8_t data[6] = {1, 0, 0, 0, 2, 0};
    WireReader r(data, sizeof(data));
    EXPECT_EQ(r.U32(), 1u);
    // Two bytes are left after the first number, too few for a second: the read gives 0, and the
    // reader drops the remainder, so remaining() is 0 and not 2.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    char text[4];
    WireReader t(data, 2);
    EXPECT_FALSE(t.Bytes(text, 4));
}
