/*
 * Plays six touchable characters through their states by tapping them and stepping frames, then
 * checks touch counts, sounds, achievement steps, positions and the animation on show. character()
 * merges settings and places an object of the wanted class; armadillo() and penguin() wrap it with
 * fixed animation sets, while the layered character is placed directly with the map from
 * layeredTempo(). Step counts are sums of animation lengths and configured delays at 60 frames a
 * second, usually with a frame or two of slack. A test has to keep its order of taps and steps,
 * since each count starts where the previous one ended.
 */
#include "game/objects/BQCOHypnotoad.h"
#include "game/objects/BQCOPenguin.h"
#include "game/objects/BQCOTouchArmadillo.h"
#include "game/objects/BQCOTouchBilbo.h"
#include "game/objects/BQCOTouchNotMyTempo.h"
#include "game/objects/BQCOTouchOlaf.h"

#include "engine/scene/AnimationCache.h"
#include "engine/scene/Sprite.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "tests/game/support/EggBench.h"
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

const Vec2 kEggSpot(200, 150);
const char* const kAchievement = "BQ7_ACHIEVEMENT_MOLE";

// Animations of 12 frames ("egg_a" to "egg_e"), 18 ("egg_f"), 30 ("bench_short") and 60 ("bench_run").
class BQCOCharacterEggsGLTest : public bqtest::EggBench {
protected:
    template <class Kind>
    Kind* character(const char* key, const std::vector<std::pair<std::string, std::string>>& items, ValueMap extra,
                    const Vec2& at = kEggSpot)
    {
        // Entries in extra replace defaults of the same key. The default achievement is the one
        // the Bilbo and hypnotoad tests read back; other characters here are checked against
        // achievement names that don't appear in their settings.
        ValueMap settings{{"key", Value(key)}, {"animations", animations(items)}, {"touch_offset", Value(12)},
                          {"achievements_on_touch", Value(kAchievement)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<Kind*>(place(settings, at));
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    int played(const std::string& sound) const
    {
        // The bench's list gets an entry for each play, so counting equal names tells how often a
        // sound was played.
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
    static ValueMap sound(const char* id) { return ValueMap{{"id", Value(id)}}; }
    // Frames until the object's position changes, at most the limit.
    int framesUntilMoving(BQGameObject* object, int limit)
    {
        // The reference position is taken at the call, so the result measures a rest only if the
        // object is standing still at that moment.
        const Vec2 start = object->getPosition();
        return stepUntil([object, start] { return object->getPosition() != start; }, limit);
    }

    BQCOTouchArmadillo* armadillo(const Vec2& at = kEggSpot)
    {
        return character<BQCOTouchArmadillo>(
            "armadillo", {{"idle", "egg_a"}, {"walk", "egg_b"}, {"toBall", "egg_c"}, {"toIdle", "egg_d"}}, {}, at);
    }
    BQCOPenguin* penguin(ValueMap extra)
    {
        // Equal cooldowns and a single action remove the chance: 60 frames of idling, then a
        // 60-frame walk, in turn. The destination lies 100 points to the right of kEggSpot.
        ValueMap settings{{"min_cooldown", Value(1)}, {"max_cooldown", Value(1)}, {"move_time", Value(1)},
                          {"destiny", bqtest::point(300, 150)}, {"actions", Value(ValueVector{Value("walk")})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return character<BQCOPenguin>("penguin",
                                      {{"idle", "egg_a"}, {"walk", "egg_b"}, {"fly", "egg_c"}, {"madagascar", "egg_d"},
                                       {"look", "egg_e"}},
                                      settings);
    }
};

TEST_F(BQCOCharacterEggsGLTest, TheArmadilloIgnoresTapsWhileItWalksAndRollsUpWhereItIdles)
{
    BQCOTouchArmadillo* object = armadillo();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getHome(), kEggSpot);
    EXPECT_EQ(object->getFarPoint(), kEggSpot + Vec2(20, 0));
    // The limit of 11 s lies above the longest rest of 10 s, so a rest that is too long shows up
    // as a failed bound below.
    const int rest = framesUntilMoving(object, 11 * 60);
    EXPECT_GE(rest, 3 * 60 - 1) << "a whole number of 3 to 10 seconds";
    EXPECT_LE(rest, 10 * 60 + 1);
    EXPECT_FALSE(object->isTouchEnabled());
    // One second into a walk of four. The tap is aimed at the current position because the
    // armadillo has already left its starting point.
    stepFrames(60);
    tap(object->getPosition());
    EXPECT_EQ(object->getTouchCount(), 0) << "walking: taps are not taken";
    // 60 + 182 = 242 frames since the walk began, two more than its 240.
    stepFrames(3 * 60 + 2);
    EXPECT_EQ(object->getPosition(), kEggSpot + Vec2(20, 0)) << "4 s to the far point";
    EXPECT_TRUE(object->isTouchEnabled());
    EXPECT_FALSE(object->isFlippedX()) << "facing right as it walked";
    tap(object->getPosition());
    EXPECT_EQ(object->getTouchCount(), 1);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 1);
    // 1198 frames after the tap is just short of the 1200 it stays rolled up; the four steps
    // further down carry it to 1202. The step is therefore seen both held and given back.
    stepFrames(20 * 60 - 2);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 1) << "rolled up for 20 s";
    EXPECT_EQ(object->getPosition(), kEggSpot + Vec2(20, 0)) << "where it stood";
    stepFrames(4);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 0) << "unrolling takes the step back";
    ASSERT_GT(framesUntilMoving(object, 12 * 60), 0);
    stepFrames(4 * 60 + 2);
    EXPECT_EQ(object->getPosition(), kEggSpot) << "off the home point: the walk goes home";
    EXPECT_TRUE(object->isFlippedX());
}

TEST_F(BQCOCharacterEggsGLTest, TwoArmadillosRolledUpTogetherHoldTwoStepsUntilEachUnrolls)
{
    // The two stand 200 points apart, far more than their touch margin of 12, so a tap reaches
    // only one of them.
    BQCOTouchArmadillo* first = armadillo(Vec2(150, 150));
    BQCOTouchArmadillo* second = armadillo(Vec2(350, 150));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    tap(Vec2(150, 150));
    // One second is less than the shortest rest of 3 s, so the second armadillo is still at home
    // and open to taps.
    stepFrames(60);
    tap(Vec2(350, 150));
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 2);
    // The first unrolls 20 s after its tap, the second a second later.
    stepFrames(19 * 60 + 2);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 1);
    stepFrames(60);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GLYPTODON"), 0);
    EXPECT_EQ(first->getPosition(), Vec2(150, 150)) << "rolled up at home, it unrolls there";
    EXPECT_GT(framesUntilMoving(first, 12 * 60), 0);
    stepFrames(4 * 60 + 2);
    EXPECT_EQ(first->getPosition(), Vec2(170, 150)) << "from home the walk goes to the far point";
}

TEST_F(BQCOCharacterEggsGLTest, OlafIgnoresTapsWhileHeTurnsAndDiesAtTheSecondForOneStep)
{
    auto* olaf = character<BQCOTouchOlaf>("olaf", {{"idle", "egg_a"}, {"toOlaf", "egg_b"}, {"dance", "egg_c"},
                                                   {"death", "egg_d"}}, {});
    ASSERT_NE(olaf, nullptr);
    EXPECT_EQ(shownAnimation(olaf), "egg_a");
    tap(kEggSpot);
    // Five frames into the 12 of "toOlaf". Ten more make 15, by which time the dance has begun and
    // touch is open again.
    stepFrames(5);
    tap(kEggSpot);
    EXPECT_EQ(olaf->getTouchCount(), 1) << "\"toOlaf\" plays";
    stepFrames(10);
    EXPECT_TRUE(olaf->isTouchEnabled());
    EXPECT_EQ(shownAnimation(olaf), "egg_c") << "dancing";
    tap(kEggSpot);
    EXPECT_EQ(olaf->getTouchCount(), 2);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_OLAF"), 1);
    // More than twice the 12 frames of "death", so this also shows that the last frame stays and
    // that touch doesn't come back.
    stepFrames(30);
    tap(kEggSpot);
    EXPECT_EQ(olaf->getTouchCount(), 2) << "deaf";
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_OLAF"), 1);
    EXPECT_EQ(shownAnimation(olaf), "egg_d") << "on the last frame of \"death\"";
}

TEST_F(BQCOCharacterEggsGLTest, APlainPenguinSwallowsATapAndWalksTakeTurnsBetweenItsPoints)
{
    BQCOPenguin* object = penguin({});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getDestination(), Vec2(300, 150));
    // This call also steps up to the first frame of the walk, and the counts below start from
    // there.
    EXPECT_NEAR(framesUntilMoving(object, 90), 60, 2) << "an idle second, then a walk";
    tap(object->getPosition());
    EXPECT_EQ(object->getTouchCount(), 1);
    EXPECT_FALSE(object->isTouchEnabled());
    stepFrames(30);
    tap(object->getPosition());
    EXPECT_EQ(object->getTouchCount(), 1) << "closed until its next idle";
    // With the 30 steps above this makes the 60 frames of the walk. The tap didn't cut it short,
    // as the arrival at the destination shows.
    stepFrames(30);
    EXPECT_EQ(object->getPosition(), Vec2(300, 150)) << "the first walk goes to \"destiny\"";
    EXPECT_TRUE(object->isTouchEnabled());
    // One idle second and one walk of a second. The penguin then rests for another second, so a
    // frame or two of drift doesn't change the position read here.
    stepFrames(120);
    EXPECT_EQ(object->getPosition(), kEggSpot) << "the next one back where it started";
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_MADAGASCAR"), 0);
}

TEST_F(BQCOCharacterEggsGLTest, AMadagascarPenguinTappedMidWalkFliesWhereItStandsThenHeadsTheOtherWay)
{
    BQCOPenguin* object = penguin({{"is_madagascar", Value(true)}});
    ASSERT_NE(object, nullptr);
    // An idle second and half a walk put the penguin near x = 250. Only a range is checked because
    // the exact frame may shift slightly.
    stepFrames(60 + 30);
    const Vec2 halfway = object->getPosition();
    EXPECT_GT(halfway.x, kEggSpot.x);
    EXPECT_LT(halfway.x, 300.0f);
    tap(halfway);
    stepFrames(6);
    EXPECT_EQ(object->getPosition(), halfway) << "stopped where it stood";
    EXPECT_EQ(shownAnimation(object), "egg_c") << "flying";
    // The rest of the 12 frames of "fly", an idle second, a walk of a second and two spare frames.
    // The interrupted walk still counts as a turn, so the next one goes back to the start and not
    // on to the destination.
    stepFrames(6 + 60 + 60 + 2);
    EXPECT_EQ(object->getPosition(), kEggSpot) << "the next walk goes to the other point";
    // The "is_madagascar" setting alone brings the flight but no step; the next test adds
    // "is_infiltrated" to get one.
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_MADAGASCAR"), 0);
}

TEST_F(BQCOCharacterEggsGLTest, AnInfiltratedPenguinCountsOnceWithItsSoundAndGoesDeaf)
{
    BQCOPenguin* object = penguin({{"is_madagascar", Value(true)}, {"is_infiltrated", Value(true)}});
    ASSERT_NE(object, nullptr);
    tap(kEggSpot);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_MADAGASCAR"), 1);
    // 0.15 s is 9 frames, so the sound must be missing after 8 and there after 10.
    stepFrames(8);
    EXPECT_EQ(played("level8_penguin"), 0);
    stepFrames(2);
    EXPECT_EQ(played("level8_penguin"), 1) << "0.15 s after the tap";
    // Time enough for two more turns of idling and walking, had the tap not ended them.
    stepFrames(240);
    EXPECT_EQ(object->getPosition(), kEggSpot) << "no more walks";
    EXPECT_EQ(shownAnimation(object), "egg_d");
    tap(kEggSpot);
    EXPECT_EQ(object->getTouchCount(), 1);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_MADAGASCAR"), 1);
}

TEST_F(BQCOCharacterEggsGLTest, APenguinWithoutActionsOnlyIdlesAndOneWithoutDestinyWalksHome)
{
    // The capture has to be open before the penguins are made, because the messages looked for are
    // printed while they are being set up.
    bqtest::CaptureStdout capture;
    BQCOPenguin* idler = penguin({{"actions", Value(ValueVector{})}});
    // An empty Value replaces the destination from penguin() and is treated as none being given.
    // The penguin's own place takes over, so its walks lead nowhere.
    BQCOPenguin* homebody = penguin({{"destiny", Value()}});
    const std::string log = capture.finish();
    ASSERT_NE(idler, nullptr);
    ASSERT_NE(homebody, nullptr);
    EXPECT_NE(log.find("ERROR: BQCOPenguin: no \"actions\""), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQCOPenguin: no \"destiny\""), std::string::npos) << log;
    EXPECT_EQ(homebody->getDestination(), kEggSpot);
    stepFrames(300);
    EXPECT_EQ(idler->getPosition(), kEggSpot);
    EXPECT_EQ(shownAnimation(idler), "egg_a");
    EXPECT_TRUE(idler->isTouchEnabled());
    EXPECT_EQ(homebody->getPosition(), kEggSpot);
}

TEST_F(BQCOCharacterEggsGLTest, BilboTakesATapOnlyDuringItsLoopRoundsAndNeverIdlesAfterItsFirstVisit)
{
    // With these settings a visit lasts 108 frames: a wait of 60, "in" 12, two rounds of "loop" 24
    // and "out" 12. The frame numbers below are built from that.
    auto* bilbo = character<BQCOTouchBilbo>(
        "bilbo", {{"idle", "egg_a"}, {"in", "egg_b"}, {"loop", "egg_c"}, {"out", "egg_d"}, {"bilbo", "egg_e"}},
        {{"min_cooldown", Value(1)}, {"max_cooldown", Value(1)}, {"loop_times", Value(2)},
         {"sound_reveal", Value(sound("reveal"))}, {"sound_steps", Value(sound("steps"))},
         {"sound_door", Value(sound("door"))}, {"sound_fire", Value(sound("fire"))}});
    ASSERT_NE(bilbo, nullptr);
    stepFrames(30);
    EXPECT_EQ(shownAnimation(bilbo), "egg_a") << "idling before its first visit";
    tap(kEggSpot);
    EXPECT_EQ(bilbo->getTouchCount(), 0) << "before its first \"in\"";
    // The rest of the wait, "in", two rounds of "loop", "out", a second's wait: one visit, then the next.
    std::vector<int> openFrames;
    std::vector<std::string> shown;
    // Frames 31 to 216 finish the first two visits. "loop" runs from 72 to 96 in the first and
    // from 180 to 204 in the second, which gives the expected first and last open frames.
    for (int frame = 31; frame <= 2 * 108; ++frame) {
        stepFrames(1);
        if (bilbo->isTouchEnabled()) openFrames.push_back(frame);
        shown.push_back(shownAnimation(bilbo));
    }
    EXPECT_EQ(played("reveal"), 2);
    ASSERT_EQ(openFrames.size(), 2u * 24u) << "open only while \"loop\" plays, twice per visit";
    EXPECT_NEAR(openFrames.front(), 60 + 12, 1);
    EXPECT_NEAR(openFrames.back(), 108 + 60 + 12 + 24, 1);
    // Index 0 holds frame 31, so the search starts at frame 62, just after the first wait ended at
    // 60.
    EXPECT_EQ(std::count(shown.begin() + 31, shown.end(), "egg_a"), 0) << "no \"idle\" after the first visit";
    EXPECT_EQ(bilbo->getTouchCount(), 0);
    // The third visit: a tap in its loop rounds.
    stepFrames(60 + 12 + 5);
    ASSERT_TRUE(bilbo->isTouchEnabled());
    tap(kEggSpot);
    EXPECT_EQ(bilbo->getTouchCount(), 1);
    EXPECT_EQ(played("steps"), 1);
    EXPECT_EQ(played("door"), 1);
    EXPECT_EQ(played("fire"), 1);
    // "out" and "bilbo" take 24 frames together. There is no step after 20 frames and one after
    // 26, which also shows that the tap cut the remaining loop short.
    stepFrames(20);
    EXPECT_EQ(achievementProgress(kAchievement), 0) << "after \"out\" and \"bilbo\"";
    stepFrames(6);
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    stepFrames(300);
    EXPECT_EQ(played("reveal"), 3) << "no more visits";
    EXPECT_EQ(shownAnimation(bilbo), "egg_e");
    tap(kEggSpot);
    EXPECT_EQ(bilbo->getTouchCount(), 1);
}

TEST_F(BQCOCharacterEggsGLTest, TheHypnotoadModifiesSoldiersAndEnemiesButNoHeroNorTheDeadThenLeaves)
{
    // hasModifier() below looks for the "id", "toad", not for the "key".
    const ValueMap stun{{"key", Value("stun")}, {"id", Value("toad")}, {"duration", Value(2)}};
    auto* toad = character<BQCOHypnotoad>("hypnotoad",
                                          {{"idle", "egg_a"}, {"toLoop", "egg_b"}, {"loop", "egg_c"}, {"death", "egg_d"}},
                                          {{"modifier", Value(stun)}});
    ASSERT_NE(toad, nullptr);
    // The toad leaves the scene during this test. The extra reference keeps the pointer usable
    // until the release at the end.
    toad->retain();
    auto unit = [this](int army, bool hero) {
        ValueMap settings{{"army_type", Value(army)}, {"health", Value(100)}, {"walk_type", Value(0)}};
        if (hero) settings["is_hero"] = Value(true);
        return placeUnit(settings, Vec2(400 + 20 * army, 300));
    };
    BQUnit* enemy = unit(0, false);
    BQUnit* soldier = unit(1, false);
    BQUnit* hero = unit(1, true);
    BQUnit* dead = unit(0, false);
    ASSERT_TRUE(enemy && soldier && hero && dead);
    dead->setHealth(0);
    // A direct call shows the refusal in its return value, before the tap sends the toad over the
    // units on its own.
    EXPECT_FALSE(toad->applyModifierToUnit(dead));
    EXPECT_FALSE(toad->applyModifierToUnit(hero));
    tap(kEggSpot);
    // One frame past the 12 of "toLoop", when the modifier has just been handed out.
    stepFrames(13);
    EXPECT_TRUE(enemy->hasModifier("toad"));
    EXPECT_TRUE(soldier->hasModifier("toad"));
    EXPECT_FALSE(hero->hasModifier("toad"));
    EXPECT_FALSE(dead->hasModifier("toad"));
    // Placed after the modifier was handed out, this unit shows that the toad doesn't keep looking
    // for new ones during its loop.
    BQUnit* late = unit(0, false);
    tap(kEggSpot);
    EXPECT_EQ(toad->getTouchCount(), 1) << "touch never opens again";
    stepFrames(30);
    EXPECT_FALSE(late->hasModifier("toad")) << "only the units there when it starts";
    EXPECT_EQ(shownAnimation(toad), "egg_c");
    // The loop lasts as long as the modifier, 120 frames. About 30 of them are gone, and "death"
    // adds 12, which leaves about 102.
    const int removed = framesUntilRemoved(toad, 200);
    EXPECT_NEAR(removed, 120 - 30 + 12, 2) << "the modifier's 2 s, then \"death\"";
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    toad->release();
}

TEST_F(BQCOCharacterEggsGLTest, AHypnotoadWithoutItsModifierIsNotMade)
{
    bqtest::CaptureStdout capture;
    // Made without being placed, since the expected result is a null pointer.
    BQCommonObject* toad = make({{"key", Value("hypnotoad")}, {"animations", animations({{"idle", "egg_a"}})}});
    const std::string log = capture.finish();
    EXPECT_EQ(toad, nullptr);
    EXPECT_NE(log.find("ERROR: BQCOHypnotoad::init: no \"modifier\""), std::string::npos) << log;
}

// Five layers of each of its animations, "ntm_<name>1" to "ntm_<name>5", all of "egg_a" (12 frames).
ValueMap layeredTempo(int layers)
{
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    ValueVector items;
    for (const char* name : {"run", "toCurse", "curseLoop", "outCurse", "in", "toPlay", "playLoop", "outPlay"}) {
        const std::string stem = std::string("ntm_") + name;
        for (int layer = 1; layer <= layers; ++layer) {
            // Each layer is the same 12-frame animation under a numbered name. The items carry
            // only the stem, and "layers_init" and "layers_end" give the numbers: with three
            // layers, "run" stands for "ntm_run1" to "ntm_run3".
            cache->addAnimation(cache->getAnimation("egg_a"), stem + std::to_string(layer));
        }
        items.emplace_back(ValueMap{{"name", Value(stem)}, {"key", Value(name)}});
    }
    return ValueMap{{"has_layers", Value(true)}, {"layers_init", Value(1)}, {"layers_end", Value(layers)},
                    {"items", Value(items)}};
}

TEST_F(BQCOCharacterEggsGLTest, NotMyTempoCursesThreeTimesThenPlaysWithItsHiddenLayer)
{
    auto* tempo = dynamic_cast<BQCOTouchNotMyTempo*>(
        place({{"key", Value("not_my_tempo")}, {"animations", Value(layeredTempo(5))}, {"touch_offset", Value(12)}},
              kEggSpot));
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(tempo->getLayeredNode(), nullptr);
    // Layers are counted from 0 here, so at(4) is the fifth one, which stays hidden until the play
    // starts.
    engine::Sprite* hidden = tempo->getLayeredNode()->getLayers().at(4);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(tempo->getLayeredNode()->getLayers().at(3)->isVisible());
    // A curse: "toCurse" 12 frames, 1.5 s of "curseLoop", "outCurse" 12 frames.
    constexpr int kCurse = 12 + 90 + 12;
    for (int curse = 1; curse <= 3; ++curse) {
        tap(kEggSpot);
        EXPECT_EQ(tempo->getTouchCount(), curse);
        // 0.266 s is just under 16 frames: the sound is missing after 15 and there after 17.
        stepFrames(15);
        EXPECT_EQ(played("level7_vikinggirl"), curse - 1);
        stepFrames(2);
        EXPECT_EQ(played("level7_vikinggirl"), curse) << "0.266 s after the tap, past the end of \"toCurse\"";
        tap(kEggSpot);
        EXPECT_EQ(tempo->getTouchCount(), curse) << "not while it curses";
        // Together with the 17 frames already stepped this is 115, one past the end of the curse,
        // so the next round finds touch open.
        stepFrames(kCurse - 17 + 1);
        EXPECT_TRUE(tempo->isTouchEnabled());
    }
    EXPECT_FALSE(hidden->isVisible());
    // The fourth tap starts the play instead of another curse, and the fifth layer appears at
    // once.
    tap(kEggSpot);
    EXPECT_TRUE(hidden->isVisible());
    // 1.1 s is 66 frames, so 65 and then 67 frames lie on either side of it.
    stepFrames(65);
    EXPECT_EQ(played("level7_carelesswhisper_achievement"), 0);
    stepFrames(2);
    EXPECT_EQ(played("level7_carelesswhisper_achievement"), 1) << "1.1 s after the fourth tap";
    EXPECT_EQ(played("level7_vikinggirl"), 3);
    // "in" and "toPlay" 24 frames, 2 s of "playLoop".
    stepFrames(24 + 120 - 67 - 2);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_HORN"), 0);
    stepFrames(4);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_HORN"), 1);
    stepFrames(60);
    tap(kEggSpot);
    EXPECT_EQ(tempo->getTouchCount(), 4) << "deaf after the play";
}

TEST_F(BQCOCharacterEggsGLTest, NotMyTempoWithFewerLayersLeavesItsLayersAloneAndStillPlays)
{
    bqtest::CaptureStdout capture;
    auto* tempo = dynamic_cast<BQCOTouchNotMyTempo*>(
        place({{"key", Value("not_my_tempo")}, {"animations", Value(layeredTempo(3))}, {"touch_offset", Value(12)}},
              kEggSpot));
    ASSERT_NE(tempo, nullptr);
    for (int i = 0; i < 4; ++i) {
        // Three taps curse and the fourth plays. Each round steps 116 frames, two more than a
        // curse, so that the next tap is taken.
        tap(kEggSpot);
        stepFrames(12 + 90 + 12 + 2);
    }
    // The play has had 116 frames so far. 60 more take it past 144, where the step is given, and
    // past "outPlay" as well.
    stepFrames(60);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("BQCOTouchNotMyTempo: 3 animation layers, under five"), std::string::npos) << log;
    EXPECT_EQ(log.find("has no layer 4"), std::string::npos) << "the layer calls are skipped\n" << log;
    for (engine::Sprite* layer : tempo->getLayeredNode()->getLayers()) EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_HORN"), 1);
}

} // namespace
