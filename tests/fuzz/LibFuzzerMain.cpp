// The libFuzzer entry of one harness; BQ_FUZZ_TARGET names it at compile time.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/platform/linux/SanitizerSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {
const bqfuzz::Target* s_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The level harness makes a GL context for every input: the driver must not be unloaded in between.
    engine::keepGLDriverForLeakCheck();
    s_target = bqfuzz::findTarget(BQ_FUZZ_TARGET);
    if (s_target == nullptr) {
        std::fprintf(stderr, "fuzz: no harness named %s\n", BQ_FUZZ_TARGET);
        std::abort();
    }
    bqfuzz::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return s_target->entry(data, size);
}
