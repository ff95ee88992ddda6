/*
 * Exercises a root in a hole that watches for units, bursts out when it sees one and withdraws
 * about a second after it finds nobody left. Its state shows in its flags for active, retracted,
 * busy and grace running. Tests mostly step the scene until these change; where many bursts or a
 * certain sound are needed, they set flags and call onEndSearch themselves, with 1 for a find and
 * 0 for none. No watch takes place while the root is busy, so the tests let the intro finish
 * before they measure anything.
 */
#include "game/objects/BQCORottenForestRoot.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kHole(400, 300);
// The watch comes every 12 steps; the game's step (0.016667 s) makes 60 of them just over 1 s.
constexpr int kWatch = 12;

// The root's "intro", "introLoop" and "out" last 0.5 s; its "loop" 0.2 s.
class BQCORottenForestRootGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("bench_loop", 6);
    }
    BQCORottenForestRoot* root(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("rotten_forest_root")},
                          {"animations", animations({{"intro", "bench_short"}, {"idle", "bench_run"}})},
                          {"animations_root", animations({{"intro", "bench_short"}, {"idle", "bench_run"},
                                                          {"introLoop", "bench_short"}, {"loop", "bench_loop"},
                                                          {"out", "bench_short"}})},
                          {"range", Value(100)},
                          {"loop_sound", Value(ValueMap{{"id", Value("creak")}, {"loop", Value(true)}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCORottenForestRoot*>(place(settings, kHole));
        EXPECT_NE(object, nullptr);
        return object;
    }
    BQUnit* unitAt(const Vec2& position, const ValueMap& extra = {})
    {
        return placeStandingUnit(position, 30, extra);
    }
    // Steps until the root has come out and is watching.
    void waitUntilWatching(BQCORottenForestRoot* object)
    {
        // This ASSERT ends only the helper, so the calling test carries on after a failure here.
        // Active and not busy together mark the end of the intro.
        ASSERT_GT(stepUntil([&] { return object->isActive() && !object->isBusy(); }, 120), 0);
    }
};

TEST_F(BQCORottenForestRootGLTest, ItWatchesEveryTwelveStepsOnceOutOfItsIntroAndNotWhileBusy)
{
    BQCORottenForestRoot* object = root();
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->isActive());
    EXPECT_TRUE(object->isRetracted());
    EXPECT_TRUE(object->isBusy());
    // This unit stands in the hole during the intro and would draw the root out if it were
    // watching.
    BQUnit* early = unitAt(kHole);
    waitUntilWatching(object);
    EXPECT_TRUE(object->isRetracted()) << "nothing seen during the intro";
    early->removeUnit(false);
    stepFrames(kWatch * 3);
    BQUnit* unit = unitAt(kHole + Vec2(20, 0));
    const int burst = stepUntil([&] { return !object->isRetracted(); }, 60);
    EXPECT_GE(burst, 1);
    EXPECT_LE(burst, kWatch);
    EXPECT_TRUE(object->isBusy());
    // Gone while the root bursts out: nobody watches until "introLoop" ends.
    unit->removeUnit(false);
    // "introLoop" lasts 30 steps, so after 29 the root is still busy and no watch has run. One
    // more step ends it and the first empty watch follows 12 later: 1 + 12 = 13.
    stepFrames(29);
    EXPECT_FALSE(object->isGraceRunning());
    const int grace = stepUntil([&] { return object->isGraceRunning(); }, 60);
    EXPECT_NEAR(grace, 1 + kWatch, 1) << "the first empty watch comes 12 steps after the busy time";
}

TEST_F(BQCORottenForestRootGLTest, OnlyLivingGroundUnitsOfTheOtherSideInsideTheFlatEllipseAreSeen)
{
    struct Case {
        const char* name;
        Vec2 offset;
        ValueMap unit;
        bool seen;
    };
    // With "range" 100 a unit 45 to the side is seen but one 36 above is not; the upper edge lies
    // between 34 and 36. The last three stand at the centre, so distance cannot be why they are
    // ignored.
    const std::vector<Case> cases = {
        {"45 beside", Vec2(45, 0), {}, true},
        {"36 above", Vec2(0, 36), {}, false},
        {"34 above", Vec2(0, 34), {}, true},
        {"flying", Vec2(0, 0), {{"flying", Value(true)}}, false},
        {"dead", Vec2(0, 0), {{"bench_dead", Value(true)}}, false},
        {"the player's", Vec2(0, 0), {{"army_type", Value(1)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQCORottenForestRoot* object = root();
        BQUnit* unit = unitAt(kHole + c.offset, c.unit);
        if (BQUtils::getValue(c.unit, "bench_dead").asBool()) unit->setHealth(0);
        waitUntilWatching(object);
        // Five watches are time enough for a burst. A unit that is seen stays in place, so the
        // root is still out when checked.
        stepFrames(kWatch * 5);
        EXPECT_EQ(!object->isRetracted(), c.seen);
        // Root and unit both go, or the next case's root could see this one's unit.
        object->removeFromParentAndCleanup(true);
        scene()->removeEntity(unit);
    }
    // A root of the enemy army watches the player's side.
    BQCORottenForestRoot* enemyRoot = root({{"army_type", Value(0)}});
    BQUnit* enemy = unitAt(kHole);
    waitUntilWatching(enemyRoot);
    stepFrames(kWatch * 2);
    EXPECT_TRUE(enemyRoot->isRetracted()) << "an enemy is its own side";
    unitAt(kHole, {{"army_type", Value(1)}});
    stepFrames(kWatch + 1);
    EXPECT_FALSE(enemyRoot->isRetracted());
    EXPECT_FALSE(enemy->isDead());
}

TEST_F(BQCORottenForestRootGLTest, ItWithdrawsSixtyStepsAfterTheFirstEmptyWatchUnlessAUnitComesBack)
{
    BQCORottenForestRoot* object = root();
    waitUntilWatching(object);
    BQUnit* unit = unitAt(kHole);
    ASSERT_GT(stepUntil([&] { return !object->isRetracted() && !object->isBusy(); }, 60), 0);
    unit->removeUnit(false);
    ASSERT_GT(stepUntil([&] { return object->isGraceRunning(); }, 30), 0);
    // One coming back during the grace second cancels it; the next empty watch starts it anew.
    stepFrames(kWatch * 3);
    BQUnit* back = unitAt(kHole);
    stepFrames(kWatch);
    EXPECT_FALSE(object->isGraceRunning());
    back->removeUnit(false);
    ASSERT_GT(stepUntil([&] { return object->isGraceRunning(); }, 30), 0);
    std::vector<std::string> shown;
    int withdrawn = -1;
    // Steps count from the one at which the grace time was seen running. A root that never
    // withdraws leaves -1 and fails the comparison too.
    for (int step = 1; step <= 120 && withdrawn < 0; ++step) {
        stepFrames(1);
        shown.push_back(shownAnimation(object->getRoot()));
        if (object->isRetracted()) withdrawn = step;
    }
    EXPECT_EQ(withdrawn, 5 * kWatch) << "at the watch 60 steps on, the grace time just over 1 s";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "bench_loop"), 0) << "no loop in the grace second";
    EXPECT_TRUE(object->isBusy());
    stepFrames(31);
    EXPECT_FALSE(object->isBusy()) << "hidden again after \"out\"";
    EXPECT_EQ(shownAnimation(object->getRoot()), "bench_run");
}

TEST_F(BQCORottenForestRootGLTest, OutItLoopsNowAndThenAndItsSoundComesOnAboutOneBurstInFive)
{
    BQCORottenForestRoot* object = root();
    waitUntilWatching(object);
    unitAt(kHole);
    ASSERT_GT(stepUntil([&] { return !object->isRetracted() && !object->isBusy(); }, 60), 0);
    // "loop" (0.2 s) 0.5 s after "introLoop" ended, then every 1.166 s; the root keeps its last frame between.
    BQGameObject* figure = object->getRoot();
    // Counting from the end of "introLoop", step 29 is just before the first loop at 30. By step
    // 50 that loop has ended, at 30 + 12 = 42, and its last frame is kept as rest. The second
    // starts at 30 + 70 = 100, so step 98 still shows rest, 104 is inside the loop and 116 is past
    // its end at 112.
    stepFrames(29);
    EXPECT_EQ(shownAnimation(figure), "bench_short");
    stepFrames(21);
    EXPECT_EQ(shownAnimation(figure), "bench_loop");
    engine::SpriteFrame* rest = figure->getSpriteFrame();
    stepFrames(48);
    EXPECT_EQ(figure->getSpriteFrame(), rest);
    stepFrames(6);
    EXPECT_NE(figure->getSpriteFrame(), rest) << "the second loop";
    stepFrames(12);
    EXPECT_EQ(figure->getSpriteFrame(), rest);

    // Bursts drawn one after the other: the sound when the hundredth is above 0.8.
    int bursts = 0;
    const std::size_t before = sounds().played.size();
    for (int i = 0; i < 300; ++i) {
        // Setting the root back to retracted makes the next find a fresh burst, without stepping a
        // frame.
        object->setRetracted(true);
        object->onEndSearch(1);
        ++bursts;
    }
    const auto plays = static_cast<int>(std::count(sounds().played.begin() + static_cast<long>(before),
                                                   sounds().played.end(), std::string("creak")));
    // About 60 plays in 300 bursts are expected; the limits of 30 and 90 leave wide room for
    // chance.
    EXPECT_GT(plays, bursts / 10);
    EXPECT_LT(plays, bursts * 3 / 10);
}

TEST_F(BQCORottenForestRootGLTest, TheWithdrawalFadesTheLoopSoundAndStopsIt)
{
    BQCORottenForestRoot* object = root();
    waitUntilWatching(object);
    // A burst that played its sound.
    for (int i = 0; i < 100 && object->getLoopSoundId() < 0; ++i) {
        object->setRetracted(true);
        object->onEndSearch(1);
    }
    const int id = object->getLoopSoundId();
    ASSERT_GT(id, 0);
    // The last forced burst left the root busy, so it is put into the state of one that is out and
    // at rest. The first 0 starts the grace time, 72 steps outlast its second, and after the next
    // 0 the root must have withdrawn.
    object->setRetracted(false);
    object->setBusy(false);
    object->onEndSearch(0);
    stepFrames(kWatch * 6);
    object->onEndSearch(0);
    ASSERT_TRUE(object->isRetracted());
    stepFrames(40);
    const auto& volumes = sounds().volumes;
    // The recorded pairs are sound id and volume; a value below 1 for this id shows it was turned
    // down and not merely stopped.
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const auto& v) { return v.first == id && v.second < 1.0f; }));
    EXPECT_NE(std::find(sounds().stopped.begin(), sounds().stopped.end(), id), sounds().stopped.end());
}

TEST_F(BQCORottenForestRootGLTest, WithoutEitherAnimationSetItIsNotMade)
{
    const std::size_t listeners = listenerCount();
    for (const char* missing : {"animations", "animations_root"}) {
        SCOPED_TRACE(missing);
        bqtest::CaptureStdout capture;
        ValueMap settings{{"key", Value("rotten_forest_root")},
                          {"animations", animations({{"intro", "bench_short"}})},
                          {"animations_root", animations({{"intro", "bench_short"}})}};
        // One set is taken out in turn while the other stays, so a single missing set is enough
        // for a refusal.
        settings.erase(missing);
        EXPECT_EQ(make(settings, kHole), nullptr);
        EXPECT_NE(capture.finish().find("ERROR: BQCORottenForestRoot"), std::string::npos);
    }
    EXPECT_EQ(listenerCount(), listeners) << "nothing kept of the refused roots";
}

} // namespace
