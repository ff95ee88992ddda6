// Shared main for every test executable: fixes the environment before any library reads it.
#include "engine/ui/FontAtlasCache.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {
// Mesa's software driver keeps a few bytes per context that only its own globals point to; once the
// driver is unloaded the leak checker reports them. Keeping it loaded keeps them reachable.
void keepGLDriverLoaded() {
    for (const char* driver : {"swrast_dri.so", "kms_swrast_dri.so"}) {
        const std::string path = std::string("/usr/lib/x86_64-linux-gnu/dri/") + driver;
        dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
}
} // namespace
#endif

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
#if defined(__SANITIZE_ADDRESS__)
    keepGLDriverLoaded();
#endif
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The font atlas cache is a static map: atlases only it holds would be orphaned when it is destroyed at
    // exit, and the leak checker would report them. They are given back here, as when the game ends.
    engine::FontAtlasCache::purgeCachedData();
    return result;
}
