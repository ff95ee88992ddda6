/*
 * Checks four tappable objects that play animations and add to achievements: a lantern, bones,
 * bear doors and a dancing figure. The fixture adds a shadow entry to the bench's common settings,
 * places an object by its key and counts the sounds played. A test taps, steps frames and then
 * reads the shown animation, the touch count and the progress, because the progress may move well
 * after the tap or not at all. The waits follow the animation lengths, with 60 frames for
 * "bench_run".
 */
#include "game/objects/BQCOGummiBears.h"
#include "game/objects/BQCOTouchBoneheartBone.h"
#include "game/objects/BQCOTouchDarkLight.h"
#include "game/objects/BQCOTouchGroot.h"

#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/game/support/EggBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kHere(200, 150);
const char* const kBones = "BQ7_ACHIEVEMENT_BONEHART";

class BQCOTouchEasterEggsGLTest : public bqtest::EggBench {
protected:
    // The base goes first, since the commons settings are read back here, given one more entry and
    // written again as a whole. The mark in that entry is how the bone test finds the shadow.
    void writeLevelFiles() override
    {
        EggBench::writeLevelFiles();
        engine::ValueMap commons = engine::FileUtils::getInstance()->getValueMapFromFile(assetRoot() + "commons_settings.plist");
        commons["stage10_boneheart_shadow"] = Value(ValueMap{{"key", Value("fx_with_animation")},
                                                             {"animations", animations({{"run", "bench_run"}})},
                                                             {"bench_mark", Value("shadow")}});
        writeAssetPlist("commons_settings.plist", commons);
    }

    // A failed placement or a wrong type is reported here and returned as null, so the tests
    // assert on the result before using it.
    template <class Kind>
    Kind* egg(const char* key, const std::vector<std::pair<std::string, std::string>>& items, const Vec2& at = kHere)
    {
        auto* object = dynamic_cast<Kind*>(
            place({{"key", Value(key)}, {"animations", animations(items)}, {"touch_offset", Value(12)}}, at));
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
};

TEST_F(BQCOTouchEasterEggsGLTest, TheLanternBreaksOnceForOneStep)
{
    auto* lantern = egg<BQCOTouchDarkLight>("dark_light", {{"run", "egg_a"}, {"action", "bench_run"}});
    ASSERT_NE(lantern, nullptr);
    stepFrames(30);
    EXPECT_EQ(shownAnimation(lantern), "egg_a") << "lit for as long as it is not tapped";
    for (int i = 0; i < 3; ++i) {
        tap(kHere);
        // 70 frames outlast the 60 of the breaking, so the later taps come when it is over and
        // still must not count.
        stepFrames(70);
    }
    EXPECT_EQ(lantern->getTouchCount(), 1);
    EXPECT_EQ(played("level14_lantern_break"), 1);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_DARK_SIDE"), 1);
    EXPECT_EQ(shownAnimation(lantern), "bench_run") << "broken, on its last frame";
}

TEST_F(BQCOTouchEasterEggsGLTest, OrdinaryBonesCountAtTheTapAndTheCompletingOneFiveSecondsLater)
{
    std::vector<BQCOTouchBoneheartBone*> bones;
    // Three bones complete the achievement; the fourth is tapped after that.
    for (int i = 0; i < 4; ++i) {
        bones.push_back(egg<BQCOTouchBoneheartBone>("boneheart_bone", {{"idle", "egg_a"}, {"run", "egg_b"}},
                                                    Vec2(100 + 100 * i, 150)));
        ASSERT_NE(bones.back(), nullptr);
        // Bones leave their layer after a tap and the test still asks for their parent then, so it
        // holds a reference to each until its last line.
        bones.back()->retain();
    }
    tap(Vec2(100, 150));
    tap(Vec2(200, 150));
    // No frame has run since the taps, so ordinary bones count within the tap itself.
    EXPECT_EQ(achievementProgress(kBones), 2);
    stepFrames(20);
    EXPECT_EQ(bones[0]->getParent(), nullptr) << "an ordinary bone goes after its run";
    tap(Vec2(300, 150));
    EXPECT_EQ(achievementProgress(kBones), 2) << "the completing bone waits";
    stepFrames(20);
    EXPECT_FALSE(bones[2]->isVisible());
    EXPECT_TRUE(markedObjects("top", "shadow").empty());
    // 20 + 165 = 185 frames since the tap, just past the 180 that make 3 s.
    stepFrames(165);
    EXPECT_EQ(markedObjects("top", "shadow").size(), 1u) << "the shadow 3 s after the tap";
    EXPECT_EQ(markedObjects("top", "shadow").front()->getPosition(), Vec2(512, 384));
    // This reaches 295 frames, 5 short of 5 s. The next 10 lead to 305, and the progress has to
    // move between the two.
    stepFrames(110);
    EXPECT_EQ(achievementProgress(kBones), 2);
    stepFrames(10);
    EXPECT_EQ(achievementProgress(kBones), 3);
    EXPECT_TRUE(BQGameAchievements::getInstance()->isEarned(BQCOTouchBoneheartBone::kAchievement));
    EXPECT_EQ(bones[2]->getParent(), nullptr);
    // Complete already: an ordinary bone, the progress at its cap.
    tap(Vec2(400, 150));
    stepFrames(20);
    EXPECT_EQ(bones[3]->getParent(), nullptr);
    EXPECT_EQ(achievementProgress(kBones), 3);
    for (BQCOTouchBoneheartBone* bone : bones) bone->release();
}

TEST_F(BQCOTouchEasterEggsGLTest, ABoneGlowsNowAndThenOnlyWhenItHasAGlow)
{
    auto* plain = egg<BQCOTouchBoneheartBone>("boneheart_bone", {{"idle", "egg_a"}}, Vec2(100, 150));
    auto* glowing = egg<BQCOTouchBoneheartBone>("boneheart_bone", {{"idle", "egg_a"}, {"glow", "egg_b"}}, Vec2(300, 150));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(glowing, nullptr);
    int glows = 0;
    std::string last;
    // 40 s in frames. With 5 to 15 s between glows, at least 2 can start, at 15 and 30 s, and at
    // most 8, one every 5 s.
    for (int frame = 0; frame < 60 * 40; ++frame) {
        stepFrames(1);
        const std::string now = shownAnimation(glowing);
        // Counts the change into the glow, not the frames it is shown for.
        if (now == "egg_b" && last != "egg_b") ++glows;
        last = now;
    }
    EXPECT_GE(glows, 2) << "every 5 to 15 s";
    EXPECT_LE(glows, 8);
    // Without a "glow" animation not even a waiting action may be left running on the bone.
    EXPECT_EQ(plain->getActionManager()->getNumberOfRunningActionsInTarget(plain), 0) << "idle once, then still";
}

TEST_F(BQCOTouchEasterEggsGLTest, BearDoorsCountOnlyOnceEachDoorWasSeenOpen)
{
    auto* bears = egg<BQCOGummiBears>("gummi_bears",
                                      {{"idle", "egg_a"}, {"gummi1Eyes", "bench_run"}, {"gummi2Eyes", "bench_run"},
                                       {"gummi3Eyes", "bench_run"}, {"gummi1", "egg_b"}, {"gummi2", "egg_c"},
                                       {"gummi3", "egg_d"}});
    ASSERT_NE(bears, nullptr);
    EXPECT_FALSE(bears->isTouchEnabled()) << "no eyes yet";
    tap(kHere);
    EXPECT_EQ(bears->getTouchCount(), 0);
    const char* const id = "BQ7_ACHIEVEMENT_GUMMY_BEARS";
    std::vector<int> opened;
    int progressAfterAll = -1;
    // Doors may repeat, so the number of taps needed is open. The loop ends after the first tap
    // made with all three doors already seen, or after 40 rounds.
    for (int round = 0; round < 40 && progressAfterAll < 0; ++round) {
        // Touch comes on with the eyes at a door; each wait may take up to 9 s.
        ASSERT_GT(stepUntil([&] { return bears->isTouchEnabled(); }, 60 * 9), 0);
        const int door = bears->getCurrentDoor();
        // Taken before the tap, because the tap itself marks the current door as seen.
        const bool allSeenBefore = bears->wasSeen(1) && bears->wasSeen(2) && bears->wasSeen(3);
        const int before = achievementProgress(id);
        tap(kHere);
        opened.push_back(door);
        const bool allSeenNow = bears->wasSeen(1) && bears->wasSeen(2) && bears->wasSeen(3);
        // Taps before the set is complete add nothing. The one that completes it brings the
        // progress to 1, and the next tap brings it to 2 and ends the loop.
        EXPECT_EQ(achievementProgress(id), before + (allSeenNow ? 1 : 0)) << "door " << door;
        if (allSeenBefore) progressAfterAll = achievementProgress(id);
    }
    EXPECT_GE(progressAfterAll, 2) << "the door that completed the set and a later one";
    // Every tap opens a door with its sound, also those that add no progress.
    EXPECT_EQ(played("level13_bearsmalldoor_open"), static_cast<int>(opened.size()));
}

TEST_F(BQCOTouchEasterEggsGLTest, TheFigureCallsChangesAndDancesAtTheThirdCountedTap)
{
    auto* groot = egg<BQCOTouchGroot>("groot", {{"idle1", "egg_a"}, {"call1", "egg_b"}, {"to2", "bench_run"},
                                                {"call2", "egg_c"}, {"toGroot", "egg_d"}, {"dance", "egg_e"}});
    ASSERT_NE(groot, nullptr);
    tap(kHere);
    stepFrames(3);
    EXPECT_EQ(shownAnimation(groot), "egg_b");
    // Three frames after the first tap the call is still shown, and this tap counts all the same:
    // the call leaves touch on, the change that follows does not.
    tap(kHere);
    stepFrames(30);
    tap(kHere);
    EXPECT_EQ(groot->getTouchCount(), 2) << "a tap during the change is not taken";
    // 30 + 32 = 62 frames, two more than the change takes.
    stepFrames(32);
    EXPECT_EQ(shownAnimation(groot), "egg_c");
    tap(kHere);
    // The progress waits for "toGroot" to end: it is still 0 at the tap and 1 within 14 frames,
    // when the dance has begun.
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GROOT"), 0);
    stepFrames(14);
    EXPECT_EQ(achievementProgress("BQ7_ACHIEVEMENT_GROOT"), 1);
    EXPECT_EQ(stepWatchingAnimations(groot, 30), std::vector<std::string>{"egg_e"});
    // The dance takes no more taps, so the count stays at 3.
    tap(kHere);
    EXPECT_EQ(groot->getTouchCount(), 3);
}

} // namespace
