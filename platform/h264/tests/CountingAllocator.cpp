/*
 * Defines the C allocation functions under their own names, so calls bind to these versions, which
 * tally a request and hand it on to glibc's __libc_ entry points. Start opens the gate for
 * tallying, and Stop closes it and returns what was gathered in between. The shared state is
 * atomic because allocations can come from several threads at once.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_calls{0};
std::atomic<uint64_t> g_buffers{0};

// Must not allocate, since the allocating functions below call it first and would recurse. A
// request for 1024 bytes raises both tallies, one for 1023 only g_calls.
void Note(size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_calls.fetch_add(1, std::memory_order_relaxed);
        if (size >= counting_allocator::kBufferBytes) {
            g_buffers.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

}  // namespace

namespace counting_allocator {

void Start() {
    // The tallies are cleared before the gate opens, so no counted allocation is wiped out.
    g_calls = 0;
    g_buffers = 0;
    g_counting = true;
}

Counts Stop() {
    g_counting = false;
    return Counts{g_calls.load(), g_buffers.load()};
}

}  // namespace counting_allocator

extern "C" {

void* malloc(size_t size) {
    Note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Note(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    Note(size);
    return __libc_realloc(block, size);
}

void free(void* block) {
    __libc_free(block);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    Note(size);
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

}  // extern "C"
