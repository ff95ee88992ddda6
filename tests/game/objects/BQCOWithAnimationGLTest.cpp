/*
 * Checks short-lived level objects that play an animation or show a frame, then fade, scale or
 * spawn further effects, and remove themselves. Each test builds a settings map, places the object
 * in the bench's scene and counts steps until it is gone, at 60 steps to the second. Effects are
 * looked up in the layer they should land in, while refused ones are traced through the log and
 * the number of listeners. The later groups do the same for decals and for objects that scale and
 * fade.
 */
#include "game/objects/BQCOWithAnimation.h"

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCODefensePoint.h"
#include "game/objects/BQCOWithAnimationAndFadeOut.h"
#include "game/objects/BQCOWithAnimationScaleFadeOut.h"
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

// The counts below rest on the bench's animations: the one from runAnimation() lasts 60 steps and
// "bench_short" 30.
class BQCOWithAnimationGLTest : public bqtest::ObjectBench {
protected:
    // Entries in extra replace the defaults of the same key, so a test names only what it wants to
    // differ.
    static ValueMap effect(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("fx_with_animation")}, {"animations", runAnimation()}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }

    bool showsAnimation(BQCommonObject* object) const { return !shownAnimation(object).empty(); }

    static std::size_t countOf(const std::string& log, const std::string& text)
    {
        std::size_t count = 0;
        // The search goes on one character after each hit, so overlapping matches count as well.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
};

TEST_F(BQCOWithAnimationGLTest, PlaysRunOnceAndGoesAtItsEnd)
{
    BQCommonObject* object = place(effect({}));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(showsAnimation(object)) << "the first frame shows at once";
    EXPECT_NEAR(framesUntilRemoved(object, 200), 60, 1);
}

TEST_F(BQCOWithAnimationGLTest, ASubtypeItLacksFallsBackToTheDefaultOrToNoAnimation)
{
    // The three objects cover a missing subtype with a usable default, a subtype that is present
    // and beats its default, and a pair of which neither exists. The last one lives only by its
    // destroy_with_duration.
    const Value both = animations({{"run", "bench_run"}, {"short", "bench_short"}});
    BQCommonObject* fallback = place({{"key", Value("fx_with_animation")}, {"animations", both},
                                      {"subtype", Value("long")}, {"subtype_default", Value("short")}});
    BQCommonObject* chosen = place({{"key", Value("fx_with_animation")}, {"animations", both},
                                    {"subtype", Value("short")}, {"subtype_default", Value("run")}});
    BQCommonObject* neither = place({{"key", Value("fx_with_animation")}, {"animations", both},
                                     {"subtype", Value("long")}, {"subtype_default", Value("longer")},
                                     {"destroy_with_duration", Value(0.25f)}});
    // This object goes while the other two are being counted. The extra reference keeps it alive
    // so that its parent can still be read.
    chosen->retain();
    bqtest::CaptureStdout capture;
    EXPECT_NEAR(framesUntilRemoved(neither, 200), 15, 1) << "no animation, the wait still runs";
    // All three started together and 15 steps were used up by the line above, so 15 of the 30
    // remain.
    EXPECT_NEAR(framesUntilRemoved(fallback, 200), 30 - 15, 1) << "the 0.5 s default";
    EXPECT_EQ(chosen->getParent(), nullptr) << "its own 0.5 s animation";
    chosen->release();
    EXPECT_EQ(capture.finish().find("ERROR"), std::string::npos) << "an unusable subtype is no error";
}

TEST_F(BQCOWithAnimationGLTest, AfterTheAnimationItFadesAndGrowsTogether)
{
    const ValueMap scaleTo{{"duration", Value(0.5f)}, {"to", Value(2.0f)}};
    BQCommonObject* object = place(effect({{"fadeout", Value(0.5f)}, {"scale_to", Value(scaleTo)}}));
    object->retain();
    // The animation takes the whole first second. Opacity and scale must be untouched until then,
    // because both changes wait for its end.
    stepFrames(60);
    EXPECT_EQ(object->getOpacity(), 255);
    EXPECT_FLOAT_EQ(object->getScale(), 1.0f);
    // 15 steps are half of the 0.5 s that fade and growth share: 255 falls to about 128 while the
    // scale rises from 1 to 1.5.
    stepFrames(15);
    EXPECT_NEAR(object->getOpacity(), 128, 10);
    EXPECT_NEAR(object->getScale(), 1.5f, 0.05f);
    EXPECT_NE(object->getParent(), nullptr);
    stepFrames(16);
    EXPECT_EQ(object->getParent(), nullptr) << "gone once both are over, at 1.5 s";
    object->release();
}

TEST_F(BQCOWithAnimationGLTest, ItsEffectsComeAtTheEndWhereItStands)
{
    const ValueMap decal{{"type", Value("bench_crater")}};
    // With is_unit set, the entry makes a unit of the given army instead of a level object.
    const ValueMap unit{{"is_unit", Value(true)}, {"unit", Value("grunt")}, {"army", Value(1)}, {"walkDir", Value(0)}};
    BQCommonObject* object = place(effect({{"level", Value(2)}, {"fx", Value(ValueVector{Value(decal), Value(unit)})}}),
                                   Vec2(300, 120));
    // 5 steps before the end of the 60-step animation neither effect may exist yet.
    stepFrames(55);
    EXPECT_TRUE(objectsIn(scene()->getDecalsLayer()).empty());
    EXPECT_TRUE(units().empty());
    EXPECT_NEAR(framesUntilRemoved(object, 20), 5, 1);
    const std::vector<BQCommonObject*> decals = objectsIn(scene()->getDecalsLayer());
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_EQ(BQCommonObject::className(decals[0]), "BQCOWithAnimationAndFadeOut");
    EXPECT_EQ(decals[0]->getPosition(), Vec2(300, 120));
    EXPECT_EQ(decals[0]->getLevel(), 2) << "laid over its template at the object's level";
    EXPECT_EQ(decals[0]->getSpriteFrame(), frame("bench_crater.png"));
    const std::vector<BQUnit*> spawned = units();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]->getPosition(), Vec2(300, 120));
    EXPECT_EQ(spawned[0]->getArmyType(), 1);
    EXPECT_EQ(spawned[0]->getName(), "grunt");
    EXPECT_TRUE(scene()->getUnits(1).contains(spawned[0])) << "in its army's list";

    // One map alone is one effect.
    place(effect({{"fx", Value(decal)}}));
    // 65 steps pass the end of the second animation. The first crater still lies there, so the
    // layer now holds two.
    stepFrames(65);
    EXPECT_EQ(objectsIn(scene()->getDecalsLayer()).size(), 2u);
}

TEST_F(BQCOWithAnimationGLTest, AnEffectThatCannotBeMadeOrPlacedLeavesNothing)
{
    // Taken before the object is placed, so the later comparison covers the object itself as well
    // as its failed effects.
    const std::size_t listeners = listenerCount();
    // Three ways to fail: a layer that does not exist, a decal with no frame to show, and a unit
    // name that is unknown. They share one list, so a failure must not keep the next entry from
    // being tried.
    const ValueMap nowhere{{"key", Value("fx_with_animation")}, {"layer", Value("sky")}};
    const ValueMap refused{{"key", Value("decal_blood")}, {"layer", Value("decals")}};
    const ValueMap ghost{{"is_unit", Value(true)}, {"unit", Value("ghost")}, {"army", Value(0)}};
    bqtest::CaptureStdout capture;
    BQCommonObject* object = place(effect({{"fx", Value(ValueVector{Value(nowhere), Value(refused), Value(ghost)})}}));
    EXPECT_NEAR(framesUntilRemoved(object, 80), 60, 1);
    const std::string log = capture.finish();
    EXPECT_EQ(listenerCount(), listeners) << "neither the effect placed nowhere nor the refused decal stays listed";
    EXPECT_TRUE(objectsIn(scene()->getDecalsLayer()).empty());
    EXPECT_TRUE(units().empty());
    EXPECT_NE(log.find("ERROR: BQCOWithAnimation::playFx: no layer for the level object \"fx_with_animation\" (layer "
                       "\"sky\"), discarded"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: createUnit unknown unit: ghost"), std::string::npos) << log;
}

TEST_F(BQCOWithAnimationGLTest, ADelayedEffectComesOnItsOwnTimeUnlessTheObjectIsGone)
{
    const ValueMap delayed{{"type", Value("bench_crater")}, {"add_delay", Value(0.5f)}};
    BQCommonObject* object = place(effect({{"fx_with_delay", Value(delayed)}, {"destroy_after_anim", Value(false)}}));
    // The delay of 0.5 s is 30 steps, counted from the start and not from the end of the
    // animation. Nothing is there after 29 steps, one crater after 31.
    stepFrames(29);
    EXPECT_TRUE(objectsIn(scene()->getDecalsLayer()).empty());
    stepFrames(2);
    EXPECT_EQ(objectsIn(scene()->getDecalsLayer()).size(), 1u);
    object->removeFromParentAndCleanup(true);

    BQCommonObject* early = place(effect({{"fx_with_delay", Value(delayed)}}));
    // Removed after 10 of the 30 steps; the 60 that follow would be ample for the effect if it
    // were still pending. The one crater counted is that of the first object.
    stepFrames(10);
    early->removeFromParentAndCleanup(true);
    stepFrames(60);
    EXPECT_EQ(objectsIn(scene()->getDecalsLayer()).size(), 1u) << "a removed object plays no late effect";
}

TEST_F(BQCOWithAnimationGLTest, APopComesAtInitWithItsChance)
{
    // The layer may already hold objects, so only the growth in number is compared.
    const std::size_t before = objectsIn(scene()->getTopLayer()).size();
    const ValueMap sure{{"type", Value("bench_flash")}, {"chance", Value(1)}};
    BQCommonObject* object = place(effect({{"pop", Value(sure)}}), Vec2(80, 90));
    const std::vector<BQCommonObject*> top = objectsIn(scene()->getTopLayer());
    ASSERT_EQ(top.size(), before + 1);
    EXPECT_EQ(BQCommonObject::className(top.back()), "BQCOWithAnimation");
    EXPECT_EQ(top.back()->getPosition(), Vec2(80, 90));
    // The pop was given only a type and a chance, so a "key" in it can only come from merging in
    // the template of that type.
    EXPECT_EQ(BQUtils::getValue(object->getSettings().at("pop").asValueMap(), "key").asString(), "fx_with_animation")
        << "the merged pop is kept under \"pop\"";
    // Twenty tries, because a small chance wrongly left above zero could slip through a single
    // one. No steps are taken between, so the first pop is still in the layer.
    for (int i = 0; i < 20; ++i) place(effect({{"pop", Value(ValueMap{{"type", Value("bench_flash")}, {"chance", Value(0)}})}}));
    EXPECT_EQ(objectsIn(scene()->getTopLayer()).size(), before + 1) << "chance 0 never pops";
}

TEST_F(BQCOWithAnimationGLTest, WithoutRemovalItStaysOnItsLastFrame)
{
    BQCommonObject* object = place(effect({{"destroy_after_anim", Value(false)}}));
    // -1 means that it was still there after 200 steps, more than three times the length of the
    // animation.
    EXPECT_EQ(framesUntilRemoved(object, 200), -1);
    EXPECT_TRUE(showsAnimation(object));
    object->removeFromParentAndCleanup(true);
}

TEST_F(BQCOWithAnimationGLTest, ADefensePointIsAnAnimatedEffectUnderItsOwnName)
{
    const ValueMap common{{"animations", runAnimation()}, {"fadeout", Value(0.5f)}};
    ValueMap point = common;
    point["key"] = Value("defense_point");
    ValueMap plain = common;
    plain["key"] = Value("fx_with_animation");
    // Both are placed before any step is taken, so they run in time with each other and can be
    // compared at a single moment.
    BQCommonObject* defense = place(point);
    BQCommonObject* effectObject = place(plain);
    EXPECT_NE(dynamic_cast<BQCODefensePoint*>(defense), nullptr);
    EXPECT_NE(dynamic_cast<BQCOWithAnimation*>(defense), nullptr);
    defense->retain();
    // 60 steps of animation and 30 of fade make 90.
    EXPECT_NEAR(framesUntilRemoved(effectObject, 200), 90, 1);
    EXPECT_EQ(defense->getParent(), nullptr) << "gone in the same frame";
    defense->release();
}

TEST_F(BQCOWithAnimationGLTest, AnAnimationItDoesNotHaveEndsItAtOnceWithOneError)
{
    // The map holds only "walk" while the object wants "run". Both objects still go at the first
    // step, but the same missing animation is reported once and not per object.
    bqtest::CaptureStdout capture;
    const ValueMap settings{{"key", Value("explosion_normal")}, {"animations", animations({{"walk", "bench_run"}})}};
    BQCommonObject* first = place(settings);
    BQCommonObject* second = place(settings);
    second->retain();
    EXPECT_EQ(framesUntilRemoved(first, 5), 1);
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
    const std::string log = capture.finish();
    EXPECT_EQ(countOf(log, "ERROR: "), 1u) << log;
    EXPECT_EQ(countOf(log, "ERROR: explosion_normal has no animation run"), 1u) << log;
}

// --- Decals ---

TEST_F(BQCOWithAnimationGLTest, ADecalShowsTheFrameOfItsSubtypeThenFades)
{
    // The subtype is given as the number 2 and the frame is listed under the text "2", so the
    // lookup has to go by the subtype's text form.
    const ValueMap frames{{"a", Value("bench_blood_a.png")}, {"2", Value("bench_blood_b.png")}};
    BQCommonObject* decal = place({{"key", Value("decal_blood")}, {"subtype", Value(2)}, {"multi_frame", Value(frames)},
                                   {"delay", Value(1.0f)}, {"fadeout", Value(0.5f)}, {"layer", Value("decals")}});
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->getSpriteFrame(), frame("bench_blood_b.png"));
    EXPECT_EQ(static_cast<BQCOWithAnimationAndFadeOut*>(decal)->getFrameName(), "bench_blood_b.png");
    decal->retain();
    // The delay of 1 s holds the decal at full opacity for 60 steps. The fade takes 30 more, so
    // after 15 of them it is half gone and 15 are left.
    stepFrames(60);
    EXPECT_EQ(decal->getOpacity(), 255);
    stepFrames(15);
    EXPECT_NEAR(decal->getOpacity(), 128, 10);
    EXPECT_NEAR(framesUntilRemoved(decal, 30), 15, 1);
    decal->release();
    BQCommonObject* single = place({{"key", Value("decal_crater")}, {"single_frame", Value("bench_crater.png")}});
    EXPECT_EQ(single->getSpriteFrame(), frame("bench_crater.png"));
}

TEST_F(BQCOWithAnimationGLTest, ADecalThatAppearsLateShowsNothingBefore)
{
    BQCommonObject* decal = place({{"key", Value("decal_hole")}, {"single_frame", Value("bench_crater.png")},
                                   {"delay_appear", Value(1.0f)}, {"delay", Value(0.5f)}});
    // 58 steps fall just short of the 1 s wait, and 3 more take it just past. The delay of 0.5 s
    // starts only when the frame appears, which leaves about 30 steps.
    stepFrames(58);
    EXPECT_NE(decal->getSpriteFrame(), frame("bench_crater.png"));
    EXPECT_EQ(decal->getContentSize().width, 0.0f) << "nothing to draw";
    stepFrames(3);
    EXPECT_EQ(decal->getSpriteFrame(), frame("bench_crater.png"));
    EXPECT_NEAR(framesUntilRemoved(decal, 60), 30, 1);
}

TEST_F(BQCOWithAnimationGLTest, ADecalWithoutAFrameIsNotMade)
{
    const std::size_t listeners = listenerCount();
    // In turn: no frame setting at all, a subtype that is not in the list, a subtype without a
    // list, and no frame but a looping sound that has already begun.
    const std::vector<ValueMap> refused = {
        {{"key", Value("decal_blood")}},
        {{"key", Value("decal_blood")}, {"subtype", Value("c")}, {"multi_frame", Value(ValueMap{{"a", Value("x.png")}})}},
        {{"key", Value("decal_blood")}, {"subtype", Value("a")}},
        {{"key", Value("decal_arrow")}, {"delay", Value(1.0f)}, {"init_sound", Value(ValueMap{{"id", Value("hum")}, {"loop", Value(true)}})}},
    };
    // Creation itself answers null here, so nothing reaches a layer, and whatever was set up
    // before the refusal has to be undone: the listeners and the sound.
    for (const ValueMap& settings : refused) EXPECT_EQ(make(settings), nullptr);
    EXPECT_EQ(listenerCount(), listeners);
    EXPECT_EQ(sounds().stopped, (std::vector<int>{1})) << "the refused decal's loop";
}

// --- Scale and fade ---

TEST_F(BQCOWithAnimationGLTest, AScaleFadeAppearsLateFadesAndGoesWhenAllIsOver)
{
    const ValueMap fade{{"delay", Value(0.0f)}, {"duration", Value(1.0f)}, {"final", Value(0)}};
    BQCommonObject* object = place({{"key", Value("fx_scale_fadeout")}, {"single_frame", Value("bench_spark.png")},
                                    {"delay_to_appear", Value(0.5f)}, {"fadeout", Value(fade)}});
    object->retain();
    EXPECT_FALSE(object->isVisible());
    // The fade waits for the appearance: at 29 of the 30 steps the object is hidden and its
    // opacity still full.
    stepFrames(29);
    EXPECT_FALSE(object->isVisible());
    EXPECT_EQ(object->getOpacity(), 255);
    stepFrames(2);
    EXPECT_TRUE(object->isVisible());
    // 61 steps are now gone, 31 of them since it appeared, which is about half of the 1 s fade.
    // The total is 0.5 + 1 s, or 90 steps, so 29 remain.
    stepFrames(30);
    EXPECT_NEAR(object->getOpacity(), 128, 10);
    EXPECT_NEAR(framesUntilRemoved(object, 60), 90 - 61, 1) << "removed at 1.5 s";
    object->release();
}

// The animation's length counts on top of the fade that runs beside it.
TEST_F(BQCOWithAnimationGLTest, AScaleFadeCountsItsAnimationOnTopOfTheFade)
{
    const ValueMap fade{{"delay", Value(0.0f)}, {"duration", Value(2.0f)}, {"final", Value(51)}, {"init", Value(204)}};
    BQCommonObject* object = place({{"key", Value("bolt_particle")}, {"animations", runAnimation()}, {"fadeout", Value(fade)}});
    EXPECT_EQ(object->getOpacity(), 204);
    EXPECT_TRUE(showsAnimation(object));
    object->retain();
    // The fade from 204 to 51 takes 120 steps. The 60 of the animation are then added, although it
    // ended long before, so removal comes at 180.
    stepFrames(121);
    EXPECT_EQ(object->getOpacity(), 51) << "faded by 2 s";
    EXPECT_NEAR(framesUntilRemoved(object, 100), 180 - 121, 1) << "removed at 3 s";
    object->release();
}

TEST_F(BQCOWithAnimationGLTest, ScaleStepsFromTheirStartToTheirFactors)
{
    const ValueMap grow{{"delay", Value(0.0f)}, {"duration", Value(1.0f)}, {"factor", Value(2.0f)}};
    ValueMap eased = grow;
    eased["ease_out"] = Value(true);
    ValueMap stretched = grow;
    // Start and goal may differ by axis: the width goes from 0.5 to the common factor 2, the
    // height from the usual 1 to its own 3.
    stretched["initX"] = Value(0.5f);
    stretched["factorY"] = Value(3.0f);
    BQCommonObject* linear = place({{"key", Value("fx_scale_fadeout")}, {"scale", Value(grow)}});
    BQCommonObject* slowing = place({{"key", Value("fx_scale_fadeout")}, {"scale", Value(eased)}});
    BQCommonObject* wide = place({{"key", Value("fx_scale_fadeout")}, {"scale", Value(stretched)}});
    EXPECT_FLOAT_EQ(wide->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(wide->getScaleY(), 1.0f);
    // About halfway through the second, linear growth stands at 1.5 on both axes and the stretched
    // height at 2, midway between 1 and 3.
    stepFrames(31);
    EXPECT_NEAR(linear->getScaleX(), 1.5f, 0.03f);
    EXPECT_NEAR(linear->getScaleY(), 1.5f, 0.03f);
    EXPECT_GT(slowing->getScaleX(), 1.6f) << "an eased growth is ahead early and slows towards its end";
    EXPECT_NEAR(wide->getScaleY(), 2.0f, 0.05f);
    linear->retain();
    wide->retain();
    // 31 + 29 = 60 steps only just complete the growth, so the object is still there; the next
    // step removes it. The final scales are read after removal, which is why both objects were
    // retained.
    stepFrames(29);
    EXPECT_NE(linear->getParent(), nullptr);
    stepFrames(1);
    EXPECT_EQ(linear->getParent(), nullptr) << "removed once its 1 s of growth is over";
    EXPECT_FLOAT_EQ(linear->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(wide->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(wide->getScaleY(), 3.0f);
    linear->release();
    wide->release();

    // Listed steps run side by side from the same start, and their times add up for the removal.
    const ValueVector steps{Value(ValueMap{{"init_scale", Value(0.5f)}, {"delay", Value(0.0f)}, {"duration", Value(0.5f)},
                                           {"factor", Value(1.0f)}}),
                            Value(ValueMap{{"delay", Value(0.5f)}, {"duration", Value(0.5f)}, {"factor", Value(3.0f)}})};
    // The first step takes the scale from 0.5 to 1 in the first half second, the second waits that
    // long and then goes on to 3. Growth is thus over after 1 s, but removal adds up both
    // durations and the delay to 1.5 s, which leaves 29 of 90 steps after the 61 taken.
    BQCommonObject* listed = place({{"key", Value("fx_scale_fadeout")}, {"scale", Value(steps)}});
    EXPECT_FLOAT_EQ(listed->getScale(), 0.5f);
    listed->retain();
    stepFrames(31);
    EXPECT_NEAR(listed->getScale(), 1.0f, 0.05f);
    stepFrames(30);
    EXPECT_FLOAT_EQ(listed->getScale(), 3.0f);
    EXPECT_NEAR(framesUntilRemoved(listed, 200), 90 - 61, 1) << "0.5 + 0.5 + 0.5 s";
    listed->release();
}

} // namespace
