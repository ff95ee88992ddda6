/*
 * Checks how the animation cache owns its entries by counting references on animations that the
 * tests hold themselves, and how a sprite picks a frame from a cached animation by name. The cache
 * is a shared instance that getInstance makes when needed, so each test's tear-down destroys it to
 * keep names from reaching the next test. Ownership tests note a base count before adding, then
 * expect one more while the cache holds the animation and the base again once it lets go.
 */
#include "engine/scene/AnimationCache.h"

#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Animation;
using engine::AnimationCache;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Vec2;

class AnimationCacheTest : public bqtest::SpriteFixture {
protected:
    void TearDown() override
    {
        // Goes before the base tear-down, so the cache gives up its animations while the fixture
        // is still in place.
        AnimationCache::destroyInstance();
        SpriteFixture::TearDown();
    }

    // An animation the test owns one reference to, so releases by the cache can be counted.
    static Animation* held()
    {
        // The extra reference keeps the animation alive after the cache drops it, so its count can
        // still be read. The test must call release() at the end.
        Animation* animation = Animation::create();
        animation->retain();
        return animation;
    }
};

TEST_F(AnimationCacheTest, AddingUnderATakenNameKeepsOnlyTheSecond)
{
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* first = held();
    Animation* second = held();
    const unsigned int base = first->getReferenceCount();
    cache->addAnimation(first, "walk");
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    EXPECT_EQ(cache->getAnimation("walk"), first);

    cache->addAnimation(second, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), second);
    // Replacing an entry gives back the cache's reference to the old animation, so nothing but the
    // test's own hold is left.
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(second->getReferenceCount(), base + 1);

    // The same animation again under its own name survives its own replacement.
    cache->addAnimation(second, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), second);
    // Adding it again must neither pile up references nor drop the one the cache needs: the count
    // stays at base + 1.
    EXPECT_EQ(second->getReferenceCount(), base + 1);
    first->release();
    second->release();
}

TEST_F(AnimationCacheTest, RemoveAndGetOfUnknownOrEmptyNames)
{
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = held();
    const unsigned int base = animation->getReferenceCount();
    cache->addAnimation(animation, "run");
    EXPECT_EQ(cache->getAnimation("idle"), nullptr);
    // Neither an empty nor an unknown name may disturb the existing entry, which is checked next.
    cache->removeAnimation("");
    cache->removeAnimation("idle");
    EXPECT_EQ(cache->getAnimation("run"), animation);
    cache->removeAnimation("run");
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
    EXPECT_EQ(animation->getReferenceCount(), base);
    // A null animation leaves no entry behind, so the lookup gives the same null as for an unknown
    // name.
    cache->addAnimation(nullptr, "nothing");
    EXPECT_EQ(cache->getAnimation("nothing"), nullptr);
    animation->release();
}

TEST_F(AnimationCacheTest, DestroyInstanceReleasesEverythingAndStartsAfresh)
{
    Animation* animation = held();
    const unsigned int base = animation->getReferenceCount();
    AnimationCache::getInstance()->addAnimation(animation, "run");
    AnimationCache::destroyInstance();
    EXPECT_EQ(animation->getReferenceCount(), base);
    // This call makes a new, empty cache in place of the destroyed one.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("run"), nullptr);
    AnimationCache::destroyInstance();
    // The second call in a row finds no instance and must do nothing.
    AnimationCache::destroyInstance();
    animation->release();
}

TEST_F(AnimationCacheTest, SpriteShowsAFrameOfACachedAnimation)
{
    engine::Texture2D* sheet = texture(4, 1, std::vector<uint32_t>(4, 0x00FF00FFu), "sheet");
    ASSERT_NE(sheet, nullptr);
    Animation* animation = Animation::create();
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(SpriteFrame::createWithTexture(sheet, Rect(float(i), 0, 1, 1), false, Vec2(), Size(1, 1)));
        animation->addSpriteFrame(frames.back());
    }
    AnimationCache::getInstance()->addAnimation(animation, "blink");
    // The fourth texel is not part of the animation, so the sprite starts on a frame that the
    // cached animation cannot supply.
    SpriteFrame* start = SpriteFrame::createWithTexture(sheet, Rect(3, 0, 1, 1), false, Vec2(), Size(1, 1));
    Sprite* sprite = Sprite::createWithSpriteFrame(start);
    ASSERT_NE(sprite, nullptr);

    sprite->setDisplayFrameWithAnimationName("blink", 2);
    // The index counts from zero, so 2 is the last of the three frames and 3 is the first invalid
    // one.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);

    // Faults leave the frame shown and say why.
    struct Case {
        std::string name;
        ssize_t index;
        std::string message;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"wink", 0, "Sprite::setDisplayFrameWithAnimationName: no animation named wink"},
        {"blink", 3, "Sprite::setDisplayFrameWithAnimationName: animation blink has no frame 3"},
        {"blink", -1, "Sprite::setDisplayFrameWithAnimationName: animation blink has no frame -1"},
    };
    for (const Case& c : cases) {
        bqtest::CaptureStdout capture;
        sprite->setDisplayFrameWithAnimationName(c.name, c.index);
        const std::string output = capture.finish();
        // Each case starts from the frame set above, because none of them may change it.
        EXPECT_EQ(sprite->getSpriteFrame(), frames[2]) << c.name << " " << c.index;
        if (c.message.empty()) {
            // An empty name is ignored without a message, unlike an unknown one.
            EXPECT_EQ(output, "");
        } else {
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
        }
    }
}

} // namespace
