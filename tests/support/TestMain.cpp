// Shared main for every test executable: fixes the environment before any library reads it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
