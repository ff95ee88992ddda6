/*
 * Checks when an aura object hands out modifiers, which units it reaches and what it takes back
 * when it leaves. The tests place units first and the aura after them, since its first tick
 * already happens during creation. They then count modifiers by id: a mark that may be duplicated
 * counts the ticks, while one that may not shows only whether it is there.
 */
#include "game/objects/BQCOAddModifier.h"

#include "game/app/BQArmy.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kCentre(400, 300);

class BQCOAddModifierGLTest : public bqtest::ObjectBench {
protected:
    BQUnit* unitAt(const Vec2& position, int army = 0, const ValueMap& extra = {})
    {
        // Units stand still unless a test gives them a destination, so one case alone decides
        // whether a unit counts as moving.
        ValueMap settings{{"army_type", Value(army)}, {"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // A harmless mark, a new one at every application.
    static ValueMap mark(const char* id)
    {
        // Zero damage keeps the unit alive, and 30 s outlast the test, so no mark runs out and the
        // number of marks equals the number of ticks.
        return {{"key", Value("damage_over_time")}, {"id", Value(id)}, {"damage", Value(0)}, {"duration", Value(30.0f)},
                {"tick_time", Value(10.0f)}, {"allow_duplicates", Value(true)}};
    }
    static ValueMap aura(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("add_modifiers")}, {"duration", Value(5.0f)}, {"tick_time", Value(1.0f)},
                          {"modifiers", Value(ValueVector{Value(mark("aura_mark"))})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    static int marks(BQUnit* unit, const char* id = "aura_mark")
    {
        int count = 0;
        for (BQModifier* modifier : unit->getModifiers()) count += modifier->getId() == id ? 1 : 0;
        return count;
    }
};

TEST_F(BQCOAddModifierGLTest, ItTicksAtCreationAndEverySecondUntilItLeavesAtTheEndOfItsDuration)
{
    BQUnit* unit = unitAt(kCentre);
    BQCommonObject* object = place(aura({}), kCentre);
    ASSERT_NE(dynamic_cast<BQCOAddModifier*>(object), nullptr);
    EXPECT_EQ(marks(unit), 1) << "at creation";
    std::vector<int> tickFrames;
    // The mark from creation is already counted, so only the later ticks are recorded.
    int seen = 1;
    int frame = 0;
    object->retain();
    // The frame limit ends the loop if the object stays. It is held meanwhile, because leaving its
    // parent could free it.
    while (object->getParent() != nullptr && frame < 400) {
        stepFrames(1);
        ++frame;
        if (marks(unit) > seen) {
            seen = marks(unit);
            tickFrames.push_back(frame);
        }
    }
    // The answer is taken while the object is still held, since it may not be touched after the
    // release.
    const bool gone = object->getParent() == nullptr;
    object->release();
    ASSERT_TRUE(gone);
    EXPECT_NEAR(frame, 300, 1);
    // Five seconds with a tick each second give one at creation and four more, at about frames 60,
    // 120, 180 and 240. None comes at 5 s, so the total stays 5.
    ASSERT_EQ(tickFrames.size(), 4u) << "at 1, 2, 3 and 4 s";
    for (std::size_t i = 0; i < tickFrames.size(); ++i) EXPECT_NEAR(tickFrames[i], 60 * static_cast<int>(i + 1), 4) << i;
    stepFrames(120);
    EXPECT_EQ(marks(unit), 5) << "no tick after it left";
}

TEST_F(BQCOAddModifierGLTest, TicksOfNoTimeComeOncePerFrame)
{
    BQUnit* unit = unitAt(kCentre);
    place(aura({{"tick_time", Value(0.0f)}}), kCentre);
    stepFrames(10);
    // One mark at creation and one for each of 10 frames make 11, with one allowed either way.
    EXPECT_GE(marks(unit), 10);
    EXPECT_LE(marks(unit), 12);
}

TEST_F(BQCOAddModifierGLTest, WithoutRangeItReachesEveryUnitOfItsSideButTheMarginsFlyersAndWalkersWhenAskedTo)
{
    struct Case {
        const char* name;
        ValueMap aura;
        int army;
        ValueMap unit;
        Vec2 position;
        bool margin;
        bool walking;
        bool marked;
    };
    const Vec2 far(900, 700);
    // Without a range the far corner, some 640 points away, is reached as well. With a range of
    // 200, a unit 100 points to the side is in but one 71 points above is out, so the reach is
    // flatter than it is wide.
    const std::vector<Case> cases = {
        {"anywhere", {}, 0, {}, far, false, false, true},
        {"on a margin", {}, 0, {}, far, true, false, false},
        {"the own side", {}, 1, {}, far, false, false, false},
        {"own side asked", {{"target_army", Value(1)}}, 1, {}, far, false, false, true},
        {"both sides", {{"target_army", Value(2)}}, 1, {}, far, false, false, true},
        {"a flyer", {}, 0, {{"flying", Value(true)}}, far, false, false, false},
        {"a flyer asked", {{"flying", Value(true)}}, 0, {{"flying", Value(true)}}, far, false, false, true},
        {"walking, ignored", {{"ignore_moving_targets", Value(true)}}, 0, {}, far, false, true, false},
        {"walking", {}, 0, {}, far, false, true, true},
        {"in range", {{"range", Value(200)}}, 0, {}, kCentre + Vec2(100, 0), false, false, true},
        {"out of range", {{"range", Value(200)}}, 0, {}, kCentre + Vec2(0, 71), false, false, false},
        {"untargetable", {}, 0, {{"can_be_targeted", Value(false)}}, far, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQUnit* unit = unitAt(c.position, c.army, c.unit);
        // The margin flag and the destination have to be set before the aura is placed, because
        // the only tick looked at comes during placing.
        unit->setInPathMargin(c.margin);
        if (c.walking) unit->setDestination(Vec2(1000, 1000));
        BQCommonObject* object = place(aura(c.aura), kCentre);
        EXPECT_EQ(marks(unit), c.marked ? 1 : 0);
        // An aura left in the level would go on ticking and mark the units of the next cases.
        object->removeFromParentAndCleanup(true);
        scene()->removeEntity(unit);
    }
}

TEST_F(BQCOAddModifierGLTest, AtItsEndItTakesTheListedModifiersOffEveryUnitWhateverGaveThem)
{
    BQUnit* near = unitAt(kCentre);
    BQUnit* enemyFar = unitAt(Vec2(900, 700));
    BQUnit* friendFar = unitAt(Vec2(100, 700), 1);
    ValueMap wear = mark("wear");
    // Without duplicates a unit carries at most one "wear", however many ticks reach it.
    wear.erase("allow_duplicates");
    for (BQUnit* unit : {enemyFar, friendFar}) {
        BQModifierFactory::getInstance()->applyModifiers(unit, Value(wear), 1, false, BQArmy::kNoSource);
    }
    // The friend gets the modifier from the factory and not from the aura, so its later zero shows
    // that the removal goes beyond the aura's side and range.
    ASSERT_EQ(marks(friendFar, "wear"), 1);
    // One map is a list of one, for the ticks and for the removal.
    BQCommonObject* object = place(aura({{"modifiers", Value(wear)}, {"range", Value(50)},
                                         {"modifiers_removed_by_object", Value(true)}}),
                                   kCentre);
    EXPECT_EQ(marks(near, "wear"), 1);
    EXPECT_EQ(marks(enemyFar, "wear"), 1) << "out of its range: from the other source only";
    // The object lives 5 s, about 300 frames, far less than the 30 s of "wear", so the modifier
    // has not simply run out.
    EXPECT_GT(framesUntilRemoved(object, 400), 290);
    stepFrames(1);
    EXPECT_EQ(marks(near, "wear"), 0);
    EXPECT_EQ(marks(enemyFar, "wear"), 0);
    EXPECT_EQ(marks(friendFar, "wear"), 0) << "both sides";

    BQUnit* kept = unitAt(kCentre);
    BQCommonObject* plain = place(aura({{"modifiers", Value(wear)}}), kCentre);
    EXPECT_GT(framesUntilRemoved(plain, 400), 290);
    stepFrames(1);
    // Five ticks have reached this unit, but duplicates are off, so one mark is left.
    EXPECT_EQ(marks(kept, "wear"), 1) << "left on without the flag";
}

} // namespace
