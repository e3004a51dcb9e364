/*
 * Checks how packets become frames, how the bit rate is counted and how datagrams are put back in
 * sequence, without a network. Assemble plays a table row into a fresh FrameAssembler, as packets
 * or as encoded datagrams, and collects the sizes of the frames reported complete; the cases then
 * compare those sizes. The rate test replaces the clock with a variable, and the order test sends
 * each sequence number as its own content to see what is handed on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camnet/media/FrameAssembler.h"
#include "camproto/CameraProtocol.h"

using halvo::BitRateCounter;
using halvo::FrameAssembler;
using Outcome = FrameAssembler::Outcome;
using namespace camproto;

namespace {

// One packet of a table: frame id, frame length announced, payload bytes carried, the
// length the header announces (-1: as carried), single-packet flag.
struct Pkt {
    std::uint32_t id;
    std::uint32_t frameLength;
    std::size_t carried;
    long announced = -1;
    bool single = false;
};

struct AssemblyCase {
    const char* name;
    std::vector<Pkt> packets;
    std::vector<std::size_t> delivered;  // sizes of the frames delivered, in order
};

// Empties the assembler after each complete frame, having read the size first. A frame that never
// completes leaves no trace in the result, so the tables show losses as missing sizes.
std::vector<std::size_t> Assemble(const std::vector<Pkt>& packets, bool datagrams) {
    FrameAssembler assembler;
    std::vector<std::size_t> delivered;
    for (const Pkt& p : packets) {
        CameraPacketHeader header;
        header.frameId = p.id;
        header.frameLength = p.frameLength;
        // By default the header tells the truth. A row such as {1, 1368, 100, 1400} carries 100
        // bytes but announces 1400.
        header.payloadLength = static_cast<std::uint32_t>(
            p.announced < 0 ? static_cast<long>(p.carried) : p.announced);
        header.singlePacket = p.single ? 1 : 0;
        Outcome outcome;
        if (datagrams) {
            // Header and payload share one buffer here, and the assembler has to decode the header
            // itself, unlike in the other branch, where it gets the decoded header.
            std::vector<std::uint8_t> datagram(kPacketHeaderBytes + p.carried, 0x5A);
            EncodePacketHeader(header, datagram.data());
            outcome = assembler.AddDatagram(datagram.data(), datagram.size());
        } else {
            // Exactly as many bytes as carried, so that the address sanitizer sees any read
            // past them.
            std::vector<std::uint8_t> payload(p.carried, 0x5A);
            outcome = p.single ? assembler.AddSingle(header, payload.data(), payload.size())
                               : assembler.AddPacket(header, payload.data(), payload.size());
        }
        if (outcome == Outcome::Complete) {
            delivered.push_back(assembler.FrameSize());
            assembler.Clear();
        }
    }
    return delivered;
}

class Assembly : public ::testing::TestWithParam<AssemblyCase> {};

}  // namespace

TEST_P(Assembly, DeliversOnlyWholeFrames) {
    const AssemblyCase& c = GetParam();
    // Cases without a single-packet frame run both ways and must deliver the same sizes; the
    // others go through the packet calls alone.
    bool hasSingle = false;
    for (const Pkt& p : c.packets) {
        hasSingle = hasSingle || p.single;
    }
    EXPECT_EQ(Assemble(c.packets, false), c.delivered) << "packets";
    if (!hasSingle) {
        EXPECT_EQ(Assemble(c.packets, true), c.delivered) << "datagrams";
    }
}

// The announced length leaves out the 32-byte frame header: 2768 + 32 = 2800, exactly two packets
// of 1400. With 2769 a byte is missing and with 2767 there is one too many, so neither frame is
// delivered, but the next one, 8 + 32 = 40, must be. PacketTwice needs 2400 and has 2800 after the
// repeat. Reordered is delivered because 1000 + 1400 still makes 2400: sizes are counted, not
// order. The buffer holds 819200 bytes; announcing 819200 - 31 asks for one more, and so does the
// last single packet.
INSTANTIATE_TEST_SUITE_P(
    Tables, Assembly,
    ::testing::Values(
        AssemblyCase{"ExactLength", {{1, 2768, 1400}, {1, 2768, 1400}}, {2800}},
        AssemblyCase{"OneByteShort", {{1, 2769, 1400}, {1, 2769, 1400}, {2, 8, 40}}, {40}},
        AssemblyCase{"OneByteOver", {{1, 2767, 1400}, {1, 2767, 1400}, {2, 8, 40}}, {40}},
        AssemblyCase{"LastPacketLost", {{1, 2768, 1400}, {2, 2768, 1400}, {2, 2768, 1400}}, {2800}},
        AssemblyCase{
            "PacketTwice", {{1, 2368, 1400}, {1, 2368, 1400}, {1, 2368, 1000}, {2, 8, 40}}, {40}},
        AssemblyCase{"Reordered", {{1, 2368, 1000}, {1, 2368, 1400}}, {2400}},
        AssemblyCase{"NewIdMidFrame", {{1, 2768, 1400}, {7, 968, 1000}}, {1000}},
        AssemblyCase{"SingleMidFrame",
                     {{1, 2768, 1400}, {9, 4968, 5000, -1, true}, {1, 2768, 1400}},
                     {5000}},
        AssemblyCase{"SingleCutShort", {{9, 4968, 4000, 5000, true}, {2, 8, 40}}, {40}},
        AssemblyCase{"PayloadOver1400", {{1, 1369, 1401}, {2, 8, 40}}, {40}},
        AssemblyCase{"AnnouncesMoreThanCarried", {{1, 1368, 100, 1400}, {2, 8, 40}}, {40}},
        AssemblyCase{
            "FramePastBuffer", {{1, 819200 - 31, 1400}, {1, 819200 - 31, 1400}, {2, 8, 40}}, {40}},
        AssemblyCase{"SingleFrameOfWholeBuffer",
                     {{3, 819200 - 32, 819200, -1, true}, {4, 819201 - 32, 819201, -1, true}},
                     {819200}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tables compare sizes only; this compares content. 3000 bytes go in as 1400, 1400 and 200,
// announced as 2968.
TEST(Assembly, FrameBytesArriveInPacketOrder) {
    FrameAssembler assembler;
    std::vector<std::uint8_t> frame(3000);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // The pattern repeats every 256 bytes, and 1400 is no multiple of that, so a packet copied
        // to another packet's place would show up in the comparison.
        frame[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    CameraPacketHeader header;
    header.frameId = 42;
    header.frameLength = static_cast<std::uint32_t>(frame.size() - kFrameHeaderBytes);
    Outcome last = Outcome::Partial;
    for (std::size_t at = 0; at < frame.size(); at += 1400) {
        std::size_t part = std::min<std::size_t>(1400, frame.size() - at);
        header.payloadLength = static_cast<std::uint32_t>(part);
        last = assembler.AddPacket(header, frame.data() + at, part);
    }
    ASSERT_EQ(last, Outcome::Complete);
    // Has to hold before the comparison below, which reads that many bytes from the assembler.
    ASSERT_EQ(assembler.FrameSize(), frame.size());
    EXPECT_EQ(0, std::memcmp(assembler.Frame(), frame.data(), frame.size()));
}

TEST(Assembly, RefusesDatagramsOfImpossibleSize) {
    FrameAssembler assembler;
    // One byte short of a packet header, and below one byte above the largest datagram: the
    // nearest sizes on either side that must be refused.
    std::vector<std::uint8_t> tiny(kPacketHeaderBytes - 1, 0);
    EXPECT_EQ(assembler.AddDatagram(tiny.data(), tiny.size()), Outcome::Dropped);
    std::vector<std::uint8_t> huge(kMaxDatagramBytes + 1, 0);
    EXPECT_EQ(assembler.AddDatagram(huge.data(), huge.size()), Outcome::Dropped);
}

TEST(BitRate, CountsEachSecondWithThePacketThatClosesIt) {
    // Ten packets of 1000 payload bytes a second; the clock reads seconds 5, 6, 7, ...
    int second = 5;
    // The counter takes its time from this variable, so the test moves from second to second
    // without sleeping.
    BitRateCounter counter([&] { return second; });
    std::vector<std::int32_t> rates;
    for (int s = 0; s < 4; ++s) {
        // Each packet counts 1024 bytes with its header. In second 5 ten are counted and no rate
        // exists yet. The first packet of second 6 closes second 5 with 11 packets, 90112 bits;
        // the nine left in second 6 and the first of second 7 make 10, or 81920 bits, and so on.
        for (int i = 0; i < 10; ++i) {
            counter.Count(1000 + kPacketHeaderBytes);
        }
        rates.push_back(counter.Rate());
        // Wraps like the seconds of a minute, where 59 is followed by 0.
        second = (second + 1) % 60;
    }
    // The clock reads 9 by now, so this lone packet closes second 8, again with ten packets
    // counted.
    counter.Count(1024);
    rates.push_back(counter.Rate());
    // No rate before a second closes; then the first second with the packet that closed it.
    EXPECT_EQ(rates, (std::vector<std::int32_t>{0, 11 * 1024 * 8, 10 * 1024 * 8, 10 * 1024 * 8,
                                                10 * 1024 * 8}));
    counter.Reset();
    EXPECT_EQ(counter.Rate(), 0);
}

namespace {

struct OrderCase {
    const char* name;
    std::vector<std::uint32_t> arrivals;  // sequence numbers as the network brings them
    std::vector<std::uint32_t> handedOn;  // as the order lets them go
};

}  // namespace

// In Swapped, 2 has to wait until 1 arrives and then both go on. In RepeatAndLateAreDropped, the
// second 1 and the last 0 come after their turn and vanish, while 3 waits for 2.
TEST(DatagramOrder, HandsDatagramsOnInTheirSequence) {
    // The highest 32-bit number; its successor is 0, so Wrap fails if sequence numbers are
    // compared as plain integers.
    const std::uint32_t top = 0xFFFFFFFFu;
    const std::vector<OrderCase> cases = {
        {"InOrder", {5, 6, 7}, {5, 6, 7}},
        {"Swapped", {0, 2, 1, 3}, {0, 1, 2, 3}},
        {"ReversedInsideTheWindow", {0, 4, 3, 2, 1, 5}, {0, 1, 2, 3, 4, 5}},
        {"RepeatAndLateAreDropped", {0, 1, 3, 1, 2, 0}, {0, 1, 2, 3}},
        // A camera that leaves the field zero: arrival order, as before any numbering.
        {"Unnumbered", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"UnnumberedAfterAHold", {5, 7, 7, 6}, {5, 7, 7, 6}},
        // A gap wider than the window (4) is loss: the held ones go on without it.
        {"LossPastTheWindow", {0, 2, 3, 4, 5, 6}, {0, 2, 3, 4, 5, 6}},
        {"Wrap", {top - 1, top, 1, 0, 2}, {top - 1, top, 0, 1, 2}},
        // Far ahead (a restarted sender): what was held goes first, then the new numbering.
        {"FarJump", {10, 12, 1000, 1001}, {10, 12, 1000, 1001}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case, with a window of 4, so that no held datagram or expected
        // number carries over.
        halvo::DatagramOrder order(4);
        std::vector<std::uint32_t> out;
        for (std::uint32_t sequence : c.arrivals) {
            std::uint8_t datagram[4];
            // The datagram's content is its own sequence number, which lets the callback tell
            // which datagram it was given.
            std::memcpy(datagram, &sequence, sizeof(sequence));
            // One arrival may hand on several datagrams or none, so the output is collected in the
            // callback and compared after the last arrival.
            order.Add(sequence, datagram, sizeof(datagram),
                      [&](const std::uint8_t* data, std::size_t size) {
                          // A failure here leaves just the callback, not the test; the list
                          // compared below then lacks this entry.
                          ASSERT_EQ(size, sizeof(sequence));
                          std::uint32_t got = 0;
                          std::memcpy(&got, data, sizeof(got));
                          out.push_back(got);
                      });
        }
        EXPECT_EQ(out, c.handedOn);
    }
}
