/*
 * Exercises the save store together with the progress singletons it gathers: what a save puts in
 * the file, what a load brings back, and what happens when entries are absent, of the wrong kind
 * or cannot be written. The fixture writes a small metagame plist; a typical test then changes the
 * singletons, lets the store save, and either reads the plist back or restarts the game and loads
 * again. A write may still be under way when save() returns, so finishWrites() has to come before
 * a look at the save file on disk. Log lines are checked through captured stdout, crash
 * breadcrumbs through the calls recorded by the test platform.
 */
#include "game/progress/BQGameSave.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/Application.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQSaveFolderLock.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

using bqtest::flag;
using bqtest::strings;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The store asks the application object for the system language.
class LanguageApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Sets LANGUAGE for its life.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* language)
    {
        const char* old = std::getenv("LANGUAGE");
        _had = old != nullptr;
        // Copied into a string at once: the pointer from getenv() may no longer be valid after the
        // setenv() below.
        if (_had) _old = old;
        setenv("LANGUAGE", language, 1);
    }
    ~ScopedLanguage()
    {
        // A variable that did not exist before is removed again instead of being left empty, so
        // later tests see the environment they would have seen without this object.
        if (_had) {
            setenv("LANGUAGE", _old.c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
    }

private:
    // Tells a variable that was unset from one that was set to an empty string; _old is empty in
    // both cases.
    bool _had = false;
    std::string _old;
};

class BQGameSaveTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Written before the test body runs, so that a store created there finds the small table.
        // A test that needs another table writes it itself and then restarts the game.
        writeMetagame(false);
    }

    // Levels 0 to 6 and two rewards: entry 1 opens the fifth build slot. With the power-ups, every id, so the
    // default equipment finds its three.
    void writeMetagame(bool withPowerUps) const
    {
        ValueVector flags;
        // Seven flags, 0 to 6 inclusive. The save test counts seven saved levels, and the tower
        // slot test needs level 6 to exist.
        for (int level = 0; level <= 6; ++level) flags.push_back(flag(level));
        // The position in this list matters: the quick menu reward is entry 1, and the rewards
        // test unlocks it by completing level 1.
        const ValueVector rewards{Value(ValueMap{{"upgrade_points", Value(1)}}),
                                  Value(ValueMap{{"unlock_quickmenu_bottom", Value(true)}})};
        // The achievement needs 4 and the tests add 2, so it stays under way and its count can be
        // followed through a save.
        ValueMap metagame{{"map", Value(ValueMap{{"flags", Value(flags)}})},
                          {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})},
                          {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})},
                          {"achievements", Value(ValueMap{{"data", Value(ValueVector{bqtest::achievement(
                                                                           "BQ7_ACHIEVEMENT_KING",
                                                                           {{"quantity_needed", Value(4)}})})}})}};
        if (withPowerUps) {
            ValueVector powers;
            // Ids run from 1 to 12, not from 0. The type names are asked of the power-up store so
            // that the plist matches them; as this can create that store before the plist is
            // written, the caller restarts the game afterwards.
            for (int index = 1; index <= 12; ++index) {
                powers.push_back(Value(ValueMap{{"type", Value(BQGamePowerUps::getInstance()->getPowerUpKey(index))}}));
            }
            metagame["power_ups"] = Value(ValueMap{{"powers", Value(powers)}});
        }
        writeAssetPlist("metagame_settings.plist", metagame);
    }

    // Asks for the instance on each call instead of keeping a pointer, which would dangle once a
    // test destroys the store and lets a new one be made.
    static BQGameSave* store() { return BQGameSave::getInstance(); }
    // The first start: no save yet, so a new game is set up and written.
    static void startNewGame() { store()->load(); }
    // The name is appended as it stands, so writablePath() has to end with a separator.
    std::string mainFile() const { return writablePath() + "save_data.plist"; }
    // The file once the store's writes are on disk.
    ValueMap readMainFile() const
    {
        BQGameSave::getInstance()->finishWrites();
        return engine::FileUtils::getInstance()->getValueMapFromFile(mainFile());
    }

    // A save file holding a campaign and the given entries.
    void writeSave(ValueMap entries) const
    {
        // A campaign given by the caller wins; otherwise one with an empty level list is added.
        // The map is taken by value, so the caller's own copy does not change.
        if (entries.count("campaign") == 0) entries["campaign"] = Value(ValueMap{{"levels", Value(ValueVector())}});
        std::filesystem::create_directories(writablePath());
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on without its file.
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(entries, mainFile()));
    }

    // Returns the recorded breadcrumbs for one key in the order they were made. The space after
    // the key keeps a longer key with the same beginning from matching, and rfind() with position
    // 0 accepts a match only at the start of the call.
    std::vector<std::string> crashCalls(const std::string& key)
    {
        std::vector<std::string> calls;
        for (const std::string& call : platform().getCalls()) {
            if (call.rfind("crash value " + key + " ", 0) == 0) calls.push_back(call);
        }
        return calls;
    }
};

// Nothing is loaded here, so these are the values the store has right after it is made. A
// configuration entry that was never set reads as type NONE, not as zero.
TEST_F(BQGameSaveTest, ANewStoreStartsWithTheDocumentedFlags)
{
    EXPECT_EQ(store()->getLanguage(), 0);
    EXPECT_EQ(store()->getProfile(), 2);
    EXPECT_FALSE(store()->isSaveRequested());
    EXPECT_FALSE(store()->isTutorialViewed());
    EXPECT_TRUE(store()->isCloudSaveEnabled());
    EXPECT_FALSE(store()->getUnlockTowerShowed());
    EXPECT_FALSE(store()->isMusicMuted());
    EXPECT_FALSE(store()->getHasRatedGame());
    EXPECT_FALSE(store()->isAskForRatingPending());
    EXPECT_FALSE(store()->getAcceptedPrivacyPolicy());
    EXPECT_EQ(store()->getGlobalConfigurationValue("victory_count").getType(), Value::Type::NONE);
}

TEST_F(BQGameSaveTest, ASaveWithoutARequestDoesNothingAtAll)
{
    store()->save();
    EXPECT_FALSE(std::filesystem::exists(mainFile()));
    // No breadcrumb either: without a request save() has to return before it records its first
    // crash value, not merely before it writes.
    EXPECT_TRUE(crashCalls("game_save").empty());
}

TEST_F(BQGameSaveTest, ARequestedSaveWritesEveryOwnerOnceWithBreadcrumbs)
{
    startNewGame();
    // Loading without a file sets up a new game and writes it, which leaves one pair of init and
    // finish. The save below adds the second pair, hence the four entries expected there.
    EXPECT_EQ(crashCalls("game_save").size(), 2u);
    // There is no explicit setSaveRequested(true) here: changing the progress raises the request
    // by itself, and save() relies on it.
    BQGameProgress::getInstance()->addGems(30);
    store()->setShowedTipUpgrades(true);
    store()->save();
    EXPECT_FALSE(store()->isSaveRequested());
    EXPECT_EQ(crashCalls("game_save"),
              (std::vector<std::string>{"crash value game_save = init", "crash value game_save = finish",
                                        "crash value game_save = init", "crash value game_save = finish"}));

    const ValueMap file = readMainFile();
    for (const char* owner : {"campaign", "dizezu", "heroes", "towers", "upgrades", "power_ups", "achievements",
                              "notifications", "difficulty"}) {
        // Each owner's data has to be a map under its own key; load() treats a section of another
        // kind as damaged.
        EXPECT_EQ(BQUtils::getValue(file, owner).getType(), Value::Type::MAP) << owner;
    }
    EXPECT_EQ(file.at("save_version").asInt(), 4);
    EXPECT_EQ(file.at("dizezu").asValueMap().at("gems").asInt(), 30);
    // One entry for each of the seven flags in the metagame plist, although no level has been
    // played.
    EXPECT_EQ(file.at("campaign").asValueMap().at("levels").asValueVector().size(), 7u);
    EXPECT_TRUE(file.at("showed_tip_upgrades").asBool());
    for (const char* flag : {"language", "mute_music", "mute_fx", "unlock_tower_showd", "tutorial_viewed",
                             "cloud_save_enabled", "showed_tip_special_weapons", "showed_tip_tower_room",
                             "showed_tip_hero_room", "has_rated_game", "accepted_privacy_policy"}) {
        // Only the presence of the key is checked, since flags are written even when they are
        // false. The strings are part of the file format and must match the store's spelling
        // letter for letter.
        EXPECT_EQ(file.count(flag), 1u) << flag;
    }

    // Nothing pending: the next checkpoint leaves the file alone.
    store()->finishWrites();
    // Removed only after finishWrites(), as a write still under way could put the file back and
    // spoil the check below.
    std::filesystem::remove(mainFile());
    store()->save();
    EXPECT_FALSE(std::filesystem::exists(mainFile()));
}

TEST_F(BQGameSaveTest, EveryEntryComesBackInANewRun)
{
    BQGameCampaign::getInstance()->setLevelCompleted(0, 3);
    BQGameProgress::getInstance()->addGems(75);
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
    BQGameAchievements::getInstance()->addProgress("BQ7_ACHIEVEMENT_KING", 2);
    store()->setLanguage(3);
    store()->setMusicMuted(true);
    store()->setFxMuted(true);
    store()->setTutorialViewed(true);
    store()->setCloudSaveEnabled(false);
    store()->setShowedTipHeroRoom(true);
    store()->setShowedTipTowerRoom(true);
    store()->setShowedTipSpecialWeapons(true);
    store()->setHasRatedGame(true);
    store()->setAcceptedPrivacyPolicy(true);
    store()->save();

    // Without the restart the getters would simply return what the setters left in memory, and the
    // load would prove nothing.
    restartGame();
    store()->load();
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(0), BQGameCampaign::kFirstWin);
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStars(0), 3);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 75);
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), BQGameDifficulty::kHard);
    // Progress is added by key but read by number: 54 is the number of the achievement changed
    // above.
    EXPECT_EQ(BQGameAchievements::getInstance()->getQuantityCurrent(54), 2);
    EXPECT_EQ(store()->getLanguage(), 3);
    EXPECT_TRUE(store()->isMusicMuted());
    EXPECT_TRUE(store()->isFxMuted());
    EXPECT_TRUE(store()->isTutorialViewed());
    EXPECT_FALSE(store()->isCloudSaveEnabled());
    EXPECT_TRUE(store()->getShowedTipHeroRoom());
    EXPECT_TRUE(store()->getShowedTipTowerRoom());
    EXPECT_TRUE(store()->getShowedTipSpecialWeapons());
    // The one tip flag not set above. Its false shows that the tips are stored apart from each
    // other.
    EXPECT_FALSE(store()->getShowedTipUpgrades());
    EXPECT_TRUE(store()->getHasRatedGame());
    EXPECT_TRUE(store()->getAcceptedPrivacyPolicy());
    EXPECT_FALSE(store()->isSaveRequested()) << "loading a good save writes nothing";
}

// Every flag is first moved away from its starting value, then a file without these flags is
// loaded. Tutorial, tower slot and privacy policy fall back to false, while the upgrades tip, the
// rating, the language and both mutes keep what was in memory.
TEST_F(BQGameSaveTest, AbsentFlagsTurnSomeOffAndLeaveTheOthers)
{
    store()->setTutorialViewed(true);
    store()->setUnlockTowerShowed(true);
    store()->setAcceptedPrivacyPolicy(true);
    store()->setShowedTipUpgrades(true);
    store()->setHasRatedGame(true);
    store()->setLanguage(2);
    store()->setMusicMuted(true);
    store()->setFxMuted(true);
    store()->setCloudSaveEnabled(false);
    store()->setSaveRequested(false);
    // The cloud flag is the integer 1 and the store's own flag is false at this point. Had the
    // number been converted the flag would turn true, so a false afterwards shows that the entry
    // was skipped.
    writeSave({{"cloud_save_enabled", Value(1)}, {"difficulty", Value("hard")}});
    // Easy is neither the default nor the text in the file, so finding normal after the load shows
    // a real reset rather than a leftover or a parsed "hard".
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kEasy);

    store()->load();
    EXPECT_FALSE(store()->isTutorialViewed());
    EXPECT_FALSE(store()->getUnlockTowerShowed());
    EXPECT_FALSE(store()->getAcceptedPrivacyPolicy());
    EXPECT_TRUE(store()->getShowedTipUpgrades());
    EXPECT_TRUE(store()->getHasRatedGame());
    EXPECT_EQ(store()->getLanguage(), 2);
    EXPECT_TRUE(store()->isMusicMuted());
    EXPECT_TRUE(store()->isFxMuted());
    EXPECT_FALSE(store()->isCloudSaveEnabled()) << "a cloud flag that is not a boolean is skipped";
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), BQGameDifficulty::kNormal)
        << "a difficulty that is not a map gives the store its default";
}

TEST_F(BQGameSaveTest, TheSoundEngineFollowsTheMutesAndASavedMuteNeverUnmutes)
{
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // The setters pass the mute on to the sound engine at once, without a save or a load.
    store()->setMusicMuted(true);
    store()->setFxMuted(true);
    EXPECT_TRUE(sound->isMusicMuted());
    EXPECT_TRUE(sound->isEffectsMuted());
    store()->setFxMuted(false);
    EXPECT_FALSE(sound->isEffectsMuted());

    // Music muted in this run stays muted when the save says it was not.
    writeSave({{"mute_music", Value(false)}, {"mute_fx", Value(true)}});
    store()->load();
    // After this load the two disagree: the store's flag follows the file, while the sound engine
    // stays muted. Loading can switch a mute on but not off.
    EXPECT_FALSE(store()->isMusicMuted());
    EXPECT_TRUE(sound->isMusicMuted());
    EXPECT_TRUE(store()->isFxMuted());
    EXPECT_TRUE(sound->isEffectsMuted()) << "a saved mute mutes";

    // The store's flag is already false here, yet the engine must be unmuted. The setter therefore
    // may not return early when the value is unchanged.
    store()->setMusicMuted(false);
    EXPECT_FALSE(sound->isMusicMuted());
}

// Takes one complete save, damages a single section of it per row, and checks that only the owner
// of that section falls back to its defaults.
TEST_F(BQGameSaveTest, AMissingOrMistypedSectionGivesItsStoreItsDefaultsAndTheRestLoadsAsSaved)
{
    writeMetagame(true);
    // Restarted so that the stores are made anew from the table with power-ups; writing that table
    // may already have created one of them.
    restartGame();
    startNewGame();
    // A save of a game further on: level 0 won, hard difficulty, gems and the grunt achievement under way.
    BQGameCampaign::getInstance()->setLevelCompleted(0, 3);
    BQGameProgress::getInstance()->addGems(75);
    BQGameDifficulty::getInstance()->setDifficulty(BQGameDifficulty::kHard);
    BQGameAchievements::getInstance()->addProgress("BQ7_ACHIEVEMENT_KING", 2);
    store()->setSaveRequested(true);
    store()->save();
    const ValueMap full = readMainFile();
    ASSERT_FALSE(full.empty());

    struct Case {
        const char* section;
        // NONE can serve as the mark for deletion because no row needs to store a NONE value.
        Value replacement; // none: the section is deleted
        const char* kind;
        const char* level;
    };
    // The kind of damage decides the level: an absent section is a WARNING, one that is not a map
    // an ERROR. The text "hard" counts as damaged too, although the saved difficulty is hard as
    // well.
    const Case cases[] = {
        {"towers", Value(), "missing", "WARNING"},
        {"towers", Value("garbage"), "not a map", "ERROR"},
        {"difficulty", Value(), "missing", "WARNING"},
        {"difficulty", Value("hard"), "not a map", "ERROR"},
        {"achievements", Value(ValueVector{Value(1)}), "not a map", "ERROR"},
        {"heroes", Value(7), "not a map", "ERROR"},
        {"power_ups", Value(), "missing", "WARNING"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.section) + " " + row.kind);
        // Each row starts from new singletons and from an untouched copy of the full save, so
        // damage from an earlier row cannot carry over.
        restartGame();
        ValueMap edited = full;
        if (row.replacement.getType() == Value::Type::NONE) {
            edited.erase(row.section);
        } else {
            edited[row.section] = row.replacement;
        }
        std::filesystem::create_directories(writablePath());
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(edited, mainFile()));
        bqtest::CaptureStdout out;
        store()->load();
        const std::string log = out.finish();
        // A section an older save never had is a warning, one of another kind an error: one line either way.
        const std::string line = std::string(row.level) + ": BQGameSave::load: \"" + row.section + "\" is " +
                                 row.kind + "; that store starts from its defaults";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // First and last occurrence being the same means there is just one. The check above is
        // needed with it: with no occurrence at all both searches return npos and would be equal
        // too.
        EXPECT_EQ(log.find("BQGameSave::load"), log.rfind("BQGameSave::load")) << "one line\n" << log;

        // The damaged store holds its defaults; every other one what was saved.
        const std::string section = row.section;
        BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
        // Holds in the rows with a damaged towers section as well, because the default equipment
        // fills all four slots.
        for (int slot = 0; slot < 4; ++slot) EXPECT_GE(towers->getTowerAtPosition(slot), 0) << "slot " << slot;
        EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(),
                  section == "difficulty" ? BQGameDifficulty::kNormal : BQGameDifficulty::kHard);
        // Two rows touch difficulty and one touches achievements; in the others the saved values,
        // hard and 2, must survive next to the damaged section.
        EXPECT_EQ(BQGameAchievements::getInstance()->getQuantityCurrent(54), section == "achievements" ? 0 : 2);
        EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(0), BQGameCampaign::kFirstWin);
        // The same item is expected whether it comes from the save or from the default equipment,
        // so the row without power_ups needs no case of its own.
        EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(0), 1) << "the bomb in the first item slot";
        EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 75);
    }
}

// This section has no store that returns to defaults, so the message ends in "skipped". The file
// has few other sections and may cause further log lines, which is why the text is only searched
// for and not counted.
TEST_F(BQGameSaveTest, ADamagedNotificationsSectionIsOnlyReported)
{
    writeSave({{"notifications", Value(3)}});
    bqtest::CaptureStdout out;
    store()->load();
    EXPECT_NE(out.finish().find("ERROR: BQGameSave::load: \"notifications\" is not a map; skipped"), std::string::npos);
}

TEST_F(BQGameSaveTest, TheSystemLanguagePicksTheStartingLanguage)
{
    struct Case {
        const char* language;
        int index;
    };
    // Has to live through the whole loop, because each new store asks it for the language.
    LanguageApplication application;
    // The region matters for Chinese: zh_TW gives 9 and zh_CN gives 10. Italian, Dutch and the
    // unknown "xx" all end at index 0.
    for (const Case& c : {Case{"it_IT.UTF-8", 0}, Case{"zh_TW.UTF-8", 9}, Case{"zh_CN.UTF-8", 10},
                          Case{"fr_FR.UTF-8", 3}, Case{"pt_BR.UTF-8", 5}, Case{"nl_NL.UTF-8", 0},
                          Case{"ko_KR.UTF-8", 7}, Case{"xx", 0}}) {
        ScopedLanguage language(c.language);
        EXPECT_EQ(BQGameSave::getSystemLanguageIndex(), c.index) << c.language;
        // The starting language is picked when the store is made, so the old store has to go
        // before the next store() call can see the changed variable.
        BQGameSave::destroyInstance();
        EXPECT_EQ(store()->getLanguage(), c.index) << c.language;
    }
}

TEST_F(BQGameSaveTest, TheTowerSlotCountsAsShownOnlyWhileLevelSixIsExactlyCompleted)
{
    // None of the states 4 to 7 is kCompleted, so a level that is merely at some other stage does
    // not count. save() works the flag out from level 6 and updates the file and the getter
    // together.
    for (int status = 4; status <= 7; ++status) {
        BQGameCampaign::getInstance()->setLevelStatus(6, status);
        // Requested explicitly so that the save runs whether or not the change of status asks for
        // one.
        store()->setSaveRequested(true);
        store()->save();
        EXPECT_FALSE(readMainFile().at("unlock_tower_showd").asBool()) << status;
        EXPECT_FALSE(store()->getUnlockTowerShowed()) << status;
    }
    BQGameCampaign::getInstance()->setLevelStatus(6, BQGameCampaign::kCompleted);
    store()->setSaveRequested(true);
    store()->save();
    EXPECT_TRUE(readMainFile().at("unlock_tower_showd").asBool());
    EXPECT_TRUE(store()->getUnlockTowerShowed());

    // Loading a save with level 6 completed marks it too.
    restartGame();
    store()->load();
    EXPECT_TRUE(store()->getUnlockTowerShowed());
}

TEST_F(BQGameSaveTest, CountersStartFromOneEachRunAndAreNeverReadBack)
{
    std::filesystem::create_directories(writablePath());
    // A file from an earlier run with other numbers. The store must ignore it: the profile is
    // still 2 and the defeats start at 1 instead of going on to 6.
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath("globalConfiguration",
                                                     {{"profile", Value(0)}, {"defeat_count", Value(5)}}));
    EXPECT_EQ(store()->getProfile(), 2);
    EXPECT_EQ(store()->incrementGlobalCounter("defeat_count"), 1);
    EXPECT_EQ(store()->incrementGlobalCounter("victory_count"), 1);
    EXPECT_EQ(store()->incrementGlobalCounter("victory_count"), 2);
    const ValueMap file = BQUtils::readValueMapFromWritablePath("globalConfiguration");
    // The file is replaced as a whole, not merged: the old 5 defeats are gone and the profile in
    // it is the store's 2.
    EXPECT_TRUE(bqtest::sameMap(file, {{"profile", Value(2)}, {"defeat_count", Value(1)}, {"victory_count", Value(2)}}));
    store()->setGlobalConfigurationValue("profile", Value(1));
    // The profile is an ordinary entry of the global configuration, so the general setter changes
    // what getProfile() returns.
    EXPECT_EQ(store()->getProfile(), 1);
}

TEST_F(BQGameSaveTest, ResettingKeepsThePreferencesAndWritesANewGame)
{
    BQGameCampaign::getInstance()->setLevelStatus(3, BQGameCampaign::kCompleted);
    BQGameProgress::getInstance()->addGems(20);
    store()->setLanguage(4);
    store()->setMusicMuted(true);
    store()->setCloudSaveEnabled(false);
    store()->setTutorialViewed(true);
    store()->setShowedTipHeroRoom(true);
    store()->setHasRatedGame(true);
    store()->setAcceptedPrivacyPolicy(true);
    // Drops the request raised by the changes above, so the file read further down can only come
    // from the reset itself.
    store()->setSaveRequested(false);

    store()->resetSaveData();
    EXPECT_EQ(store()->getLanguage(), 4);
    EXPECT_TRUE(store()->isMusicMuted());
    EXPECT_TRUE(store()->getHasRatedGame());
    EXPECT_TRUE(store()->getAcceptedPrivacyPolicy());
    // Cloud saving returns to its starting value, unlike language, mute, rating and privacy
    // policy, which are kept.
    EXPECT_TRUE(store()->isCloudSaveEnabled());
    EXPECT_FALSE(store()->isTutorialViewed());
    EXPECT_FALSE(store()->getShowedTipHeroRoom());
    // The campaign starts over, with level 3 inactive and level 0 new, but the gems are not part
    // of the reset and stay at 20.
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(3), BQGameCampaign::kInactive);
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(0), BQGameCampaign::kNew);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 20);

    const ValueMap file = readMainFile();
    EXPECT_EQ(file.at("save_version").asInt(), 4);
    EXPECT_EQ(file.at("language").asInt(), 4);
    EXPECT_TRUE(file.at("cloud_save_enabled").asBool());
    EXPECT_FALSE(store()->isSaveRequested());
}

TEST_F(BQGameSaveTest, AFailedWriteKeepsTheOldFileAndTheRequest)
{
    startNewGame();
    // The first game must be on disk before its bytes are read for the comparison below.
    store()->finishWrites();
    const std::string before = bqtest::TempDir::read(mainFile());
    // A folder where the temporary file goes makes the write fail, whoever runs the test.
    std::filesystem::create_directories(BQSaveFile::temporaryFor(mainFile()));

    BQGameProgress::getInstance()->addGems(10);
    bqtest::CaptureStdout out;
    store()->save();
    // How the write went is known only once it has ended, so the log, the request and the reported
    // error are checked after this call.
    store()->finishWrites();
    EXPECT_NE(out.finish().find("ERROR: BQGameSave: the save file was not written (open: "), std::string::npos);
    EXPECT_TRUE(store()->isSaveRequested()) << "the progress is still only in memory";
    EXPECT_EQ(bqtest::TempDir::read(mainFile()), before);
    ASSERT_FALSE(platform().getErrors().empty());
    EXPECT_EQ(platform().getErrors().back().code, 13);

    // remove() deletes a folder only while it is empty, which this one still is.
    std::filesystem::remove(BQSaveFile::temporaryFor(mainFile()));
    // No new request is made: the one kept after the failure is enough for this second try to
    // write the 10 gems.
    store()->save();
    EXPECT_FALSE(store()->isSaveRequested());
    EXPECT_EQ(readMainFile().at("dizezu").asValueMap().at("gems").asInt(), 10);
}

// Another game holds the save folder (its lock taken through a file description of its own, as another
// process's is): this one reads the save and plays, says once that it does not save, and writes nothing there,
// neither the save nor the configuration; once the folder is free, the next start saves again.
TEST_F(BQGameSaveTest, AGameOnAFolderAnotherGameHoldsPlaysWithoutSaving)
{
    writeSave({{"dizezu", Value(ValueMap{{"gems", Value(7)}})}});
    const std::string before = bqtest::TempDir::read(mainFile());
    const std::string lockFile = writablePath() + BQSaveFolderLock::kFileName;
    // This process may hold the lock itself. It has to let go first, or the flock() below could
    // not take it.
    BQSaveFolderLock::release();
    const int other = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    // flock() locks belong to the open file description, so a second open() in the same process
    // conflicts just as another process would. LOCK_NB makes a held lock fail at once instead of
    // hanging the test.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The holder's process number goes into the lock file as text; the warning expected below
    // quotes it.
    ASSERT_EQ(::write(other, "4242\n", 5), 5);

    bqtest::CaptureStdout out;
    store()->load();
    const std::string log = out.finish();
    EXPECT_NE(log.find("WARNING: BQGameSave: the save folder " + writablePath() +
                       " is in use by process 4242; this game plays without saving"),
              std::string::npos)
        << log;
    EXPECT_FALSE(store()->isSaving());
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 7) << "the save is read all the same";
    BQGameProgress::getInstance()->addGems(5);
    // Requested on purpose: even with a request pending, save() must leave the folder alone while
    // the other lock is held.
    store()->setSaveRequested(true);
    store()->save();
    store()->incrementGlobalCounter("victory_count");
    store()->finishWrites();
    EXPECT_EQ(bqtest::TempDir::read(mainFile()), before);
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "globalConfiguration.plist"));
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "save_data.bak.plist"));

    ::close(other);
    // Closing the only descriptor gave the lock up, and this load takes it. It also reads the file
    // again, so the gems go back from 12 in memory to the saved 7.
    store()->load();
    EXPECT_TRUE(store()->isSaving());
    EXPECT_TRUE(BQSaveFolderLock::holds(writablePath()));
    BQGameProgress::getInstance()->addGems(5);
    store()->setSaveRequested(true);
    store()->save();
    // 7 from the file plus the 5 added after the second load. The 5 added while the folder was
    // held are not kept, or this would be 17.
    EXPECT_EQ(readMainFile().at("dizezu").asValueMap().at("gems").asInt(), 12);
    // Compared as a whole, so nothing of the former "4242" may be left behind, even when this
    // process number is shorter.
    EXPECT_EQ(bqtest::TempDir::read(lockFile), std::to_string(::getpid()) + "\n");
}

TEST_F(BQGameSaveTest, LoadingBringsTheRewardsOfTheLoadedCampaign)
{
    // The progress store exists before the save is read, as it may at start-up.
    EXPECT_FALSE(BQGameProgress::getInstance()->isQuickMenuBottomUnlocked());
    // Level 1 belongs to reward entry 1 of the fixture's table, the one that opens the quick
    // menu's bottom part.
    BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kCompleted);
    store()->setSaveRequested(true);
    store()->save();
    restartGame();
    // Asking here creates the progress store while the campaign is still empty. load() must then
    // work the rewards out again from the loaded levels, not rely on what the store found when it
    // was made.
    EXPECT_FALSE(BQGameProgress::getInstance()->isQuickMenuBottomUnlocked());
    store()->load();
    EXPECT_TRUE(BQGameProgress::getInstance()->isQuickMenuBottomUnlocked());
}

TEST_F(BQGameSaveTest, TheRatingReminderFiresOnceAfterItsInterval)
{
    // The hours are given as text; "5" becomes 5 * 3600 = 18000 seconds, the limit all the steps
    // below are built around.
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"schedule_rating_time_hours", Value("5")}});
    BQGameRemoteConfig::getInstance();
    // Order matters: the configuration object is made, its queued work runs, and then the values
    // are applied, all before the first scheduling uses the interval.
    bqtest::runMainThreadQueue();
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // A timer starts counting at the frame after it was set up.
    const auto schedule = [scheduler] {
        store()->scheduleAskForRating();
        scheduler->update(0.0f);
    };
    schedule();
    // One second short of 18000, so nothing has fired yet; the 2 seconds that follow bring the
    // total to 18001.
    scheduler->update(17999.0f);
    EXPECT_FALSE(store()->isAskForRatingPending());
    scheduler->update(2.0f);
    EXPECT_TRUE(store()->isAskForRatingPending());

    store()->setAskForRatingPending(false);
    // Longer than a whole interval by itself, so a repeating timer would fire here.
    scheduler->update(18001.0f);
    EXPECT_FALSE(store()->isAskForRatingPending()) << "it fires once per scheduling";

    schedule();
    scheduler->update(10000.0f);
    schedule(); // set up again: the interval starts over
    // 20000 seconds have passed since the first scheduling but only 10000 since the second. A
    // timer that had not been restarted would have fired; the 8001 below bring the new one to
    // 18001.
    scheduler->update(10000.0f);
    EXPECT_FALSE(store()->isAskForRatingPending());
    scheduler->update(8001.0f);
    EXPECT_TRUE(store()->isAskForRatingPending());
}

TEST_F(BQGameSaveTest, ChangingTheLanguageReloadsTheTexts)
{
    // Lets the language files be found by their bare names.
    engine::FileUtils::getInstance()->addSearchPath("BQ7/Localization");
    writeAsset("BQ7/Localization/Localized_en", "\"PLAY\" = \"Play\";\n");
    writeAsset("BQ7/Localization/Localized_fr", "\"PLAY\" = \"Jouer\";\n");
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Play");

    // Setting the same language again keeps the table.
    writeAsset("BQ7/Localization/Localized_en", "\"PLAY\" = \"Start\";\n");
    // The file already says "Start", but index 0 is the current language, so the table in memory
    // is kept and still gives "Play".
    store()->setLanguage(0);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Play");

    store()->setLanguage(3);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Jouer");
    // A real change of language reads the file again, and only now does the edited text appear.
    store()->setLanguage(0);
    EXPECT_EQ(BQLocalization::translate("PLAY"), "Start");
}

} // namespace
