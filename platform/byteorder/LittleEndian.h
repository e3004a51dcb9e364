#pragma once

// Reading and writing file and wire records as little-endian bytes. Records are never
// cast from or to a buffer; each field goes through a reader or writer that checks the
// bounds. A reader or writer that would run past the end stops, fails from then on
// (Ok() is false) and never touches memory outside its buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace le {

inline void StoreU16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void StoreU64(std::uint8_t* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint16_t LoadU16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t LoadU32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

inline std::uint64_t LoadU64(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

// Writes into a fixed buffer, or appends to a vector that grows as needed.
class Writer {
public:
    Writer(void* data, std::size_t size)
        : fixed_(static_cast<std::uint8_t*>(data)), capacity_(data ? size : 0) {}
    explicit Writer(std::vector<std::uint8_t>* grow) : grow_(grow), ok_(grow != nullptr) {}

    bool Ok() const { return ok_; }
    std::size_t Position() const { return position_; }
    // Bytes left in a fixed buffer; growing writers never run out.
    std::size_t Remaining() const { return grow_ ? SIZE_MAX : capacity_ - position_; }

    // Moves to `position` (within what the buffer holds) to patch an earlier field.
    bool Seek(std::size_t position) {
        std::size_t limit = grow_ ? grow_->size() : capacity_;
        if (!ok_ || position > limit) {
            ok_ = false;
            return false;
        }
        position_ = position;
        return true;
    }

    void U8(std::uint8_t value) {
        if (std::uint8_t* out = Reserve(1)) {
            out[0] = value;
        }
    }
    void U16(std::uint16_t value) {
        if (std::uint8_t* out = Reserve(2)) {
            StoreU16(out, value);
        }
    }
    void U32(std::uint32_t value) {
        if (std::uint8_t* out = Reserve(4)) {
            StoreU32(out, value);
        }
    }
    void U64(std::uint64_t value) {
        if (std::uint8_t* out = Reserve(8)) {
            StoreU64(out, value);
        }
    }
    void I8(std::int8_t value) { U8(static_cast<std::uint8_t>(value)); }
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }

    // A fixed-size byte field (text, reserved bytes, nested raw data).
    void Bytes(const void* data, std::size_t count) {
        if (std::uint8_t* out = Reserve(count)) {
            if (count != 0) {
                std::memcpy(out, data, count);
            }
        }
    }
    template <std::size_t N>
    void Bytes(const char (&field)[N]) {
        Bytes(field, N);
    }
    template <std::size_t N>
    void Bytes(const std::uint8_t (&field)[N]) {
        Bytes(field, N);
    }

    // `count` copies of `value` (padding, cleared fields).
    void Fill(std::uint8_t value, std::size_t count) {
        if (std::uint8_t* out = Reserve(count)) {
            if (count != 0) {
                std::memset(out, value, count);
            }
        }
    }
    // A NUL-padded text field of exactly `size` bytes; the text is cut to size - 1 bytes.
    void Text(const std::string& text, std::size_t size) {
        if (size == 0) {
            return;
        }
        std::size_t used = text.size() < size - 1 ? text.size() : size - 1;
        Bytes(text.data(), used);
        Fill(0, size - used);
    }

private:
    std::uint8_t* Reserve(std::size_t count) {
        if (!ok_) {
            return nullptr;
        }
        if (grow_) {
            if (position_ + count > grow_->size()) {
                grow_->resize(position_ + count);
            }
            std::uint8_t* out = grow_->data() + position_;
            position_ += count;
            return out;
        }
        if (count > capacity_ - position_) {
            ok_ = false;
            return nullptr;
        }
        std::uint8_t* out = fixed_ + position_;
        position_ += count;
        return out;
    }

    std::uint8_t* fixed_ = nullptr;
    std::size_t capacity_ = 0;
    std::vector<std::uint8_t>* grow_ = nullptr;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Reads from a buffer it does not own. A read past the end yields zeros (and zero-filled
// byte fields), leaves the position where it was and makes Ok() false for good.
class Reader {
public:
    Reader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}
    explicit Reader(const std::vector<std::uint8_t>& data) : Reader(data.data(), data.size()) {}

    bool Ok() const { return ok_; }
    std::size_t Position() const { return position_; }
    std::size_t Size() const { return size_; }
    std::size_t Remaining() const { return size_ - position_; }

    bool Seek(std::size_t position) {
        if (!ok_ || position > size_) {
            ok_ = false;
            return false;
        }
        position_ = position;
        return true;
    }
    void Skip(std::size_t count) { Take(count); }
    // The unread bytes (null for an empty buffer).
    const std::uint8_t* Current() const { return data_ ? data_ + position_ : nullptr; }

    std::uint8_t U8() {
        const std::uint8_t* in = Take(1);
        return in ? in[0] : 0;
    }
    std::uint16_t U16() {
        const std::uint8_t* in = Take(2);
        return in ? LoadU16(in) : 0;
    }
    std::uint32_t U32() {
        const std::uint8_t* in = Take(4);
        return in ? LoadU32(in) : 0;
    }
    std::uint64_t U64() {
        const std::uint8_t* in = Take(8);
        return in ? LoadU64(in) : 0;
    }
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }

    // Fills `out` with the next `count` bytes, or with zeros when fewer remain.
    bool Bytes(void* out, std::size_t count) {
        if (count == 0) {
            return ok_;
        }
        const std::uint8_t* in = Take(count);
        if (in) {
            std::memcpy(out, in, count);
        } else {
            std::memset(out, 0, count);
        }
        return in != nullptr;
    }
    template <std::size_t N>
    bool Bytes(char (&field)[N]) {
        return Bytes(field, N);
    }
    template <std::size_t N>
    bool Bytes(std::uint8_t (&field)[N]) {
        return Bytes(field, N);
    }
    // A NUL-padded text field of `size` bytes; the text ends at the first NUL or the field.
    std::string Text(std::size_t size) {
        const std::uint8_t* in = Take(size);
        if (in == nullptr) {
            return {};
        }
        const char* start = reinterpret_cast<const char*>(in);
        return std::string(start, strnlen(start, size));
    }

private:
    const std::uint8_t* Take(std::size_t count) {
        if (!ok_ || count > size_ - position_) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* in = data_ + position_;
        position_ += count;
        return in;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace le
