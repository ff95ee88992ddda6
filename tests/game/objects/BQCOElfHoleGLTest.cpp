/*
 * Runs the elf hole and the skater scene at 60 steps a second and checks when their parts appear,
 * act and leave. The hole tests step until a condition holds and compare the step count with the
 * delay, the active time and the animation lengths set up in the fixture. The skater tests poll
 * the shown sprite frame after each step and work out from it when scenes began. Both fixtures
 * store their animations under file names in the game settings before an object is placed.
 */
#include "game/objects/BQCOElfHole.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/objects/BQCOTrollSkater.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// An animation file of the store: each cached animation under its own name.
void storeAnimationFile(const std::string& file, const std::vector<std::string>& names)
{
    ValueMap animations;
    for (const std::string& name : names) animations[name] = Value(ValueMap{{"prefix", Value(name)}});
    // Replaces the whole entry of the file, which lets a later test take "elf_close" away again by
    // storing a shorter list.
    BQGameSettings::getInstance()->animationFiles[file] = Value(ValueMap{{"animations", Value(animations)}});
}

// The hole's "open" lasts 0.5 s and its "close" 1 s; the archer's "out", "look" and "end" 0.5 s each.
class BQCOElfHoleGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        // Animations run at 30 frames a second here, so 15 frames make 0.5 s, which is 30 steps of
        // the scene.
        addAnimation("elf_open", 15);
        addAnimation("elf_close", 30);
        storeAnimationFile("stage13_elf_top_animations.plist", {"elf_open", "elf_close"});
        writeSheet("elf_hole.plist", "elf_hole.png", {{"stage13_elf_hole.png", 16, 8, 0x302010FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("elf_hole.plist");
    }
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        const ValueMap archer{{"health", Value(10)}, {"speed", Value(0)}, {"walk_type", Value(2)},
                              {"animations", animations({{"idle", "bench_run"}, {"out", "bench_short"},
                                                         {"look", "bench_short"}, {"end", "bench_short"}})}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"elf_hole_archer", Value(archer)}})}});
    }
    BQCOElfHole* hole(float delay, float activeTime)
    {
        auto* object = dynamic_cast<BQCOElfHole*>(place({{"key", Value("elf_hole")}, {"delay", Value(delay)},
                                                          {"active_time", Value(activeTime)}},
                                                         Vec2(100, 100)));
        EXPECT_NE(object, nullptr);
        return object;
    }
    engine::Sprite* decal() const
    {
        for (engine::Node* child : scene()->getDecalsLayer()->getChildren()) {
            // The decal is known by its z order of -2 in the decals layer; a hidden one is found
            // too, and null means that it is gone or has not come yet.
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (sprite != nullptr && sprite->getLocalZOrder() == -2) return sprite;
        }
        return nullptr;
    }
};

TEST_F(BQCOElfHoleGLTest, TheArcherActsFromShortlyAfterTheDelayUntilTheActiveTimeOutOfEveryonesSight)
{
    BQCOElfHole* object = hole(10.0f, 40.0f);
    ASSERT_NE(object, nullptr);
    // Object, archer and decal are retained because the test still asks for their parents after
    // the scene has dropped them.
    object->retain();
    const int opens = stepUntil([&] { return object->getArcher() != nullptr; }, 700);
    EXPECT_NEAR(opens, 600, 1);
    BQUnit* archer = object->getArcher();
    archer->retain();
    EXPECT_EQ(archer->getParent(), scene()->getDecalsLayer());
    EXPECT_EQ(archer->getPosition(), Vec2(535, 190));
    EXPECT_EQ(archer->getArmyType(), 0);
    EXPECT_FALSE(archer->isVisible());
    EXPECT_FALSE(archer->isEnabled());
    engine::Sprite* hole = decal();
    ASSERT_NE(hole, nullptr);
    hole->retain();
    EXPECT_EQ(hole->getPosition(), Vec2(528, 205)) << "wherever the object stands";
    EXPECT_FALSE(hole->isVisible());
    // 9 frames are 0.15 s: decal and archer exist from the opening but stay hidden at first.
    stepFrames(9);
    EXPECT_TRUE(hole->isVisible());
    EXPECT_TRUE(archer->isVisible());
    const int enabled = stepUntil([&] { return archer->isEnabled(); }, 120);
    EXPECT_NEAR(enabled, 60, 2) << "after \"out\" and \"look\"";
    for (int army : {0, 1}) {
        const engine::Vector<BQUnit*> listed = scene()->getUnits(army);
        EXPECT_FALSE(listed.contains(archer)) << "no tower or soldier finds it";
    }

    // With 600 + 9 + 60 steps gone, about 1731 remain to the 2400 that make 40 s, so the active
    // time is counted from the creation and not from the opening.
    const int disabled = stepUntil([&] { return !archer->isEnabled(); }, 2000);
    EXPECT_NEAR(opens + 9 + enabled + disabled, 2400, 1) << "at 40 s from the creation";
    EXPECT_EQ(object->getArcher(), nullptr);
    // At 32 steps "end" (30) and the decal's 0.467 s (28) are over while "close" (60) still runs;
    // 30 more steps carry it past its end.
    stepFrames(32);
    EXPECT_EQ(archer->getParent(), nullptr) << "gone after \"end\"";
    EXPECT_EQ(hole->getParent(), nullptr) << "0.467 s after the closing";
    EXPECT_NE(object->getParent(), nullptr) << "still closing";
    stepFrames(30);
    EXPECT_EQ(object->getParent(), nullptr);
    hole->release();
    archer->release();
    object->release();
}

TEST_F(BQCOElfHoleGLTest, TheDecalGoesEvenAfterAShortCloseAndAHoleClosedBeforeItOpenedLetsNobodyOut)
{
    // No "close": the hole goes at once, its decal 0.467 s later all the same.
    storeAnimationFile("stage13_elf_top_animations.plist", {"elf_open"});
    BQCOElfHole* quick = hole(0.5f, 2.0f);
    ASSERT_GT(stepUntil([&] { return decal() != nullptr; }, 60), 0);
    // The count starts at the opening, 30 steps in, so 90 of the 120 steps of active time are
    // left.
    EXPECT_NEAR(framesUntilRemoved(quick, 150), 120 - 30, 1);
    engine::Sprite* left = decal();
    ASSERT_NE(left, nullptr);
    // 0.467 s are 28 steps, and the hole has already left the scene, so the decal's removal must
    // not depend on it being there.
    const int gone = stepUntil([&] { return decal() == nullptr; }, 60);
    EXPECT_NEAR(gone, 28, 1);

    BQCOElfHole* early = hole(2.0f, 1.0f);
    EXPECT_NEAR(framesUntilRemoved(early, 200), 60, 1);
    // Closing comes at step 60 and the opening was due at 120; these steps go on to 180 to show
    // that it does not come late.
    stepFrames(120);
    EXPECT_EQ(decal(), nullptr);
    EXPECT_TRUE(units().empty()) << "no archer";
}

// The skater's "skaterHit" and "skaterRun" last 0.2 s, the mast's "hit" 0.2 s and "idle" 0.1 s.
class BQCOTrollSkaterGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("mast_idle", 3);
        addAnimation("mast_hit", 6);
        addAnimation("skater_skaterHit", 6);
        addAnimation("skater_skaterRun", 6);
        storeAnimationFile("stage_7_mast_animations.plist", {"mast_idle", "mast_hit"});
        storeAnimationFile("stage_7_skater_animations.plist", {"skater_skaterHit", "skater_skaterRun"});
    }
    BQCOTrollSkater* skater(float low, float high)
    {
        auto* object = dynamic_cast<BQCOTrollSkater*>(
            place({{"key", Value("troll_skater")}, {"cooldown_min", Value(low)}, {"cooldown_max", Value(high)}}, Vec2(0, 0)));
        EXPECT_NE(object, nullptr);
        return object;
    }
    static engine::SpriteFrame* firstFrame(const std::string& animation)
    {
        return engine::AnimationCache::getInstance()->getAnimation(animation)->getFrames().front()->getSpriteFrame();
    }
    // The steps at which a scene of each kind began, by the skater's first frame showing anew.
    struct Scenes {
        std::vector<int> hits;
        std::vector<int> runs;
        std::vector<int> mastHits;
    };
    Scenes watch(BQCOTrollSkater* object, int steps)
    {
        Scenes scenes;
        stepFrames(1);
        EXPECT_EQ(shownAnimation(object->getMast()), "mast_idle");
        engine::SpriteFrame* previous = nullptr;
        engine::SpriteFrame* previousMast = nullptr;
        for (int step = 1; step <= steps; ++step) {
            stepFrames(1);
            engine::SpriteFrame* shown = object->getSkater()->getSpriteFrame();
            // A first frame stays up for more than one step, so it counts only when the step
            // before showed something else. Two scenes of one kind in a row are told apart by the
            // other frames shown between them.
            if (shown != previous && shown == firstFrame("skater_skaterHit")) scenes.hits.push_back(step);
            if (shown != previous && shown == firstFrame("skater_skaterRun")) scenes.runs.push_back(step);
            engine::SpriteFrame* mast = object->getMast()->getSpriteFrame();
            if (mast != previousMast && mast == firstFrame("mast_hit")) scenes.mastHits.push_back(step);
            previous = shown;
            previousMast = mast;
        }
        return scenes;
    }
};

TEST_F(BQCOTrollSkaterGLTest, ScenesComeAfterPausesOfFourToEightSecondsAndTheMastIsHitLater)
{
    BQCOTrollSkater* object = skater(4.0f, 8.0f);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getMast()->getPosition(), Vec2(946, 680));
    EXPECT_EQ(object->getSkater()->getPosition(), Vec2(857, 790));
    EXPECT_EQ(object->getMast()->getParent(), object);
    const Scenes scenes = watch(object, 60 * 60);
    std::vector<int> starts = scenes.hits;
    starts.insert(starts.end(), scenes.runs.begin(), scenes.runs.end());
    std::sort(starts.begin(), starts.end());
    // 3600 steps with pauses of at most 480 give at least 7 starts.
    ASSERT_GE(starts.size(), 7u);
    EXPECT_GE(starts[0], 4 * 60 - 1);
    EXPECT_LE(starts[0], 8 * 60 + 1);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // The bounds leave no room for the scene's own 12 steps, so a pause runs from one start to
        // the next.
        EXPECT_GE(starts[i] - starts[i - 1], 4 * 60 - 1);
        EXPECT_LE(starts[i] - starts[i - 1], 8 * 60 + 1);
    }
    // A last hit at step 3560 would reach the mast at 3610, after the watch ended, so one mast hit
    // may be missing.
    ASSERT_EQ(scenes.mastHits.size(), scenes.hits.size() - (scenes.hits.back() + 50 > 3600 ? 1 : 0));
    for (std::size_t i = 0; i < scenes.mastHits.size(); ++i) {
        // 0.825 s are 49.5 steps. Matching by index holds because scenes lie at least about 240
        // steps apart, so a mast hit comes before the next scene.
        EXPECT_NEAR(scenes.mastHits[i] - scenes.hits[i], 50, 1) << "0.825 s after \"skaterHit\"";
    }
}

TEST_F(BQCOTrollSkaterGLTest, AboutHalfTheScenesAreHitScenes)
{
    BQCOTrollSkater* object = skater(0.25f, 0.3f);
    // Pauses of 15 to 18 steps average about 17, so 3400 steps hold about 200 scenes.
    const Scenes scenes = watch(object, 200 * 17);
    const std::size_t total = scenes.hits.size() + scenes.runs.size();
    ASSERT_GE(total, 190u);
    // For 200 even draws the standard deviation is about 3.5 %, so bounds of 35 and 65 % lie more
    // than four of them from the half.
    EXPECT_GT(scenes.hits.size(), total * 35 / 100);
    EXPECT_LT(scenes.hits.size(), total * 65 / 100);
}

} // namespace
