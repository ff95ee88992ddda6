/*
 * Looping pools that last for a while and put modifiers on the units within their range are
 * checked here. A test lays its own keys over a default pool, places it and steps the scene at 60
 * frames a second through the start, the loop and the end. Modifiers that do no damage serve as
 * marks, showing whom the start or a tick has reached. Effects, sounds and opacity tell how the
 * pool ends and in what order its parts go.
 */
#include "game/objects/BQCOWithLoopAnimation.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifier.h"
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

class BQCOWithLoopAnimationGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        // The bench is set up first and the longer animation is then added to it; its 60 frames of
        // 0.033 s make about 2 s.
        ObjectBench::SetUp();
        addAnimation("bench_two_seconds", 60);
    }
    BQUnit* unitAt(const Vec2& position, const ValueMap& extra = {})
    {
        ValueMap settings{{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    static ValueMap mark(const char* id, const ValueMap& extra = {})
    {
        // Thirty seconds outlast the stretch in which a test looks for the mark, so a missing mark
        // means it was not put on, not that it ran out.
        ValueMap settings{{"key", Value("damage_over_time")}, {"id", Value(id)}, {"damage", Value(0)},
                          {"duration", Value(30.0f)}, {"tick_time", Value(10.0f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    static ValueMap pool(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("fx_lopp_animation")}, {"animations", runAnimation()}, {"duration", Value(5.0f)},
                          {"range", Value(200)}, {"tick_time", Value(0.5f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
};

TEST_F(BQCOWithLoopAnimationGLTest, ItsDurationIsReadForItsLevelAndItLeavesThenWithNothingToPlay)
{
    struct Case {
        int level;
        int frames;
    };
    // Level 2 reads 6 s, which is 360 frames. Level 5 is past the list and keeps the last entry, 8
    // s or 480 frames, and level 1 reads 4 s or 240 frames.
    for (const Case& c : {Case{2, 360}, Case{5, 480}, Case{1, 240}}) {
        SCOPED_TRACE(c.level);
        BQCommonObject* object = place(pool({{"duration", Value(ValueVector{Value(4.0f), Value(6.0f), Value(8.0f)})},
                                             {"level", Value(c.level)}}),
                                       kCentre);
        ASSERT_NE(dynamic_cast<BQCOWithLoopAnimation*>(object), nullptr);
        EXPECT_NEAR(framesUntilRemoved(object, 600), c.frames, 2);
    }
    // The duration is over after 6 frames, yet the object must still be there after 120, for which
    // the bench answers -1.
    BQCommonObject* endless = place(pool({{"duration", Value(0.1f)}, {"destroy_on_end", Value(false)}}), kCentre);
    EXPECT_EQ(framesUntilRemoved(endless, 120), -1);
}

TEST_F(BQCOWithLoopAnimationGLTest, TheStartModifierReachesOneUnitAndEveryTickAllOfThemFromTheNextFrame)
{
    std::vector<BQUnit*> inside{unitAt(kCentre), unitAt(kCentre + Vec2(30, 0)), unitAt(kCentre + Vec2(-30, 0))};
    // 100 above the centre is out although a range of 200 reaches 100 sideways: the area is
    // flatter than it is wide.
    BQUnit* outside = unitAt(kCentre + Vec2(0, 100));
    place(pool({{"modifier_init", Value(mark("start"))}, {"modifier_tick", Value(mark("tick"))}}), kCentre);
    int started = 0;
    for (BQUnit* unit : inside) started += unit->hasModifier("start") ? 1 : 0;
    // Looked at before a single frame has passed: the start modifier comes with the placing
    // itself, the ticks do not.
    EXPECT_EQ(started, 1);
    for (BQUnit* unit : inside) EXPECT_FALSE(unit->hasModifier("tick"));
    // Without a start animation the loop starts before "tick_time" is read: the first tick waits no time.
    stepFrames(2);
    // A tick time of 0.5 s would be 30 frames, so finding the mark after two shows that the first
    // tick did not wait for it.
    for (BQUnit* unit : inside) EXPECT_TRUE(unit->hasModifier("tick"));
    EXPECT_FALSE(outside->hasModifier("tick"));
    EXPECT_FALSE(outside->hasModifier("start"));
}

TEST_F(BQCOWithLoopAnimationGLTest, ARangeIsAWholeNumberAndTheCentreMovesByItsAdjustment)
{
    struct Case {
        const char* name;
        ValueMap extra;
        Vec2 offset;
        bool reached;
    };
    // The range is a width, so 80 reaches 40 to either side. Kept at 80.9 it would reach 40.45 and
    // take in the unit at 40.3, which is why that case tells the whole number apart. With the
    // centre moved by 100, a unit at 130 is 30 away and inside, and one at 0 is 100 away and
    // outside.
    const std::vector<Case> cases = {
        {"80.9 reads 80: 40.3 beside is out", {{"range", Value(80.9f)}}, Vec2(40.3f, 0), false},
        {"40 beside is on the border", {{"range", Value(80.9f)}}, Vec2(40, 0), true},
        {"moved centre", {{"range", Value(80)}, {"target_center_adjust", Value(ValueMap{{"x", Value(100)}, {"y", Value(0)}})}},
         Vec2(130, 0), true},
        {"moved away", {{"range", Value(80)}, {"target_center_adjust", Value(ValueMap{{"x", Value(100)}, {"y", Value(0)}})}},
         Vec2(0, 0), false},
        {"a missing y reads 0", {{"range", Value(80)}, {"target_center_adjust", Value(ValueMap{{"x", Value(100)}})}},
         Vec2(100, 0), true},
        {"no flying key: flyers too", {{"range", Value(80)}, {"bench_flyer", Value(true)}}, Vec2(0, 0), true},
        {"flying false", {{"range", Value(80)}, {"flying", Value(false)}, {"bench_flyer", Value(true)}}, Vec2(0, 0), false},
        {"no hero", {{"range", Value(80)}, {"exclude_hero", Value(true)}, {"bench_hero", Value(true)}}, Vec2(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two "bench_" keys are read here to shape the unit; they let a case describe both the
        // pool and who stands in it.
        BQUnit* unit = unitAt(kCentre + c.offset, {{"flying", Value(BQUtils::getValue(c.extra, "bench_flyer").asBool())},
                                                   {"is_hero", Value(BQUtils::getValue(c.extra, "bench_hero").asBool())}});
        ValueMap extra = c.extra;
        extra["modifier_tick"] = Value(mark("tick"));
        BQCommonObject* object = place(pool(extra), kCentre);
        stepFrames(2);
        EXPECT_EQ(unit->hasModifier("tick"), c.reached);
        // The pool lasts 5 s and would otherwise go on ticking on the units of the cases that
        // follow.
        object->removeFromParentAndCleanup(true);
        scene()->removeEntity(unit);
    }
}

// Both units receive the three modifiers. Checking the second one as well shows that the factor is
// applied afresh to a copy: applied twice to the same settings, 10 would have become 22 and not
// 15.
TEST_F(BQCOWithLoopAnimationGLTest, TheDamageMultiplierRaisesTheCopysDamageAndLeavesTheSettingsAlone)
{
    BQUnit* single = unitAt(kCentre);
    BQUnit* listed = unitAt(kCentre + Vec2(20, 0));
    const ValueMap one = mark("one", {{"damage", Value(10)}, {"apply_damage_multiplier", Value(true)}});
    const ValueMap two = mark("two", {{"damage", Value(ValueVector{Value(10), Value(20)})},
                                      {"apply_damage_multiplier", Value(true)}});
    const ValueMap plain = mark("plain", {{"damage", Value(10)}});
    // At level 2 the modifiers read the second entry of a list.
    BQCommonObject* object = make(pool({{"modifier_tick", Value(ValueVector{Value(one), Value(two), Value(plain)})},
                                        {"level", Value(2)}}),
                                  kCentre);
    ASSERT_NE(object, nullptr);
    // Set before the object enters the layer, so the factor is already there at the first tick.
    object->setDamageMultiplier(1.5f);
    BQUtils::getGameplayLayer("")->addChild(object);
    stepFrames(2);
    for (BQUnit* unit : {single, listed}) {
        ASSERT_NE(unit->getModifier("one"), nullptr);
        EXPECT_EQ(unit->getModifier("one")->getSettings().at("damage").asInt(), 15);
        // The entry for the level is picked and multiplied, leaving a single number where the
        // settings hold a list.
        EXPECT_EQ(unit->getModifier("two")->getSettings().at("damage").asInt(), 30) << "20 x 1.5";
        EXPECT_EQ(unit->getModifier("plain")->getSettings().at("damage").asInt(), 10);
    }
    const ValueVector& own = object->getSettings().at("modifier_tick").asValueVector();
    EXPECT_EQ(own[0].asValueMap().at("damage").asInt(), 10);
    EXPECT_EQ(own[1].asValueMap().at("damage").asValueVector()[1].asInt(), 20);
}

// The loop takes 1 s and the end animation 2 s, so the pool leaves at about frame 180. The sound's
// fade of 1 s is placed so that it finishes together with the object, which makes it begin at
// about frame 120.
TEST_F(BQCOWithLoopAnimationGLTest, TheEndAnimationFadesTheLoopingSoundOverItsLastSecondAndTheEndWithLoopEffectsGo)
{
    // These effects outlive their own animation, so one that disappears must have been taken away
    // by the end of the loop.
    const ValueMap fx{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                      {"destroy_after_anim", Value(false)}};
    ValueMap ending = fx;
    ending["end_with_loop"] = Value(true);
    ending["bench_mark"] = Value("ending");
    ValueMap staying = fx;
    staying["bench_mark"] = Value("staying");
    staying["layer"] = Value("decals");
    BQCommonObject* object = place(
        pool({{"duration", Value(1.0f)},
              {"animations", animations({{"run", "bench_short"}, {"end", "bench_two_seconds"}})},
              {"animation_end", Value("end")}, {"fadeout_sound", Value(1.0f)},
              {"fx_loop", Value(ValueVector{Value(ending), Value(staying)})},
              {"init_sound", Value(ValueMap{{"id", Value("hum")}, {"loop", Value(true)}})}}),
        kCentre);
    const int hum = object->getLoopSoundId();
    ASSERT_GE(hum, 1);
    ASSERT_EQ(markedObjects("", "ending").size(), 1u);
    ASSERT_EQ(markedObjects("decals", "staying").size(), 1u);
    stepFrames(61);
    EXPECT_TRUE(markedObjects("", "ending").empty()) << "gone with the loop";
    EXPECT_EQ(markedObjects("decals", "staying").size(), 1u);
    int frame = 61;
    // The first volume change marks the start of the fade. The limit of 300 ends the search if
    // none comes.
    while (sounds().volumes.empty() && frame < 300) {
        stepFrames(1);
        ++frame;
    }
    EXPECT_NEAR(frame, 60 + 60, 3) << "the fade starts 1 s into the 2 s end";
    EXPECT_EQ(sounds().volumes.front().first, hum);
    const int left = framesUntilRemoved(object, 200);
    EXPECT_NEAR(left, 60, 3);
    ASSERT_FALSE(sounds().volumes.empty());
    EXPECT_EQ(sounds().volumes.back().first, hum);
    EXPECT_FLOAT_EQ(sounds().volumes.back().second, 0.0f) << "silent when it goes";
    EXPECT_FALSE(isPlaying(hum));
}

TEST_F(BQCOWithLoopAnimationGLTest, DuringAFadeTheTicksGoOnAndTicksOfNoTimeComeOncePerFrame)
{
    // The loop ends at frame 30 and the fade at frame 90. The unit arrives at frame 40, so
    // whatever it receives comes from ticks during the fade.
    BQCommonObject* object = place(pool({{"duration", Value(0.5f)}, {"fadeout", Value(1.0f)}, {"tick_time", Value(0.0f)},
                                         {"modifier_tick", Value(mark("tick", {{"allow_duplicates", Value(true)}}))}}),
                                   kCentre);
    stepFrames(40);
    BQUnit* late = unitAt(kCentre);
    stepFrames(10);
    ASSERT_NE(object->getParent(), nullptr) << "still fading";
    int ticks = 0;
    // Duplicates are allowed, so a tick adds one more modifier and counting them counts ticks:
    // about ten in ten frames.
    for (BQModifier* modifier : late->getModifiers()) ticks += modifier->getId() == "tick" ? 1 : 0;
    EXPECT_GE(ticks, 9);
    EXPECT_LE(ticks, 11);
    EXPECT_LT(object->getOpacity(), 255);
    EXPECT_NEAR(framesUntilRemoved(object, 120), 40, 3);
}

TEST_F(BQCOWithLoopAnimationGLTest, AStartAnimationComesFirstAndTheFloorKeyTurnsItsSprite)
{
    BQUnit* unit = unitAt(kCentre);
    // The start animation takes 30 frames and the first tick comes 0.25 s later, at about frame
    // 45. The mark must therefore be missing after 32 frames and present after 48, unlike in a
    // pool without a start animation.
    BQCommonObject* object = place({{"key", Value("fx_loop_floor")}, {"animations", animations({{"start", "bench_short"}})},
                                    {"animation_start", Value("start")}, {"duration", Value(2.0f)}, {"range", Value(100)},
                                    {"tick_time", Value(0.25f)}, {"modifier_tick", Value(mark("tick"))},
                                    {"rotate_anim", Value(ValueMap{{"single_frame", Value("bench_spark.png")},
                                                                   {"scale_y", Value(0.5f)}, {"duration", Value(1.0f)},
                                                                   {"angle", Value(90.0f)}})}},
                                   kCentre);
    ASSERT_NE(dynamic_cast<BQCOWithLoopAnimation*>(object), nullptr);
    const ssize_t before = object->getChildrenCount();
    stepFrames(32);
    ASSERT_EQ(object->getChildrenCount(), before + 1) << "the turning sprite comes with the loop";
    EXPECT_FLOAT_EQ(object->getScaleY(), 0.5f);
    EXPECT_TRUE(object->isCascadeOpacityEnabled());
    EXPECT_FALSE(unit->hasModifier("tick")) << "the first tick a tick time after the start animation";
    stepFrames(16);
    EXPECT_TRUE(unit->hasModifier("tick"));
    stepFrames(42);
    // Ninety frames have passed, 60 of them in the loop, so the sprite has turned 90 degrees at
    // 1.5 a frame. The margin of 6 degrees is four frames.
    EXPECT_NEAR(object->getChildren().back()->getRotation(), 90.0f, 6.0f) << "a second of turning";
}

} // namespace
