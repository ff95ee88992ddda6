/*
 * Builds mega dragons through the unit factory and checks their breaths, stuns, levels, damage
 * stages, spikes and death. The fixture first writes the animation and sprite files, then loads
 * them, and each test makes its dragon with its own list of level cooldowns. Health goes down in
 * fifths of the maximum with stuns and stage advances, while the level goes up from either the
 * timer or a stage advance. Timer tests call the dragon's fixed update directly, and tests of
 * fades and animations run bench frames instead.
 */
#include "game/entities/BQUnitMegaBossDragon.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The order matters: the file at index i is written with the animation breath(i + 1)_run, so index
// 0 holds breath1_run.
const char* const kBreathFiles[] = {"mega_boss_dragon_breath_1_animations.plist",
                                    "mega_boss_dragon_breath_2_animations.plist",
                                    "mega_boss_dragon_breath_3_animations.plist"};

// Mega dragons drawn from sprite animations (plain looks and both damaged ones) on the skill bench, with the
// three breath files and the two spike frames.
class BQUnitMegaBossDragonGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        for (int i = 0; i < 3; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "breath%d_run", i + 1);
            writeAssetPlist(kBreathFiles[i], {{"animations", Value(ValueMap{{name, Value(ValueMap{
                {"prefix", Value("bench")}, {"fromIndex", Value(58)}, {"toIndex", Value(59)}})}})}});
        }
        // The two frames differ in size so that a test can tell by the width, 10 or 12, which one
        // a spike shows.
        writeSheet("spikes.plist", "spikes.png",
                   {{"asset_spikes_over_boss_damage1.png", 10, 12}, {"asset_spikes_over_boss_damage2.png", 12, 14}});
    }

    void SetUp() override
    {
        // The base set-up has to come first, because the loads below read the files that
        // writeLevelFiles puts out.
        SkillBench::SetUp();
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("spikes.plist");
        for (const char* file : kBreathFiles) BQUtils::loadAnimationFile(file);
        // The suffix is a std::string so that adding it to the plain C string name joins the two.
        // Four names with three suffixes give twelve animations, such as toStunnedDamage1, and
        // death has no damaged look.
        for (const std::string suffix : {"", "Damage1", "Damage2"}) {
            for (const char* name : {"idle", "toStunned", "stunned", "toIdle"}) addAnimation(name + suffix, 2);
        }
        addAnimation("death", 2);
    }

    // Makes a dragon with the given cooldowns and puts it both in the entity layer and in the
    // scene's register. The names listed here must match the animations added in SetUp. The result
    // is null if the factory fails or builds another class, so callers assert on it before use.
    BQUnitMegaBossDragon* dragon(const ValueVector& cooldowns)
    {
        std::vector<std::string> names;
        for (const std::string suffix : {"", "Damage1", "Damage2"}) {
            for (const char* name : {"idle", "toStunned", "stunned", "toIdle"}) names.push_back(name + suffix);
        }
        names.push_back("death");
        // A health of 1003 does not divide by five, which shows the rounding: 1003 / 5 is 200 in
        // whole numbers, so four fifths are 800 and not 802. The fade time of 5 is there to be
        // overridden.
        ValueMap settings = withAnimations({{"walk_type", Value(2)}, {"health", Value(1003)}, {"gold", Value(40)},
                                            {"fade_time", Value(5)}, {"is_boss", Value(true)}},
                                           names);
        settings["level_cooldown"] = Value(cooldowns);
        BQUnit* unit = BQUnitFactory::getInstance()->create("mega_boss_dragon", settings, Vec2(500, 300), nullptr, 0,
                                                            0, 0, 1);
        EXPECT_NE(unit, nullptr);
        // A fatal gtest assertion cannot be used in a function that returns a value, so the
        // failure is recorded above and null is handed back.
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        return dynamic_cast<BQUnitMegaBossDragon*>(unit);
    }

    // Drives the dragon's own step directly, in half seconds, without running frames.
    static void advanceSeconds(BQUnitMegaBossDragon* dragon, float seconds)
    {
        // Half a second is exact in binary, so the sum does not drift: 29.5 seconds make 59 steps
        // and 30 make 60. A length between two halves is rounded up to the next step.
        for (float t = 0.0f; t < seconds; t += 0.5f) dragon->fixedUpdate(0.5f);
    }

    static ValueVector cooldowns(std::initializer_list<float> values)
    {
        ValueVector out;
        for (float v : values) out.emplace_back(v);
        return out;
    }
};

TEST_F(BQUnitMegaBossDragonGLTest, BreathsAttachPointAndCorpseSettings)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getFadeTime(), 0.0f) << "whatever the settings say";
    ASSERT_NE(boss->getBossAttachPoint(), nullptr);
    EXPECT_EQ(boss->getBossAttachPoint()->getParent(), boss);
    EXPECT_EQ(boss->getBossAttachPoint()->getPointName(), "boss");
    // Breaths 4 to 6 mirror 1 to 3 around x = 143.5, for example 237 and 50, or 212 and 75. This
    // is why only numbers above 3 are flipped.
    const Vec2 places[] = {Vec2(237, -150), Vec2(212, -155), Vec2(182, -225), Vec2(50, -150), Vec2(75, -155),
                           Vec2(105, -225)};
    for (int number = 1; number <= 6; ++number) {
        BQGameObject* breath = boss->getBreath(number);
        ASSERT_NE(breath, nullptr) << number;
        EXPECT_EQ(breath->getParent(), boss);
        EXPECT_EQ(breath->getLocalZOrder(), 1);
        EXPECT_EQ(breath->getPosition(), places[number - 1]);
        EXPECT_EQ(breath->isFlippedX(), number > 3);
        EXPECT_TRUE(breath->hasAnimation("run"));
    }
    // Breath numbers run from 1 to 6, and a number just outside either end gives null.
    EXPECT_EQ(boss->getBreath(0), nullptr);
    EXPECT_EQ(boss->getBreath(7), nullptr);
    // Opacity is read only after 40 frames, here and after fadeOutParts, so that a running fade
    // has time to end.
    stepFrames(40);
    for (int number = 1; number <= 6; ++number) EXPECT_EQ(boss->getBreath(number)->getOpacity(), 255) << number;
    boss->fadeOutParts();
    stepFrames(40);
    for (int number = 1; number <= 6; ++number) EXPECT_EQ(boss->getBreath(number)->getOpacity(), 0) << number;
}

TEST_F(BQUnitMegaBossDragonGLTest, StunsLeaveFifthsOfTheMaximumAndPlayTheirThreeParts)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    boss->receiveDamage(333, 3, 0, nullptr);
    boss->stun();
    EXPECT_EQ(boss->getHealth(), 800);
    EXPECT_TRUE(boss->isInactive());
    const std::vector<std::string> shown = stepWatchingAnimations(boss, 20);
    EXPECT_EQ(shown, (std::vector<std::string>{"toStunned", "stunned", "toIdle", "idle"}));
    EXPECT_FALSE(boss->isInactive());
    // Healing between the stuns shows that the result depends on how many stuns there were, not on
    // current health: the second leaves 3 * 200 = 600 even from a healed dragon.
    boss->heal(1003);
    boss->stun();
    EXPECT_EQ(boss->getHealth(), 600);
}

TEST_F(BQUnitMegaBossDragonGLTest, TheTimerRaisesTheLevelAfterEachCooldown)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    // Stops one step short of the first cooldown, so the next half second must be the one that
    // raises the level. The second cooldown counts from there: 30 + 60 = 90 seconds.
    advanceSeconds(boss, 29.5f);
    EXPECT_EQ(boss->getLevel(), 1);
    advanceSeconds(boss, 0.5f);
    EXPECT_EQ(boss->getLevel(), 2) << "at 30 s";
    advanceSeconds(boss, 59.5f);
    EXPECT_EQ(boss->getLevel(), 2);
    advanceSeconds(boss, 0.5f);
    EXPECT_EQ(boss->getLevel(), 3) << "at 90 s";
    // Both cooldowns are used up by now, so more time must leave the level at 3.
    advanceSeconds(boss, 200.0f);
    EXPECT_EQ(boss->getLevel(), 3);
}

TEST_F(BQUnitMegaBossDragonGLTest, AStageAdvanceRaisesTheLevelBeforeTheTimer)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    advanceSeconds(boss, 10.0f);
    boss->advanceDamageStage();
    EXPECT_EQ(boss->getLevel(), 2) << "at once";
    EXPECT_EQ(boss->getDamageStage(), 1);
    EXPECT_EQ(boss->getHealth(), 800);
    EXPECT_EQ(boss->getAnimationSuffix(), "Damage1");
    ASSERT_NE(boss->getSpikeRight(), nullptr);
    EXPECT_EQ(boss->getSpikeRight()->getParent(), boss->getBossAttachPoint());
    stepFrames(1);
    EXPECT_EQ(shownAnimation(boss), "toStunnedDamage1") << "every animation takes the damaged look";
    // With the 10 seconds before the advance this reaches 30. The advance did not restart or skip
    // the first cooldown, so its end finds level 2 already reached, and the second still ends at
    // 90.
    advanceSeconds(boss, 20.0f);
    EXPECT_EQ(boss->getLevel(), 2) << "the timer at 30 s raises nothing";
    advanceSeconds(boss, 59.5f);
    EXPECT_EQ(boss->getLevel(), 2);
    advanceSeconds(boss, 0.5f);
    EXPECT_EQ(boss->getLevel(), 3) << "at 90 s";
}

TEST_F(BQUnitMegaBossDragonGLTest, TheThirdAdvanceKillsAndPaysOnce)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    // Gold is read before the kill, so the checks measure only the 40 the dragon pays.
    const int gold = scene()->getGold();
    boss->advanceDamageStage();
    boss->advanceDamageStage();
    EXPECT_EQ(boss->getLevel(), 3);
    EXPECT_EQ(boss->getHealth(), 600);
    EXPECT_EQ(boss->getAnimationSuffix(), "Damage2");
    EXPECT_FALSE(boss->isDead());
    boss->advanceDamageStage();
    EXPECT_TRUE(boss->isDead());
    EXPECT_EQ(scene()->getGold(), gold + 40);
    boss->advanceDamageStage();
    EXPECT_EQ(scene()->getGold(), gold + 40) << "a dead dragon pays nothing more";
}

// The cannons' full round: the first shot's stun, two more, two stage advances (five stuns), then the kill.
TEST_F(BQUnitMegaBossDragonGLTest, FiveStunsLeaveTheLastFifthForTheShotThatKills)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    std::vector<int> health;
    for (int shot = 0; shot < 5; ++shot) {
        // The third and fifth shots advance the stage and the others only stun. Each takes a fifth
        // of 200 until one is left, so the fifth shot keeps health at 200 instead of reaching 0.
        if (shot == 2 || shot == 4) {
            boss->advanceDamageStage();
        } else {
            boss->stun();
        }
        health.push_back(boss->getHealth());
    }
    EXPECT_EQ(health, (std::vector<int>{800, 600, 400, 200, 200}));
    EXPECT_EQ(boss->getHealthFifths(), 1);
    EXPECT_FALSE(boss->isDead()) << "still in the fight";
    boss->advanceDamageStage();
    EXPECT_TRUE(boss->isDead());
}

TEST_F(BQUnitMegaBossDragonGLTest, ASecondPairOfSpikesReplacesTheFirst)
{
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30, 60}));
    ASSERT_NE(boss, nullptr);
    // With a fade time of 0.5 the spikes start at opacity 0, while the later call with 0 shows
    // them fully at once.
    boss->attachSpikes("asset_spikes_over_boss_damage1.png", 0.5f);
    EXPECT_EQ(boss->getBossAttachPoint()->getChildrenCount(), 2);
    EXPECT_EQ(boss->getSpikeRight()->getOpacity(), 0) << "fading in";
    EXPECT_EQ(boss->getSpikeRight()->getAnchorPoint(), Vec2(1, 1));
    EXPECT_EQ(boss->getSpikeLeft()->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(boss->getSpikeLeft()->getPosition(), Vec2(-1, -14));
    EXPECT_TRUE(boss->getSpikeLeft()->isFlippedX());
    EXPECT_FLOAT_EQ(boss->getSpikeRight()->getScale(), 1.23f);
    boss->attachSpikes("asset_spikes_over_boss_damage2.png", 0.0f);
    // The count stays at two because the old pair is removed, and the width of 12 proves that the
    // new frame is the one shown.
    EXPECT_EQ(boss->getBossAttachPoint()->getChildrenCount(), 2);
    EXPECT_EQ(boss->getSpikeRight()->getOpacity(), 255);
    EXPECT_EQ(boss->getSpikeRight()->getContentSize().width, 12.0f);
}

TEST_F(BQUnitMegaBossDragonGLTest, AShortCooldownListStopsTheTimer)
{
    // The capture starts before the dragon is made, so it catches the error whenever it is
    // printed.
    bqtest::CaptureStdout out;
    BQUnitMegaBossDragon* boss = dragon(cooldowns({30}));
    ASSERT_NE(boss, nullptr);
    advanceSeconds(boss, 30.0f);
    EXPECT_EQ(boss->getLevel(), 2);
    // The list has no second entry, so the level stays at 2 far beyond the 90 seconds at which a
    // full list would raise it.
    advanceSeconds(boss, 300.0f);
    EXPECT_EQ(boss->getLevel(), 2);
    EXPECT_NE(out.finish().find("ERROR: BQUnitMegaBossDragon"), std::string::npos);
}

} // namespace
