// Shared set-up for the texture-cache tests: a GL context, the GPU limits, a private asset root and PNG makers.
#pragma once

#include "engine/foundation/Configuration.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "tests/engine/foundation/ImageFixtures.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bqtest {

// An RGBA PNG of the given pixels (4 bytes each, row by row) as file bytes.
inline std::string rgbaPng(int width, int height, const Bytes& pixels)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = 6; // RGB with alpha
    layout.rows = pixels;
    const Bytes png = encodePng(layout);
    return std::string(png.begin(), png.end());
}

// A PNG filled with one colour.
inline std::string solidPng(int width, int height, uint8_t r = 200, uint8_t g = 100, uint8_t b = 50, uint8_t a = 255)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, a});
    return rgbaPng(width, height, pixels);
}

class TextureCacheFixture : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::FileUtilsLinux::setResourceRoot(root());
        ASSERT_NE(engine::FileUtils::getInstance(), nullptr);
    }

    void TearDown() override
    {
        engine::FileUtils::destroyInstance();
        engine::FileUtilsLinux::setResourceRoot("");
        GLTest::TearDown();
    }

    std::string root() const { return base.path() + "root/"; }
    // Writes a file under the asset root; answers its absolute path.
    std::string asset(const std::string& relative, const std::string& bytes) const
    {
        return base.write("root/" + relative, bytes);
    }

    ScopedHome home;
    TempDir base;
};

} // namespace bqtest
