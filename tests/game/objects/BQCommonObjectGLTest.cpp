#include "game/objects/BQCommonObject.h"

#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace {

class BQCommonObjectGLTest : public bqtest::LevelGLTest {
protected:
    static BQCommonObject* make(const ValueMap& settings, BQTarget* target = nullptr, BQUnit* owner = nullptr)
    {
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, Vec2(30, 40), target, owner);
        EXPECT_NE(object, nullptr);
        return object;
    }

    BQUnit* makeUnit()
    {
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"hero", Value(ValueMap{})}})}});
        return BQUnitFactory::getInstance()->createUnit("hero", Vec2(5, 5), nullptr, 1, 0, 0, 1);
    }
};

TEST_F(BQCommonObjectGLTest, KeysWithoutAClassGiveAPlainObjectAndTheSettingsStay)
{
    const ValueMap settings{{"key", Value("fx_lopp_animation")}, {"opacity", Value(300)}};
    BQCommonObject* object = make(settings);
    EXPECT_EQ(typeid(*object), typeid(BQCommonObject));
    EXPECT_EQ(object->getPosition(), Vec2(30, 40));
    EXPECT_EQ(object->getOpacity(), 44) << "the low 8 bits of 300";
    EXPECT_TRUE(bqtest::sameMap(object->getSettings(), settings));
    EXPECT_EQ(make({})->getLevel(), 1);
    EXPECT_EQ(make({{"level", Value(3)}})->getLevel(), 3);
    EXPECT_FLOAT_EQ(make({})->playOnce({{"delay", Value(2)}}), 0.0f);
}

TEST_F(BQCommonObjectGLTest, OnlyARealNumberScalesAndTheRandomScaleWins)
{
    EXPECT_FLOAT_EQ(make({{"scale", Value(2)}})->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(make({{"scale", Value(2.0f)}})->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(make({{"scale", Value(ValueMap{{"x", Value(2.0f)}})}})->getScale(), 1.0f);
    std::set<float> scales;
    for (int i = 0; i < 20; ++i) {
        const float scale = make({{"scale", Value(3.0f)}, {"random_object_scale", Value(0.5f)}})->getScale();
        EXPECT_GE(scale, 0.5f);
        EXPECT_LT(scale, 1.0f);
        scales.insert(scale);
    }
    EXPECT_GT(scales.size(), 1u) << "each object draws its own scale";
}

TEST_F(BQCommonObjectGLTest, RotationSkewAndFlips)
{
    std::set<int> steps;
    for (int i = 0; i < 20; ++i) {
        const float tilt = make({{"rotation_type", Value(0)}})->getRotation();
        EXPECT_LE(tilt, -80.0f);
        EXPECT_GE(tilt, -99.8f - 1e-4f);
        // -80 less a hundredth of 20 degrees for each step of the draw.
        const float step = (-80.0f - tilt) / 0.2f;
        EXPECT_NEAR(step, std::round(step), 1e-3f) << tilt;
        steps.insert(static_cast<int>(std::lround(step)));
    }
    EXPECT_GT(steps.size(), 1u) << "each object draws its own tilt";
    EXPECT_FLOAT_EQ(make({{"rotation_type", Value(1)}, {"rotation_value", Value(35.5f)}})->getRotation(), 35.5f);
    EXPECT_FLOAT_EQ(make({{"rotation_type", Value(2)}, {"rotation_value", Value(35.5f)}})->getRotation(), 0.0f);

    BQCommonObject* skewed = make({{"skew", Value(ValueMap{{"x", Value(10.0f)}})}});
    EXPECT_FLOAT_EQ(skewed->getSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(skewed->getSkewY(), 0.0f);

    for (int i = 0; i < 10; ++i) {
        BQCommonObject* flipped = make({{"flipped_x", Value(true)}, {"random_flipped_x", Value(true)},
                                        {"flipped_y", Value(true)}, {"random_flipped_y", Value(true)}});
        EXPECT_TRUE(flipped->isFlippedX());
        EXPECT_TRUE(flipped->isFlippedY());
    }
    EXPECT_FALSE(make({})->isFlippedX());
}

TEST_F(BQCommonObjectGLTest, TheTargetLivesAsLongAsTheObjectHoldsIt)
{
    BQTarget* target = BQTarget::create(Vec2(1, 2), false);
    target->retain();
    BQCommonObject* object = make({}, target);
    object->retain();
    EXPECT_EQ(object->getTarget(), target);
    EXPECT_EQ(target->getReferenceCount(), 3u) << "ours, the pool's and the object's";
    object->setTarget(target);
    EXPECT_EQ(target->getReferenceCount(), 3u);
    object->release();
    object->setTarget(nullptr);
    EXPECT_EQ(target->getReferenceCount(), 2u);
    target->release();
}

TEST_F(BQCommonObjectGLTest, ALeavingOwnerIsForgottenAndTheTargetForgetsItsUnit)
{
    BQUnit* hero = makeUnit();
    ASSERT_NE(hero, nullptr);
    BQTarget* target = BQTarget::create(hero);
    BQCommonObject* object = make({}, target, hero);
    EXPECT_EQ(object->getOwner(), hero);
    BQCommonObject* rock = make({});
    object->onTargetRemoved(rock);
    EXPECT_EQ(object->getOwner(), hero);
    EXPECT_EQ(target->getUnit(), hero);
    object->onTargetRemoved(hero);
    EXPECT_EQ(object->getOwner(), nullptr);
    EXPECT_EQ(object->getTarget(), target);
    EXPECT_EQ(target->getUnit(), nullptr);
}

TEST_F(BQCommonObjectGLTest, InALevelAnObjectListensForRemovalsUntilItIsCleanedUp)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    BQCommonObject* object = make({});
    EXPECT_TRUE(scene->listeners.contains(object));
    scene->addChild(object);
    object->removeFromParentAndCleanup(true);
    EXPECT_FALSE(scene->listeners.contains(object));
}

// Level objects with sounds from a table of one long tone, over the null OpenAL device.
class BQCommonObjectSoundGLTest : public BQCommonObjectGLTest {
protected:
    void SetUp() override
    {
        BQCommonObjectGLTest::SetUp();
        const std::string tone = "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + assetRoot() + "hum.caf' synth 4 sine 220";
        ASSERT_EQ(std::system(tone.c_str()), 0) << tone;
        const ValueMap profiles{{"fx", Value(ValueMap{{"max_instances", Value(20)}})}};
        writeAssetPlist("sounds.plist", {{"sounds", Value(ValueMap{{"hum", Value(ValueMap{{"file", Value("hum")}})}})},
                                         {"groups", Value(ValueMap{})},
                                         {"profiles", Value(profiles)}});
    }

    void TearDown() override
    {
        BQCommonObjectGLTest::TearDown();
        AudioEngine::end();
    }

    static ValueMap entry(bool loop)
    {
        ValueMap sound{{"id", Value("hum")}};
        if (loop) sound["loop"] = Value(true);
        return sound;
    }
};

TEST_F(BQCommonObjectSoundGLTest, ALoopingInitialSoundStopsWhenTheObjectIsCleanedUp)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    BQCommonObject* object = make({{"init_sound", Value(entry(true))}});
    const int id = object->getLoopSoundId();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(AudioEngineTestAccess::hasInstance(id));
    scene->addChild(object);
    object->removeFromParentAndCleanup(true);
    EXPECT_FALSE(AudioEngineTestAccess::hasInstance(id));
    EXPECT_EQ(object->getLoopSoundId(), -1);
}

TEST_F(BQCommonObjectSoundGLTest, OnlyTheLastImmediateEntryDecidesWhatIsRemembered)
{
    BQCommonObject* once = make({{"init_sound", Value(entry(false))}});
    EXPECT_EQ(once->getLoopSoundId(), -1);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 1u);

    BQCommonObject* both = make({{"init_sound", Value(ValueMap{{"sounds", Value(engine::ValueVector{
                                                                    Value(entry(true)), Value(entry(false))})}})}});
    EXPECT_EQ(both->getLoopSoundId(), -1);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 3u);
    both->cleanup();
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 3u) << "the looping one is no longer known";
    EXPECT_EQ(make({{"init_sound", Value(ValueMap{{"loop", Value(true)}})}})->getLoopSoundId(), -1);
}

TEST_F(BQCommonObjectSoundGLTest, ADelayedSoundIsAnActionOfTheObject)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    ValueMap delayed = entry(true);
    delayed["delay"] = Value(0.5f);
    BQCommonObject* object = make({{"init_sound", Value(delayed)}});
    BQCommonObject* silenced = make({{"init_sound", Value(delayed)}});
    scene->addChild(object);
    scene->addChild(silenced);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
    silenced->removeFromParentAndCleanup(true);
    bqtest::runFrames(40, 1.0f / 60);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 1u);
    EXPECT_EQ(object->getLoopSoundId(), -1) << "a delayed sound is not remembered";
}

} // namespace
