/*
 * Tests a stove that cools down, becomes ready for a tap and then absorbs enemies in its range for
 * gold. A tap kills and counts the chosen enemies at once, while the souls and the coins follow on
 * timers. The tests wait for the stove to accept touches, tap it, and then read gold, layers and
 * played sounds at known frames.
 */
#include "game/objects/BQCOMagicalStove.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gui/BQLayerTop.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kStove(400, 384);

// The stove shoots for 0.5 s ("bench_short"), its souls leave 0.3 s after the absorption, coins are 0.2 s apart.
class BQCOMagicalStoveGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        writeSheet("stove_bench.plist", "stove_bench.png", {{"taoist_stove_range.png", 16, 12, 0x80C0FFFF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("stove_bench.plist");
        addAnimation("coin_run", 6);
        // The coin animation is looked up through this settings entry, so it must be there before
        // a stove is placed.
        BQGameSettings::getInstance()->animationFiles["taoist_stove_coin_animations.plist"] =
            Value(ValueMap{{"animations", Value(ValueMap{{"coin_run", Value(ValueMap{})}})}});
    }

    BQCOMagicalStove* stove(ValueMap extra = {})
    {
        ValueMap settings{{"key", Value("magical_stove")},
                          {"layer", Value("entities")},
                          {"animations", animations({{"cooldown", "bench_run"}, {"ready", "bench_run"},
                                                     {"shoot", "bench_short"}})},
                          {"touch_offset", Value(12)},
                          {"cooldown", Value(2.5f)},
                          {"range", Value(200)},
                          {"max_targets", Value(3)},
                          {"gold_factor", Value(1.5f)},
                          {"proyectile", Value(ValueMap{{"type", Value("parabole")}, {"t1", Value(10)},
                                                        {"step", Value(30)}, {"g", Value(-1.0f)}})},
                          {"proyectile_action_time", Value(0.3f)},
                          {"coin_delay", Value(0.2f)}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        auto* made = dynamic_cast<BQCOMagicalStove*>(place(settings, kStove));
        EXPECT_NE(made, nullptr);
        return made;
    }
    BQUnit* enemy(const Vec2& at, ValueMap extra = {})
    {
        // With the stove's factor of 1.5, the 5 gold make 7.5, so the paid amount shows how
        // fractions are handled.
        ValueMap settings{{"health", Value(10)}, {"army_type", Value(0)}, {"gold", Value(5)},
                          {"fx_magical_stove_soul", Value(ValueMap{{"use_default_death", Value(true)}})}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(settings, at);
    }
    void readyUp(BQCOMagicalStove* object)
    {
        // 200 steps cover even the full 2.5 s of the default cooldown, which are 150 frames.
        ASSERT_GE(stepUntil([&] { return object->isTouchEnabled(); }, 200), 0);
    }
    int rangesShown() const
    {
        int count = 0;
        // A range is recognised by its four children in the decals layer; each match adds 1 to the
        // count.
        for (engine::Node* child : scene()->getDecalsLayer()->getChildren()) count += child->getChildrenCount() == 4;
        return count;
    }
    int souls() const
    {
        int count = 0;
        // Souls are the bullets in the top layer, so anything else shown there is left out.
        for (engine::Node* child : scene()->getTopLayer()->getChildren()) count += dynamic_cast<BQBullet*>(child) != nullptr;
        return count;
    }
};

TEST_F(BQCOMagicalStoveGLTest, ACooldownOfTenPointSevenLastsTenSecondsAndTapsMeanwhileAreIgnored)
{
    BQCOMagicalStove* object = stove({{"cooldown", Value(10.7f)}});
    // A valid enemy in reach, so that it is the cooldown and not a lack of targets that makes the
    // tap do nothing.
    enemy(kStove + Vec2(20, 0));
    stepFrames(30);
    tap(kStove);
    stepFrames(1);
    EXPECT_EQ(object->getTouchCount(), 0);
    EXPECT_EQ(rangesShown(), 0) << "no range while cooling down";
    const int ready = stepUntil([&] { return object->isTouchEnabled(); }, 700);
    // 31 steps have already run. The fraction is dropped, so readiness comes at 600 frames, not at
    // the 642 that 10.7 s would take.
    EXPECT_NEAR(31 + ready, 600, 1);
    EXPECT_EQ(shownAnimation(object), "bench_run");
}

TEST_F(BQCOMagicalStoveGLTest, OnlyABossAnImmortalOrADeadEnemyInRangeShowsTheRangeAndNothingElse)
{
    BQCOMagicalStove* object = stove();
    // Three enemies lie close to the stove and each is ruled out for its own reason: a boss, an
    // immortal and one with no health.
    BQUnit* boss = enemy(kStove + Vec2(10, 0), {{"is_boss", Value(true)}});
    BQUnit* immortal = enemy(kStove + Vec2(-10, 0));
    immortal->setImmortal(true);
    BQUnit* dead = enemy(kStove + Vec2(0, 10));
    dead->setHealth(0);
    // A valid enemy that must be left out by distance alone: a "range" of 200 does not reach 150
    // to the side.
    enemy(kStove + Vec2(150, 0)) ;
    readyUp(object);
    const int gold = scene()->getGold();
    tap(kStove);
    stepFrames(2);
    // The tap is counted although nothing was absorbed, and the stove need not cool down again.
    EXPECT_EQ(object->getTouchCount(), 1);
    EXPECT_EQ(rangesShown(), 1);
    EXPECT_TRUE(object->isTouchEnabled()) << "still ready";
    EXPECT_FALSE(boss->isDead());
    EXPECT_FALSE(immortal->isDead());
    EXPECT_EQ(object->getAbsorbedCount(), 0);
    stepFrames(120);
    EXPECT_EQ(scene()->getGold(), gold);
    EXPECT_EQ(rangesShown(), 0) << "the range flashes for about 1 s";
}

TEST_F(BQCOMagicalStoveGLTest, FiveValidEnemiesWithThreeTargetsGiveThreeAbsorbedPaidSoulsAndCoins)
{
    BQCOMagicalStove* object = stove();
    std::vector<BQUnit*> enemies;
    for (int i = 0; i < 5; ++i) {
        // The enemies stand at -40, -20, 0, 20 and 40 from the stove. The first three placed are
        // the ones absorbed, not the three nearest, which would be those at -20, 0 and 20.
        enemies.push_back(enemy(kStove + Vec2(-40.0f + 20.0f * static_cast<float>(i), 0)));
        // Retained so that isDead() can be asked after the tap; the loop at the end releases them.
        enemies.back()->retain();
    }
    readyUp(object);
    const int gold = scene()->getGold();
    tap(kStove);
    // No step has run since the tap, so the absorption and the deaths happen within it.
    EXPECT_EQ(object->getAbsorbedCount(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(enemies[i]->isDead(), i < 3) << i;
    stepFrames(1);
    // The cut is made for each enemy, which gives 21; cutting the sum of 22.5 would give 22.
    EXPECT_EQ(scene()->getGold(), gold + 3 * 7) << "1.5 x 5 gold, cut to 7";
    EXPECT_FALSE(object->isTouchEnabled());
    EXPECT_EQ(souls(), 0);
    // Together with the step above this makes 19 frames, just past the 18 of the
    // "proyectile_action_time".
    stepFrames(18);
    EXPECT_EQ(souls(), 3) << "0.3 s after the absorption";
    // The coins: 1 s after the shot, then 0.2 s apart.
    std::vector<int> coins;
    int shown = 0;
    for (int frame = 19; frame < 120; ++frame) {
        stepFrames(1);
        int now = 0;
        // The list of sounds keeps growing, so it is counted afresh each frame and only coins
        // beyond those already seen are noted with the frame.
        for (const std::string& sound : sounds().played) now += sound == "level23_magicstove_coins";
        for (int coin = shown; coin < now; ++coin) coins.push_back(frame);
        shown = std::max(shown, now);
    }
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_NEAR(coins[0], 60, 2);
    // A "coin_delay" of 0.2 s is 12 frames.
    EXPECT_NEAR(coins[1] - coins[0], 12, 1);
    EXPECT_NEAR(coins[2] - coins[1], 12, 1);
    // The count falls back to 0 once the coins are out, so the next tap starts afresh.
    EXPECT_EQ(object->getAbsorbedCount(), 0);
    for (BQUnit* unit : enemies) unit->release();
}

} // namespace
