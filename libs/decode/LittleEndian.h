#pragma once
// Little-endian stores into byte buffers, for records written to files: the shared helpers
// under the decode library's names.

#include <cstdint>

#include "byteorder/LittleEndian.h"

namespace little_endian {

inline void PutU16(uint8_t* at, uint16_t value) {
    le::StoreU16(at, value);
}
inline void PutU32(uint8_t* at, uint32_t value) {
    le::StoreU32(at, value);
}
inline void PutI32(uint8_t* at, int32_t value) {
    le::StoreU32(at, static_cast<uint32_t>(value));
}
inline uint16_t GetU16(const uint8_t* at) {
    return le::LoadU16(at);
}
inline uint32_t GetU32(const uint8_t* at) {
    return le::LoadU32(at);
}
inline int32_t GetI32(const uint8_t* at) {
    return static_cast<int32_t>(le::LoadU32(at));
}

}  // namespace little_endian
