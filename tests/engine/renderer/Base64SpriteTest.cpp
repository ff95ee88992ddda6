/*
 * Checks how base64 text becomes a texture, with and without a cache. The cached call looks its
 * key up before it decodes, so one key keeps giving one texture; the uncached call makes a new
 * autoreleased texture each time. Each test has a fresh cache, and leftovers are dropped before
 * the base fixture is torn down.
 */
#include "engine/renderer/TextureFromBase64.h"
#include "tests/support/Base64Encode.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/renderer/Texture2DTestAccess.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using engine::Texture2D;

using bqtest::base64;

class Base64SpriteTest : public bqtest::TextureCacheFixture {
protected:
    void TearDown() override
    {
        // The cache gives up its textures first, then the pool drops the autoreleased ones, both
        // while the base fixture is still in place.
        cache->release();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::TextureCacheFixture::TearDown();
    }

    engine::TextureCache* cache = new engine::TextureCache();
};

TEST_F(Base64SpriteTest, SameKeyDecodesOnceAndSharesTheTexture)
{
    // The sides differ, so swapped width and height would show.
    const std::string text = base64(bqtest::solidPng(5, 3));
    Texture2D* first = engine::utils::createTextureFromBase64Cached(cache, text, "scroll-bar");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 5);
    EXPECT_EQ(first->getPixelsHigh(), 3);

    // The second call must not decode: even a text that is no image answers the cached texture.
    EXPECT_EQ(engine::utils::createTextureFromBase64Cached(cache, "not an image", "scroll-bar"), first);
    // The cache holds the only reference: neither the decoding nor the second call leaves one
    // behind.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("scroll-bar"), first);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(Base64SpriteTest, TextThatIsNoImageGivesNullAndCachesNothing)
{
    // The second text is valid base64 whose bytes are no image, so it gets past the decoding of
    // the text. All rounds share one key, and a failure stored under it would show in the count
    // below.
    for (const std::string& text : {std::string("not an image"), base64("plain words, no pixels"), std::string()}) {
        EXPECT_EQ(engine::utils::createTextureFromBase64Cached(cache, text, "dot"), nullptr) << text;
        EXPECT_EQ(engine::utils::createTextureFromBase64(text), nullptr) << text;
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(Base64SpriteTest, UncachedTextureIsNewEachTimeWithNearestFiltering)
{
    const std::string text = base64(bqtest::solidPng(2, 4));
    Texture2D* first = engine::utils::createTextureFromBase64(text);
    Texture2D* second = engine::utils::createTextureFromBase64(text);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The pool keeps both textures alive here, so different pointers prove two objects and not a
    // reused address.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getPixelsHigh(), 4);
    EXPECT_FALSE(engine::Texture2DTestAccess::antialias(*first));
    // Autoreleased: the pool holds the only reference.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(engine::PoolManager::getInstance()->getCurrentPool()->contains(first));
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(Base64SpriteTest, NoCacheGivesNull)
{
    // The image itself is valid, which leaves the missing cache as the reason for null.
    EXPECT_EQ(engine::utils::createTextureFromBase64Cached(nullptr, base64(bqtest::solidPng(1, 1)), "k"), nullptr);
}

} // namespace
