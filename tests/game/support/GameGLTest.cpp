#include "tests/game/support/GameGLTest.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/platform/linux/PngWriter.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrameCache.h"

#include <GLES2/gl2.h>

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
    ASSERT_TRUE(_gl.init(kViewSize, kViewSize)) << "headless GL context: " << _gl.lastError();
    engine::Configuration::getInstance()->gatherGPUInfo();
    GameTest::SetUp();
}

void GameGLTest::TearDown()
{
    // The director's scene and its renderer's buffers belong to this context: the director ends, as on quit,
    // while the context is current, and the next test's view attaches to a new one in its own context. Nodes
    // outside the scene go first: a running action would keep its target (and the target the manager), and
    // what only the pool holds goes while the font library it may use is still up.
    engine::Director* director = engine::Director::getInstance();
    director->getActionManager()->removeAllActions();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    director->end();
    director->mainLoop();
    GameTest::TearDown();
    // GL objects go before the context does.
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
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
    // Bottom row first, as the writer takes them; the frames hang from the top row.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    int left = 0;
    for (const SheetFrame& frame : frames) {
        for (int y = 0; y < frame.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(height - 1 - y);
            for (int x = left; x < left + frame.width; ++x) {
                uint8_t* texel = &pixels[(row * width + x) * 4];
                for (int c = 0; c < 4; ++c) texel[c] = static_cast<uint8_t>(frame.color >> (24 - 8 * c));
            }
        }
        left += frame.width;
    }
    ASSERT_TRUE(engine::PngWriter::writeRGBA((folder / textureFile).string(), width, height, pixels));
}

void GameGLTest::drawNode(engine::Node* node)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Mat4 projection;
    engine::Mat4::createOrthographicOffCenter(0, kViewSize, 0, kViewSize, -1, 1, &projection);
    director->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
    director->loadMatrix(engine::MatrixStackType::MODELVIEW, engine::Mat4::IDENTITY);
    engine::Renderer renderer;
    renderer.initGLView();
    _gl.bindFramebuffer();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    node->visit(&renderer, engine::Mat4::IDENTITY, engine::Node::FLAG_TRANSFORM_DIRTY);
    renderer.render();
}

} // namespace bqtest
