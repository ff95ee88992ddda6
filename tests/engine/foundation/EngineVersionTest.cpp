/*
 * Pins the version text by content, compared as a std::string.
 */
#include "engine/foundation/EngineVersion.h"

#include <gtest/gtest.h>

#include <string>

TEST(EngineVersionTest, IsTheFixedVersionText)
{
    EXPECT_EQ(std::string(engine::engineVersion()), "engine-3.17");
}
