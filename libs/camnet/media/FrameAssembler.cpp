/*
 * Joins media packets into whole frames, puts datagrams back in sequence order and measures the
 * received bit rate. The three classes share no state, so a receiver can pass the datagrams the
 * ordering class lets go on to the assembler and count bytes beside them. The assembler collects
 * one frame at a time in one fixed buffer, so a completed frame must be used and cleared before
 * the next packet is added. No class here takes a lock: each object needs its calls made one at a
 * time.
 */
#include "camnet/media/FrameAssembler.h"

#include <cstring>
#include <ctime>
#include <limits>

namespace halvo {

using namespace camproto;

FrameAssembler::FrameAssembler() : frame_(new std::uint8_t[kMaxFrameBytes]) {}

// The frame id and length stay, since with started_ false the next packet brings its own.
// FrameSize() is 0 from here on, so it must be read before clearing.
void FrameAssembler::Clear() {
    position_ = 0;
    collected_ = 0;
    started_ = false;
}

// The announced length leaves out the frame header, so a frame announcing 3000 bytes is complete
// at 3000 plus kFrameHeaderBytes collected. One that overshoots through a repeated packet stays
// Partial.
FrameAssembler::Outcome FrameAssembler::Complete() const {
    return started_ && collected_ == frameLength_ + kFrameHeaderBytes ? Outcome::Complete
                                                                      : Outcome::Partial;
}

FrameAssembler::Outcome FrameAssembler::AddSingle(const CameraPacketHeader& header,
                                                  const std::uint8_t* payload,
                                                  std::size_t received) {
    if (header.payloadLength > kMaxFrameBytes || received != header.payloadLength) {
        return Outcome::Dropped;
    }
    // The packet replaces whatever was being collected; the frame id stays.
    if (payload != frame_.get()) {
        // The payload may overlap the frame buffer, which memcpy does not allow.
        std::memmove(frame_.get(), payload, received);
    }
    frameLength_ = header.frameLength;
    collected_ = received;
    started_ = true;
    Outcome outcome = Complete();
    if (outcome != Outcome::Complete) {
        Clear();
        return Outcome::Dropped;
    }
    return outcome;
}

FrameAssembler::Outcome FrameAssembler::AddPacket(const CameraPacketHeader& header,
                                                  const std::uint8_t* payload,
                                                  std::size_t received) {
    // The sum is taken in 64 bits because a length near the 32-bit limit would wrap to a small one
    // and pass. A packet refused here leaves the collected frame untouched.
    if (header.payloadLength > kMaxPacketPayloadBytes || received != header.payloadLength ||
        std::uint64_t{header.frameLength} + kFrameHeaderBytes > kMaxFrameBytes) {
        return Outcome::Dropped;
    }
    if (!started_ || header.frameId != frameId_) {
        // The first packet, or one of another frame: the frame collected so far is lost.
        frameId_ = header.frameId;
        frameLength_ = header.frameLength;
        position_ = 0;
        collected_ = 0;
        started_ = true;
    }
    // Repeats can carry a frame past its announced length, so the room is checked for each packet;
    // one ending exactly at the limit still fits.
    if (position_ + received > kMaxFrameBytes) {
        Clear();
        return Outcome::Dropped;
    }
    std::memcpy(frame_.get() + position_, payload, received);
    position_ += received;
    collected_ += received;
    return Complete();
}

FrameAssembler::Outcome FrameAssembler::AddDatagram(const std::uint8_t* datagram,
                                                    std::size_t size) {
    if (size < kPacketHeaderBytes || size > kMaxDatagramBytes) {
        return Outcome::Dropped;
    }
    CameraPacketHeader header = DecodePacketHeader(datagram);
    return AddPacket(header, datagram + kPacketHeaderBytes, size - kPacketHeaderBytes);
}

DatagramOrder::DatagramOrder(std::size_t window) : held_(window == 0 ? 1 : window) {}

void DatagramOrder::Clear() {
    for (Held& held : held_) {
        held.used = false;
    }
    started_ = false;
    unnumbered_ = false;
    next_ = 0;
    last_ = 0;
}

void DatagramOrder::Step(const Sink& sink) {
    Held& held = SlotOf(next_);
    if (held.used && held.sequence == next_) {
        held.used = false;
        sink(held.bytes.data(), held.bytes.size());
    }
    ++next_;
}

void DatagramOrder::Add(std::uint32_t sequence, const std::uint8_t* datagram, std::size_t size,
                        const Sink& sink) {
    const auto window = static_cast<std::int64_t>(held_.size());
    if (unnumbered_) {
        sink(datagram, size);
        return;
    }
    // last_ also follows datagrams dropped as late. Held ones lie fewer than `window` places from
    // next_, so that many steps empty the slots.
    if (started_ && sequence == last_) {
        unnumbered_ = true;
        for (std::int64_t i = 0; i < window; ++i) {
            Step(sink);  // what is held goes on first
        }
        sink(datagram, size);
        return;
    }
    last_ = sequence;
    if (!started_) {
        started_ = true;
        next_ = sequence;
    }
    // The distance in wrapping arithmetic: negative is behind the next expected one.
    std::int64_t ahead = static_cast<std::int32_t>(sequence - next_);
    // With 0xFFFFFFFF expected, 1 is 2 ahead; with 10 expected, 9 gives -1 and is too late to go
    // out in order.
    if (ahead < 0) {
        return;
    }
    if (ahead >= 2 * window) {
        // Far ahead: what is held goes on in order, and the stream restarts here.
        for (std::int64_t i = 0; i < window; ++i) {
            Step(sink);
        }
        next_ = sequence;
        ahead = 0;
    }
    // With window 8 and 10 expected, 19 is 9 ahead: two steps pass 10 and 11, then 12 is expected
    // and 19 fits, 7 ahead.
    while (ahead >= window) {
        Step(sink);  // the oldest missing one is given up
        --ahead;
    }
    Held& slot = SlotOf(sequence);
    if (slot.used && slot.sequence == sequence) {
        return;  // a repeat
    }
    slot.used = true;
    slot.sequence = sequence;
    slot.bytes.assign(datagram, datagram + size);
    // With 10 expected and 11 held, the arrival of 10 releases both and 12 is expected next.
    while (SlotOf(next_).used && SlotOf(next_).sequence == next_) {
        Step(sink);
    }
}

namespace {

int LocalSecond() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec;
}

}  // namespace

BitRateCounter::BitRateCounter(SecondsClock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = LocalSecond;
    }
}

void BitRateCounter::Reset() {
    rate_ = 0;
    open_ = false;
    second_ = 0;
    bytes_ = 0;
}

// The packet that closes a second is counted into it, and the next one opens a new second. 1000
// and 500 bytes in second 10, then 500 in second 11, give (1500 + 500) * 8 = 16000. While no
// packets come, Rate() keeps its last value.
void BitRateCounter::Count(std::size_t bytes) {
    int now = clock_();
    if (!open_) {
        second_ = now;
        open_ = true;
    }
    if (now == second_) {
        bytes_ += bytes;
        return;
    }
    std::uint64_t bits = (bytes_ + bytes) * 8;
    rate_ = bits > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                ? std::numeric_limits<std::int32_t>::max()
                : static_cast<std::int32_t>(bits);
    bytes_ = 0;
    open_ = false;
}

}  // namespace halvo
