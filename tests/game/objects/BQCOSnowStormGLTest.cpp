/*
 * Follows a snow storm from its placing to its removal and checks what it does to the level's own
 * snow, to units and to towers. The level snow has to exist before the storm is placed, since the
 * storm pauses it on arrival and resumes it later. Storm settings start from a common base that
 * each test extends or trims. Elapsed time is tracked by adding up stepped frames, so the checks
 * in the long test depend on those before them.
 */
#include "game/objects/BQCOSnowStorm.h"

#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifier.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQCOSnowStormGLTest : public bqtest::ObjectBench {
protected:
    static ValueMap snow()
    {
        return {{"image", Value("bench_spark.png")}, {"particles", Value(40)}, {"emission", Value(4)}, {"life", Value(10.0f)}};
    }
    // Entries in extra are added or replace the defaults under the same key. They cannot take one
    // away, so a storm without snow has to erase the key afterwards.
    static ValueMap storm(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("snow_storm")}, {"snow", Value(snow())}, {"delay_tranistion", Value(2.0f)},
                          {"duration", Value(10.0f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQUnit* unitAt(const Vec2& position)
    {
        BQUnit* unit = placeUnit({{"army_type", Value(1)}, {"health", Value(100)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
};

TEST_F(BQCOSnowStormGLTest, TheStormBlowsAfterItsTransitionPausesTheLevelSnowAndFadesAway)
{
    scene()->createSnowParticles(snow());
    engine::ParticleSystemQuad* levelSnow = scene()->getSnowParticles();
    ASSERT_NE(levelSnow, nullptr);
    auto* object = dynamic_cast<BQCOSnowStorm*>(place(storm()));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(levelSnow->isPaused());
    EXPECT_TRUE(object->hasPausedLevelSnow());
    // The transition of 2 seconds ends at frame 120; 119 is just before it and 121 just after.
    stepFrames(119);
    EXPECT_EQ(object->getStormParticles(), nullptr);
    stepFrames(2);
    ASSERT_NE(object->getStormParticles(), nullptr) << "at 2 s";
    // The count is read within a frame or two of the snow's creation, so more than 10 particles
    // means it did not start empty.
    EXPECT_GT(object->getStormParticles()->getParticleCount(), 10) << "already falling in full";
    ASSERT_NE(object->getTint(), nullptr);
    EXPECT_EQ(object->getTint()->getContentSize().width, scene()->getBackgroundSize().width);
    EXPECT_EQ(object->getTint()->getContentSize().height, scene()->getBackgroundSize().height);
    EXPECT_EQ(sounds().played.back(), "level10_icestorm");
    // 121 + 48 = 169 frames have passed, 0.8 seconds after the storm began to blow.
    stepFrames(48);
    EXPECT_NEAR(object->getTint()->getOpacity(), 150, 2) << "the pulse's top at 0.8 s";
    // The subtraction turns totals into steps: this goes from frame 169 to 598, just before the
    // 10-second mark at 600.
    stepFrames(598 - 169);
    EXPECT_TRUE(levelSnow->isPaused());
    stepFrames(5);
    EXPECT_FALSE(levelSnow->isPaused()) << "at 10 s";
    // From frame 603 to 717, three short of the 12 seconds made up of transition and duration.
    stepFrames(717 - 603);
    engine::LayerColor* tint = object->getTint();
    EXPECT_NE(object->getStormParticles(), nullptr);
    stepFrames(6);
    EXPECT_EQ(object->getStormParticles(), nullptr) << "at 12 s";
    EXPECT_NE(tint, nullptr);
    // The end lies 24 frames after frame 720, at 744, and 723 have been stepped, which leaves 21.
    EXPECT_NEAR(framesUntilRemoved(object, 60), 21, 3) << "0.4 s later";
}

TEST_F(BQCOSnowStormGLTest, ItsHitsFallOnDifferentUnitsAndOnTowersItDoesNotExclude)
{
    std::vector<BQUnit*> units;
    for (int i = 0; i < 5; ++i) units.push_back(unitAt(Vec2(100.0f + 50.0f * static_cast<float>(i), 300)));
    BQTower* excluded = placeTower({}, 0);
    ASSERT_NE(excluded, nullptr);
    const std::string excludedName = excluded->getName();
    BQTower* other = placeTower({}, 1);
    ASSERT_NE(other, nullptr);
    // Exclusion goes by name, so the second tower needs one that differs from the excluded name or
    // it would be spared too.
    other->setName("other_tower");
    place(storm({{"delay_tranistion", Value(0.0f)}, {"army", Value(1)}, {"units_amount", Value(3)},
                 {"time_add_modifier", Value(4.0f)}, {"modifier_units", Value(unitMark("storm_unit"))},
                 {"towers_amount", Value(4)}, {"modifier_towers", Value(towerMark("storm_tower"))},
                 {"excludes_towers_targets", Value(ValueVector{Value(excludedName)})}}));
    // The modifiers are due at 4 seconds, which is frame 240.
    stepFrames(241);
    int hit = 0;
    for (BQUnit* unit : units) {
        int marks = 0;
        // Marks are counted and not just looked for, because a unit hit twice would otherwise pass
        // as one hit. Three hits on five units must leave three units with one mark each.
        for (BQModifier* modifier : unit->getModifiers()) marks += modifier->getId() == "storm_unit" ? 1 : 0;
        EXPECT_LE(marks, 1) << "never twice";
        hit += marks;
    }
    EXPECT_EQ(hit, 3);
    EXPECT_FALSE(excluded->hasModifier("storm_tower"));
    EXPECT_TRUE(other->hasModifier("storm_tower")) << "four tower hits, one tower left to take them";
}

TEST_F(BQCOSnowStormGLTest, WithoutTheLevelsSnowItPausesNothingAndWithoutItsOwnItIsRefused)
{
    auto* object = dynamic_cast<BQCOSnowStorm*>(place(storm()));
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->hasPausedLevelSnow());
    ValueMap noSnow = storm();
    noSnow.erase("snow");
    // The capture surrounds only the refused storm, so the error found in the log belongs to that
    // one.
    bqtest::CaptureStdout capture;
    EXPECT_EQ(make(noSnow), nullptr);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
}

} // namespace
