#include "tests/game/progress/ThreadAllocations.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so counting works from a thread's first allocation on.
thread_local long t_allocations = 0;

} // namespace

namespace bqtest {

long threadAllocations()
{
    return t_allocations;
}

} // namespace bqtest

// The array and non-throwing forms of the library call these.
void* operator new(std::size_t size)
{
    ++t_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
