#pragma once
// Counts the heap allocations of the whole process (malloc, calloc, realloc, the aligned
// forms and so operator new) while counting is on. Linking it replaces the C library's
// allocation functions for the executable and every library it loads, so it goes only into
// test programs built without a sanitizer.

#include <cstddef>
#include <cstdint>

namespace counting_allocator {

struct Counts {
    uint64_t calls = 0;
    uint64_t buffers = 0;  // calls for kBufferBytes or more: picture, slot and table memory
};

constexpr size_t kBufferBytes = 1024;

void Start();
Counts Stop();

}  // namespace counting_allocator
