#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The one little-endian reader and writer of every record that crosses the wire or a file.
// The reader never reads past its buffer: a short read sets the failed flag and yields zeros,
// so a parser checks `ok()` once at the end instead of after every field.

namespace corvane {

class WireWriter {
public:
    explicit WireWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void U8(std::uint8_t value) { out_.push_back(value); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void U64(std::uint64_t value) {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }
    void Zeros(std::size_t size) { out_.insert(out_.end(), size, 0); }
    // A NUL-padded text field of exactly `size` bytes; the text is cut to size - 1 bytes.
    void Text(const std::string& text, std::size_t size) {
        if (size == 0) {
            return;
        }
        std::size_t used = text.size() < size - 1 ? text.size() : size - 1;
        Bytes(text.data(), used);
        Zeros(size - used);
    }

private:
    std::vector<std::uint8_t>& out_;
};

class WireReader {
public:
    WireReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? size_ - position_ : 0; }
    const std::uint8_t* current() const { return data_ + position_; }

    std::uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        return data_[position_++];
    }
    std::uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | (static_cast<std::uint16_t>(U8()) << 8));
    }
    std::uint32_t U32() {
        if (!Need(4)) {
            return 0;
        }
        std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }
    std::uint64_t U64() {
        if (!Need(8)) {
            return 0;
        }
        std::uint64_t low = U32();
        return low | (static_cast<std::uint64_t>(U32()) << 32);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    bool Bytes(void* out, std::size_t size) {
        if (!Need(size)) {
            std::memset(out, 0, size);
            return false;
        }
        std::memcpy(out, data_ + position_, size);
        position_ += size;
        return true;
    }
    bool Skip(std::size_t size) {
        if (!Need(size)) {
            return false;
        }
        position_ += size;
        return true;
    }
    // A NUL-padded text field of `size` bytes; the text ends at the first NUL or the field.
    std::string Text(std::size_t size) {
        if (!Need(size)) {
            return {};
        }
        const char* start = reinterpret_cast<const char*>(data_ + position_);
        std::size_t length = strnlen(start, size);
        position_ += size;
        return std::string(start, length);
    }

private:
    bool Need(std::size_t size) {
        if (!ok_ || size > size_ - position_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Little-endian access to a field of a caller's buffer at a fixed offset (config blocks).
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void StoreU32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}
inline void StoreU16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace corvane
