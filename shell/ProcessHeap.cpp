#include "shell/ProcessHeap.h"

#include "engine/platform/linux/SanitizerSupport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kStep = 64u << 20;
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kBlock = 64u << 10;

std::uintptr_t heapTop()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Held for the whole run and never written past its first bytes: the heap below the first whole huge page.
void* belowHugePages = nullptr;

// The heap from its free top up to the first whole huge page can only have small pages, each taken with a fault
// of its own (the renderer's first buffers alone took some hundreds); a block held over it sends every later
// block into the huge pages.
void holdBelow(std::uintptr_t hugeBegin)
{
    // The free top is the last chunk of the heap; a block cut from it starts two words into it.
    const std::uintptr_t freeTop = heapTop() - mallinfo2().keepcost;
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    if (hugeBegin <= freeTop + 4 * kChunkHeader) return;
    // A chunk is its size plus one word, rounded to two words: this one ends where the huge pages begin.
    void* block = std::malloc(hugeBegin - freeTop - sizeof(std::size_t));
    if (block == nullptr) return;
    if (reinterpret_cast<std::uintptr_t>(block) != freeTop + kChunkHeader) {
        // Taken from elsewhere: it would hold nothing back.
        std::free(block);
        return;
    }
    belowHugePages = block;
}

} // namespace

void prepareProcessHeap()
{
    if (engine::builtWithAddressSanitizer() || engine::builtWithThreadSanitizer()) return;
    if (mallopt(M_TOP_PAD, static_cast<int>(kStep)) == 0) return;
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(kStep / 2));
    // The other threads (sound decoding and mixing, file loading, saves) take from this heap too, rather than
    // from heaps of their own grown a page at a time; their small blocks come from caches of their own anyway.
    (void)mallopt(M_ARENA_MAX, 1);
    const std::uintptr_t before = heapTop();
    // Blocks are taken until the heap grows; given back, they stay with it.
    std::vector<void*> blocks;
    blocks.reserve(64);
    while (heapTop() == before && blocks.size() < 64) {
        void* block = std::malloc(kBlock);
        if (block == nullptr) break;
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
    const std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = heapTop() & ~(kHugePage - 1);
    if (end <= begin) return;
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    holdBelow(begin);
}
