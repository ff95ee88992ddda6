#include "tests/game/support/GameGLTest.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/platform/linux/PngWriter.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace bqtest {

namespace {

std::string rectText(int x, int y, int width, int height)
{
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(width) + "," +
           std::to_string(height) + "}}";
}

} // namespace

void GameGLTest::SetUp()
{
    ASSERT_TRUE(_gl.init(64, 64)) << "headless GL context: " << _gl.lastError();
    engine::Configuration::getInstance()->gatherGPUInfo();
    GameTest::SetUp();
}

void GameGLTest::TearDown()
{
    GameTest::TearDown();
    // GL objects go before the context does.
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    _gl.destroy();
}

void GameGLTest::writeSheet(const std::string& plist, const std::string& textureFile,
                            const std::vector<SheetFrame>& frames) const
{
    int width = 0;
    int height = 1;
    engine::ValueMap frameMap;
    for (const SheetFrame& frame : frames) {
        frameMap[frame.name] = engine::Value(engine::ValueMap{
            {"frame", engine::Value(rectText(width, 0, frame.width, frame.height))},
            {"offset", engine::Value("{0,0}")},
            {"rotated", engine::Value(false)},
            {"sourceSize", engine::Value("{" + std::to_string(frame.width) + "," + std::to_string(frame.height) + "}")},
        });
        width += frame.width;
        height = std::max(height, frame.height);
    }
    width = std::max(width, 1);
    writeAssetPlist(plist, {{"frames", engine::Value(frameMap)},
                            {"metadata", engine::Value(engine::ValueMap{{"format", engine::Value(2)},
                                                                        {"textureFileName", engine::Value(textureFile)}})}});
    const std::filesystem::path folder = std::filesystem::path(assetRoot() + plist).parent_path();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 1] = 120;
        pixels[i + 2] = 40;
        pixels[i + 3] = 255;
    }
    ASSERT_TRUE(engine::PngWriter::writeRGBA((folder / textureFile).string(), width, height, pixels));
}

} // namespace bqtest
