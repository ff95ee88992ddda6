// The cloud copy of the save: when a downloaded copy is adopted, what each side keeps, what damaged copies
// are read as, and the guard that keeps a save from overwriting a copy another device has moved on.
#include "game/progress/BQBridgeCloud.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQJson.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQNotificationController.h"
#include "game/progress/BQBridgeGameServicesMobile.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQGameServicesPlatform.h"
#include "game/progress/BQSaveFile.h"
#include "shell/BQGameServicesLinux.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

using bqtest::flag;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Levels run from 0 to 12, which makes 13. The settings written by the fixture and the saves built
// here both count up to this number, so they must change together.
constexpr int kLastLevel = 12;
const char* const kKing = "BQ7_ACHIEVEMENT_KING";
const char* const kGrunts = "BQ7_ACHIEVEMENT_T800";
// Goes into the achievement settings and is also the cap that read applies, so both sides agree on
// when the count is full.
constexpr int kKingNeeded = 4;
const char* const kHero = "BQ7_HERO_VERUK";
const char* const kOtherHero = "BQ7_HERO_ASRA";
const char* const kSkill = "rage";

// The default values describe a locked level, which is what save writes for each level a test does
// not name.
struct Level {
    int status = 0;
    int stars = 0;
    bool heroic = false;
    bool iron = false;
    bool seen = false;
};

// Gives a reference, so the map must outlive its use. Calls nested on a freshly parsed map are
// fine within one expression, but a result must not be kept beyond it.
const Value& at(const ValueMap& map, const std::string& key)
{
    return BQUtils::getValue(map, key);
}

// Writes the values as given, without clamping, so a test can build entries a real game would not.
ValueMap levelMap(int index, const Level& level)
{
    return ValueMap{{"level_index", Value(index)},     {"status", Value(level.status)},
                    {"stars", Value(level.stars)},     {"heroic", Value(level.heroic)},
                    {"iron", Value(level.iron)},       {"seen_mode_notification", Value(level.seen)}};
}

// Levels 0 .. last completed with the stars given (3 when the list is shorter), the next one new.
std::map<int, Level> campaignTo(int last, std::vector<int> stars = {})
{
    std::map<int, Level> levels;
    for (int index = 0; index <= last; ++index) {
        // campaignTo(6, {3, 3, 2}) completes levels 0 to 6 with 3 + 3 + 2 and four times 3 stars,
        // 20 in all, and makes level 7 new.
        levels[index] = Level{BQGameCampaign::kCompleted, index < static_cast<int>(stars.size()) ? stars[index] : 3};
    }
    // A campaign completed to level 12 has no next level, so no entry past the end is added.
    if (last + 1 <= kLastLevel) levels[last + 1] = Level{BQGameCampaign::kNew, 0};
    return levels;
}

// Looks for the index stored in the entry, not for its place in the list. The pointer leads into
// the save itself, so a test can damage one level through it; it is null when no entry has that
// index.
ValueMap* levelIn(ValueMap& save, int index)
{
    for (Value& entry : save["campaign"].asValueMap()["levels"].asValueVector()) {
        if (at(entry.asValueMap(), "level_index").asInt() == index) return &entry.asValueMap();
    }
    return nullptr;
}

// For a top-level section of a save. The section is expected to be a map, so damaged saves go
// through cleanRemote before this is used on them.
const ValueMap& sectionOf(const ValueMap& save, const char* key)
{
    return at(save, key).asValueMap();
}

class BQBridgeCloudTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The settings have to be on disk before the save is loaded, since they name the levels,
        // heroes and items it holds.
        writeMetagame();
        _services = std::make_unique<BQGameServicesLinux>(cloudFolder(), BQGameServicesLinux::SignIn::SignedOut);
        BQGameServicesPlatform::setInstance(_services.get());
        BQGameSave::getInstance()->load();
        // The save of a fresh game. The tests' saves start as copies of it, so they have all
        // sections and differ just where a test changes them.
        _base = BQGameSave::getInstance()->buildSaveMap();
    }

    void TearDown() override
    {
        GameTest::TearDown();
        // The pointer is cleared before the object behind it is destroyed, so it never dangles.
        BQGameServicesPlatform::setInstance(nullptr);
        _services.reset();
    }

    void writeMetagame() const
    {
        ValueVector flags;
        // One flag for each level, 0 to 12, so the game knows as many levels as the saves
        // describe.
        for (int level = 0; level <= kLastLevel; ++level) flags.push_back(flag(level));
        ValueVector powers;
        // Power-up indices start at 1 here, and the type written is the key the game itself gives
        // for that index.
        for (int index = 1; index <= 12; ++index) {
            powers.push_back(Value(ValueMap{{"type", Value(BQGamePowerUps::getInstance()->getPowerUpKey(index))}}));
        }
        // Only the first hero gets an upgradable skill; it is the one setHero changes and the
        // tests read back.
        const ValueVector skills{Value(ValueMap{{"key", Value(kSkill)}})};
        const ValueVector characters{Value(ValueMap{{"type", Value(kHero)}, {"upgradable_skills", Value(skills)}}),
                                     Value(ValueMap{{"type", Value(kOtherHero)}})};
        ValueMap metagame{
            {"map", Value(ValueMap{{"flags", Value(flags)}})},
            {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})},
            {"power_ups", Value(ValueMap{{"powers", Value(powers)}})},
            {"heroes", Value(ValueMap{{"characters", Value(characters)}, {"level_xp", bqtest::ints({0, 100, 300, 600, 1000})}})},
            {"achievements",
             Value(ValueMap{{"data", Value(ValueVector{bqtest::achievement(kKing, {{"quantity_needed", Value(kKingNeeded)}}),
                                                       bqtest::achievement(kGrunts, {{"quantity_needed", Value(5)}})})}})}};
        writeAssetPlist("metagame_settings.plist", metagame);
        // Made above to name the items, before their settings existed.
        BQGamePowerUps::destroyInstance();
    }

    // Lies beside the writable folder and not inside it, and every client made with this path
    // shares one cloud copy.
    std::string cloudFolder() const { return writablePath() + "../cloud/"; }
    static BQGameSave* store() { return BQGameSave::getInstance(); }
    static BQBridgeCloud* cloud() { return BQBridgeCloud::getInstance(); }
    std::string mainFile() const { return writablePath() + BQSaveFile::kMainName; }

    // A save of this game with the levels given (the others locked) and extra changes.
    ValueMap save(const std::map<int, Level>& levels) const
    {
        // The campaign section is replaced as a whole, while the others stay those of the fresh
        // game until a test changes them.
        ValueMap made = _base;
        ValueVector entries;
        for (int index = 0; index <= kLastLevel; ++index) {
            const auto found = levels.find(index);
            entries.emplace_back(levelMap(index, found == levels.end() ? Level{} : found->second));
        }
        made["campaign"] = Value(ValueMap{{"levels", Value(entries)}});
        return made;
    }

    // Changes the hero inside the save passed in, which must already hold an entry for it. The
    // skill list is replaced, not added to, so it ends with this one skill.
    static void setHero(ValueMap& save, int xp, int level, int skillLevel)
    {
        ValueMap& hero = save["heroes"].asValueMap()[kHero].asValueMap();
        hero["xp"] = Value(xp);
        hero["level"] = Value(level);
        hero["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value(kSkill)}, {"level", Value(skillLevel)}})});
    }

    // The local game takes the save, as a start reading it would.
    static void becomeLocal(const ValueMap& local) { store()->handOver(local); }
    void putInCloud(const ValueMap& remote) { putTextInCloud(BQJson::toJsonString(remote)); }
    void putTextInCloud(const std::string& text)
    {
        // Another device of the same player, sharing the cloud folder.
        BQGameServicesLinux other(cloudFolder(), BQGameServicesLinux::SignIn::SignedOut);
        // Written by a second client, so to the game's own client it is another device's change.
        // The game's client sees it only after the synchronize below.
        other.setCloudString(BQBridgeGameServicesMobile::kCloudKey, text);
        _services->synchronizeCloud();
    }
    // Reads through a new client, so the result is what lies in the shared folder and not what the
    // game's client holds in memory.
    std::string cloudText() const
    {
        BQGameServicesLinux reader(cloudFolder(), BQGameServicesLinux::SignIn::SignedOut);
        reader.synchronizeCloud();
        return reader.getCloudString(BQBridgeGameServicesMobile::kCloudKey);
    }
    // The file once the store's writes are on disk.
    ValueMap readMainFile() const
    {
        // Saves are written in the background. Reading before they are finished could give the
        // earlier file or none.
        store()->finishWrites();
        ValueMap file;
        BQSaveFile reader;
        // A file that cannot be read gives an empty map, which is why callers check for empty
        // before looking into it.
        if (!reader.read(writablePath(), &file)) return {};
        return file;
    }

    std::unique_ptr<BQGameServicesLinux> _services;
    ValueMap _base;
};

// Local is at level 12 and the copy at level 10, so the copy is not adopted. What it has more of
// is still taken over field by field: modes, notices and the hero with 900 experience against 100,
// together with that hero's level and skill.
TEST_F(BQBridgeCloudTest, ACopyBehindIsNotAdoptedButLendsItsModesNoticesAndTheHeroWithMoreExperience)
{
    ValueMap local = save(campaignTo(12));
    setHero(local, 100, 2, 1);
    becomeLocal(local);
    std::map<int, Level> behind = campaignTo(10);
    behind[3].heroic = true;
    behind[4].iron = true;
    behind[5].seen = true;
    ValueMap remote = save(behind);
    setHero(remote, 900, 6, 3);
    remote["dizezu"] = Value(ValueMap{{"gems", Value(5)}});
    BQGameProgress::getInstance()->addGems(40);
    putInCloud(remote);
    store()->finishWrites();
    // With the old file gone, a file found later must come from the save the merge made.
    std::filesystem::remove(mainFile());

    store()->requestCloudLoad();
    store()->finishWrites();

    EXPECT_TRUE(cloud()->isCloudSynced());
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    EXPECT_EQ(campaign->getLastCompletedLevel(), 12) << "not adopted";
    EXPECT_TRUE(campaign->isHeroicCompleted(3));
    EXPECT_TRUE(campaign->isIronCompleted(4));
    EXPECT_TRUE(campaign->isModeNotificationSeen(5));
    // Level 4 was won in iron mode only, so this shows that the two modes are not mixed up.
    EXPECT_FALSE(campaign->isHeroicCompleted(4));
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const int hero = heroes->getHeroIndex(kHero);
    EXPECT_EQ(heroes->getXp(hero), 900);
    EXPECT_EQ(heroes->getLevel(hero), 6);
    EXPECT_EQ(heroes->getSkillLevel(hero, kSkill), 3);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 40) << "the local gems were more";
    // The added progress is saved at once, before the flag is set, so that save uploads nothing.
    ValueMap file = readMainFile();
    ASSERT_FALSE(file.empty());
    ASSERT_NE(levelIn(file, 3), nullptr);
    EXPECT_TRUE(at(*levelIn(file, 3), "heroic").asBool());
    EXPECT_EQ(BQJson::parseValueMap(cloudText()).count("campaign"), 1u);
    // The cloud still holds the copy exactly as it was put there, so the merge did not upload the
    // local side.
    EXPECT_TRUE(bqtest::sameMap(BQJson::parseValueMap(cloudText()), remote));
}

TEST_F(BQBridgeCloudTest, EqualProgressIsNotAdoptedAndWritesNothing)
{
    becomeLocal(save(campaignTo(6)));
    // Taken from the store and not from save, so the copy is what the game would write itself and
    // differs from local in the difficulty alone.
    const ValueMap local = store()->buildSaveMap();
    ValueMap remote = local;
    // The other side's choices do not count when its progress is not further on.
    remote["difficulty"] = Value(ValueMap{{"difficulty", Value(BQGameDifficulty::kHard)}});
    putInCloud(remote);
    store()->finishWrites();
    std::filesystem::remove(mainFile());

    store()->requestCloudLoad();
    store()->finishWrites();

    EXPECT_TRUE(cloud()->isCloudSynced());
    // The file was deleted before the load, so its absence proves that no save was made.
    EXPECT_FALSE(std::filesystem::exists(mainFile())) << "nothing changed, nothing written";
    EXPECT_TRUE(bqtest::sameMap(store()->buildSaveMap(), local));
}

// Both sides have completed level 6, so the stars decide: 20 locally against 21 in the copy. The
// copy becomes the base, but the stronger hero, the larger gem count and the device's own consent
// stay local.
TEST_F(BQBridgeCloudTest, OneStarMoreIsAdoptedKeepingTheLocalHeroGemsAndConsentAndTheFileIsUploadedAtOnce)
{
    ValueMap local = save(campaignTo(6, {3, 3, 2}));
    setHero(local, 800, 5, 2);
    local["dizezu"] = Value(ValueMap{{"gems", Value(70)}});
    local["accepted_privacy_policy"] = Value(true);
    local["has_rated_game"] = Value(true);
    becomeLocal(local);
    ValueMap remote = save(campaignTo(6, {3, 3, 3}));
    setHero(remote, 50, 1, 0);
    remote["dizezu"] = Value(ValueMap{{"gems", Value(20)}});
    remote["accepted_privacy_policy"] = Value(false);
    remote["has_rated_game"] = Value(false);
    remote["difficulty"] = Value(ValueMap{{"difficulty", Value(BQGameDifficulty::kHard)}});
    // A key the game has no use for must pass through the merge and reach the file.
    remote["carried_along"] = Value("kept");
    putInCloud(remote);

    store()->requestCloudLoad();
    store()->finishWrites();

    ASSERT_TRUE(cloud()->isCloudSynced());
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStars(2), 3) << "adopted";
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), BQGameDifficulty::kHard) << "the adopted side's choice";
    const int hero = BQGameHeroes::getInstance()->getHeroIndex(kHero);
    EXPECT_EQ(BQGameHeroes::getInstance()->getXp(hero), 800);
    EXPECT_EQ(BQGameHeroes::getInstance()->getLevel(hero), 5);
    EXPECT_EQ(BQGameHeroes::getInstance()->getSkillLevel(hero, kSkill), 2);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 70);
    EXPECT_TRUE(store()->getAcceptedPrivacyPolicy()) << "the device's own answer";
    EXPECT_TRUE(store()->getHasRatedGame()) << "rated never turns false";

    const ValueMap file = readMainFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(at(file, "carried_along").asString(), "kept");
    // Comparing the whole map shows that what was uploaded is the merged save and not the copy as
    // it was downloaded.
    EXPECT_TRUE(bqtest::sameMap(BQJson::parseValueMap(cloudText()), file)) << "the adopted copy is uploaded at once";
}

// The last completed level is compared before the stars: local is at level 4 with 5 stars, the
// copy at level 3 with 15, and local stays the base.
TEST_F(BQBridgeCloudTest, ARemoteStatusFiveDoesNotCountAsCompletedWhileTheLocalOneDoes)
{
    // Local: level 4 won again with more stars (5) counts, so local is at 4; remote's level 4 at status 5 leaves
    // it at 3, even with more stars.
    std::map<int, Level> localLevels = campaignTo(4, {1, 1, 1, 1, 1});
    localLevels[4].status = BQGameCampaign::kMoreStars;
    becomeLocal(save(localLevels));
    std::map<int, Level> remoteLevels = campaignTo(4);
    remoteLevels[4].status = BQGameCampaign::kMoreStars;
    ValueMap remote = save(remoteLevels);
    remote["difficulty"] = Value(ValueMap{{"difficulty", Value(BQGameDifficulty::kHard)}});
    putInCloud(remote);

    store()->requestCloudLoad();
    store()->finishWrites();

    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), BQGameDifficulty::kNormal) << "not adopted";
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(4), BQGameCampaign::kMoreStars);
    // Not adopted, but the stars are the better of the two on the kept side.
    EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStars(0), 3);
    // The better count is taken level by level: five levels with 3 stars each make 15, although
    // local had only 5 in all.
    EXPECT_EQ(BQGameCampaign::getInstance()->getTotalStars(), 15);
    // Asks the bridge directly, so the test also shows why the copy lost and not just that it did.
    const BQBridgeCloud::Progress further = BQBridgeCloud::remoteProgress(BQBridgeCloud::cleanRemote(remote));
    EXPECT_EQ(further.lastLevel, 3);
}

TEST_F(BQBridgeCloudTest, ACopyOfANewerSaveVersionIsNeitherMergedNorEverOverwritten)
{
    becomeLocal(save(campaignTo(2)));
    ValueMap newer = save(campaignTo(9));
    newer["save_version"] = Value(BQBridgeCloud::kNewerSaveVersion);
    putInCloud(newer);
    // Kept as text, so the later comparisons would notice even a copy written back with the same
    // values.
    const std::string before = cloudText();

    store()->requestCloudLoad();
    store()->finishWrites();
    EXPECT_FALSE(cloud()->isCloudSynced());
    EXPECT_EQ(BQGameCampaign::getInstance()->getLastCompletedLevel(), 2);

    // Even with the flag set by hand, the guard will not overwrite it.
    BQGameProgress::getInstance()->addGems(5);
    // A save is written only when one is requested, so the request is repeated before each save
    // call.
    store()->setSaveRequested(true);
    store()->save();
    store()->finishWrites();
    // Sets up the case the guard exists for: the flag allows uploads while the cloud holds a newer
    // version. The save must leave the cloud text alone and clear the flag.
    cloud()->setCloudSynced(true);
    store()->setSaveRequested(true);
    store()->save();
    store()->finishWrites();
    EXPECT_EQ(cloudText(), before);
    EXPECT_FALSE(cloud()->isCloudSynced());

    // Absent "save_version" merges as usual.
    newer.erase("save_version");
    putInCloud(newer);
    store()->requestCloudLoad();
    store()->finishWrites();
    EXPECT_TRUE(cloud()->isCloudSynced());
    EXPECT_EQ(BQGameCampaign::getInstance()->getLastCompletedLevel(), 9);
}

TEST_F(BQBridgeCloudTest, WithCloudSaveOffNothingIsReadMergedOrWritten)
{
    becomeLocal(save(campaignTo(1)));
    putInCloud(save(campaignTo(8)));
    const std::string before = cloudText();
    // Switched off after the copy is in place, so there is something to find if the load were to
    // look.
    store()->setCloudSaveEnabled(false);

    store()->requestCloudLoad();
    store()->finishWrites();
    EXPECT_FALSE(cloud()->isCloudSynced());
    EXPECT_EQ(BQGameCampaign::getInstance()->getLastCompletedLevel(), 1);

    // The flag alone must not be enough: with the setting off, a requested save still uploads
    // nothing.
    cloud()->setCloudSynced(true);
    store()->setSaveRequested(true);
    store()->save();
    store()->finishWrites();
    EXPECT_EQ(cloudText(), before);
}

// Each case damages one part of a copy that would not be adopted anyway. The load must still
// succeed, keep the local base and take nothing from the damaged part.
TEST_F(BQBridgeCloudTest, DamagedRemoteValuesAreClampedOrCountAsAbsent)
{
    struct Case {
        const char* name;
        std::function<void(ValueMap&)> damage;
        // Level 8's status afterwards: the remote's 12 read as anything but locked would unlock it.
        int levelEightStatus;
    };
    const std::vector<Case> cases = {
        // 999 stars on level 0 would outweigh the local 18 and adopt the copy; clamped to 3 they do not.
        {"stars 999", [](ValueMap& remote) { (*levelIn(remote, 0))["stars"] = Value(999); }, 0},
        {"status 12", [](ValueMap& remote) { (*levelIn(remote, 8))["status"] = Value(12); }, 0},
        {"campaign of another kind", [](ValueMap& remote) { remote["campaign"] = Value("levels"); }, 0},
        {"levels of another kind", [](ValueMap& remote) { remote["campaign"] = Value(ValueMap{{"levels", Value(3)}}); },
         0},
        {"a level entry of another kind",
         [](ValueMap& remote) { remote["campaign"].asValueMap()["levels"].asValueVector()[8] = Value("level 8"); }, 0},
        // The same copy undamaged: level 8 pending there is taken over (the check can fail).
        {"undamaged", [](ValueMap& remote) { (*levelIn(remote, 8))["status"] = Value(2); }, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases share one fixture, so the flag is cleared and the local game set again before
        // each of them.
        cloud()->setCloudSynced(false);
        becomeLocal(save(campaignTo(5)));
        // Both sides have completed level 5, with 18 stars locally and 0 in the copy, so the stars
        // keep the copy from being adopted.
        ValueMap remote = save(campaignTo(5, {0, 0, 0, 0, 0, 0}));
        // The hero and the achievement are of the wrong kind in every case, including the one
        // called undamaged, which refers to the levels.
        remote["heroes"] = Value(ValueMap{{kHero, Value("strong")}});
        remote["achievements"] = Value(ValueMap{{kKing, Value(7)}});
        remote["difficulty"] = Value(ValueMap{{"difficulty", Value(BQGameDifficulty::kHard)}});
        // Applied last, so that nothing set above covers the damage again.
        test.damage(remote);
        putInCloud(remote);
        store()->requestCloudLoad();
        store()->finishWrites();
        // A damaged copy still counts as merged, so later saves may replace it.
        EXPECT_TRUE(cloud()->isCloudSynced());
        EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), BQGameDifficulty::kNormal) << "not adopted";
        EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStars(0), 3);
        EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStatus(8), test.levelEightStatus);
        // The hero given as text counts as absent, so the level stays that of a fresh game.
        EXPECT_EQ(BQGameHeroes::getInstance()->getLevel(BQGameHeroes::getInstance()->getHeroIndex(kHero)),
                  at(at(sectionOf(_base, "heroes"), kHero).asValueMap(), "level").asInt());
    }
}

// Plays two devices in turn. A uploads, B moves the cloud copy on, and A's next save has to notice
// that the copy is no longer the one it last wrote. The following load then merges both sides.
TEST_F(BQBridgeCloudTest, ASaveDoesNotOverwriteACopyAnotherDeviceMovedOnAndTheNextLoadAdoptsItKeepingLocalGains)
{
    // Device A (this game) merged at start and uploaded.
    ValueMap start = save(campaignTo(3));
    // Local and cloud start out equal, so the load changes no progress and merely sets the flag
    // that lets A upload.
    becomeLocal(start);
    putInCloud(start);
    store()->requestCloudLoad();
    store()->finishWrites();
    ASSERT_TRUE(cloud()->isCloudSynced());
    BQGameProgress::getInstance()->addGems(25);
    // An unlock that B does not have, out of order with the rest, so that finding it after the
    // merge proves it came from A.
    BQGameCampaign::getInstance()->setLevelStatus(9, BQGameCampaign::kNew);
    BQGameCampaign::getInstance()->setLevelStars(9, 0);
    BQNotificationController::getInstance()->loadSaveData(
        ValueMap{{"enemies", Value(ValueMap{{"bat", Value(true)}})}});
    store()->setSaveRequested(true);
    store()->save();
    store()->finishWrites();
    ASSERT_EQ(at(sectionOf(BQJson::parseValueMap(cloudText()), "dizezu"), "gems").asInt(), 25) << "A uploads";

    // Device B moves on to level 6 and uploads.
    ValueMap further = save(campaignTo(6, {1, 1, 1, 1, 1, 1, 1}));
    further["dizezu"] = Value(ValueMap{{"gems", Value(3)}});
    putInCloud(further);
    const std::string fromB = cloudText();

    // A's next save leaves B's copy alone and clears the flag.
    BQGameProgress::getInstance()->addGems(1);
    store()->setSaveRequested(true);
    store()->save();
    store()->finishWrites();
    EXPECT_EQ(cloudText(), fromB);
    EXPECT_FALSE(cloud()->isCloudSynced());
    EXPECT_EQ(at(sectionOf(readMainFile(), "dizezu"), "gems").asInt(), 26) << "the local file is still written";

    // A's next level entry adopts B's copy with A's extra gems, stars and notices.
    store()->requestCloudLoad();
    store()->finishWrites();
    EXPECT_TRUE(cloud()->isCloudSynced());
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    EXPECT_EQ(campaign->getLastCompletedLevel(), 6);
    EXPECT_EQ(campaign->getLevelStars(2), 3) << "A's stars";
    // A never completed level 6, so the single star can only be B's.
    EXPECT_EQ(campaign->getLevelStars(6), 1);
    EXPECT_EQ(campaign->getLevelStatus(9), BQGameCampaign::kNew) << "A's unlock";
    // 26 against B's 3: the larger count is kept, and the two are not added up.
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 26);
    EXPECT_TRUE(BQNotificationController::getInstance()->isSeen("bat"));
    const ValueMap uploaded = BQJson::parseValueMap(cloudText());
    EXPECT_EQ(at(sectionOf(uploaded, "dizezu"), "gems").asInt(), 26) << "the merged copy is uploaded";
}

// --- Generated pairs of saves ---

class SaveMaker {
public:
    // A fixed seed gives the same pairs on each run. uniform_int_distribution may differ between
    // standard libraries, so the number of a failing pair holds for one library only.
    explicit SaveMaker(unsigned seed) : _random(seed) {}

    // Both ends are included: pick(0, 6) has seven outcomes, so a comparison with 0 is true once
    // in seven.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    bool coin() { return pick(0, 1) == 1; }

    // Every field takes its numbers from one stream in the order written, so adding or moving a
    // draw changes all values after it, in this save and in the later ones. The damage checks draw
    // nothing when damaged is false.
    ValueMap make(const ValueMap& base, bool damaged)
    {
        ValueMap save = base;
        ValueVector levels;
        // -1 completes no level at all, so level 0 is then the new or pending one; 12 completes
        // the whole campaign.
        const int last = pick(-1, kLastLevel);
        for (int index = 0; index <= kLastLevel; ++index) {
            Level level;
            if (index <= last) {
                level.status = pick(BQGameCampaign::kCompleted, BQGameCampaign::kIronWin);
                level.stars = pick(1, 3);
                level.heroic = coin();
                level.iron = coin();
                level.seen = coin();
            } else if (index == last + 1) {
                level.status = pick(BQGameCampaign::kNew, BQGameCampaign::kPending);
            }
            ValueMap entry = levelMap(index, level);
            if (damaged && pick(0, 6) == 0) entry["stars"] = Value(pick(4, 999));
            // Values from 8 up lie beyond the statuses drawn for undamaged levels, so cleanRemote
            // has to deal with them.
            if (damaged && pick(0, 6) == 0) entry["status"] = Value(pick(8, 40));
            if (damaged && pick(0, 9) == 0) {
                // Takes the place of the whole entry, so this level is absent from the save while
                // those after it stay.
                levels.emplace_back("not a level");
                continue;
            }
            levels.emplace_back(std::move(entry));
        }
        save["campaign"] = Value(ValueMap{{"levels", Value(levels)}});
        save["dizezu"] = Value(ValueMap{{"gems", Value(pick(0, 500))}});
        ValueMap& heroes = save["heroes"].asValueMap();
        ValueMap& hero = heroes[kHero].asValueMap();
        hero["xp"] = Value(pick(0, 5000));
        hero["level"] = Value(pick(1, 10));
        hero["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value(kSkill)}, {"level", Value(pick(0, 3))}})});
        // A number where a hero's map belongs. It goes to the other hero, so the experience that
        // read looks at is unharmed.
        if (damaged && pick(0, 4) == 0) heroes[kOtherHero] = Value(pick(0, 9));
        ValueMap& achievements = save["achievements"].asValueMap();
        for (const char* id : {kKing, kGrunts}) {
            ValueMap& record = achievements[id].asValueMap();
            record["earned"] = Value(coin());
            record["award_collected"] = Value(coin());
            record["quantity_current"] = Value(pick(0, 5));
            record["conditions"] = Value(ValueVector{Value(pick(0, 3))});
        }
        if (damaged && pick(0, 4) == 0) achievements[kGrunts] = Value("earned");
        for (auto& item : save["power_ups"].asValueMap()) item.second.asValueMap()["amount"] = Value(pick(0, 9));
        save["difficulty"].asValueMap()["impossible_difficulty_enabled"] = Value(coin());
        for (const char* flag : {"tutorial_viewed", "showed_tip_special_weapons", "showed_tip_upgrades",
                                 "showed_tip_tower_room", "showed_tip_hero_room", "has_rated_game"}) {
            save[flag] = Value(coin());
        }
        ValueMap enemies;
        for (const char* name : {"bat", "grunt", "troll"}) {
            if (coin()) enemies[name] = Value(true);
        }
        save["notifications"] = Value(ValueMap{{"enemies", Value(enemies)}});
        // Done after the proper sections are filled in, so the damage replaces them and is not
        // overwritten itself.
        if (damaged && pick(0, 5) == 0) save["notifications"] = Value(7);
        if (damaged && pick(0, 5) == 0) save["dizezu"] = Value("gems");
        return save;
    }

private:
    std::mt19937 _random;
};

// Treats the statuses from kCompleted up as equal. A merge may then change one won status into
// another without that counting as lost progress, while a fall below completed still does.
int rank(int status)
{
    return std::min(status, static_cast<int>(BQGameCampaign::kCompleted));
}

// The progress a save holds as the game reads it: damaged values clamped, wrong kinds absent.
struct Reading {
    std::map<int, Level> levels;
    int gems = 0;
    int heroXp = 0;
    // For each achievement, first is earned and second is award collected.
    std::map<std::string, std::pair<bool, bool>> earnedCollected;
    std::map<std::string, int> quantity;
    std::map<std::string, int> items;
    bool impossible = false;
    std::map<std::string, bool> flags;
    std::set<std::string> seen;
};

Reading read(const ValueMap& save)
{
    Reading reading;
    // Local, merged and remote saves all go through the same cleaning, so notBelow compares them
    // by one rule and does not demand that a damaged value survive.
    const ValueMap clean = BQBridgeCloud::cleanRemote(save);
    for (const Value& entry : at(sectionOf(clean, "campaign"), "levels").asValueVector()) {
        const ValueMap& level = entry.asValueMap();
        reading.levels[at(level, "level_index").asInt()] =
            Level{at(level, "status").asInt(), at(level, "stars").asInt(), at(level, "heroic").asBool(),
                  at(level, "iron").asBool(), at(level, "seen_mode_notification").asBool()};
    }
    reading.gems = at(sectionOf(clean, "dizezu"), "gems").asInt();
    reading.heroXp = at(at(sectionOf(clean, "heroes"), kHero).asValueMap(), "xp").asInt();
    for (const auto& [id, record] : sectionOf(clean, "achievements")) {
        const ValueMap& fields = record.asValueMap();
        reading.earnedCollected[id] = {at(fields, "earned").asBool(), at(fields, "award_collected").asBool()};
        // Counts above the needed number are cut. A generated 5 for the first achievement, which
        // needs 4, reads as 4, so it is no loss if the merged save holds only 4. The other needs
        // 5, the largest count drawn.
        reading.quantity[id] = std::min(at(fields, "quantity_current").asInt(), id == kKing ? kKingNeeded : 5);
    }
    for (const auto& [key, item] : sectionOf(clean, "power_ups")) reading.items[key] = at(item.asValueMap(), "amount").asInt();
    reading.impossible = at(sectionOf(clean, "difficulty"), "impossible_difficulty_enabled").asBool();
    for (const char* flag : {"tutorial_viewed", "showed_tip_special_weapons", "showed_tip_upgrades",
                             "showed_tip_tower_room", "showed_tip_hero_room", "has_rated_game"}) {
        reading.flags[flag] = at(clean, flag).asBool();
    }
    for (const auto& [name, seen] : at(sectionOf(clean, "notifications"), "enemies").asValueMap()) {
        // Only notices marked true are collected, so one stored as false is the same as one that
        // is absent.
        if (seen.asBool()) reading.seen.insert(name);
    }
    return reading;
}

// Every progress field of the merged reading is at least that of the input.
::testing::AssertionResult notBelow(const Reading& merged, const Reading& input)
{
    // Goes through the input's levels, so levels that just the merged side has are accepted. A
    // level whose entry was damaged is not in the input and demands nothing.
    for (const auto& [index, level] : input.levels) {
        const auto found = merged.levels.find(index);
        if (found == merged.levels.end()) return ::testing::AssertionFailure() << "level " << index << " lost";
        const Level& kept = found->second;
        // Each field is compared by itself: more stars do not make up for a lost mode or notice.
        if (rank(kept.status) < rank(level.status) || kept.stars < level.stars || (level.heroic && !kept.heroic) ||
            (level.iron && !kept.iron) || (level.seen && !kept.seen)) {
            return ::testing::AssertionFailure() << "level " << index << " lowered: status " << kept.status << " < "
                                                 << level.status << " or stars " << kept.stars << " < " << level.stars;
        }
    }
    if (merged.gems < input.gems) return ::testing::AssertionFailure() << "gems " << merged.gems << " < " << input.gems;
    if (merged.heroXp < input.heroXp) return ::testing::AssertionFailure() << "hero xp lowered";
    for (const auto& [id, flags] : input.earnedCollected) {
        const auto found = merged.earnedCollected.find(id);
        // The search comes first, so the look-up with at runs only for an id the merged side has;
        // read fills both maps with the same ids.
        if (found == merged.earnedCollected.end() || (flags.first && !found->second.first) ||
            (flags.second && !found->second.second) || merged.quantity.at(id) < input.quantity.at(id)) {
            return ::testing::AssertionFailure() << "achievement " << id << " lowered";
        }
    }
    for (const auto& [key, amount] : input.items) {
        const auto found = merged.items.find(key);
        if (found == merged.items.end() || found->second < amount) return ::testing::AssertionFailure() << "item " << key;
    }
    if (input.impossible && !merged.impossible) return ::testing::AssertionFailure() << "impossible difficulty lost";
    for (const auto& [flag, on] : input.flags) {
        // at cannot fail here, because read sets the same fixed list of flags for every save.
        if (on && !merged.flags.at(flag)) return ::testing::AssertionFailure() << flag << " lost";
    }
    for (const std::string& name : input.seen) {
        if (merged.seen.count(name) == 0) return ::testing::AssertionFailure() << "notice " << name << " lost";
    }
    return ::testing::AssertionSuccess();
}

// For each pair the merged save must be at least as far on as either side, field by field,
// whichever side becomes the base. The file and the upload are then checked against each other.
TEST_F(BQBridgeCloudTest, NoGeneratedPairOfSavesLowersProgressAndWhatIsWrittenLoadsAndIsWhatIsUploaded)
{
    SaveMaker maker(20261215);
    int adopted = 0;
    int kept = 0;
    for (int pair = 0; pair < 60; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        // Each pair starts without the flag, without waiting writes and without a file, so nothing
        // of the pair before can satisfy the checks below.
        cloud()->setCloudSynced(false);
        store()->finishWrites();
        std::filesystem::remove(mainFile());
        becomeLocal(maker.make(_base, false));
        // The local side as the game holds it.
        const ValueMap local = store()->buildSaveMap();
        // Every second copy is damaged, 30 of the 60; the local side never is.
        const ValueMap remote = maker.make(_base, pair % 2 == 1);
        putInCloud(remote);
        // Has to be taken before the load, since the merge raises these very numbers.
        const BQBridgeCloud::Progress before{BQGameCampaign::getInstance()->getLastCompletedLevel(),
                                             BQGameCampaign::getInstance()->getTotalStars()};
        // Works out in advance which way the load will go, using the bridge's own functions on the
        // cleaned copy.
        const bool adopts = BQBridgeCloud::adopts(before, BQBridgeCloud::remoteProgress(BQBridgeCloud::cleanRemote(remote)));
        (adopts ? adopted : kept)++;

        store()->requestCloudLoad();
        store()->finishWrites();

        ASSERT_TRUE(cloud()->isCloudSynced());
        const Reading merged = read(store()->buildSaveMap());
        EXPECT_TRUE(notBelow(merged, read(local)));
        EXPECT_TRUE(notBelow(merged, read(remote)));
        // A merge that changes nothing writes no file, so its absence is allowed here.
        if (std::filesystem::exists(mainFile())) {
            const ValueMap file = readMainFile();
            ASSERT_FALSE(file.empty()) << "the written file loads";
            EXPECT_TRUE(notBelow(read(file), read(local)));
        }
        // When the copy is adopted a file must exist: without one readMainFile gives an empty map,
        // and the comparison with the uploaded text fails.
        if (adopts) {
            EXPECT_TRUE(bqtest::sameMap(BQJson::parseValueMap(cloudText()), readMainFile()))
                << "the uploaded text is the file's map";
        }
    }
    // Both paths were taken often enough to mean something.
    EXPECT_GT(adopted, 10);
    // The two counts add up to 60. If nearly all pairs went one way, the checks above would say
    // little about the other.
    EXPECT_GT(kept, 10);
}

} // namespace
