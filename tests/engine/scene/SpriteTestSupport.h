// Shared set-up for the sprite tests: GL, an asset root, the director's services, a renderer and texture makers.
#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bqtest {

// Texel colours as 0xRRGGBBAA, the way the textures below take them and pixel checks read them back.
namespace texels {
constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;
constexpr uint32_t kGrey = 0x808080FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
} // namespace texels

// A box in texture coordinates (v grows downwards).
struct TexBox {
    float left, top, right, bottom;
};

// Each corner of the quad takes the box's coordinates on its own sides.
inline void expectTexCoords(const engine::V3F_C4B_T2F_Quad& quad, const TexBox& box)
{
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, box.left);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, box.top);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, box.left);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, box.bottom);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, box.right);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, box.top);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, box.right);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, box.bottom);
}

// Texels as 0xRRGGBBAA, row by row from the image's top row.
inline Bytes texelBytes(const std::vector<uint32_t>& texels)
{
    Bytes bytes;
    for (uint32_t t : texels) {
        bytes.insert(bytes.end(), {uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
    }
    return bytes;
}

// Loads an orthographic projection over width x height and an identity model-view into the director, clears
// the framebuffer and returns a renderer of the test's own to draw nodes with.
inline std::unique_ptr<engine::Renderer> startDrawing(engine::Director* director, int width, int height)
{
    engine::Mat4 projection;
    engine::Mat4::createOrthographicOffCenter(0, float(width), 0, float(height), -1, 1, &projection);
    director->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
    director->loadMatrix(engine::MatrixStackType::MODELVIEW, engine::Mat4::IDENTITY);
    auto renderer = std::make_unique<engine::Renderer>();
    renderer->initGLView();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return renderer;
}

// Queues the node's commands through its visit and draws them.
inline void drawNode(engine::Renderer* renderer, engine::Node* node)
{
    node->visit(renderer, engine::Mat4::IDENTITY, engine::Node::FLAG_TRANSFORM_DIRTY);
    renderer->render();
}

class SpriteFixture : public TextureCacheFixture {
protected:
    void SetUp() override
    {
        TextureCacheFixture::SetUp();
        director = engine::Director::getInstance();
        ASSERT_NE(director->getTextureCache(), nullptr);
        renderer = startDrawing(director, kWidth, kHeight);
    }

    void TearDown() override
    {
        renderer.reset();
        engine::SpriteFrameCache::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        TextureCacheFixture::TearDown();
    }

    // A texture of the director's cache under key, with nearest filtering so pixel checks see whole texels.
    engine::Texture2D* texture(int width, int height, const std::vector<uint32_t>& texels, const std::string& key)
    {
        const Bytes bytes = texelBytes(texels);
        auto* image = new engine::Image();
        engine::Texture2D* result = nullptr;
        if (image->initWithRawData(bytes.data(), int64_t(bytes.size()), width, height, 8, false)) {
            result = director->getTextureCache()->addImage(image, key);
        }
        image->release();
        if (result != nullptr) result->setAliasTexParameters();
        return result;
    }

    void draw(engine::Node* node) { drawNode(renderer.get(), node); }

    engine::Director* director = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
};

} // namespace bqtest
