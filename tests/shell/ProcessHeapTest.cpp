#include "shell/ProcessHeap.h"

#include "engine/platform/linux/SanitizerSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::uintptr_t heapTop()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

struct Mapping {
    std::string name;   // such as "[heap]"; empty for an anonymous mapping
    std::string flags;  // each followed by a space
};

// The mapping that holds the address, from /proc/self/smaps.
Mapping mappingOf(std::uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    Mapping mapping;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = address >= begin && address < end;
            if (inside) {
                std::string permissions, offset, device, inode;
                fields >> permissions >> offset >> device >> inode;
                mapping.name.clear();
                fields >> mapping.name;
            }
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.flags = line.substr(8) + " ";
            return mapping;
        }
    }
    return Mapping{};
}

// Runs in a process of its own: the heap's settings hold for the whole process.
TEST(ProcessHeapTest, TheHeapGrowsOnceForHugePagesAndKeepsLargeBlocksAndItsTop)
{
    if (engine::builtWithThreadSanitizer()) GTEST_SKIP() << "the thread sanitizer has a heap of its own";
    if (engine::builtWithAddressSanitizer()) GTEST_SKIP() << "the address sanitizer has a heap of its own";
    const std::uintptr_t before = heapTop();
    prepareProcessHeap();
    const std::uintptr_t grown = heapTop();
    // By the step, less what was free at its top already.
    ASSERT_GE(grown - before, 63u << 20);
    const std::uintptr_t firstHugePage = (before + (2u << 20) - 1) & ~std::uintptr_t((2u << 20) - 1);
    const Mapping grownPart = mappingOf(firstHugePage);
    EXPECT_EQ(grownPart.name, "[heap]");
    EXPECT_NE(grownPart.flags.find(" hg "), std::string::npos) << grownPart.flags;

    // Blocks of a few megabytes come from the heap instead of a mapping each, and given back, leave it as large.
    void* blocks[3] = {std::malloc(1u << 20), std::malloc(4u << 20), std::malloc(12u << 20)};
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(mappingOf(reinterpret_cast<std::uintptr_t>(block)).name, "[heap]") << block;
    }
    for (void* block : blocks) std::free(block);
    EXPECT_EQ(heapTop(), grown);

    // Another thread's blocks come from the same heap, not from one of its own.
    std::string threadBlockMapping;
    std::thread([&threadBlockMapping] {
        void* block = std::malloc(1u << 20);
        threadBlockMapping = mappingOf(reinterpret_cast<std::uintptr_t>(block)).name;
        std::free(block);
    }).join();
    EXPECT_EQ(threadBlockMapping, "[heap]");
}

// The heap from where the set-up found its top to the first whole huge page takes small pages only, each
// with a fault of its own; nothing taken afterwards lies there.
TEST(ProcessHeapTest, BlocksTakenAfterTheSetUpLieInTheHugePages)
{
    if (engine::builtWithThreadSanitizer()) GTEST_SKIP() << "the thread sanitizer has a heap of its own";
    if (engine::builtWithAddressSanitizer()) GTEST_SKIP() << "the address sanitizer has a heap of its own";
    const std::uintptr_t before = heapTop();
    prepareProcessHeap();
    const std::uintptr_t firstHugePage = (before + (2u << 20) - 1) & ~std::uintptr_t((2u << 20) - 1);
    // As large as the renderer's vertex buffer, larger than any block freed before the set-up.
    void* block = std::calloc(65536, 24);
    ASSERT_NE(block, nullptr);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_GE(address, firstHugePage) << std::hex << (firstHugePage - address) << " bytes short";
    const Mapping mapping = mappingOf(address);
    EXPECT_EQ(mapping.name, "[heap]");
    EXPECT_NE(mapping.flags.find(" hg "), std::string::npos) << mapping.flags;
    std::free(block);
}

} // namespace
