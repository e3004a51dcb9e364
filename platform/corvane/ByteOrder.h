#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byteorder/LittleEndian.h"

// The recorder protocol's names for the shared little-endian reader and writer: a writer
// that appends to a message, a reader that yields zeros past the end and fails from then on,
// so a parser checks `ok()` once at the end instead of after every field.

namespace corvane {

class WireWriter {
public:
    explicit WireWriter(std::vector<std::uint8_t>& out) : out_(&out) { out_.Seek(out.size()); }

    void U8(std::uint8_t value) { out_.U8(value); }
    void U16(std::uint16_t value) { out_.U16(value); }
    void U32(std::uint32_t value) { out_.U32(value); }
    void U64(std::uint64_t value) { out_.U64(value); }
    void I32(std::int32_t value) { out_.I32(value); }
    void Bytes(const void* data, std::size_t size) { out_.Bytes(data, size); }
    void Zeros(std::size_t size) { out_.Fill(0, size); }
    void Text(const std::string& text, std::size_t size) { out_.Text(text, size); }

private:
    le::Writer out_;
};

class WireReader {
public:
    WireReader(const void* data, std::size_t size) : in_(data, size) {}

    bool ok() const { return in_.Ok(); }
    std::size_t position() const { return in_.Position(); }
    std::size_t remaining() const { return in_.Ok() ? in_.Remaining() : 0; }
    const std::uint8_t* current() const { return in_.Current(); }

    std::uint8_t U8() { return in_.U8(); }
    std::uint16_t U16() { return in_.U16(); }
    std::uint32_t U32() { return in_.U32(); }
    std::uint64_t U64() { return in_.U64(); }
    std::int32_t I32() { return in_.I32(); }
    bool Bytes(void* out, std::size_t size) { return in_.Bytes(out, size); }
    bool Skip(std::size_t size) {
        in_.Skip(size);
        return in_.Ok();
    }
    std::string Text(std::size_t size) { return in_.Text(size); }

private:
    le::Reader in_;
};

// Little-endian access to a field of a caller's buffer at a fixed offset (config blocks).
using le::LoadU16;
using le::LoadU32;
using le::StoreU16;
using le::StoreU32;

}  // namespace corvane
