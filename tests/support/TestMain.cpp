// Shared main for every test executable: fixes the environment before any library reads it.
#include "engine/platform/linux/SanitizerSupport.h"
#include "engine/ui/FontAtlasCache.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    engine::keepGLDriverForLeakCheck();
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The font atlas cache is a static map: atlases only it holds would be orphaned when it is destroyed at
    // exit, and the leak checker would report them. They are given back here, as when the game ends.
    engine::FontAtlasCache::purgeCachedData();
    return result;
}
