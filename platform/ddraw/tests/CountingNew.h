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

void* operator new(std::size_t size) {
    if (counting_new::counting) {
        ++counting_new::allocations;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
