/*
 * Checks what a modifier's effects show and play on a unit or tower: where their nodes sit, how
 * they scale, turn, fade and loop, and which animations and sounds mark the start, loop and end.
 * Each test describes effects as settings maps, applies them in a "test" modifier, steps frames
 * and then reads the effect nodes, the recorded sounds and the target's modifier list. Times are
 * turned into frames at 60 to the second, usually with a tolerance of two frames. A modifier or
 * node that is read after its removal has to be retained first.
 */
#include "game/modifiers/BQModifier.h"

#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "tests/game/modifiers/ModifierBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQModifierEffectsGLTest : public bqtest::ModifierBench {
protected:
    // A "test" modifier showing the effects, for the time (0: no limit).
    BQModifier* withEffects(BQGameObject* target, const ValueVector& effects, float duration = 0.0f,
                            const std::string& id = "shown")
    {
        // The id has to differ when a test puts several modifiers on one unit and wants to find or
        // remove them separately.
        return apply(target, {{"key", Value("test")}, {"id", Value(id)}, {"duration", Value(duration)},
                              {"effects", Value(effects)}});
    }

    // An effect showing one sprite frame: it has no animations, yet its fades, turns and loops run.
    static ValueMap framed(const ValueMap& extra)
    {
        ValueMap settings{{"animations", Value(ValueMap{{"single_frame", Value("bench_spark.png")}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }

    // The index follows the order of the effects list given to the modifier. The cast is
    // unchecked, so it relies on effect nodes being BQGameObjects.
    static BQGameObject* node(BQModifier* modifier, int index)
    {
        return static_cast<BQGameObject*>(modifier->getEffectNodes().at(index));
    }

    // A unit showing a 16 x 8 frame anchored at its bottom middle: its anchor lies at (8, 0).
    BQUnit* framedUnit(const ValueMap& extra = {})
    {
        ValueMap settings{{"anchor", Value(ValueMap{{"x", Value(0.5f)}, {"y", Value(0.0f)}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeStandingUnit(100, settings);
        unit->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_crater.png"));
        return unit;
    }

    // Counts over the whole recording, not since the last call, so a test expecting 1 also proves
    // that the sound did not play earlier.
    int playedCount(const std::string& id) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), id));
    }

    static int runningActions(engine::Node* target)
    {
        return static_cast<int>(target->getActionManager()->getNumberOfRunningActionsInTarget(target));
    }
};

TEST_F(BQModifierEffectsGLTest, EachPositionTypePlacesTheNodeOnTheTarget)
{
    BQUnit* unit = framedUnit({{"modifier_position", bqtest::point(2, 3)},
                               {"head_position", bqtest::point(1, 20)},
                               {"foot_position", bqtest::point(-1, -2)}});
    BQTower* tower = placeTower({{"position_offset", bqtest::point(5, 7)}}, 1);
    ASSERT_NE(tower, nullptr);
    struct Case {
        BQGameObject* target;
        int type;
        Vec2 expected;
    };
    const Vec2 towerAnchor = BQUtils::getAnchorPointInPoints(tower);
    // Offsets are added to the unit's anchor (8, 0): type 0 gives (8 + 2, 0 + 3) = (10, 3), type 1
    // gives (9, 20) and type 4 gives (7, -2), while type 3 is the anchor alone. A tower takes its
    // base position for type 2 and subtracts its position_offset for type 3. Types without a
    // meaning for the target, such as 9 on a unit or 1 and 4 on a tower, leave the node at the
    // origin.
    const Case cases[] = {
        {unit, 0, Vec2(10, 3)},  {unit, 1, Vec2(9, 20)},  {unit, 2, unit->getEffectivePosition()},
        {unit, 3, Vec2(8, 0)},   {unit, 4, Vec2(7, -2)},  {unit, 9, Vec2(0, 0)},
        {tower, 0, towerAnchor}, {tower, 2, tower->getBasePosition()}, {tower, 3, towerAnchor - Vec2(5, 7)},
        {tower, 1, Vec2(0, 0)},  {tower, 4, Vec2(0, 0)},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Numbered from 0, so "placed1", looked up after the loop, is the unit's head case.
        const std::string id = "placed" + std::to_string(index++);
        BQModifier* modifier = withEffects(c.target, {Value(effect({{"position_type", Value(c.type)}}))}, 0.0f, id);
        ASSERT_NE(modifier, nullptr) << id;
        EXPECT_EQ(node(modifier, 0)->getPosition(), c.expected) << "type " << c.type << " (" << id << ")";
        EXPECT_EQ(node(modifier, 0)->getParent(), c.target) << id;
    }
    // Flipped, the head offset mirrors; the target places its effects again when it changed.
    BQModifier* head = unit->getModifier("placed1");
    unit->flipX(true);
    unit->moveModifierEffects();
    // The head offset of 1 changes sign, so x is 8 - 1 = 7; the height stays 20.
    EXPECT_EQ(node(head, 0)->getPosition(), Vec2(7, 20));
}

TEST_F(BQModifierEffectsGLTest, LayerNodesFollowAUnitEveryStepButStayOnATower)
{
    BQUnit* unit = framedUnit();
    BQModifier* onUnit = withEffects(unit, {Value(effect({{"layer", Value("top")}, {"position_type", Value(2)}, {"z", Value(4)}})),
                                            Value(effect({{"layer", Value("top")}, {"move_position", Value(false)}}))});
    ASSERT_NE(onUnit, nullptr);
    engine::Node* top = BQUtils::getGameplayLayer("top");
    EXPECT_EQ(node(onUnit, 0)->getParent(), top);
    EXPECT_EQ(node(onUnit, 0)->getLocalZOrder(), 4);
    // The node that does not follow is still listed as a layer node; only its placing each step is
    // left out.
    EXPECT_EQ(onUnit->getLayerEffectNodes().size(), 2);
    // Moved by hand to a spot no placement would give, so a step that placed it again would show.
    node(onUnit, 1)->setPosition(Vec2(1, 1));
    unit->setPosition(Vec2(420, 260));
    stepFrames(1);
    EXPECT_EQ(node(onUnit, 0)->getPosition(), unit->getEffectivePosition());
    EXPECT_EQ(node(onUnit, 1)->getPosition(), Vec2(1, 1)) << "\"move_position\" false stays";

    BQTower* tower = placeTower({}, 2);
    BQModifier* onTower = withEffects(tower, {Value(effect({{"layer", Value("decals")}, {"position_type", Value(2)}}))});
    // On a layer, type 2 means the tower's effective position, whereas a node parented to the
    // tower itself gets the base position.
    EXPECT_EQ(node(onTower, 0)->getPosition(), tower->getEffectivePosition());
    node(onTower, 0)->setPosition(Vec2(1, 1));
    stepFrames(2);
    EXPECT_EQ(node(onTower, 0)->getPosition(), Vec2(1, 1)) << "a tower's layer effects stay where they are";
}

TEST_F(BQModifierEffectsGLTest, AnUnknownLayerTakesTheEntitiesLayerWithAnError)
{
    BQUnit* unit = framedUnit();
    // Capturing has to begin before the modifier is applied, because the error is printed while
    // its effects are made.
    bqtest::CaptureStdout out;
    BQModifier* modifier = withEffects(unit, {Value(effect({{"layer", Value("clouds")}}))});
    const std::string log = out.finish();
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(node(modifier, 0)->getParent(), BQUtils::getGameplayLayer("entities"));
    EXPECT_NE(log.find("ERROR: BQModifier shown: no gameplay layer \"clouds\""), std::string::npos) << log;
}

TEST_F(BQModifierEffectsGLTest, AStartAnimationWithoutALoopEndsTheModifierWhateverItsTime)
{
    BQUnit* unit = framedUnit();
    // The 60 s are there to be ignored: the modifier does not count down and goes when its start
    // animation ends, after about 30 frames.
    BQModifier* modifier = withEffects(unit, {Value(effect({{"animation_start", Value("start")}}))}, 60.0f);
    ASSERT_NE(modifier, nullptr);
    EXPECT_FALSE(modifier->countsDown());
    const int frames = stepUntil([unit] { return unit->getModifiers().empty(); }, 100);
    EXPECT_NEAR(frames, 30, 2) << "0.5 s of start animation";
}

TEST_F(BQModifierEffectsGLTest, TheLoopPlaysItsSoundsAndTheEndPlaysItsAnimationBeforeTheRemoval)
{
    BQUnit* unit = framedUnit();
    const ValueMap looping = effect({{"sound", Value(ValueMap{{"id", Value("fx_on")}})},
                                     {"animation_loop", Value("loop")},
                                     {"sound_loop", Value(ValueMap{{"id", Value("fx_hum")}})},
                                     {"animation_end", Value("end")},
                                     {"sound_end", Value(ValueMap{{"id", Value("fx_off")}})}});
    BQModifier* modifier = withEffects(unit, {Value(looping)}, 1.0f);
    ASSERT_NE(modifier, nullptr);
    stepFrames(2);
    EXPECT_EQ(sounds().played, (std::vector<std::string>{"fx_on", "fx_hum"}));
    ASSERT_EQ(modifier->getLoopSoundIds().size(), 1);
    const int hum = modifier->getLoopSoundIds().front();
    // Removal takes the modifier off the unit's list, so this reference keeps it alive for the
    // checks that follow.
    modifier->retain();
    // One second is 60 frames, and two have already been stepped, which leaves 58. Halting comes
    // first and starts the end animation and its sound; the removal follows later, and the loop
    // sound goes on until then.
    const int expired = stepUntil([modifier] { return modifier->isHalted(); }, 100);
    EXPECT_NEAR(expired, 58, 2);
    EXPECT_EQ(playedCount("fx_off"), 1);
    EXPECT_FALSE(modifier->isRemoved()) << "the end animation plays first";
    EXPECT_TRUE(isPlaying(hum));
    const int ended = stepUntil([modifier] { return modifier->isRemoved(); }, 100);
    EXPECT_NEAR(ended, 30, 2) << "0.5 s of end animation";
    EXPECT_FALSE(isPlaying(hum));
    EXPECT_TRUE(modifier->getEffectNodes().empty());
    EXPECT_TRUE(unit->getModifiers().empty());
    modifier->release();
}

// The list order decides, not the length: with "long" before "end" the removal waits 60 frames,
// with "end" before "long" it comes after 30 and cuts the longer animation short. A first node
// without an end is passed over, and the second one sets the time.
TEST_F(BQModifierEffectsGLTest, TheFirstNodeWithAnEndSequenceRemovesTheModifier)
{
    struct Case {
        const char* first;
        const char* second;
        int frames;
    };
    // "long" lasts 1 s, "end" 0.5 s; a node without end keys stops at once.
    const Case cases[] = {{"long", "end", 60}, {"end", "long", 30}, {nullptr, "long", 60}};
    for (const Case& c : cases) {
        // A new unit for each case, so that its empty modifier list can only mean that this case's
        // modifier has gone.
        BQUnit* unit = framedUnit();
        ValueMap first = effect({{"animation_loop", Value("loop")}});
        if (c.first != nullptr) first["animation_end"] = Value(c.first);
        BQModifier* modifier = withEffects(unit, {Value(first), Value(effect({{"animation_loop", Value("loop")},
                                                                              {"animation_end", Value(c.second)}}))});
        ASSERT_NE(modifier, nullptr);
        // A retained copy of the list, because the removal empties the modifier's own list and the
        // nodes' parents are checked afterwards.
        std::vector<engine::Node*> nodes(modifier->getEffectNodes().begin(), modifier->getEffectNodes().end());
        for (engine::Node* effectNode : nodes) effectNode->retain();
        // Starts the end sequences instead of removing at once: the modifier is halted immediately
        // but stays on the unit until the deciding sequence is over.
        modifier->customRemove();
        EXPECT_TRUE(modifier->isHalted());
        if (c.first == nullptr) {
            EXPECT_EQ(runningActions(nodes[0]), 0) << "its loop stopped";
        }
        const int frames = stepUntil([unit] { return unit->getModifiers().empty(); }, 100);
        EXPECT_NEAR(frames, c.frames, 2) << (c.first ? c.first : "none") << " then " << c.second;
        for (engine::Node* effectNode : nodes) {
            EXPECT_EQ(effectNode->getParent(), nullptr) << "both nodes go";
            effectNode->release();
        }
    }
}

TEST_F(BQModifierEffectsGLTest, AFadeOutEndLetsTheLoopsRunWhileItFades)
{
    BQUnit* unit = framedUnit();
    BQModifier* modifier = withEffects(unit, {Value(effect({{"animation_loop", Value("loop")},
                                                            {"fade_out", Value(0.5f)},
                                                            {"sound_end", Value(ValueMap{{"id", Value("fx_off")}})}}))});
    BQGameObject* faded = node(modifier, 0);
    faded->retain();
    stepFrames(1);
    modifier->customRemove();
    EXPECT_EQ(runningActions(faded), 2) << "the loop and the fade";
    // Eight of the fade's 30 frames leave the opacity at roughly 187, clearly between its two
    // ends. The remaining 22 are counted below.
    stepFrames(8);
    EXPECT_LT(faded->getOpacity(), 255);
    EXPECT_GT(faded->getOpacity(), 0);
    EXPECT_NEAR(stepUntil([unit] { return unit->getModifiers().empty(); }, 100), 22, 2);
    EXPECT_EQ(playedCount("fx_off"), 1);
    faded->release();
}

TEST_F(BQModifierEffectsGLTest, RemovalFromOutsidePlaysNoEndAndStopsEveryLoopSound)
{
    BQUnit* unit = framedUnit();
    auto humming = [](const char* sound) {
        return Value(effect({{"animation_loop", Value("loop")}, {"sound_loop", Value(ValueMap{{"id", Value(sound)}})},
                             {"animation_end", Value("end")}, {"sound_end", Value(ValueMap{{"id", Value("fx_off")}})}}));
    };
    // The third effect has a loop sound map with a "sounds" list instead of an "id", so three
    // effects yield only two playing loop sounds.
    BQModifier* modifier = withEffects(unit, {humming("fx_hum"), humming("fx_buzz"),
                                              Value(effect({{"animation_loop", Value("loop")},
                                                            {"sound_loop", Value(ValueMap{{"sounds", Value(ValueVector{})}})}}))});
    stepFrames(1);
    ASSERT_EQ(modifier->getLoopSoundIds().size(), 2) << "a map with \"sounds\" plays nothing";
    // Copied before the removal, so the ids can still be asked about once the modifier has gone.
    const std::vector<int> ids = modifier->getLoopSoundIds();
    // Unlike customRemove, this empties the unit's list within the call, without waiting for the
    // 0.5 s end animations.
    unit->removeModifiersWithId("shown");
    EXPECT_TRUE(unit->getModifiers().empty());
    for (int id : ids) EXPECT_FALSE(isPlaying(id)) << "loop sound " << id;
    // As long as the end animation would have taken, so an end sound that was merely late would be
    // caught too.
    stepFrames(30);
    EXPECT_EQ(playedCount("fx_off"), 0);
    EXPECT_EQ(sounds().stopped.size(), 2) << "each stopped once";
}

TEST_F(BQModifierEffectsGLTest, ADelayedEffectStartsLateAndNeverWhenRemovedBefore)
{
    BQUnit* unit = framedUnit();
    const ValueMap delayed = framed({{"delay_init", Value(0.5f)}, {"sound", Value(ValueMap{{"id", Value("fx_late")}})},
                                     {"fade_in", Value(0.2f)}});
    BQModifier* waiting = withEffects(unit, {Value(delayed)}, 0.0f, "waiting");
    BQModifier* early = withEffects(unit, {Value(delayed)}, 0.0f, "early");
    EXPECT_EQ(node(waiting, 0)->getOpacity(), 0);
    stepFrames(10);
    // Removed 10 frames into a delay of 30. The other modifier has the same settings and starts 20
    // frames later, which shows that the delay itself works.
    early->remove();
    const int started = stepUntil([this] { return playedCount("fx_late") > 0; }, 100);
    EXPECT_NEAR(started, 20, 2);
    // Outlasts the fade of 12 frames and leaves time for a second sound, should the removed
    // modifier's delay still be running.
    stepFrames(60);
    EXPECT_EQ(playedCount("fx_late"), 1) << "the removed one never sounds";
    EXPECT_EQ(node(waiting, 0)->getOpacity(), 255) << "faded in";
}

TEST_F(BQModifierEffectsGLTest, EffectsOfAUnitThatHidesThemStartInvisible)
{
    BQUnit* unit = framedUnit();
    // Set before the modifier is applied, since the test is about nodes made while effects are
    // hidden. One node sits on the unit and the other on a layer; both must obey.
    unit->setEffectsHidden(true);
    BQModifier* modifier = withEffects(unit, {Value(effect({})), Value(effect({{"layer", Value("top")}}))});
    for (engine::Node* effectNode : modifier->getEffectNodes()) EXPECT_FALSE(effectNode->isVisible());
    // Showing begins a fade rather than jumping to full opacity, so after three frames the value
    // lies strictly between 0 and 255. Hiding, below, takes effect without a step.
    unit->showModifierEffects();
    stepFrames(3);
    for (engine::Node* effectNode : modifier->getEffectNodes()) {
        EXPECT_TRUE(effectNode->isVisible());
        EXPECT_GT(effectNode->getOpacity(), 0);
        EXPECT_LT(effectNode->getOpacity(), 255) << "fading in";
    }
    unit->hideModifierEffects();
    for (engine::Node* effectNode : modifier->getEffectNodes()) EXPECT_FALSE(effectNode->isVisible());
}

TEST_F(BQModifierEffectsGLTest, NodesScaleWithTheTargetsEffectScaleAndTheirOwn)
{
    struct Case {
        int modifierSize;
        ValueMap keys;
        float scaleX;
        float scaleY;
    };
    // Size 1 gives a factor of 1.0, sizes 0 and 2 give 0.7. A node's own scale multiplies it for
    // each axis: with scaleY 3 at size 0, y is 0.7 * 3 = 2.1 and x stays 0.7. With can_scale false
    // the target's factor is left out.
    const Case cases[] = {
        {1, {}, 1.0f, 1.0f},
        {2, {}, 0.7f, 0.7f},
        {2, {{"can_scale", Value(false)}}, 1.0f, 1.0f},
        {1, {{"scaleX", Value(2.0f)}}, 2.0f, 1.0f},
        {0, {{"scaleY", Value(3.0f)}}, 0.7f, 2.1f},
    };
    for (const Case& c : cases) {
        BQUnit* unit = framedUnit({{"modifier_size", Value(c.modifierSize)}});
        BQModifier* modifier = withEffects(unit, {Value(framed(c.keys))});
        EXPECT_FLOAT_EQ(node(modifier, 0)->getScaleX(), c.scaleX) << "size " << c.modifierSize;
        EXPECT_FLOAT_EQ(node(modifier, 0)->getScaleY(), c.scaleY) << "size " << c.modifierSize;
    }
}

TEST_F(BQModifierEffectsGLTest, ANodeRunsExactlyOneEndlessLoop)
{
    const ValueMap scale{{"scale_init", Value(1.0f)}, {"scale_to", Value(2.0f)}, {"duration", Value(1.0f)}};
    const ValueMap fade{{"fade_init", Value(255)}, {"fade_to", Value(55)}, {"duration", Value(1.0f)}};
    const ValueMap pulse{{"scale_init", Value(1.0f)}, {"scale_to", Value(3.0f)}, {"duration", Value(1.0f)},
                         {"fade_duration", Value(0.5f)}, {"delay_duration", Value(0.5f)}};
    struct Case {
        ValueMap keys;
        float scaleAfterHalf;
        int opacityAfterHalf;
    };
    // Scale and fade animations run together as one action, and either of them keeps the scale
    // sequence from running. Halfway through, the scale from 1 to 2 is at 1.5 and the fade from
    // 255 to 55 at 155. The sequence alone would be at 2.0 by then, so the numbers tell which loop
    // ran. Its own fade comes after the scaling, hence the opacity of 255.
    const Case cases[] = {
        {{{"scale_animation", Value(scale)}, {"fade_animation", Value(fade)}, {"scale_sequence", Value(pulse)}}, 1.5f, 155},
        {{{"scale_animation", Value(scale)}, {"scale_sequence", Value(pulse)}}, 1.5f, 255},
        {{{"fade_animation", Value(fade)}, {"scale_sequence", Value(pulse)}}, 1.0f, 155},
        {{{"scale_sequence", Value(pulse)}}, 2.0f, 255},
    };
    for (const Case& c : cases) {
        // Size 1 keeps the target's factor at 1.0, so the node's scale is the animation's own
        // value.
        BQUnit* unit = framedUnit({{"modifier_size", Value(1)}});
        BQModifier* modifier = withEffects(unit, {Value(framed(c.keys))});
        BQGameObject* looping = node(modifier, 0);
        EXPECT_EQ(runningActions(looping), 1);
        // Half of each one-second animation.
        stepFrames(30);
        EXPECT_NEAR(looping->getScaleX(), c.scaleAfterHalf, 0.05f);
        EXPECT_NEAR(looping->getOpacity(), c.opacityAfterHalf, 6);
    }
}

TEST_F(BQModifierEffectsGLTest, ARotationTurnsTheNodeOrItsChildSprite)
{
    BQUnit* unit = framedUnit();
    const ValueMap turn{{"duration", Value(1.0f)}, {"angle", Value(360.0f)}};
    ValueMap childTurn = turn;
    childTurn["child"] = Value(true);
    // The first effect turns its own node. The second shows its frame on a child sprite and asks
    // for the child to be turned, so the holder has to stay at 0.
    BQModifier* modifier = withEffects(
        unit, {Value(framed({{"rotate", Value(turn)}})),
               Value(ValueMap{{"animations", Value(ValueMap{{"single_frame", Value("bench_spark.png")}, {"child", Value(true)}})},
                              {"rotate", Value(childTurn)}})});
    stepFrames(15);
    // A quarter turn, give or take the step an action takes to start.
    EXPECT_NEAR(node(modifier, 0)->getRotation(), 90.0f, 7.0f);
    BQGameObject* holder = node(modifier, 1);
    EXPECT_FLOAT_EQ(holder->getRotation(), 0.0f);
    engine::Node* sprite = holder->getChildren().back();
    // Makes sure that the last child is the sprite and not the holder's schedule node, whose
    // rotation would say nothing about the turn.
    EXPECT_NE(sprite, holder->getScheduleNode());
    EXPECT_NEAR(sprite->getRotation(), 90.0f, 7.0f);
}

} // namespace
