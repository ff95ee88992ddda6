/*
 * Plays five touchable characters through taps, waits and missed chances, and checks when touch is
 * open, which sounds were played and when the achievement step comes. character() merges settings
 * and places the object, gillMan() adds a full set for the two tests that share it, and played()
 * counts sounds in the bench's record. Random waits are checked against their bounds, while fixed
 * animations and delays are added up in frames, 60 to a second. Each test is one timeline, so
 * changing a step count shifts the checks after it.
 */
#include "game/objects/BQCOGillMan.h"
#include "game/objects/BQCOSeal.h"
#include "game/objects/BQCOTheThing.h"
#include "game/objects/BQCOTouchGollum.h"
#include "game/objects/BQCOTouchKermit.h"

#include "tests/game/support/EggBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kHere(200, 150);
const char* const kAchievement = "BQ7_ACHIEVEMENT_MOLE";

// Animations of 12 frames ("egg_a" to "egg_e"), 18 ("egg_f"), 30 ("bench_short") and 60 ("bench_run").
class BQCOCharactersGLTest : public bqtest::EggBench {
protected:
    template <class Kind>
    Kind* character(const char* key, const std::vector<std::pair<std::string, std::string>>& items, ValueMap extra)
    {
        // Entries in extra replace these defaults, so a test can give its own "touch_offset" or
        // blank it with an empty Value.
        ValueMap settings{{"key", Value(key)}, {"animations", animations(items)}, {"touch_offset", Value(12)},
                          {"achievements_on_touch", Value(kAchievement)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<Kind*>(place(settings, kHere));
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
    static ValueMap sound(const char* id) { return ValueMap{{"id", Value(id)}}; }

    BQCOGillMan* gillMan()
    {
        // "drink" and "loop" share an animation, as do "back" and "hide", so the animation on show
        // can't tell those states apart. The tests go by sounds, touch and the phase instead.
        return character<BQCOGillMan>("gill_man",
                                      {{"idle", "egg_a"}, {"prep", "egg_b"}, {"drink", "egg_c"}, {"back", "egg_d"},
                                       {"sale", "egg_e"}, {"loop", "egg_c"}, {"hide", "egg_d"}, {"attack", "bench_short"}},
                                      {{"min_cooldown", Value(4)}, {"max_cooldown", Value(8)}, {"delay_drink", Value(2)},
                                       {"delay_monster", Value(2)}, {"sound_drink", Value(sound("drink"))},
                                       {"sound_appear", Value(sound("appear"))}, {"sound_attack", Value(sound("attack"))}});
    }
};

TEST_F(BQCOCharactersGLTest, TheGillManDrinksThenShowsItselfThenAttacksAndLeavesWithItsRipples)
{
    BQCOGillMan* object = gillMan();
    ASSERT_NE(object, nullptr);
    // The object is removed at the end of its attack but is still asked for its ripples
    // afterwards, so the test holds a reference of its own.
    object->retain();
    ASSERT_NE(object->getRipple(0), nullptr);
    // These are offsets and not places on the bench, where the object itself stands at (200, 150).
    EXPECT_EQ(object->getRipple(0)->getPosition(), Vec2(10, -25));
    EXPECT_EQ(object->getRipple(1)->getPosition(), Vec2(15, -10));
    EXPECT_EQ(object->getRipple(1)->getLocalZOrder(), -1);
    tap(kHere);
    EXPECT_TRUE(object->isStarted());
    EXPECT_FALSE(object->isMonsterPhase()) << "the first tap starts the drink cycle only";
    stepFrames(5);
    tap(kHere);
    EXPECT_EQ(object->getTouchCount(), 1) << "a tap during \"prep\" is not taken";
    // 15 frames after the tap, "prep" with its 12 is over. The drink sound has played and the
    // window for a second tap is open.
    stepFrames(10);
    EXPECT_EQ(played("drink"), 1);
    EXPECT_TRUE(object->isTouchEnabled());
    // Half of the 120-frame window set by "delay_drink", so the next tap falls well inside it.
    stepFrames(60);
    tap(kHere);
    EXPECT_TRUE(object->isMonsterPhase());
    EXPECT_EQ(played("appear"), 0);
    stepFrames(14);
    EXPECT_EQ(played("appear"), 1) << "after \"back\"";
    EXPECT_FALSE(object->isTouchEnabled()) << "closed during \"sale\"";
    // 28 frames since the tap cover "back" and "sale", 12 each, so the monster can now be tapped.
    stepFrames(14);
    EXPECT_TRUE(object->isTouchEnabled());
    tap(kHere);
    EXPECT_EQ(played("attack"), 1);
    // Halfway through the 30 frames of "attack": the fade has begun, but the achievement step
    // waits for the end.
    stepFrames(15);
    EXPECT_LT(object->getRipple(0)->getOpacity(), 255) << "the ripples fade during the attack";
    EXPECT_EQ(achievementProgress(kAchievement), 0);
    const int removed = framesUntilRemoved(object, 60);
    EXPECT_NEAR(removed, 16, 2);
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    EXPECT_FALSE(object->getRipple(0)->isRunning()) << "the ripples went with it";
    EXPECT_FALSE(object->getRipple(1)->isRunning());
    object->release();
}

TEST_F(BQCOCharactersGLTest, EveryGillManCycleDrawsANewRestAndAMissedWindowClosesTouch)
{
    BQCOGillMan* object = gillMan();
    ASSERT_NE(object, nullptr);
    tap(kHere);
    std::vector<int> drinks;
    // A cycle takes at most 120 + 12 + 480 + 12 = 624 frames, so five drinks fit well within the
    // limit of 3600.
    for (int frame = 0; frame < 60 * 60 && drinks.size() < 5; ++frame) {
        const int before = played("drink");
        stepFrames(1);
        if (played("drink") > before) drinks.push_back(frame);
        // Five frames after the 120-frame window has run out. With no second tap, touch must be
        // closed again.
        if (!drinks.empty() && frame == drinks.back() + 125) {
            EXPECT_FALSE(object->isTouchEnabled()) << frame;
        }
    }
    ASSERT_EQ(drinks.size(), 5u);
    std::set<int> rests;
    for (std::size_t i = 1; i < drinks.size(); ++i) {
        // The window, "back", the rest and "prep" lie between two drinks.
        const int rest = drinks[i] - drinks[i - 1] - 120 - 12 - 12;
        EXPECT_GE(rest, 4 * 60 - 2);
        EXPECT_LT(rest, 8 * 60 + 2);
        rests.insert(rest);
    }
    // The set drops equal values. Of the four rests at least three must differ, which leaves room
    // for one coincidence.
    EXPECT_GE(rests.size(), 3u) << "a fresh draw each cycle";
    EXPECT_FALSE(object->isMonsterPhase());
}

TEST_F(BQCOCharactersGLTest, TheSealIsHiddenUntilItComesOutIgnoresTapsWhileItClapsAndGoesInAtATap)
{
    auto* seal = character<BQCOSeal>("seal", {{"out", "egg_a"}, {"clap", "egg_b"}, {"in", "egg_c"}},
                                     {{"min_cooldown_appear", Value(2)}, {"max_cooldown_appear", Value(4)},
                                      {"min_cooldown_clap", Value(3)}, {"max_cooldown_clap", Value(6)}});
    ASSERT_NE(seal, nullptr);
    EXPECT_FALSE(seal->isVisible());
    tap(kHere);
    EXPECT_EQ(seal->getTouchCount(), 0) << "deaf while hidden";
    const int out = stepUntil([&] { return seal->isVisible(); }, 400);
    EXPECT_GE(out, 2 * 60 - 2);
    EXPECT_LT(out, 4 * 60 + 2);
    // The limit of 500 covers "out" with 12 frames and the longest wait for a clap, 360.
    ASSERT_GT(stepUntil([&] { return shownAnimation(seal) == "egg_b"; }, 500), 0);
    tap(kHere);
    EXPECT_EQ(seal->getTouchCount(), 0) << "a tap while it claps";
    // Two frames past the 12 of "clap", when taps are taken again.
    stepFrames(14);
    EXPECT_TRUE(seal->isTouchEnabled());
    tap(kHere);
    EXPECT_EQ(seal->getTouchCount(), 1);
    EXPECT_EQ(played("level8_seal"), 1);
    stepFrames(14);
    EXPECT_FALSE(seal->isVisible());
    tap(kHere);
    EXPECT_EQ(seal->getTouchCount(), 1);
    const int again = stepUntil([&] { return seal->isVisible(); }, 400);
    // The seal was hidden again 12 frames after the tap, but 14 were stepped, so two frames of the
    // new wait are already gone. That is why this bound is looser than the first.
    EXPECT_GE(again, 2 * 60 - 4);
    EXPECT_LT(again, 4 * 60 + 2);
}

TEST_F(BQCOCharactersGLTest, KermitDrinksAtEachTapForAStepAndIgnoresTapsWhileItDrinks)
{
    auto* kermit = character<BQCOTouchKermit>("touch_kermit", {{"idle", "egg_a"}, {"foot", "egg_b"}, {"drink", "bench_short"}},
                                              {{"min_cooldown", Value(3)}, {"max_cooldown", Value(6)}});
    ASSERT_NE(kermit, nullptr);
    EXPECT_EQ(shownAnimation(kermit), "egg_a");
    ASSERT_GT(stepUntil([&] { return shownAnimation(kermit) == "egg_b"; }, 400), 170) << "a foot after 3 to 6 s";
    // The first tap comes while "foot" is playing and is taken too; only "drink" makes Kermit
    // ignore taps.
    for (int drink = 1; drink <= 3; ++drink) {
        tap(kHere);
        stepFrames(10);
        tap(kHere);
        EXPECT_EQ(kermit->getTouchCount(), drink) << "not while it drinks";
        EXPECT_EQ(achievementProgress(kAchievement), drink - 1);
        // 10 + 22 frames is two past the 30 of "drink". The step comes when the animation ends and
        // not at the tap.
        stepFrames(22);
        EXPECT_EQ(achievementProgress(kAchievement), drink);
        EXPECT_EQ(shownAnimation(kermit), "egg_a");
    }
}

TEST_F(BQCOCharactersGLTest, TheThingBarksChangesAndDiesAtTheNextTapOrFiveSecondsLater)
{
    const std::vector<std::pair<std::string, std::string>> items{
        {"idle", "egg_a"}, {"sniff", "egg_b"}, {"dig", "egg_c"}, {"bark", "egg_d"},
        {"death", "egg_f"}, {"thingLoop", "egg_e"}, {"thingDeath", "bench_short"}};
    const ValueMap extra{{"touches_to_thing", Value(3)}, {"min_cooldown", Value(3)}, {"max_cooldown", Value(6)}};
    // One round ends with a fourth tap, the other by waiting. Both objects stand on the same spot,
    // so the first has to be gone before the second is placed.
    for (bool fourthTap : {true, false}) {
        auto* thing = character<BQCOTheThing>("the_thing", items, extra);
        ASSERT_NE(thing, nullptr);
        thing->retain();
        const int before = achievementProgress(kAchievement);
        // The record of sounds carries over from one round to the next. Counting from this mark
        // leaves out what the first round played.
        const std::size_t mark = sounds().played.size();
        const auto played = [&](const std::string& name) {
            return static_cast<int>(std::count(sounds().played.begin() + static_cast<long>(mark), sounds().played.end(), name));
        };
        for (int bark = 1; bark <= 2; ++bark) {
            tap(kHere);
            // 0.3 s is 18 frames: no bark after 17, one after 19. By then the 12 frames of "bark"
            // are over and the next tap is taken.
            stepFrames(17);
            EXPECT_EQ(played("level21_thethingachievement_dogbarks"), bark - 1) << "0.3 s after the tap";
            stepFrames(2);
            EXPECT_EQ(played("level21_thethingachievement_dogbarks"), bark);
        }
        tap(kHere);
        EXPECT_EQ(played("level21_thethingachievement_tentacles_loopstart"), 1);
        // Past the 18 frames of "death", after which the looping sound has replaced its start.
        stepFrames(20);
        EXPECT_EQ(played("level21_thethingachievement_tentacles_loop"), 1);
        const int loop = thing->getLoopSoundId();
        EXPECT_TRUE(isPlaying(loop));
        if (fourthTap) {
            tap(kHere);
        } else {
            // Five seconds are 300 frames. After 298 more the thing is still alive, and after 301
            // it has died by itself.
            stepFrames(5 * 60 - 2);
            EXPECT_EQ(played("level21_thethingachievement_tentacles_loopend"), 0);
            stepFrames(3);
        }
        EXPECT_FALSE(isPlaying(loop)) << "stopped as it dies";
        EXPECT_EQ(played("level21_thethingachievement_tentacles_loopend"), 1);
        // The count is 4 in both rounds, so dying without a tap adds to it as well.
        EXPECT_EQ(thing->getTouchCount(), 4);
        const int removed = framesUntilRemoved(thing, 120);
        EXPECT_NEAR(removed, 30 + 36, 3) << "\"thingDeath\", then a 0.6 s fade";
        EXPECT_EQ(achievementProgress(kAchievement), before + 1);
        thing->release();
    }
}

TEST_F(BQCOCharactersGLTest, GollumTakesTheRingAtAnyTapWhileHeComesOutGrumblesTwiceAndDiesAtTheThird)
{
    // Tall enough above the little bench frame to be hit while the smaller area holds.
    const ValueMap offset{{"width", Value(ValueMap{{"left", Value(20)}, {"right", Value(20)}})},
                          {"height", Value(ValueMap{{"up", Value(120)}, {"down", Value(20)}})}};
    const Vec2 spot = kHere + Vec2(15, 100);
    auto* gollum = character<BQCOTouchGollum>("gollum",
                                              {{"ring", "egg_a"}, {"out", "bench_run"}, {"in", "egg_b"}, {"take", "egg_c"},
                                               {"laugh", "egg_d"}, {"mine", "egg_e"}, {"death", "bench_short"}},
                                              {{"touches", Value(3)}, {"touch_offset", Value(offset)}});
    ASSERT_NE(gollum, nullptr);
    gollum->retain();
    EXPECT_EQ(gollum->getState(), "out");
    tap(spot);
    stepFrames(5);
    tap(spot);
    EXPECT_EQ(gollum->getTouchCount(), 1) << "not while the ring plays";
    // 14 frames after the tap, the 12 of "ring" are over and Gollum is coming out.
    stepFrames(9);
    EXPECT_EQ(gollum->getState(), "appear");
    EXPECT_EQ(played("level5_gollum_myprecious"), 1);
    // Negative insets pull the touch area in below the frame's own size on two sides, while index
    // 1 keeps the 20 from the settings.
    EXPECT_EQ(gollum->getTouchInset(0), -10.0f);
    EXPECT_EQ(gollum->getTouchInset(3), -80.0f);
    EXPECT_EQ(gollum->getTouchInset(1), 20.0f);
    // Frame 54 since the first tap. "out" lasts 60 frames and started at about 12, so the taps at
    // 54 and 59 both fall within it.
    stepFrames(40);
    tap(spot);
    tap(spot);
    stepFrames(5);
    tap(spot);
    EXPECT_EQ(gollum->getTouchCount(), 2) << "several taps during \"out\" count once";
    // This reaches frame 79, past the end of "out" at about 72. The ring is taken only then,
    // though the tap came earlier.
    stepFrames(20);
    EXPECT_EQ(gollum->getState(), "taked");
    EXPECT_EQ(gollum->getTouchInset(0), 20.0f) << "read again";
    EXPECT_EQ(gollum->getTouchInset(3), 20.0f);
    // 120 is the "up" value of the settings, the only one that differs from 20, so index 2 is the
    // upper side.
    EXPECT_EQ(gollum->getTouchInset(2), 120.0f);
    stepFrames(26);
    ASSERT_TRUE(gollum->isTouchEnabled());
    for (int grumble = 1; grumble <= 2; ++grumble) {
        tap(spot);
        stepFrames(1);
        EXPECT_EQ(played("level5_gollum_grumble"), grumble) << "from the script's first step";
        // With the single step above this makes 14 frames, past the 12 of a grumble, so the next
        // tap is taken.
        stepFrames(13);
    }
    // "touches" is 3, so this tap after two grumbles is the deadly one.
    tap(spot);
    stepFrames(1);
    EXPECT_EQ(played("level5_gollum_lavasplash"), 1);
    EXPECT_EQ(achievementProgress(kAchievement), 0);
    EXPECT_NEAR(framesUntilRemoved(gollum, 60), 30, 2);
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    gollum->release();
}

TEST_F(BQCOCharactersGLTest, WithoutATapGollumGoesBackAndWithoutAnOffsetTheSmallerAreaStays)
{
    // Nobody taps during "out" in this test, so the animations for taking the ring and dying
    // aren't needed.
    auto* gollum = character<BQCOTouchGollum>("gollum", {{"ring", "egg_a"}, {"out", "egg_f"}, {"in", "egg_b"}},
                                              {{"touches", Value(3)}, {"touch_offset", Value()}});
    ASSERT_NE(gollum, nullptr);
    // The key is taken out before the first tap, so there is no offset left to restore when Gollum
    // goes back. The insets are set by hand because the object still needs an area that can be
    // tapped.
    gollum->editSettings().erase("touch_offset");
    gollum->setTouchInsets(12, 12, 12, 12);
    tap(kHere);
    // "ring" 12 and "out" 18 end at frame 30, so 34 lies inside "in". 14 more reach 48, past its
    // end at 42.
    stepFrames(14 + 20);
    EXPECT_EQ(gollum->getState(), "out");
    EXPECT_EQ(gollum->getTouchInset(0), -10.0f) << "nothing to read again";
    EXPECT_EQ(gollum->getTouchInset(3), -80.0f);
    EXPECT_EQ(gollum->getTouchInset(2), 12.0f);
    stepFrames(14);
    EXPECT_TRUE(gollum->isTouchEnabled()) << "the ring lies there again";
}

TEST_F(BQCOCharactersGLTest, AMissingSoundDescriptionPlaysNothingAndIsLoggedOnce)
{
    bqtest::CaptureStdout capture;
    // With a rest of at most 0.6 s and a drink window of 0.1 s, the 400 frames have room for
    // several cycles. The missing sound is wanted repeatedly, yet the note may appear only once.
    BQCOGillMan* object = character<BQCOGillMan>("gill_man", {{"idle", "egg_a"}, {"prep", "egg_b"}},
                                                 {{"min_cooldown", Value(0.5f)}, {"max_cooldown", Value(0.6f)},
                                                  {"delay_drink", Value(0.1f)}});
    ASSERT_NE(object, nullptr);
    tap(kHere);
    stepFrames(400);
    const std::string log = capture.finish();
    const std::string note = "no sound description \"sound_drink\"";
    const std::size_t at = log.find(note);
    EXPECT_NE(at, std::string::npos) << log;
    // The second search starts just behind the first find, so it would catch a repeated note.
    EXPECT_EQ(log.find(note, at + 1), std::string::npos) << log;
    EXPECT_TRUE(sounds().played.empty());
}

} // namespace
