#pragma once

// Joins a camera's media packets into whole frames. Pure: the receive threads feed it the
// packets they read, tests feed it tables. Packets are placed in arrival order (the header
// carries no offset); a frame that lost or repeated a packet never reaches its length and is
// dropped by the first packet of another frame. Nothing is ever written outside the frame
// buffer: a packet over 1400 payload bytes, one that announces more than it carries, or a
// frame past 819200 bytes is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "camproto/CameraProtocol.h"

namespace halvo {

class FrameAssembler {
public:
    FrameAssembler();

    enum class Outcome { Partial, Complete, Dropped };

    // A TCP packet marked single-packet: the whole frame, replacing what was collected.
    // `received` is how many payload bytes arrived (fewer: the packet is given up). The
    // payload may already lie at the start of Buffer().
    Outcome AddSingle(const camproto::CameraPacketHeader& header, const std::uint8_t* payload,
                      std::size_t received);
    // A packet of a multi-packet frame (TCP) or one datagram (UDP, multicast) whose header
    // was decoded; `received` as above.
    Outcome AddPacket(const camproto::CameraPacketHeader& header, const std::uint8_t* payload,
                      std::size_t received);
    // One whole datagram, header included.
    Outcome AddDatagram(const std::uint8_t* datagram, std::size_t size);

    // The completed frame (CameraFrameHeader first); valid until the next Add or Clear.
    const std::uint8_t* Frame() const { return frame_.get(); }
    std::size_t FrameSize() const { return collected_; }
    std::uint8_t FrameType() const {
        return collected_ > camproto::kFrameTypeOffset ? frame_[camproto::kFrameTypeOffset] : 0;
    }
    // The frame buffer (819200 bytes), where a single-packet frame may be read straight in.
    std::uint8_t* Buffer() { return frame_.get(); }
    // Empties the assembly state (after a delivery, a receive error).
    void Clear();

private:
    Outcome Complete() const;

    std::unique_ptr<std::uint8_t[]> frame_;
    std::uint32_t frameId_ = 0;
    std::uint64_t frameLength_ = 0;
    std::size_t position_ = 0;
    std::size_t collected_ = 0;
    bool started_ = false;
};

// Puts the datagrams of a stream back in the order of their sequence field before they are
// joined: one that arrives early waits, up to `window` places ahead of the next expected one;
// a gap wider than the window is taken as loss and skipped. Late ones and repeats are
// dropped; the sequence wraps. A stream whose datagrams repeat a number back to back does not
// number them (a camera that leaves the field zero): from then on they pass in arrival
// order. Pure, like the assembler.
class DatagramOrder {
public:
    using Sink = std::function<void(const std::uint8_t* datagram, std::size_t size)>;
    explicit DatagramOrder(std::size_t window = 8);
    // Takes one datagram and hands on, in order, every datagram it lets go.
    void Add(std::uint32_t sequence, const std::uint8_t* datagram, std::size_t size,
             const Sink& sink);
    void Clear();

private:
    struct Held {
        bool used = false;
        std::uint32_t sequence = 0;
        std::vector<std::uint8_t> bytes;
    };
    Held& SlotOf(std::uint32_t sequence) { return held_[sequence % held_.size()]; }
    // Hands on the expected datagram if held, and moves past it either way.
    void Step(const Sink& sink);

    std::vector<Held> held_;
    bool started_ = false;
    bool unnumbered_ = false;
    std::uint32_t next_ = 0;
    std::uint32_t last_ = 0;  // the sequence of the datagram added last
};

// Bits received in the last counted second: the seconds field (0-59) of the wall clock
// opens a counting second, the first packet in another second closes it and sets the rate.
class BitRateCounter {
public:
    using SecondsClock = std::function<int()>;
    // The default clock reads the local time's seconds field.
    explicit BitRateCounter(SecondsClock clock = {});
    void Count(std::size_t bytes);
    void Reset();
    std::int32_t Rate() const { return rate_; }

private:
    SecondsClock clock_;
    std::int32_t rate_ = 0;
    bool open_ = false;
    int second_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace halvo
