#pragma once

// Counts what a test's code allocates on its own thread. The one source of a test program
// that includes this replaces the program's global operator new.

#include <cstdlib>
#include <new>

namespace counting_new {

inline thread_local bool counting = false;
inline thread_local int allocations = 0;

// The allocations `run` makes on this thread.
template <typename Run>
int AllocationsOf(Run&& run) {
    allocations = 0;
    counting = true;
    run();
    counting = false;
    return allocations;
}

}  // namespace counting_new

namespace counting_new {

inline void* Allocate(std::size_t size) noexcept {
    if (counting) {
        ++allocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace counting_new

// Every form that frees with the replaced delete allocates here, so that a library's
// nothrow or array allocation and its release match (the sanitizer checks it).
void* operator new(std::size_t size) {
    if (void* memory = counting_new::Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = counting_new::Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counting_new::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counting_new::Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
