// The touchable cannons and their controller on the object bench, against a mega dragon of the bench: the
// first shot brings the first cannon and stuns, the cannons take turns, "change_dragon" moves the damage stage
// on every shot and the third shot of "broken_on_shoot" 3 blows a cannon up.
#include "game/objects/BQCOCannon.h"
#include "game/objects/BQCOCannonController.h"

#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kSecond(300, 200);
const Vec2 kFirst(600, 200);
const char* const kNames[] = {"startcharge", "shock", "smokeOut", "loopcharge", "endcharge", "loopready",
                              "shoot", "smokeIn", "shockSmoke", "dead", "loopdead"};

class BQCOCannonControllerGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"mega_boss_dragon", Value(ValueMap{{"health", Value(1000)},
                                                                                       {"walk_type", Value(2)},
                                                                                       {"is_boss", Value(true)}})}})}});
    }
    void SetUp() override
    {
        ObjectBench::SetUp();
        for (const char* name : kNames) addAnimation(std::string("cannon_") + name, 6);
    }

    static ValueMap cannon(const Vec2& at, ValueMap extra)
    {
        std::vector<std::pair<std::string, std::string>> items;
        for (const char* name : kNames) items.emplace_back(name, std::string("cannon_") + name);
        ValueMap settings{{"key", Value("cannon")},
                          {"animations", animations(items)},
                          {"touch_offset", Value(12)},
                          {"position", Value(ValueMap{{"x", Value(at.x)}, {"y", Value(at.y + 100)}})},
                          {"fall_position", Value(ValueMap{{"x", Value(0)}, {"y", Value(-100)}})},
                          {"fall_time", Value(0.5f)},
                          {"cooldown", Value(1.0f)},
                          {"action_time", Value(0.1f)}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOCannonController* controller(ValueMap second, ValueMap first)
    {
        ValueMap settings{{"key", Value("cannon_controller")}, {"layer", Value("entities")},
                          {"cannon2", Value(cannon(kSecond, std::move(second)))},
                          {"cannon1", Value(cannon(kFirst, std::move(first)))},
                          {"delay_shoot", Value(0.5f)}};
        auto* made = dynamic_cast<BQCOCannonController*>(place(settings, Vec2()));
        EXPECT_NE(made, nullptr);
        return made;
    }
    BQUnitMegaBossDragon* boss()
    {
        auto* dragon = dynamic_cast<BQUnitMegaBossDragon*>(spawnUnit("mega_boss_dragon", Vec2(500, 500)));
        EXPECT_NE(dragon, nullptr);
        return dragon;
    }
    // Taps the cannon once it takes taps; then the shot's 0.1 s and the 0.5 s until the boss feels it.
    void fire(BQCOCannon* cannon, const Vec2& at)
    {
        ASSERT_GE(stepUntil([&] { return cannon->isTouchEnabled(); }, 300), 0);
        tap(at);
        EXPECT_FALSE(cannon->isTouchEnabled());
        stepFrames(40);
    }
};

TEST_F(BQCOCannonControllerGLTest, TheFirstShotOnlyBringsTheFirstCannonAndStunsThenChangeDragonMovesTheStageEachShot)
{
    BQCOCannonController* object = controller({{"change_dragon", Value(true)}}, {});
    BQUnitMegaBossDragon* dragon = boss();
    object->setBoss(dragon);
    BQCOCannon* second = object->getCannon(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object->getCannon(1), nullptr);
    EXPECT_TRUE(second->isFalling());
    // The first charge: "shock", then "startcharge" without "smokeOut".
    const std::vector<std::string> landing = stepWatchingAnimations(second, 60);
    EXPECT_EQ(std::count(landing.begin(), landing.end(), "cannon_smokeOut"), 0);
    const auto shock = std::find(landing.begin(), landing.end(), "cannon_shock");
    ASSERT_NE(shock, landing.end());
    ASSERT_NE(shock + 1, landing.end());
    EXPECT_EQ(*(shock + 1), "cannon_startcharge");
    EXPECT_EQ(second->getParent(), scene()->getEntitiesLayer());

    const int health = dragon->getHealth();
    fire(second, kSecond);
    BQCOCannon* first = object->getCannon(1);
    ASSERT_NE(first, nullptr) << "the first shot brings the first cannon";
    EXPECT_LT(dragon->getHealth(), health) << "and stuns, whatever \"change_dragon\" says";
    EXPECT_EQ(dragon->getDamageStage(), 0);
    EXPECT_FALSE(first->isCharging());

    // The first cannon stuns; its shot sends the second back to charging, now with "smokeOut".
    ASSERT_GE(stepUntil([&] { return first->isTouchEnabled(); }, 300), 0);
    const int stunned = dragon->getHealth();
    tap(kFirst);
    const std::vector<std::string> again = stepWatchingAnimations(second, 40);
    EXPECT_EQ(std::count(again.begin(), again.end(), "cannon_smokeOut"), 1);
    EXPECT_LT(dragon->getHealth(), stunned);
    EXPECT_EQ(dragon->getDamageStage(), 0);
    fire(second, kSecond);
    EXPECT_EQ(dragon->getDamageStage(), 1) << "\"change_dragon\" on its second shot";
}

TEST_F(BQCOCannonControllerGLTest, TheThirdAcceptedTapBlowsACannonUpWhichStunsNothingButLaunchesWaves)
{
    BQCOCannonController* object = controller({}, {{"broken_on_shoot", Value(2)}});
    BQUnitMegaBossDragon* dragon = boss();
    object->setBoss(dragon);
    BQCOCannon* second = object->getCannon(2);
    fire(second, kSecond);
    BQCOCannon* first = object->getCannon(1);
    ASSERT_NE(first, nullptr);
    tap(kFirst);
    EXPECT_EQ(first->getShotCount(), 0) << "a tap while it cannot fire does not count";
    fire(first, kFirst);
    EXPECT_FALSE(first->isBroken());
    fire(second, kSecond);
    const int health = dragon->getHealth();
    fire(first, kFirst);
    EXPECT_TRUE(first->isBroken()) << "its second accepted tap";
    stepFrames(60);
    EXPECT_EQ(dragon->getHealth(), health) << "an explosion does nothing to the boss";
    EXPECT_TRUE(second->isCharging()) << "but sends the other cannon back";
    ASSERT_GE(stepUntil([&] { return second->isTouchEnabled(); }, 300), 0);
    stepFrames(300);
    EXPECT_FALSE(first->isTouchEnabled()) << "broken for good";
}

TEST_F(BQCOCannonControllerGLTest, ARemovedBossGetsNoCallAndACannonWithoutControllerStillFires)
{
    BQCOCannonController* object = controller({}, {});
    BQUnitMegaBossDragon* dragon = boss();
    object->setBoss(dragon);
    BQCOCannon* second = object->getCannon(2);
    ASSERT_GE(stepUntil([&] { return second->isTouchEnabled(); }, 300), 0);
    tap(kSecond);
    stepFrames(10);
    // The boss leaves between the shot and its effect.
    dragon->retain();
    scene()->notifyTargetRemoved(dragon);
    dragon->removeFromParentAndCleanup(true);
    EXPECT_EQ(object->getBoss(), nullptr);
    stepFrames(60);
    EXPECT_NE(object->getCannon(1), nullptr);
    dragon->release();

    auto* alone = dynamic_cast<BQCOCannon*>(place(cannon(Vec2(800, 200), {{"layer", Value("entities")}}), Vec2(800, 300)));
    ASSERT_NE(alone, nullptr);
    ASSERT_GE(stepUntil([&] { return alone->isTouchEnabled(); }, 300), 0);
    tap(Vec2(800, 200));
    EXPECT_EQ(alone->getShotCount(), 1);
    stepFrames(60);
    EXPECT_FALSE(alone->isBroken());
}

} // namespace
