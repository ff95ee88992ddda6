// The map's level flags on a running map: a new flag's drop-in, a first win's completion with its stars and the
// next level's flag, the star states, and what a tap does.
#include "game/map/BQUIMapFlag.h"

#include "engine/foundation/Touch.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIDifficulty.h"
#include "game/map/BQUIMapRoad.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using bqtest::ints;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Campaign = BQGameCampaign;

// Levels 0 (unlocking 1), 1 and 2 on the map with the flag's animations of three frames each (0.1 s), the
// stars, wings and marker.
class BQUIMapFlagGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames;
        // Eighteen frames named by kind and number, such as "star2_0003.png". The animations below
        // refer to them by these names.
        for (const char* kind : {"flag", "star1", "star2", "star3", "wings", "mark"}) {
            for (int frame = 1; frame <= 3; ++frame) {
                frames.push_back({std::string(kind) + "_000" + std::to_string(frame) + ".png", 40, 60});
            }
        }
        writeSheet("flags.plist", "flags.png", frames);
        // The frames are in the cache before the animation files are loaded, as those only name
        // frames.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("flags.plist");
        ValueMap flag;
        // The twelve flag animations share the same three frames. The tests measure how long they
        // take and what follows them, not which picture they show.
        for (const char* name : {"inPending", "idlePending", "wavePending", "glowPending", "pendingToCompleted",
                                 "idleCompleted", "waveCompleted", "glowCompleted", "ironCompleted", "idleIron",
                                 "ironShine", "glowIron"}) {
            flag[std::string("mapFlag_") + name] = Value(bqtest::frameSequence("flag", 1, 3));
        }
        writeAssetPlist("mapFlag_animations.plist", {{"animations", Value(flag)}});
        ValueMap stars;
        for (int n = 1; n <= 3; ++n) {
            const std::string star = "star" + std::to_string(n);
            // A star that is off shows frame 1 and one that is on shows frame 2; the animation
            // runs through all three.
            stars["mapFlag_" + star + "_off"] = Value(bqtest::frameSequence(star, 1, 1));
            stars["mapFlag_" + star + "_on"] = Value(bqtest::frameSequence(star, 2, 2));
            stars["mapFlag_" + star + "_anim"] = Value(bqtest::frameSequence(star, 1, 3));
        }
        writeAssetPlist("mapFlag_star_animations.plist", {{"animations", Value(stars)}});
        writeAssetPlist("mapFlag_wings_animations.plist",
                        {{"animations", Value(ValueMap{{"mapFlag_wings_intro", Value(bqtest::frameSequence("wings", 1, 3))},
                                                        {"mapFlag_wings_idle", Value(bqtest::frameSequence("wings", 3, 3))}})}});
        writeAssetPlist("map_flag_notification_animations.plist",
                        {{"animations", Value(ValueMap{{"map_flag_notification_in", Value(bqtest::frameSequence("mark", 1, 3))}})}});
        // The map's one decoration, a mill: "idle" shows its first frame, "turn" all three.
        writeAssetPlist("mill.plist", {{"animations", Value(ValueMap{{"mill_idle", Value(bqtest::frameSequence("wings", 1, 1))},
                                                                      {"mill_turn", Value(bqtest::frameSequence("wings", 1, 3))}})}});
        for (const char* file : {"mapFlag_animations.plist", "mapFlag_star_animations.plist",
                                 "mapFlag_wings_animations.plist", "map_flag_notification_animations.plist", "mill.plist"}) {
            BQUtils::loadAnimationFile(file);
        }
        const Value animations(ValueMap{{"animations_file", Value("mapFlag_animations.plist")}});
        // One entry of "unlock_animations": the object to move and the short name of its
        // animation. For the mill, "turn" stands for "mill_turn" from its own file.
        const auto wake = [](const char* object, const char* animation) {
            return Value(ValueMap{{"object", Value(object)}, {"animation", Value(animation)}});
        };
        // Level 0's completion turns the mill (and names an object that is not on the map); level 1's new flag
        // shows the mill's idle frame again.
        const ValueVector flags{bqtest::flag(0, {{"unlock_level", ints({1})},
                                                 {"animations", animations},
                                                 {"unlock_road_delay", Value(0.2f)},
                                                 {"unlock_animations", Value(ValueMap{{"completed", Value(ValueVector{
                                                                                         wake("mill", "turn"), wake("gone", "turn")})}})},
                                                 {"position", bqtest::point(300, 400)}}),
                                bqtest::flag(1, {{"animations", animations}, {"position", bqtest::point(600, 400)},
                                                 {"unlock_animations", Value(ValueMap{{"new", Value(ValueVector{wake("mill", "idle")})}})}}),
                                bqtest::flag(2, {{"animations", animations}, {"position", bqtest::point(800, 400)},
                                                 {"dummy", Value(true)}})};
        // The decoration's type is also the name by which the flags' entries and
        // getMapObjectByName() find it.
        const ValueVector decos{Value(ValueMap{{"type", Value("mill")}, {"position", bqtest::point(450, 300)},
                                               {"animations", Value(ValueMap{{"animations_file", Value("mill.plist")}})}})};
        metagame = {{"map", Value(ValueMap{{"flags", Value(flags)}, {"decos", Value(decos)}})}};
        writeAssetPlist("metagame_settings.plist", metagame);
    }

    // Kept so that a test can change one part and write the file again. That has to happen before
    // the test creates its map.
    ValueMap metagame;

    BQMapFlagsLayer* flags(BQMapScene* map) { return map->getFlagsLayer(); }
    // Counts plays of exactly this sound since the test began, so the tests check for totals and
    // not for the latest sound.
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds->played.begin(), sounds->played.end(), sound));
    }
};

TEST_F(BQUIMapFlagGLTest, ANewFlagDropsInAfterAThirdOfASecondAndIsSavedPending)
{
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    ASSERT_NE(flags(map), nullptr);
    BQUIMapFlag* flag = flags(map)->getFlag(0);
    ASSERT_NE(flag, nullptr);
    // Nothing has been won yet, so the levels behind level 0 have no flag on the map at all, not
    // even a hidden one.
    EXPECT_EQ(flags(map)->getFlags().size(), 1u) << "only level 0 is open";
    EXPECT_FALSE(flag->isVisible());
    ASSERT_NE(map->getTouchCover(), nullptr) << "no touch while the flag comes";
    // The checks at 0.32 and 0.34 s enclose the third of a second (0.333 s) after which the flag
    // appears.
    bqtest::stepSeconds(0.32f);
    EXPECT_FALSE(flag->isVisible());
    bqtest::stepSeconds(0.02f);
    EXPECT_TRUE(flag->isVisible());
    EXPECT_EQ(played("map_dots"), 1);
    EXPECT_EQ(played("flag_fall"), 0);
    // Now at 0.72 s; the landing is due at 0.333 + 0.4 = 0.733 s, and the next step goes to 0.75
    // s.
    bqtest::stepSeconds(0.38f);
    EXPECT_EQ(played("flag_fall"), 0);
    bqtest::stepSeconds(0.03f);
    EXPECT_EQ(played("flag_fall"), 1) << "0.4 s after it shows";
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(0), Campaign::kPending);
    // The save may still be on its way to the file, so the test waits for the writes before it
    // reads the file back.
    BQGameSave::getInstance()->finishWrites();
    const ValueMap saved = BQUtils::readValueMapFromWritablePath("save_data");
    ASSERT_FALSE(saved.empty()) << "written";
    // At 1.35 s, past the 0.733 + 0.5 = 1.233 s at which touch is given back.
    bqtest::stepSeconds(0.6f);
    EXPECT_EQ(map->getTouchCover(), nullptr) << "touch back 0.5 s after the flag is down";
}

TEST_F(BQUIMapFlagGLTest, AFirstWinShowsItsStarsThenOpensTheNextLevelsFlag)
{
    // Status and stars are set before the map is created, because the flag starts its completion
    // from them without any call by the test.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kFirstWin);
    Campaign::getInstance()->setLevelStars(0, 2);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    BQUIMapFlag* flag = flags(map)->getFlag(0);
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->getStars().size(), 3u);
    // Before the show the two stars earned both read 2, and the third, which was not earned, reads
    // 0.
    EXPECT_EQ(flag->getStarState(1), 2);
    EXPECT_EQ(flag->getStarState(2), 2);
    EXPECT_EQ(flag->getStarState(3), 0);
    EXPECT_FLOAT_EQ(flag->getStarShowTime(), 1.78f);
    // The completion starts at 0.55 s; the checks are at 0.54 and 0.56 s.
    bqtest::stepSeconds(0.54f);
    EXPECT_EQ(played("flag_glow"), 0);
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(played("flag_glow"), 1) << "0.55 s after the start";
    // "pendingToCompleted" takes three frames of 0.033 s; then the stars: the first at once, the second 0.43 s on.
    bqtest::stepSeconds(0.11f);
    // At 0.67 s the level counts as completed, although the second star and the next level's flag
    // are still to come. The status follows the end of the animation, not the end of the show.
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(0), Campaign::kCompleted);
    EXPECT_EQ(played("map_star"), 1);
    // The animation ended between 0.65 s and 0.67 s: the second star comes 0.43 s later.
    bqtest::stepSeconds(0.36f);
    // Now at 1.03 s. The second star is due between 1.08 and 1.10 s, and the step after this
    // reaches 1.12 s.
    EXPECT_EQ(played("map_star"), 1);
    bqtest::stepSeconds(0.09f);
    EXPECT_EQ(played("map_star"), 2);
    // Completing level 0 does not open level 1 at once: its status changes only when its flag is
    // added.
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kInactive);
    // Level 1 opens 1.78 s plus the 0.2 s of delay after the animation: at 2.63 s to 2.65 s.
    bqtest::stepSeconds(1.48f);
    // At 2.60 s, just before the 2.63 s to 2.65 s at which the flag is due; the next check is at
    // 2.68 s.
    EXPECT_EQ(flags(map)->getFlag(1), nullptr);
    bqtest::stepSeconds(0.08f);
    ASSERT_NE(flags(map)->getFlag(1), nullptr);
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kNew);
    // The new flag needs about 0.73 s to appear and land. Only then does its status go from new to
    // pending, as for level 0 in the first test.
    bqtest::stepSeconds(1.0f);
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kPending);
    EXPECT_TRUE(flags(map)->getFlag(1)->isVisible());
}

// The settings of a first win may list more roads than levels: each level gets its road, the extra roads none.
TEST_F(BQUIMapFlagGLTest, AFirstWinListingMoreRoadsThanLevelsOpensOneRoadPerLevelAndSaysSo)
{
    // The maps and lists are copies, so each changed one is put back into its parent, from the
    // flag outwards, before the file is written again.
    ValueMap map = metagame["map"].asValueMap();
    ValueVector flagList = map["flags"].asValueVector();
    ValueMap first = flagList[0].asValueMap();
    // Two roads against the single level in "unlock_level".
    first["unlock_road"] = ints({0, 1});
    flagList[0] = Value(first);
    map["flags"] = Value(flagList);
    const Value road(ValueMap{{"points", Value(ValueVector{Value(ValueMap{{"position", bqtest::point(400, 400)}})})}});
    // Both roads exist in the settings, so the second is left out for want of a level and not
    // because it is missing.
    map["roads"] = Value(ValueVector{road, road});
    metagame["map"] = Value(map);
    writeAssetPlist("metagame_settings.plist", metagame);
    Campaign::getInstance()->setLevelStatus(0, Campaign::kFirstWin);
    Campaign::getInstance()->setLevelStars(0, 3);
    // Covers the creation of the map and the whole run, so the message is caught whenever it is
    // written.
    bqtest::CaptureStdout out;
    BQMapScene* scene = BQMapScene::create(false);
    runScene(scene);
    // Long enough for the completion, the star show, the road and the drop-in of the next flag.
    bqtest::stepSeconds(5.0f);
    const std::string log = out.finish();
    int roadCount = 0;
    // The comparison counts as 1 for a road and 0 for any other child.
    for (engine::Node* child : flags(scene)->getChildren()) roadCount += dynamic_cast<BQUIMapRoad*>(child) != nullptr;
    EXPECT_EQ(roadCount, 1) << "road 0, towards level 1";
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kPending) << "its flag came down";
    EXPECT_NE(log.find("ERROR: BQUIMapFlag: level 0 lists 2 roads for 1 levels: the extra roads are skipped"),
              std::string::npos)
        << log;
}

TEST_F(BQUIMapFlagGLTest, StarsShowByTheStatusAndTheStarsEarned)
{
    // No time passes in this test, so the flag's own drop-in cannot change the status between the
    // rows.
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    BQUIMapFlag* flag = flags(map)->getFlag(0);
    ASSERT_NE(flag, nullptr);
    // The campaign status and the stars earned, then the state expected of stars 1, 2 and 3.
    struct Case {
        int status;
        int stars;
        int states[3];
    };
    // In most rows the stars up to the number earned share one state, 1 or 2 by the status, and
    // the rest read 0: status 4 with two stars gives 2, 2, 0. Status 2 breaks the pattern: with
    // three stars earned, the first reads 0 and the other two read 2.
    for (const Case& c : {Case{3, 3, {1, 1, 1}}, Case{4, 2, {2, 2, 0}}, Case{5, 3, {2, 2, 2}}, Case{6, 1, {1, 0, 0}},
                          Case{7, 2, {1, 1, 0}}, Case{2, 3, {0, 2, 2}}, Case{1, 0, {0, 0, 0}}}) {
        // The flag already exists when these values change, so getStarState() has to work from the
        // campaign at each call and not from what the flag saw when it was made.
        Campaign::getInstance()->setLevelStatus(0, c.status);
        Campaign::getInstance()->setLevelStars(0, c.stars);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(flag->getStarState(n), c.states[n - 1]) << "status " << c.status << ", star " << n;
        }
    }
}

TEST_F(BQUIMapFlagGLTest, ATapOpensTheBriefingTheFirstOneTheDifficultyTooButNotADragAnOpenMenuOrADummy)
{
    // Gives each of the three levels a flag on the map, the dummy among them. None is new or
    // freshly won, so no completion or drop-in runs during the taps.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStars(0, 3);
    Campaign::getInstance()->setLevelStatus(1, Campaign::kPending);
    Campaign::getInstance()->setLevelStatus(2, Campaign::kPending);
    BQGameDifficulty::getInstance()->setShowDifficultySettings(true);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    bqtest::stepSeconds(0.6f);
    ASSERT_EQ(map->getTouchCover(), nullptr);
    // The flags where the map's view shows them (flag 1 at (600, 400) on the map, the dummy flag 2 at (800, 400)).
    const engine::Vec2 one = map->getMapNode()->convertToWorldSpace(engine::Vec2(600, 400));
    // Flag positions are map coordinates, while a tap needs screen coordinates. The map node does
    // the conversion, so the point is right wherever the view stands.
    const engine::Vec2 dummy = map->getMapNode()->convertToWorldSpace(engine::Vec2(800, 400));
    // Searches the layer afresh at each call, so a briefing that has gone gives null and not a
    // stale pointer.
    const auto briefing = [map]() -> BQUIMapStageBriefing* {
        for (engine::Node* child : map->getUILayer()->getChildren()) {
            if (auto* found = dynamic_cast<BQUIMapStageBriefing*>(child)) return found;
        }
        return nullptr;
    };
    bqtest::tapScreenPoint(dummy);
    EXPECT_EQ(briefing(), nullptr) << "a dummy flag takes no touch";
    using bqtest::TouchPhase;
    // Ends 18 across and 26 up from the start: the root of 324 + 676 is about 31.6. Neither
    // direction alone reaches 30, so it is the straight distance that makes this a drag.
    bqtest::touchScreen(TouchPhase::Down, one);
    bqtest::touchScreen(TouchPhase::Move, one + engine::Vec2(15, 0));
    bqtest::touchScreen(TouchPhase::Up, one + engine::Vec2(18, 26));
    EXPECT_EQ(briefing(), nullptr) << "a drag of 30 points or more only bounces";
    // The flag answers with its sound even when it opens nothing, so the count goes up for the
    // drag and again for the tap under an open menu.
    EXPECT_EQ(played("quickmenu_selection"), 1);
    // Only the flag is set, with no popup on the layer: the map's menu state alone is enough to
    // hold the briefing back.
    map->setMenuOpen(true);
    bqtest::tapScreenPoint(one);
    EXPECT_EQ(briefing(), nullptr) << "another popup is open";
    EXPECT_EQ(played("quickmenu_selection"), 2);
    map->setMenuOpen(false);

    // The first tap: the briefing with the difficulty choice over it, the prompt not asked again.
    bqtest::tapScreenPoint(one);
    ASSERT_NE(briefing(), nullptr);
    EXPECT_EQ(briefing()->getLevel(), 1);
    EXPECT_TRUE(map->isMenuOpen());
    // The difficulty choice lies over the briefing and is the map's current menu, so the back key
    // reaches it first. Closing it must make the briefing the current menu again, which the second
    // back key then closes.
    auto* dialog = dynamic_cast<BQUIDifficulty*>(map->getCurrentMenu());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->getInfoLabel(), nullptr) << "the first-time line";
    // Cleared by the first tap, which is why the last tap of this test brings the briefing alone.
    EXPECT_FALSE(BQGameDifficulty::getInstance()->isShowDifficultySettings());
    map->onBackKey();
    bqtest::stepSeconds(0.5f);
    EXPECT_EQ(map->getCurrentMenu(), briefing()) << "the briefing is the open menu again";
    map->onBackKey();
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(briefing(), nullptr);
    EXPECT_FALSE(map->isMenuOpen());

    // A later tap: the briefing alone.
    bqtest::tapScreenPoint(one);
    ASSERT_NE(briefing(), nullptr);
    EXPECT_EQ(map->getCurrentMenu(), briefing());
}

TEST_F(BQUIMapFlagGLTest, AFirstWinTurnsItsDecorationAfterTheStarShowAndTheNewFlagPlaysItsOwn)
{
    Campaign::getInstance()->setLevelStatus(0, Campaign::kFirstWin);
    Campaign::getInstance()->setLevelStars(0, 2);
    // The frame cache returns the same object for the same name, so comparing pointers tells which
    // frame is showing.
    const auto shows = [](BQGameObject* object, const char* frame) {
        return object->getSpriteFrame() == engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    };
    // What the mill does along the way, noted while the log is captured and checked after.
    bqtest::CaptureStdout out;
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    BQGameObject* mill = map->getMapObjectByName("mill");
    if (mill == nullptr) {
        // FAIL() leaves the test at once, so the capture is ended first and the failure message
        // reaches the real output.
        out.finish();
        FAIL() << "no mill on the map";
    }
    // At 0.6 s the flag's completion animation is still running, so the mill should still be in
    // its own loop.
    bqtest::stepSeconds(0.6f);
    const int loopingBefore = bqtest::runningActions(mill);
    // "pendingToCompleted" ends between 0.65 s and 0.67 s; the mill turns 1.78 s later, for 0.1 s.
    bqtest::stepSeconds(1.8f);
    // At 2.40 s, shortly before the turn is due at 2.43 s to 2.45 s.
    const bool restingAt240 = shows(mill, "wings_0001.png");
    // The wait and the turn are one sequence, so they count as a single action; two would mean the
    // mill's own loop had not been stopped.
    const int waitingAt240 = bqtest::runningActions(mill);
    bqtest::stepSeconds(0.18f);
    // At 2.58 s the turn of 0.1 s has ended, by 2.55 s at the latest, and the mill stays on its
    // last frame.
    const bool turnedAt258 = shows(mill, "wings_0003.png");
    // Level 1's flag comes at 2.63 s to 2.65 s and shows the mill's idle frame once.
    bqtest::stepSeconds(0.17f);
    // At 2.75 s the new level's flag has been added but is not yet visible. Its animation on the
    // mill therefore starts when the flag is added, not when it lands.
    const bool idleAt275 = shows(mill, "wings_0001.png");
    const int stillAt275 = bqtest::runningActions(mill);
    const std::string log = out.finish();
    EXPECT_EQ(loopingBefore, 1) << "its own loop until the completion";
    EXPECT_TRUE(restingAt240) << "stopped, waiting for the star show";
    EXPECT_EQ(waitingAt240, 1) << "the wait and the turn";
    EXPECT_TRUE(turnedAt258);
    EXPECT_TRUE(idleAt275) << "the new flag's animation";
    EXPECT_EQ(stillAt275, 0) << "played once";
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kNew) << "its flag added, still to drop in";
    // The object that is not on the map is only reported; the mill's entry in the same list is
    // still carried out.
    EXPECT_NE(log.find("ERROR: BQUIMapFlag: level 0: no map object \"gone\" to animate"), std::string::npos) << log;
}

TEST_F(BQUIMapFlagGLTest, AFirstWinWithRewardsShowsTheRewardScreenAndCompletesOnlyOnceItHasClosed)
{
    // Level 1's reward holds no card kind: its screen closes by itself 0.7 s after it came, its cover fading
    // 0.63 s.
    metagame["level_rewards"] =
        Value(ValueMap{{"rewards", Value(ValueVector{Value(ValueMap{}), Value(ValueMap{{"other", Value(1)}})})}});
    // Written again before the map is created, so that the map starts with the reward entry.
    writeAssetPlist("metagame_settings.plist", metagame);
    // Level 0 is already completed, so level 1 is the only one with a first win and any
    // "flag_glow" comes from its flag.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStatus(1, Campaign::kFirstWin);
    Campaign::getInstance()->setLevelStars(1, 1);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    // Looked up by name at each call, so the same check shows the screen arriving and later gone.
    const auto screen = [map] { return map->getUILayer()->getChildByName("uiRewardScreen"); };
    ASSERT_NE(screen(), nullptr) << "the reward screen comes at once";
    // Just short of the 0.7 + 0.63 = 1.33 s the screen needs. Without a reward the glow would have
    // come at 0.55 s.
    bqtest::stepSeconds(1.3f);
    EXPECT_EQ(played("flag_glow"), 0) << "the completion waits for the screen";
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kFirstWin);
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(screen(), nullptr);
    // At 1.4 s, at most 0.07 s after the screen closed: the glow follows the event almost at once,
    // with no fresh wait of 0.55 s.
    EXPECT_EQ(played("flag_glow"), 1) << "\"on_rewards_closed\" lets the flag go on";
}

} // namespace
