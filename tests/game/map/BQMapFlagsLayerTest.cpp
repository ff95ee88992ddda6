// The map's level integrity check: saved statuses that contradict the last completed level are repaired and
// reported with their exact messages, and the runs of levels added by updates keep their flag progression.
#include "game/map/BQMapFlagsLayer.h"

#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"

#include <gtest/gtest.h>

namespace {

using bqtest::flag;
using bqtest::ints;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Campaign = BQGameCampaign;

// The text the check reports for a contradicting status, where the status is the one found before
// the repair. The two spaces after "level:" belong to it, since the tests compare whole strings.
std::string corrupted(int level, int status, int last)
{
    return "ERROR: checkLevelsIntegrityData level:  " + std::to_string(level) + " status: " + std::to_string(status) +
           " with last completed: " + std::to_string(last) + " corrupted.";
}

// Flags of levels 0 to 30, level 5 unlocking level 6, and one run of levels 17 to 22 added by an update, whose
// flags come before level 16's in the list (so level 16 can be the last completed level).
class BQMapFlagsLayerTest : public bqtest::GameTest {
protected:
    // Writes the settings and then locks levels 0 to 30, so that a test states only the statuses
    // that differ from locked.
    void SetUp() override
    {
        bqtest::GameTest::SetUp();
        ValueVector flags;
        std::vector<int> order;
        for (int level = 0; level <= 15; ++level) order.push_back(level);
        // The list runs 0 to 15, 17 to 22, 16, 23 to 30. Position in the list and level number
        // therefore disagree around 16, which a check going by number alone would get wrong.
        for (int level = 17; level <= 22; ++level) order.push_back(level);
        order.push_back(16);
        for (int level = 23; level <= 30; ++level) order.push_back(level);
        for (int level : order) {
            // Only level 5 names what it unlocks, so the test of unlocked levels works with 5 and
            // 6.
            flags.push_back(level == 5 ? flag(level, {{"unlock_level", ints({6})}}) : flag(level));
        }
        // Both ends belong to the run: 17 and 22 are its first and last levels.
        const ValueVector stages{Value(ValueMap{{"from", Value(17)}, {"to", Value(22)}})};
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}})}, {"updates_stages", Value(stages)}});
        for (int level = 0; level <= 30; ++level) campaign()->setLevelStatus(level, Campaign::kInactive);
    }

    static Campaign* campaign() { return Campaign::getInstance(); }
    // Levels 0 to last completed with three stars, the others as they are.
    static void completeUpTo(int last)
    {
        // Goes by level number, not by place in the list: completeUpTo(16) leaves 17 to 22 alone
        // although their flags come before that of 16.
        for (int level = 0; level <= last; ++level) {
            campaign()->setLevelStatus(level, Campaign::kCompleted);
            campaign()->setLevelStars(level, 3);
        }
    }
    // Gathers the errors since the test began, in order, and checks that each has code 8. Nothing
    // is cleared between two checks, so tests that run the check twice look at the last message or
    // compare counts.
    std::vector<std::string> reported()
    {
        std::vector<std::string> messages;
        for (const auto& error : platform().getErrors()) {
            EXPECT_EQ(error.code, 8);
            messages.push_back(error.description);
        }
        return messages;
    }
};

TEST_F(BQMapFlagsLayerTest, WithoutACompletedLevelNothingIsExaminedOrChanged)
{
    campaign()->setLevelStatus(0, Campaign::kNew);
    // An open level 3 behind levels 1 and 2 still locked would be odd, but without a completed
    // level there is nothing to measure it against.
    campaign()->setLevelStatus(3, Campaign::kPending);
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_TRUE(reported().empty());
    EXPECT_EQ(campaign()->getLevelStatus(3), Campaign::kPending);
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQMapFlagsLayerTest, AnEarlierLevelNotCompletedIsCompletedWithThreeStarsOnlyWhenItHadNone)
{
    completeUpTo(9);
    // Two faults that differ in their stars: level 4 has none and receives three, level 7 keeps
    // its two. Both end up completed.
    campaign()->setLevelStatus(4, Campaign::kPending);
    campaign()->setLevelStars(4, 0);
    campaign()->setLevelStatus(7, Campaign::kNew);
    campaign()->setLevelStars(7, 2);
    BQMapFlagsLayer::checkLevelsIntegrityData();
    // The statuses in the messages are the old ones, 2 for pending and 1 for new, and the reports
    // come in level order.
    EXPECT_EQ(reported(), (std::vector<std::string>{corrupted(4, 2, 9), corrupted(7, 1, 9)}));
    EXPECT_EQ(campaign()->getLevelStatus(4), Campaign::kCompleted);
    EXPECT_EQ(campaign()->getLevelStars(4), 3);
    EXPECT_EQ(campaign()->getLevelStatus(7), Campaign::kCompleted);
    EXPECT_EQ(campaign()->getLevelStars(7), 2);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQMapFlagsLayerTest, TheLevelsTheLastCompletedOneUnlocksFollowItsStatus)
{
    // Level 6 is still locked from SetUp, which contradicts a completed level 5, so the check
    // opens it and reports its old status 0.
    completeUpTo(5);
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_EQ(campaign()->getLevelStatus(6), Campaign::kPending) << "a completed level's next level is open";
    EXPECT_EQ(reported(), (std::vector<std::string>{corrupted(6, 0, 5)}));

    // Just completed: the map's animation opens the next level, which must still be locked.
    campaign()->setLevelStatus(5, Campaign::kFirstWin);
    // Level 6 is pending from the first check and now has stars as well. Locking it again must
    // clear both, or a locked level would keep a result.
    campaign()->setLevelStars(6, 2);
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_EQ(campaign()->getLevelStatus(6), Campaign::kInactive);
    EXPECT_EQ(campaign()->getLevelStars(6), 0);
    // The first check's report is still in the list, so only the last message belongs to this one.
    EXPECT_EQ(reported().back(), corrupted(6, 2, 5));
}

TEST_F(BQMapFlagsLayerTest, LevelZeroLastCompletedMustBeCompletedJustCompletedOrImproved)
{
    // A challenge win is enough to make level 0 the last completed level, but not to be accepted
    // as its status. It is set back to a plain completion with three stars.
    campaign()->setLevelStatus(0, Campaign::kHeroicWin);
    // Level 0 as the last completed one cannot be a challenge win.
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_EQ(reported(), (std::vector<std::string>{corrupted(0, 6, 0)}));
    EXPECT_EQ(campaign()->getLevelStatus(0), Campaign::kCompleted);
    EXPECT_EQ(campaign()->getLevelStars(0), 3);
}

TEST_F(BQMapFlagsLayerTest, AnUpdatesLevelIsRequiredOnlyWhenALaterLevelOfItsRunWasCompleted)
{
    completeUpTo(16);
    for (int level = 17; level <= 22; ++level) campaign()->setLevelStatus(level, Campaign::kInactive);
    campaign()->setLevelStatus(17, Campaign::kCompleted);
    campaign()->setLevelStatus(18, Campaign::kPending);
    // Level 24 lies beyond the run, so level 18 is pending before a completed level. That alone
    // must not force its completion, since none of 19 to 22 is completed.
    campaign()->setLevelStatus(24, Campaign::kCompleted);
    campaign()->setLevelStars(24, 3);
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(18));
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(17)) << "only the level itself is completed";
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_EQ(campaign()->getLevelStatus(18), Campaign::kPending);
    for (const std::string& message : reported()) {
        // Other levels may be reported here, such as 23, locked before 24, so only messages on
        // level 18 are ruled out. The space after the number keeps the match to that level.
        EXPECT_EQ(message.find("level:  18 "), std::string::npos) << message;
    }

    // One win at 21 answers for each level of the run before it, here 17 and 20, but not for 21
    // itself, whose only successor 22 is locked.
    campaign()->setLevelStatus(21, Campaign::kFirstWin);
    EXPECT_TRUE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(17));
    EXPECT_TRUE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(20));
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(21));
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(22)) << "the run's last level has none after it";
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(16)) << "before the run";
    campaign()->setLevelStatus(21, Campaign::kIronWin);
    EXPECT_FALSE(BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(17)) << "a challenge win is not a completion here";
}

TEST_F(BQMapFlagsLayerTest, ARunAddedByAnUpdateReadsCompletedThenOneOpenThenLockedLevels)
{
    struct Case {
        // Statuses of levels 17 to 22 in order, before and after the check. In the first case
        // level 19 is locked right after two completed ones and is opened (0 to 2). In the second,
        // level 18 is already the open one, so the completed 19 behind it is locked (3 to 0).
        std::vector<int> statuses;
        std::vector<int> repaired;
        std::string message;
    };
    const std::string inactive = "ERROR: checkLevelsIntegrityData level:  19 status inactive but should be pending or new. fixing.";
    const std::string progression =
        "ERROR: checkLevelsIntegrityData level:  19 status should be inactive for proper flag progression. fixing.";
    for (const Case& c : {Case{{3, 3, 0, 0, 0, 0}, {3, 3, 2, 0, 0, 0}, inactive},
                          Case{{3, 2, 3, 0, 0, 0}, {3, 2, 0, 0, 0, 0}, progression}}) {
        completeUpTo(16);
        // Sets all six levels anew, so the second case does not inherit the first one's repairs.
        // Stars go only to completed levels, to keep them in line with the statuses.
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            campaign()->setLevelStatus(17 + static_cast<int>(i), c.statuses[i]);
            campaign()->setLevelStars(17 + static_cast<int>(i), c.statuses[i] == 3 ? 3 : 0);
        }
        // Errors add up over both cases, so the count beforehand shows that this check adds
        // exactly one.
        const size_t before = platform().getErrors().size();
        BQMapFlagsLayer::checkLevelsIntegrityData();
        std::vector<int> after;
        for (int level = 17; level <= 22; ++level) after.push_back(campaign()->getLevelStatus(level));
        EXPECT_EQ(after, c.repaired);
        ASSERT_EQ(platform().getErrors().size(), before + 1);
        EXPECT_EQ(platform().getErrors().back().description, c.message);
    }
}

TEST_F(BQMapFlagsLayerTest, ALastOriginalLevelJustCompletedSkipsTheUpdatesRuns)
{
    completeUpTo(15);
    campaign()->setLevelStatus(16, Campaign::kFirstWin);
    // Level 19 open behind the locked 17 and 18 breaks the progression of the run, yet it stays
    // untouched and unreported while level 16 is only just won.
    campaign()->setLevelStatus(19, Campaign::kPending);
    BQMapFlagsLayer::checkLevelsIntegrityData();
    EXPECT_TRUE(reported().empty());
    EXPECT_EQ(campaign()->getLevelStatus(17), Campaign::kInactive);
    EXPECT_EQ(campaign()->getLevelStatus(19), Campaign::kPending);
}

} // namespace
