#include "camnet/media/FrameAssembler.h"

#include <cstring>
#include <ctime>
#include <limits>

namespace halvo {

using namespace camproto;

FrameAssembler::FrameAssembler() : frame_(new std::uint8_t[kMaxFrameBytes]) {}

void FrameAssembler::Clear() {
    position_ = 0;
    collected_ = 0;
    started_ = false;
}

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
