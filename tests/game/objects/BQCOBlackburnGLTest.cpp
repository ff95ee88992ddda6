// The breakable stage parts and their controller on the object bench: a part breaks once, and the finale
// comes once, 2.2 s after the last part's tap, spellbinding the towers that match the custom fills.
#include "game/objects/BQCOBlackburnController.h"
#include "game/objects/BQCOBlackburnPart.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kParts[] = {Vec2(150, 600), Vec2(400, 600), Vec2(650, 600)};

class BQCOBlackburnGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        writeSheet("parts_bench.plist", "parts_bench.png",
                   {{"part_0001.png", 16, 16, 0x806040FF}, {"part_0002.png", 16, 16, 0x403020FF},
                    {"part_0003.png", 16, 8, 0x202020FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts_bench.plist");
        addAnimation("eyes_init", 4);
        addAnimation("eyes_loop", 4);
        BQGameSettings::getInstance()->animationFiles["stage_28_eyes_animations.plist"] = Value(ValueMap{
            {"animations", Value(ValueMap{{"eyes_init", Value(ValueMap{})}, {"eyes_loop", Value(ValueMap{})}})}});
    }

    BQCOBlackburnController* controller(int parts, ValueMap extra = {})
    {
        ValueVector list;
        for (int i = 0; i < parts; ++i) {
            list.emplace_back(ValueMap{{"key", Value("blackburn_part")}, {"layer", Value("entities")},
                                       {"sprite", Value("part")}, {"touch_offset", Value(8)},
                                       {"position", Value(ValueMap{{"x", Value(kParts[i].x)}, {"y", Value(kParts[i].y)}})}});
        }
        ValueMap settings{{"key", Value("blackburn_controller")}, {"layer", Value("entities")}, {"parts", Value(list)},
                          {"modifier", Value(ValueMap{{"key", Value("tower_block")}, {"id", Value("spell")},
                                                      {"duration", Value(3.0f)}})}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        auto* made = dynamic_cast<BQCOBlackburnController*>(place(settings, Vec2(500, 500)));
        EXPECT_NE(made, nullptr);
        return made;
    }
    std::vector<BQCOBlackburnPart*> parts() const
    {
        std::vector<BQCOBlackburnPart*> found;
        for (engine::Node* child : scene()->getEntitiesLayer()->getChildren()) {
            if (auto* part = dynamic_cast<BQCOBlackburnPart*>(child)) found.push_back(part);
        }
        return found;
    }
};

TEST_F(BQCOBlackburnGLTest, APartBreaksOnceAndTheFinaleComesOnce22SecondsAfterTheLastTap)
{
    BQCOBlackburnController* object = controller(3);
    std::vector<BQCOBlackburnPart*> made = parts();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(object->getPartsMade(), 3);
    for (BQCOBlackburnPart* part : made) {
        EXPECT_EQ(part->getController(), object);
        EXPECT_EQ(part->getSpriteFrame(), frame("part_0001.png"));
        part->retain();
    }
    BQTower* tower = placeTower({}, 0);
    stepFrames(2);
    tap(kParts[0]);
    EXPECT_EQ(made[0]->getSpriteFrame(), frame("part_0002.png"));
    EXPECT_FALSE(made[0]->isTouchEnabled());
    stepFrames(10);
    tap(made[0]->getPosition());
    EXPECT_EQ(made[0]->getTouchCount(), 1) << "broken once";
    tap(kParts[1]);
    stepFrames(20);
    tap(kParts[2]);
    const int finale = stepUntil([&] { return tower->hasModifier("spell"); }, 200);
    EXPECT_NEAR(finale, 132, 2) << "the last part's 2.2 s of flight";
    EXPECT_EQ(object->getPartsBroken(), 3);
    for (BQCOBlackburnPart* part : made) {
        EXPECT_EQ(part->getParent(), nullptr);
        part->release();
    }
    stepFrames(600);
    EXPECT_EQ(object->getPartsBroken(), 3) << "once";
}

TEST_F(BQCOBlackburnGLTest, WithoutCustomFillsEveryTowerIsSpellboundAndAFailedFirstPairSkipsATower)
{
    BQCOBlackburnController* plain = controller(0);
    BQTower* first = placeTower({}, 0);
    BQTower* second = placeTower({}, 1);
    second->setCustomFill("cursed", 1);
    EXPECT_TRUE(plain->applyModifierToTower(first));
    EXPECT_TRUE(plain->applyModifierToTower(second));

    BQCOBlackburnController* picky =
        controller(0, {{"custom_fills", Value(ValueMap{{"cursed", Value(true)}, {"canBeAffectedByDamage", Value(true)}})}});
    BQTower* third = placeTower({}, 2);
    EXPECT_FALSE(picky->applyModifierToTower(third)) << "fails the first pair whatever the second says";
    EXPECT_FALSE(third->hasModifier("spell"));
    BQTower* fourth = placeTower({}, 3);
    fourth->setCustomFill("cursed", 1);
    EXPECT_TRUE(picky->applyModifierToTower(fourth));
    EXPECT_TRUE(fourth->hasModifier("spell"));
}

TEST_F(BQCOBlackburnGLTest, AnEmptyListMakesNothingAndNeverFinishes)
{
    BQCOBlackburnController* object = controller(0);
    BQTower* tower = placeTower({}, 0);
    EXPECT_TRUE(parts().empty());
    EXPECT_EQ(object->getPartsMade(), 0);
    stepFrames(300);
    EXPECT_FALSE(tower->hasModifier("spell"));
    EXPECT_EQ(object->getPartsBroken(), 0);
}

TEST_F(BQCOBlackburnGLTest, AnEntryThatMakesNoPartDoesNotHoldTheFinaleBack)
{
    ValueVector list;
    list.emplace_back(ValueMap{{"key", Value("blackburn_part")}, {"layer", Value("entities")}, {"sprite", Value("part")},
                               {"touch_offset", Value(8)},
                               {"position", Value(ValueMap{{"x", Value(kParts[0].x)}, {"y", Value(kParts[0].y)}})}});
    list.emplace_back(ValueMap{{"key", Value("bench_nothing")}, {"layer", Value("entities")}});
    BQCOBlackburnController* object = controller(0, {{"parts", Value(list)}});
    EXPECT_EQ(object->getPartsMade(), 1);
    BQTower* tower = placeTower({}, 0);
    stepFrames(2);
    tap(kParts[0]);
    EXPECT_GE(stepUntil([&] { return tower->hasModifier("spell"); }, 200), 0);
}

} // namespace
