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

// Every non-aligned form is replaced: the library's own array and non-throwing forms would call these, but a
// sanitizer's runtime replaces each form itself, and its new paired with this delete is a mismatch.
namespace {

void* allocate(std::size_t size) noexcept
{
    ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* memory = allocate(size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* memory = allocate(size)) return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
