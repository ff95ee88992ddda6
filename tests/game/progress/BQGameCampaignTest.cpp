/*
 * Drives the campaign's level records through wins, challenge wins, queries, saving, loading,
 * unlocking and resetting. The records come from the flags of a small metagame plist that is
 * written before each test, so a test that needs other flags rewrites the plist and drops the
 * campaign instance before using it. Most tests set a status and stars by hand, make one call and
 * read the record back. Achievement counts, posted events and the platform's error list show the
 * side effects.
 */
#include "game/progress/BQGameCampaign.h"

#include "game/progress/BQGameAchievements.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using bqtest::flag;
using bqtest::ints;
using bqtest::strings;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The three achievements that level 1 can earn. Each needs a quantity of 5, so a single win shows
// up as a plain count of 1, still short of the goal.
const char* const kThreeStars = "BQ7_ACHIEVEMENT_KING";
const char* const kHeroic = "BQ7_ACHIEVEMENT_HEROIC";
const char* const kIron = "BQ7_ACHIEVEMENT_IRON";

// Builds one entry of the saved "levels" list. The three arguments overwrite keys of the same name
// in extra, which is taken by value, so the caller's map stays as it was.
ValueMap savedLevel(int level, int status, int stars, ValueMap extra = {})
{
    extra["level_index"] = Value(level);
    extra["status"] = Value(status);
    extra["stars"] = Value(stars);
    return extra;
}

class BQGameCampaignTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Written before the test body first asks for the campaign, so that its records match
        // these flags.
        writeMetagame({});
    }

    // Levels 0 to 3, a dummy flag 50, a bonus level 120 and the extra flags; level 1 earns achievements;
    // level 3 unlocks levels 20 and 21, which have no flag.
    void writeMetagame(const ValueVector& extraFlags)
    {
        // Level 1 names its achievements in both accepted forms, a single string and a list. The
        // list also holds a name with no achievement behind it, which must not stop the known one
        // from counting.
        ValueVector flags{
            flag(0, {{"unlock_level", ints({1})}, {"text_title", Value("LEVEL_0_TITLE")}}),
            flag(1, {{"achievements_three_stars", Value(kThreeStars)},
                     {"achievements_on_heroic", strings({kHeroic, "BQ7_ACHIEVEMENT_NOT_THERE"})},
                     {"achievements_on_iron", Value(kIron)},
                     {"text_description", Value("LEVEL_1_DESCRIPTION")}}),
            flag(2),
            flag(3, {{"unlock_level", ints({20, 21})}}),
            flag(50, {{"dummy", Value(true)}}),
            flag(120),
        };
        // Appended last, because the order of the flags is the order of the records in a campaign
        // without a save.
        flags.insert(flags.end(), extraFlags.begin(), extraFlags.end());
        const ValueVector achievements{bqtest::achievement(kThreeStars, {{"quantity_needed", Value(5)}}),
                                       bqtest::achievement(kHeroic, {{"quantity_needed", Value(5)}}),
                                       bqtest::achievement(kIron, {{"quantity_needed", Value(5)}})};
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}})},
                         {"achievements", Value(ValueMap{{"data", Value(achievements)}})}});
    }

    static BQGameCampaign* campaign() { return BQGameCampaign::getInstance(); }
    static int quantity(const char* id)
    {
        BQGameAchievements* achievements = BQGameAchievements::getInstance();
        return achievements->getQuantityCurrent(achievements->getAchievementIndex(id));
    }
    // Keeps the order of the records instead of sorting them, since several tests check that
    // order.
    static std::vector<int> levelIndices()
    {
        std::vector<int> indices;
        for (const BQGameCampaign::Record& record : campaign()->getLevels()) indices.push_back(record.levelIndex);
        return indices;
    }
};

TEST_F(BQGameCampaignTest, OneRecordPerFlagWithTheFirstLevelNew)
{
    EXPECT_EQ(levelIndices(), (std::vector<int>{0, 1, 2, 3, 50, 120}));
    EXPECT_EQ(campaign()->getLevelStatus(0), BQGameCampaign::kNew);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kInactive);
    // Level 99 has no record and reads the same as a locked level, so the status alone does not
    // tell the two apart.
    EXPECT_EQ(campaign()->getLevelStatus(99), BQGameCampaign::kInactive);
    // Five flags hold stars (0, 1, 2, 3 and 120) at 3 each, which makes 15.
    EXPECT_EQ(campaign()->getMaxStars(), 15) << "the dummy flag holds no stars";
    EXPECT_TRUE(campaign()->isDummyLevel(50));
    EXPECT_TRUE(campaign()->isDummyLevel(77)) << "no flag";
    EXPECT_FALSE(campaign()->isDummyLevel(2));
    EXPECT_EQ(campaign()->getLevelTitleKey(0), "LEVEL_0_TITLE");
    EXPECT_EQ(campaign()->getLevelDescriptionKey(1), "LEVEL_1_DESCRIPTION");
    EXPECT_EQ(campaign()->getLevelTitleKey(2), "");
    EXPECT_EQ(campaign()->getLevelFlagConfig(3).at("unlock_level").asValueVector().size(), 2u);
    EXPECT_TRUE(campaign()->getLevelFlagConfig(77).empty());
}

TEST_F(BQGameCampaignTest, WinsMoveThroughFirstWinMoreStarsAndNothing)
{
    // Counts the wins that reach a record. The event is posted even when a win improves nothing,
    // so the three wins of level 1 give three events, level 2 gives the fourth, and level 77 adds
    // none.
    bqtest::EventLog events({"on_stars_change"});
    campaign()->setLevelStatus(1, BQGameCampaign::kPending);
    campaign()->setLevelCompleted(1, 2);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kFirstWin);
    EXPECT_EQ(campaign()->getLevelStars(1), 2);
    EXPECT_EQ(quantity(kThreeStars), 0);

    // The status has to go back to completed by hand. A win on top of a first win stays a first
    // win, as the sound cases of the next test show, and would never report more stars.
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign()->setLevelCompleted(1, 3);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kMoreStars);
    EXPECT_EQ(campaign()->getLevelStars(1), 3);
    EXPECT_EQ(quantity(kThreeStars), 1);

    // The level already has 3 stars, so winning with 3 again is no gain: the status stays
    // completed and the achievement is not counted a second time.
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign()->setLevelCompleted(1, 3);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kCompleted);
    EXPECT_EQ(quantity(kThreeStars), 1);
    EXPECT_EQ(events.posted().size(), 3u);

    // A level whose flag never appeared (status 1) is won for the first time too.
    campaign()->setLevelStatus(2, BQGameCampaign::kNew);
    campaign()->setLevelCompleted(2, 1);
    EXPECT_EQ(campaign()->getLevelStatus(2), BQGameCampaign::kFirstWin);

    // No record: nothing at all, not even the event.
    campaign()->setLevelCompleted(77, 3);
    EXPECT_EQ(events.posted().size(), 4u);
    EXPECT_TRUE(platform().getErrors().empty());
}

TEST_F(BQGameCampaignTest, ACorruptedLevelZeroIsReportedAndRepaired)
{
    // One win of level 0. The first three fields are set before the win, newStars is what the win
    // brings, and the last two are what the record must hold afterwards.
    struct Case {
        int status;
        int stars;
        int otherStatus; // of level 2
        int newStars;
        int expectedStatus;
        int expectedStars;
    };
    // Level 0 is repaired before the win is judged: to completed if a level counts as finished,
    // otherwise to pending. In the last row status 7 becomes completed because level 2 has status
    // 5; the 2 stars are kept, and a win with 1 star is no gain, so 2 stars and completed remain.
    const Case cases[] = {
        {0, 0, 0, 2, BQGameCampaign::kFirstWin, 2},    // nothing finished: pending, then a first win
        {6, 0, 3, 2, BQGameCampaign::kCompleted, 3},   // completed, no stars: 3 stars kept over 2
        {7, 1, 6, 2, BQGameCampaign::kMoreStars, 2},   // completed with 1 star, 2 are more
        {0, 0, 4, 2, BQGameCampaign::kFirstWin, 2},    // a first win elsewhere is not finished
        {6, 0, 4, 2, BQGameCampaign::kCompleted, 3},   // level 0 itself counts as finished
        {7, 2, 5, 1, BQGameCampaign::kCompleted, 2},   // more stars elsewhere is finished
    };
    for (const Case& c : cases) {
        // The campaign and the error list are shared by all the rows. Each row therefore sets its
        // own statuses and stars and compares the error count with the one taken here, expecting
        // exactly one more.
        const std::size_t errors = platform().getErrors().size();
        campaign()->setLevelStatus(0, c.status);
        campaign()->setLevelStars(0, c.stars);
        campaign()->setLevelStatus(2, c.otherStatus);
        campaign()->setLevelCompleted(0, c.newStars);
        const std::string label = "status " + std::to_string(c.status) + " other " + std::to_string(c.otherStatus);
        EXPECT_EQ(campaign()->getLevelStatus(0), c.expectedStatus) << label;
        EXPECT_EQ(campaign()->getLevelStars(0), c.expectedStars) << label;
        ASSERT_EQ(platform().getErrors().size(), errors + 1) << label;
        // The message names the status found before the repair, not the one that replaced it. The
        // assertion above guarantees that back() has an entry to read.
        EXPECT_EQ(platform().getErrors().back().description,
                  "ERROR: setLevelCompleted level:  0 status: " + std::to_string(c.status) + " corrupted.");
        EXPECT_EQ(platform().getErrors().back().code, 7);
    }
    // New, completed, and a win the map has not moved on yet (level 0 won again straight away) are sound.
    const Case sound[] = {
        {1, 0, 0, 2, BQGameCampaign::kFirstWin, 2},
        {3, 2, 0, 3, BQGameCampaign::kMoreStars, 3},
        {4, 1, 0, 3, BQGameCampaign::kFirstWin, 3},
        {4, 3, 0, 3, BQGameCampaign::kFirstWin, 3},
        {5, 2, 0, 3, BQGameCampaign::kFirstWin, 3},
    };
    // None of these may add an error. Statuses 4 and 5 are wins still waiting for the map: another
    // win turns both into a first win and keeps the better stars, so status 4 with 1 star won with
    // 3 ends as a first win with 3.
    for (const Case& c : sound) {
        const std::size_t errors = platform().getErrors().size();
        campaign()->setLevelStatus(0, c.status);
        campaign()->setLevelStars(0, c.stars);
        campaign()->setLevelCompleted(0, c.newStars);
        const std::string label = "status " + std::to_string(c.status);
        EXPECT_EQ(campaign()->getLevelStatus(0), c.expectedStatus) << label;
        EXPECT_EQ(campaign()->getLevelStars(0), c.expectedStars) << label;
        EXPECT_EQ(platform().getErrors().size(), errors) << label;
    }
}

TEST_F(BQGameCampaignTest, ChallengeWinsCountOnceAndMarkTheStatusOnlyWhenAsked)
{
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign()->setHeroicCompleted(1, true);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kHeroicWin);
    EXPECT_EQ(quantity(kHeroic), 1);
    // Put back to completed so that a second marking would show. The mode is already won, so the
    // repeated call changes neither the status nor the count.
    campaign()->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign()->setHeroicCompleted(1, true);
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kCompleted);
    EXPECT_EQ(quantity(kHeroic), 1);

    // With false the win is still recorded and its achievement still counted; only the status is
    // left alone.
    campaign()->setIronCompleted(1, false);
    EXPECT_TRUE(campaign()->isIronCompleted(1));
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kCompleted);
    EXPECT_EQ(quantity(kIron), 1);
    // A level without a record is ignored, and no record is made for it.
    campaign()->setIronCompleted(77, true);
    EXPECT_FALSE(campaign()->isIronCompleted(77));
}

TEST_F(BQGameCampaignTest, QueriesOverTheRecords)
{
    campaign()->setLevelStatus(0, BQGameCampaign::kCompleted);
    campaign()->setLevelStars(0, 3);
    campaign()->setLevelStatus(1, BQGameCampaign::kIronWin);
    campaign()->setLevelStars(1, 2);
    campaign()->setLevelStatus(2, BQGameCampaign::kPending);
    campaign()->setLevelStatus(3, BQGameCampaign::kFirstWin);
    campaign()->setLevelStars(3, 3);
    campaign()->setLevelStatus(120, BQGameCampaign::kCompleted);
    campaign()->setLevelStars(120, 3);

    // A challenge win waits for its map animation before it counts as completed again.
    EXPECT_FALSE(campaign()->isLevelCompleted(1));
    // Level 3 holds a first win, which counts as completed here although it does not count as
    // finished below. Level 120 is completed too but lies outside the campaign's range.
    EXPECT_EQ(campaign()->getLastCompletedLevel(), 3);
    EXPECT_EQ(campaign()->getLastCompletedCampaignLevel(), 3);
    EXPECT_EQ(campaign()->getLastFinishedLevel(), 1) << "a first win is not finished; level 120 is past 100";
    // Levels 1 and 3 both hold a win to show; the earlier record is taken.
    EXPECT_EQ(campaign()->getLevelToAnimate(), 1);
    EXPECT_EQ(campaign()->getPendingLevels(), std::vector<int>{2});
    // Levels 0, 1, 3 and 120 hold 3, 2, 3 and 3 stars, which makes 11.
    EXPECT_EQ(campaign()->getTotalStars(), 11) << "every record counts, whatever its index";

    EXPECT_TRUE(campaign()->areLevelsCompleted(3, 2, true)) << "an empty range";
    EXPECT_TRUE(campaign()->areLevelsCompleted(0, 0, true));
    // Level 1 still has its iron win, so the range fails even without the stricter third argument.
    EXPECT_FALSE(campaign()->areLevelsCompleted(0, 1, false));
    campaign()->setLevelStatus(1, BQGameCampaign::kMoreStars);
    EXPECT_TRUE(campaign()->areLevelsCompleted(0, 1, false));
    // With the third argument true the range fails at level 1, which has 2 stars, while level 0
    // with 3 stars passed the same check above.
    EXPECT_FALSE(campaign()->areLevelsCompleted(0, 1, true));
    EXPECT_FALSE(campaign()->areLevelsCompleted(0, 5, false)) << "level 4 has no record";

    EXPECT_TRUE(campaign()->areLevelsHeroicCompleted(5, 4));
    campaign()->setHeroicCompleted(0, false);
    EXPECT_TRUE(campaign()->areLevelsHeroicCompleted(0, 0));
    EXPECT_FALSE(campaign()->areLevelsHeroicCompleted(0, 1));
    // Heroic and iron wins are kept apart: level 0 has just been won on heroic and still has no
    // iron win.
    EXPECT_FALSE(campaign()->areLevelsIronCompleted(0, 0));

    campaign()->setModeNotificationSeen(2, true);
    EXPECT_TRUE(campaign()->isModeNotificationSeen(2));
    EXPECT_FALSE(campaign()->isModeNotificationSeen(3));
}

TEST_F(BQGameCampaignTest, SavedRecordsRoundTripInOrder)
{
    campaign()->setLevelStatus(2, BQGameCampaign::kMoreStars);
    campaign()->setLevelStars(2, 2);
    campaign()->setHeroicCompleted(2, false);
    campaign()->setModeNotificationSeen(3, true);
    // This has to be a copy, as it is loaded again after the campaign instance is destroyed. The
    // reference to the list below points into it.
    const ValueMap saved = campaign()->getSaveData();
    const ValueVector& levels = saved.at("levels").asValueVector();
    // Asserted because levels[2] is read next. That entry is level 2, since no save has changed
    // the order of the flags.
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_TRUE(bqtest::sameMap(levels[2].asValueMap(), {{"level_index", Value(2)},
                                                         {"status", Value(5)},
                                                         {"stars", Value(2)},
                                                         {"heroic", Value(true)},
                                                         {"iron", Value(false)},
                                                         {"seen_mode_notification", Value(false)}}));

    // A new instance proves that the values come from the saved map and not from records left in
    // memory.
    BQGameCampaign::destroyInstance();
    campaign()->loadSaveData(saved);
    EXPECT_TRUE(bqtest::sameMap(campaign()->getSaveData(), saved));
}

TEST_F(BQGameCampaignTest, LoadingKeepsOnlyTheMapsLevelsWithSoundValues)
{
    // Each entry tests one rule: stars above 3 are cut to 3, a value that is not a map is skipped,
    // an unknown status and negative stars both read as 0, an explicit notice flag wins over the
    // modes won, a level without a flag is dropped, and the first entry of a repeated level is the
    // one that stays.
    ValueVector levels{
        Value(savedLevel(3, 5, 999)),
        Value("not a level"),
        Value(savedLevel(1, 12, -4, {{"heroic", Value(true)}, {"iron", Value(true)}})),
        Value(savedLevel(2, 3, 2, {{"heroic", Value(true)}, {"iron", Value(true)},
                                   {"seen_mode_notification", Value(false)}})),
        Value(savedLevel(77, 3, 3)),
        Value(savedLevel(3, 3, 1)),
    };
    bqtest::CaptureStdout out;
    campaign()->loadSaveData({{"levels", Value(levels)}});
    const std::string log = out.finish();

    // Saved levels first in their order, then the map's levels the save lacked.
    EXPECT_EQ(levelIndices(), (std::vector<int>{3, 1, 2, 0, 50, 120}));
    EXPECT_EQ(campaign()->getLevelStars(3), 3) << "stars 999 read as 3";
    EXPECT_EQ(campaign()->getLevelStatus(3), BQGameCampaign::kMoreStars) << "the second entry of a level is skipped";
    EXPECT_EQ(campaign()->getLevelStatus(1), BQGameCampaign::kInactive) << "status 12 read as 0";
    EXPECT_EQ(campaign()->getLevelStars(1), 0);
    EXPECT_TRUE(campaign()->isModeNotificationSeen(1)) << "no notice flag, both modes won: seen";
    EXPECT_FALSE(campaign()->isModeNotificationSeen(2));
    EXPECT_EQ(campaign()->getLevelStatus(0), BQGameCampaign::kInactive) << "a level the save lacks starts locked";
    // Level 3 gives 3 stars and level 2 gives 2. The dropped level 77 and the second entry of
    // level 3 add nothing.
    EXPECT_EQ(campaign()->getTotalStars(), 5);
    EXPECT_NE(log.find("ERROR: BQGameCampaign::loadSaveData: a level entry that is not a map is skipped"),
              std::string::npos);
    EXPECT_NE(log.find("ERROR: BQGameCampaign::loadSaveData: level 1 has the unknown status 12"), std::string::npos);
    EXPECT_NE(log.find("ERROR: BQGameCampaign::loadSaveData: level 3 is saved twice"), std::string::npos);

    // A save without levels leaves every level locked.
    campaign()->loadSaveData({{"levels", Value("broken")}});
    EXPECT_EQ(levelIndices(), (std::vector<int>{0, 1, 2, 3, 50, 120}));
    EXPECT_EQ(campaign()->getTotalStars(), 0);
}

TEST_F(BQGameCampaignTest, UnlocksAddRecordsForLevelsWithoutFlagsAndLoadingReplaysLevelSixteen)
{
    writeMetagame({flag(16, {{"unlock_level", ints({30})}})});
    // The new flag 16 is only certain to be seen by an instance created after the plist was
    // rewritten.
    BQGameCampaign::destroyInstance();
    campaign()->loadSaveData({{"levels", Value(ValueVector{Value(savedLevel(16, 5, 3))})}});
    // Level 16 comes first because it was saved, then the map's other levels. Level 30 has no
    // flag; its record is added last, when the load runs the unlocks of level 16 again.
    EXPECT_EQ(levelIndices(), (std::vector<int>{16, 0, 1, 2, 3, 50, 120, 30}));
    EXPECT_EQ(campaign()->getLevelStatus(30), BQGameCampaign::kNew) << "level 16 is completed";

    // Unlocking creates the missing records even when the level itself is not completed, but then
    // they start locked instead of new.
    campaign()->unlockLevel(3);
    EXPECT_EQ(levelIndices(), (std::vector<int>{16, 0, 1, 2, 3, 50, 120, 30, 20, 21}));
    EXPECT_EQ(campaign()->getLevelStatus(20), BQGameCampaign::kInactive) << "level 3 is not completed";
    campaign()->setLevelStatus(3, BQGameCampaign::kCompleted);
    // Completing level 3 afterwards does not open level 20: the call only handles levels that have
    // no record yet, and the first call already made these.
    campaign()->unlockLevel(3);
    EXPECT_EQ(campaign()->getLevelStatus(20), BQGameCampaign::kInactive) << "levels with a record are skipped";
    EXPECT_EQ(levelIndices().size(), 10u);
}

TEST_F(BQGameCampaignTest, ResettingLocksEveryLevelOfTheMapAndOpensTheFirst)
{
    campaign()->loadSaveData({{"levels", Value(ValueVector{Value(savedLevel(2, 3, 3, {{"iron", Value(true)}})),
                                                           Value(savedLevel(0, 3, 2))})}});
    // The records are reset where they stand, which keeps the saved order 2, 0. Level 0 becomes
    // new again; a load that lacks it would leave it locked.
    campaign()->resetSaveData();
    EXPECT_EQ(levelIndices(), (std::vector<int>{2, 0, 1, 3, 50, 120})) << "the order stays";
    EXPECT_EQ(campaign()->getLevelStatus(0), BQGameCampaign::kNew);
    EXPECT_EQ(campaign()->getLevelStatus(2), BQGameCampaign::kInactive);
    EXPECT_FALSE(campaign()->isIronCompleted(2));
    EXPECT_EQ(campaign()->getTotalStars(), 0);
}

} // namespace
