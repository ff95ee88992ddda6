/*
 * Checks how the health modifier of a difficulty is put together and how the difficulty state is
 * stored. The modifier is the settings entry at the difficulty's number times a remote factor, so
 * the fixture writes both sources as plists: the settings in SetUp, the remote values when a test
 * asks for them. Further cases cover name lookup, saving, and the unlock through a completed
 * campaign level. The classes used are singletons, so a test that changes a source later destroys
 * the instance that may have read it.
 */
#include "game/app/BQGameDifficulty.h"

#include "engine/foundation/FileUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The body goes in unescaped, so it has to be well-formed key and value pairs.
std::string plistDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

class BQGameDifficultyTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ValueVector levels;
        // The position in this list is the difficulty's number: 0 gives 0.5, 1 gives 1, 2 gives 2
        // and 3 gives 3.
        for (float modifier : {0.5f, 1.0f, 2.0f, 3.0f}) levels.emplace_back(ValueMap{{"health_modifier", Value(modifier)}});
        // The campaign keeps records only for the map's levels.
        ValueVector flags;
        for (int level : {13, 14}) flags.emplace_back(ValueMap{{"level_index", Value(level)}});
        writeAssetPlist("metagame_settings.plist",
                        {{"difficulty", Value(levels)}, {"map", Value(ValueMap{{"flags", Value(flags)}})}});
    }

    // The remote values arrive with the fetch on the next main-thread turn and count once applied.
    void fetchRemoteDifficulties(const std::string& body)
    {
        // The remote value is itself a whole plist document, stored as text inside the config's
        // plist.
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"difficulty_multiplier", Value(plistDocument(body))}});
        BQGameRemoteConfig::getInstance();
        bqtest::runMainThreadQueue();
        BQGameRemoteConfig::getInstance()->applyFetchedValues();
    }
};

TEST_F(BQGameDifficultyTest, HealthModifierComesFromTheSettingsWithoutRemoteValues)
{
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    EXPECT_EQ(difficulty->getDifficulty(), BQGameDifficulty::kNormal);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 1.0f);
    difficulty->setDifficulty(BQGameDifficulty::kHard);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 2.0f);
    difficulty->setDifficulty(BQGameDifficulty::kEasy);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 0.5f);
    // A number outside 0..3 reads NORMAL's entry.
    difficulty->setDifficulty(7);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 1.0f);
    EXPECT_EQ(difficulty->getDifficultyName(), "NORMAL");
}

// HARD has 2 in the settings, so 2 * 1.5 = 3, while NORMAL, which has no remote factor, stays at
// 1.
TEST_F(BQGameDifficultyTest, ARemoteFactorMultipliesItsOwnDifficultyOnly)
{
    fetchRemoteDifficulties("<key>HARD</key><real>1.5</real>");
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    difficulty->setDifficulty(BQGameDifficulty::kHard);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 3.0f);
    difficulty->setDifficulty(BQGameDifficulty::kNormal);
    EXPECT_FLOAT_EQ(difficulty->getHealthModifier(), 1.0f);
}

// A huge factor would make every enemy spawn dead (its health past the int range), a tiny one too.
TEST_F(BQGameDifficultyTest, RemoteFactorsOutsideAHundredthToAHundredAreIgnored)
{
    // Covers not-a-number, zero, a negative, text for infinity, and values just past both ends,
    // 100.5 and 0.009. A refused factor counts as 1, which leaves HARD at its 2 from the settings.
    for (const char* bad : {"<real>nan</real>", "<real>0</real>", "<real>-1</real>", "<string>inf</string>",
                            "<real>3e9</real>", "<real>100.5</real>", "<real>0.009</real>", "<real>1e-30</real>"}) {
        // A new config instance and an emptied file cache make a round read the file it has just
        // written instead of the previous round's values.
        BQGameRemoteConfig::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        fetchRemoteDifficulties(std::string("<key>HARD</key>") + bad);
        BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
        // Capturing starts only here, so the error has to come from getHealthModifier itself and
        // not from the fetch.
        bqtest::CaptureStdout out;
        EXPECT_FLOAT_EQ(BQGameDifficulty::getInstance()->getHealthModifier(), 2.0f) << bad;
        EXPECT_NE(out.finish().find("ERROR: BQGameDifficulty: remote difficulty_multiplier HARD"), std::string::npos)
            << bad;
    }
}

// Both ends of the range are inclusive: 2 * 0.01 = 0.02 and 2 * 100 = 200.
TEST_F(BQGameDifficultyTest, RemoteFactorsOfAHundredthAndAHundredCount)
{
    for (const auto& [text, factor] : {std::pair<const char*, float>{"<real>0.01</real>", 0.02f},
                                       std::pair<const char*, float>{"<real>100</real>", 200.0f}}) {
        BQGameRemoteConfig::destroyInstance();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        fetchRemoteDifficulties(std::string("<key>HARD</key>") + text);
        BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
        EXPECT_FLOAT_EQ(BQGameDifficulty::getInstance()->getHealthModifier(), factor) << text;
    }
}

// A name that does not match gives 1, NORMAL: lower case hard and the empty string both end there.
TEST_F(BQGameDifficultyTest, NamesAreExactAndCaseSensitive)
{
    EXPECT_EQ(BQGameDifficulty::difficultyFromName("HARD"), 2);
    EXPECT_EQ(BQGameDifficulty::difficultyFromName("IMPOSSIBLE"), 3);
    EXPECT_EQ(BQGameDifficulty::difficultyFromName("EASY"), 0);
    EXPECT_EQ(BQGameDifficulty::difficultyFromName("hard"), 1);
    EXPECT_EQ(BQGameDifficulty::difficultyFromName(""), 1);
}

TEST_F(BQGameDifficultyTest, SaveDataRoundTripAndRepairs)
{
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    // 7 is out of range and becomes NORMAL, and the missing impossible entry reads as not
    // unlocked.
    difficulty->loadSaveData({{"difficulty", Value(7)}, {"show_difficulty_settings", Value(false)}});
    EXPECT_EQ(difficulty->getDifficulty(), BQGameDifficulty::kNormal);
    EXPECT_FALSE(difficulty->isShowDifficultySettings());
    EXPECT_FALSE(difficulty->isImpossibleEnabled());

    difficulty->loadSaveData({{"difficulty", Value(3)}, {"show_difficulty_settings", Value(false)},
                              {"impossible_difficulty_enabled", Value(true)}});
    const ValueMap saved = difficulty->getSaveData();
    EXPECT_TRUE(bqtest::sameMap(saved, {{"difficulty", Value(3)},
                                        {"show_difficulty_settings", Value(false)},
                                        {"impossible_difficulty_enabled", Value(true)}}));
    // A reset brings back NORMAL and shows the settings again, but impossible, unlocked by the
    // load above, is still enabled afterwards.
    difficulty->resetSaveData();
    EXPECT_EQ(difficulty->getDifficulty(), BQGameDifficulty::kNormal);
    EXPECT_TRUE(difficulty->isShowDifficultySettings());
    EXPECT_TRUE(difficulty->isImpossibleEnabled());
}

// Level 14 is the unlock level here. Completing 13 unlocks nothing even with the higher second
// argument, so the level index decides.
TEST_F(BQGameDifficultyTest, CompletingTheUnblockLevelUnlocksImpossible)
{
    writeAssetPlist("game_modes_settings.plist",
                    {{"tower_defense", Value(ValueMap{{"impossible_unblock_level", Value(14)}})}});
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    EXPECT_FALSE(difficulty->isImpossibleEnabled());
    BQGameCampaign::getInstance()->setLevelCompleted(13, 3);
    EXPECT_FALSE(difficulty->isImpossibleEnabled());
    // Cleared so that the check below sees only a request raised by completing level 14.
    BQGameSave::getInstance()->setSaveRequested(false);
    BQGameCampaign::getInstance()->setLevelCompleted(14, 1);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_TRUE(difficulty->getSaveData().at("impossible_difficulty_enabled").asBool());
}

// A missing settings entry counts as 1, so what remains is the remote factor, here 1 because none
// was fetched.
TEST_F(BQGameDifficultyTest, WithoutSettingsTheModifierIsTheRemoteFactorAndLogged)
{
    writeAssetPlist("metagame_settings.plist", {});
    engine::FileUtils::getInstance()->purgeCachedEntries();
    // Dropped after the file is emptied, so the next getInstance cannot carry on with the settings
    // from SetUp.
    BQGameDifficulty::destroyInstance();
    bqtest::CaptureStdout out;
    EXPECT_FLOAT_EQ(BQGameDifficulty::getInstance()->getHealthModifier(), 1.0f);
    EXPECT_NE(out.finish().find("ERROR: BQGameDifficulty: no \"difficulty\" settings for NORMAL"), std::string::npos);
}

} // namespace
