/*
 * Checks that base64 text holding a PNG becomes a sprite, with and without the texture cache. The
 * cached call is tested by key: once a key has a texture, the text passed with it no longer
 * matters. The uncached call is tested for ownership, by comparing the cache description before
 * and after and by counting references once the sprites are gone. Text that decodes to no image
 * must give null from both calls.
 */
#include "engine/scene/SpriteFromBase64.h"
#include "tests/support/Base64Encode.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using engine::Sprite;

using bqtest::base64;

class SpriteFromBase64Test : public bqtest::SpriteFixture {
protected:
    std::string cacheDescription() { return director->getTextureCache()->getDescription(); }
};

TEST_F(SpriteFromBase64Test, CachedSpriteDecodesOncePerKeyAndDraws)
{
    const std::string text = base64(bqtest::solidPng(5, 3, 255, 0, 0, 255));
    Sprite* first = engine::utils::createSpriteFromBase64Cached(text, "bar");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getContentSize().equals(engine::Size(5, 3)));
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("bar"), first->getTexture());

    // The key is cached, so even a text that is no image gives a new sprite over the same texture.
    Sprite* second = engine::utils::createSpriteFromBase64Cached("not an image", "bar");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getTexture(), first->getTexture());

    first->setAnchorPoint(engine::Vec2(0, 0));
    first->setPosition(10, 10);
    draw(first);
    // The 5 x 3 image at (10, 10) covers columns 10 to 14 and rows 10 to 12, so column 15 is the
    // first one outside.
    EXPECT_EQ(pixel(12, 11), bqtest::rgba(255, 0, 0));
    EXPECT_EQ(pixel(15, 11), 0u);
}

TEST_F(SpriteFromBase64Test, TextThatIsNoImageGivesNullAndCachesNothing)
{
    const std::string before = cacheDescription();
    // The three texts are one passed in without encoding, valid base64 whose bytes are no image,
    // and empty text.
    for (const std::string& text : {std::string("not an image"), base64("plain words"), std::string()}) {
        EXPECT_EQ(engine::utils::createSpriteFromBase64Cached(text, "dot"), nullptr) << text;
        EXPECT_EQ(engine::utils::createSpriteFromBase64(text), nullptr) << text;
    }
    EXPECT_EQ(cacheDescription(), before);
}

TEST_F(SpriteFromBase64Test, UncachedSpriteHasItsOwnTextureKeptOnlyByTheSprite)
{
    const std::string text = base64(bqtest::solidPng(2, 4));
    const std::string before = cacheDescription();
    Sprite* first = engine::utils::createSpriteFromBase64(text);
    Sprite* second = engine::utils::createSpriteFromBase64(text);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->getTexture(), second->getTexture());
    EXPECT_TRUE(first->getContentSize().equals(engine::Size(2, 4)));
    EXPECT_EQ(cacheDescription(), before);

    engine::Texture2D* texture = first->getTexture();
    // Must come before the pool is cleared: clearing it releases both sprites, and their textures
    // go with them. After that neither sprite pointer may be used.
    texture->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    // With the sprites and the pool gone, the test's reference is the last one.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

} // namespace
