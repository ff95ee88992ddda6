#include "game/objects/BQCOCannonDarur.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Sprite.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The cannons' animations in frames of 0.033 s: the fire lasts 0.8 s, a chicken's walk 1 s.
class BQCOCannonDarurGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("cannon_idle", 2);
        addAnimation("cannon_fire", 24);
        addAnimation("chicken_idle", 2);
        addAnimation("chicken_jump", 6);
        addAnimation("chicken_peck", 30);
    }

    static ValueMap settings(ValueMap extra = {})
    {
        std::vector<std::pair<std::string, std::string>> chickenItems{{"idle", "chicken_idle"}, {"jump", "chicken_jump"}};
        for (const char* name : {"walk1", "walk2", "walk3", "eat1", "eat2", "eat3"}) chickenItems.emplace_back(name, "chicken_peck");
        ValueMap base{{"key", Value("cannon_darur")},
                      {"layer", Value("entities")},
                      {"create_animations_on_init", Value(true)},
                      {"animations", animations({{"idle", "cannon_idle"}, {"fire", "cannon_fire"}})},
                      {"position2", Value(ValueMap{{"x", Value(200)}, {"y", Value(600)}})},
                      {"animations_chickens", animations(chickenItems)},
                      {"animations_explotion", runAnimation()},
                      {"cooldown", Value(2.0f)},
                      {"cooldown_chickens", Value(100.0f)},
                      {"action_time", Value(0.5f)},
                      {"enable_on_wave", Value(1)},
                      {"modifier", Value(ValueMap{{"key", Value("tower_block")}, {"id", Value("shelled")},
                                                  {"duration", Value(30.0f)}})},
                      {"sound_load", Value(ValueMap{{"id", Value("load")}})}};
        for (auto& entry : extra) base[entry.first] = entry.second;
        return base;
    }
    BQCOCannonDarur* cannon(ValueMap extra = {})
    {
        auto* made = dynamic_cast<BQCOCannonDarur*>(place(settings(std::move(extra)), Vec2(100, 600)));
        EXPECT_NE(made, nullptr);
        return made;
    }
    static void wave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }
    int played(const std::string& name) const
    {
        int count = 0;
        for (const std::string& sound : sounds().played) count += sound == name;
        return count;
    }
    void removeTower(BQTower* tower)
    {
        tower->retain();
        scene()->notifyTargetRemoved(tower);
        scene()->removeTower(tower);
        tower->removeFromParentAndCleanup(true);
        tower->release();
    }
};

TEST_F(BQCOCannonDarurGLTest, WithoutItsWaveItNeverFiresAndItsChickensStayStill)
{
    placeTower({}, 0);
    BQCOCannonDarur* object = cannon({{"enable_on_wave", Value()}, {"cooldown_chickens", Value(0.5f)}});
    for (const char* number : {"1", "2", "3"}) wave(number);
    stepFrames(600);
    EXPECT_FALSE(object->isActivated());
    EXPECT_EQ(object->getState(), "waiting");
    EXPECT_FLOAT_EQ(object->getCooldownTimer(), 2.0f);
    EXPECT_FLOAT_EQ(object->getChickenTimer(), 0.5f);
    EXPECT_EQ(played("load"), 0);
    EXPECT_FALSE(object->getProjectile()->isVisible());
}

TEST_F(BQCOCannonDarurGLTest, OnlyTowersOnTheMapWithoutItsModifierAndNotExcludedAreTargets)
{
    BQCOCannonDarur* object = cannon({{"excludes_towers_targets", Value(ValueVector{Value("skipped")})}});
    BQTower* plain = placeTower({}, 0);
    BQTower* far = placeTower({}, 1);
    far->setPositionX(1024.5f);
    BQTower* edge = placeTower({}, 2);
    edge->setPositionX(1024.0f);
    BQTower* named = placeTower({}, 3);
    named->setName("skipped");
    EXPECT_TRUE(object->isValidTower(plain));
    EXPECT_FALSE(object->isValidTower(far));
    EXPECT_TRUE(object->isValidTower(edge)) << "1024 is still on the map";
    EXPECT_FALSE(object->isValidTower(named));

    // Once shelled, a tower carries the modifier's id and is left alone.
    far->setPositionX(300.0f);
    named->setName("kept");
    wave("1");
    std::set<BQTower*> shelled;
    for (int shot = 0; shot < 4; ++shot) {
        ASSERT_GE(stepUntil([&] { return object->getState() == "charging"; }, 400), 0) << shot;
        EXPECT_EQ(shelled.count(object->getTargetTower()), 0u) << shot;
        shelled.insert(object->getTargetTower());
        ASSERT_GE(stepUntil([&] { return !object->getProjectile()->isVisible() && object->getState() == "waiting"; },
                            200), 0);
        stepFrames(60);
        EXPECT_TRUE(object->getTargetTower()->hasModifier("shelled"));
    }
    EXPECT_EQ(shelled.size(), 4u);
    EXPECT_FALSE(object->isValidTower(plain));
    // Every tower is shelled: the search finds none and goes on, the timer at or below 0.
    stepFrames(200);
    EXPECT_EQ(object->getState(), "waiting");
    EXPECT_LE(object->getCooldownTimer(), 0.0f);
}

TEST_F(BQCOCannonDarurGLTest, TowersNearTheMegaKnightArePreferredOnlyWithARange)
{
    // No modifier: every shot may take any tower again.
    auto targets = [&](float range) {
        BQCOCannonDarur* object = cannon({{"modifier", Value()}, {"mega_knight_range", Value(range)}});
        BQUnit* knight = placeUnit({}, holders().at(3) + Vec2(10, 0));
        object->setMegaKnight(knight);
        wave("1");
        std::set<BQTower*> chosen;
        for (int shot = 0; shot < 8; ++shot) {
            EXPECT_GE(stepUntil([&] { return object->getState() == "charging"; }, 400), 0) << shot;
            chosen.insert(object->getTargetTower());
            stepUntil([&] { return object->getState() == "waiting"; }, 200);
        }
        object->removeFromParentAndCleanup(true);
        return chosen;
    };
    std::vector<BQTower*> towers;
    for (int holder = 0; holder < 4; ++holder) towers.push_back(placeTower({}, holder));
    const std::set<BQTower*> near = targets(100.0f);
    EXPECT_EQ(near, std::set<BQTower*>{towers[3]});
    EXPECT_GT(targets(0.0f).size(), 1u) << "the first of the random search, knight or not";
}

TEST_F(BQCOCannonDarurGLTest, TheCannonsTakeTurnsAndTheFiringSidesChickenJumpsAtTheLaunch)
{
    placeTower({}, 0);
    placeTower({}, 1);
    placeTower({}, 2);
    BQCOCannonDarur* object = cannon({{"modifier", Value()}});
    wave("1");
    for (int shot = 0; shot < 3; ++shot) {
        const int side = shot % 2;
        EXPECT_EQ(object->getFiringSide(), side) << shot;
        ASSERT_GE(stepUntil([&] { return object->getState() == "charging"; }, 400), 0);
        BQGameObject* firing = side == 0 ? static_cast<BQGameObject*>(object) : object->getSecondCannon();
        stepFrames(1);
        EXPECT_EQ(shownAnimation(firing), "cannon_fire") << shot;
        // The launch at 0.5 s: the shell leaves the firing cannon's muzzle and its chicken jumps.
        ASSERT_GE(stepUntil([&] { return object->getProjectile()->isVisible(); }, 60), 28);
        EXPECT_EQ(object->getProjectile()->getPosition().x, firing->getPosition().x);
        EXPECT_TRUE(object->isProjectileRising());
        stepFrames(1);
        EXPECT_EQ(shownAnimation(object->getChicken(side)), "chicken_jump") << shot;
        engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(object->getChicken(side)), 1) << shot;
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(object->getChicken(1 - side)), 0) << shot;
        ASSERT_GE(stepUntil([&] { return object->getState() == "waiting"; }, 60), 0);
        EXPECT_EQ(shownAnimation(firing), "cannon_idle");
    }
    EXPECT_EQ(played("load"), 3);
}

TEST_F(BQCOCannonDarurGLTest, TheCooldownUpdateResetsTheRunningTimerAndAChickenFreezesIt)
{
    placeTower({}, 0);
    BQCOCannonDarur* object =
        cannon({{"cooldown", Value(6.0f)}, {"update_cooldown_on_wave", Value(3)}, {"cooldown_update", Value(4.0f)},
                {"cooldown_chickens", Value(1.0f)}});
    wave("1");
    stepFrames(30);
    EXPECT_NEAR(object->getCooldownTimer(), 5.5f, 0.02f);
    EXPECT_NEAR(object->getChickenTimer(), 0.5f, 0.02f);
    ASSERT_GE(stepUntil([&] { return object->getState() == "chicken"; }, 40), 0);
    const float frozen = object->getCooldownTimer();
    stepFrames(25);
    EXPECT_EQ(object->getState(), "chicken") << "a 1 s walk or peck";
    EXPECT_FLOAT_EQ(object->getCooldownTimer(), frozen);
    ASSERT_GE(stepUntil([&] { return object->getState() == "waiting"; }, 40), 0);
    stepFrames(2);
    EXPECT_LT(object->getCooldownTimer(), frozen);

    wave("2");
    EXPECT_FLOAT_EQ(object->getCooldown(), 6.0f);
    wave("3");
    EXPECT_FLOAT_EQ(object->getCooldown(), 4.0f);
    EXPECT_FLOAT_EQ(object->getCooldownTimer(), 4.0f);
}

TEST_F(BQCOCannonDarurGLTest, ATowerGoneDuringTheChargeIsReplacedAndOneGoneDuringTheFlightGetsNothing)
{
    BQTower* first = placeTower({}, 0);
    BQTower* second = placeTower({}, 1);
    BQCOCannonDarur* object = cannon();
    wave("1");
    ASSERT_GE(stepUntil([&] { return object->getState() == "charging"; }, 400), 0);
    BQTower* chosen = object->getTargetTower();
    BQTower* other = chosen == first ? second : first;
    removeTower(chosen);
    EXPECT_EQ(object->getTargetTower(), nullptr);
    ASSERT_GE(stepUntil([&] { return object->getProjectile()->isVisible(); }, 60), 0);
    EXPECT_EQ(object->getTargetTower(), other) << "a new search at the launch";
    EXPECT_EQ(object->getTargetPosition(), other->getPosition());
    ASSERT_GE(stepUntil([&] { return !object->getProjectile()->isVisible(); }, 60), 0);
    EXPECT_TRUE(other->hasModifier("shelled"));

    // A new tower, shelled while the shell flies: it goes before the impact, which then changes nothing.
    BQTower* late = placeTower({}, 2);
    ASSERT_GE(stepUntil([&] { return object->getProjectile()->isVisible(); }, 400), 0);
    ASSERT_EQ(object->getTargetTower(), late);
    const Vec2 aimed = object->getTargetPosition();
    late->retain();
    removeTower(late);
    const int toImpact = stepUntil([&] { return !object->getProjectile()->isVisible(); }, 60);
    EXPECT_FALSE(late->hasModifier("shelled"));
    late->release();
    ASSERT_GE(toImpact, 0);
    EXPECT_EQ(object->getTargetTower(), nullptr);
    EXPECT_EQ(object->getTargetPosition(), aimed);
}

} // namespace
