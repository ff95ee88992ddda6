/*
 * Places the dragon's breath in a bench scene and checks whom its two modifiers reach, when it
 * leaves, and that it is refused without animations. The marks put into the settings are modifier
 * names, which the tests look up afterwards with hasModifier. Targets have to stand in the scene
 * before the breath, since the first test expects them marked before a single frame is stepped.
 */
#include "game/objects/BQCOMegaBossDragonFreezeBreath.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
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

class BQCOMegaBossDragonFreezeBreathGLTest : public bqtest::ObjectBench {
protected:
    static ValueMap breath(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("mega_boss_dragon_breath")}, {"animations", runAnimation()},
                          {"range", Value(2000)}, {"modifier_tower", Value(towerMark("breath_tower"))},
                          {"modifier_unit", Value(unitMark("breath_unit"))}};
        // Entries in extra replace defaults of the same key, so a "range" of 100 takes the place
        // of 2000.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQUnit* allyAt(const Vec2& position, bool flying = false)
    {
        BQUnit* unit = placeUnit({{"army_type", Value(1)}, {"health", Value(100)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}, {"flying", Value(flying)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
};

TEST_F(BQCOMegaBossDragonFreezeBreathGLTest, ItReachesTheFirstThreeTowersAndTwentyGroundUnitsUntilItsBreathEnds)
{
    BQUnit* flyer = allyAt(Vec2(300, 300), true);
    std::vector<BQUnit*> ground;
    // The 22 units stand from x 100 to 520, all well inside the range of 2000, so only the limit
    // of twenty can leave the last two out.
    for (int i = 0; i < 22; ++i) ground.push_back(allyAt(Vec2(100.0f + 20.0f * static_cast<float>(i), 320)));
    std::vector<BQTower*> towers;
    for (int holder = 0; holder < 4; ++holder) towers.push_back(placeTower({}, holder));
    BQCommonObject* object = place(breath({{"layer", Value("top")}}), Vec2(512, 384));
    ASSERT_NE(dynamic_cast<BQCOMegaBossDragonFreezeBreath*>(object), nullptr);
    EXPECT_FALSE(flyer->hasModifier("breath_unit"));
    for (std::size_t i = 0; i < ground.size(); ++i) EXPECT_EQ(ground[i]->hasModifier("breath_unit"), i < 20) << i;
    int towersHit = 0;
    for (BQTower* tower : towers) towersHit += tower->hasModifier("breath_tower") ? 1 : 0;
    EXPECT_EQ(towersHit, 3);
    // A newcomer is reached by the next tick, 0.033 s on; the breath leaves with its 1 s "run".
    BQUnit* late = allyAt(Vec2(512, 400));
    // With the twenty marked units gone, two unmarked ones and the newcomer remain, so the limit
    // cannot keep the newcomer out.
    for (int i = 0; i < 20; ++i) ground[static_cast<std::size_t>(i)]->removeFromScene();
    stepFrames(3);
    EXPECT_TRUE(late->hasModifier("breath_unit"));
    // The 1 s animation is 60 frames and three have been stepped, which leaves 57.
    EXPECT_NEAR(framesUntilRemoved(object, 120), 57, 2);
}

TEST_F(BQCOMegaBossDragonFreezeBreathGLTest, AnExcludedTowerAndOnesOutOfRangeAreNeverReached)
{
    BQTower* excluded = placeTower({}, 0);
    ASSERT_NE(excluded, nullptr);
    const Vec2 far = excluded->getPosition() + Vec2(2000, 0);
    // Each breath misses for its own reason: the first stands on the tower but excludes it by
    // name, the second reaches 100 from 2000 away.
    place(breath({{"layer", Value("top")}, {"excludes_towers_targets", Value(ValueVector{Value(excluded->getName())})}}),
          excluded->getPosition());
    place(breath({{"layer", Value("top")}, {"range", Value(100)}}), far);
    stepFrames(30);
    EXPECT_FALSE(excluded->hasModifier("breath_tower"));
}

TEST_F(BQCOMegaBossDragonFreezeBreathGLTest, ABreathWithoutAnimationsIsRefused)
{
    ValueMap settings = breath();
    settings.erase("animations");
    bqtest::CaptureStdout capture;
    EXPECT_EQ(make(settings), nullptr);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
}

} // namespace
