#include "game/progress/BQGameSave.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/scene/Node.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQJson.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQNotificationController.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQSaveFolderLock.h"
#include "game/progress/UserAgeConsent.h"

using engine::Value;
using engine::ValueMap;

namespace {

BQGameSave* s_instance = nullptr;

constexpr const char* kGlobalConfigurationName = "globalConfiguration";
constexpr const char* kRatingTimerKey = "rating_scheduler";
constexpr const char* kWritesKey = "save_writes";
// The campaign level after which the build menu's fifth slot is shown as unlocked.
constexpr int kTowerSlotLevel = 6;

// System language kind (the engine's LanguageType) to the game's language index; index 0 is English.
const int kLanguageIndexByKind[] = {
    0,  // 0 English
    10, // 1 Chinese (generic)
    3,  // 2 French
    0,  // 3 Italian: the game starts in English
    2,  // 4 German
    1,  // 5 Spanish
    0,  // 6 Dutch
    6,  // 7 Russian
    7,  // 8 Korean
    8,  // 9 Japanese
    0,  // 10 Hungarian
    5,  // 11 Portuguese
    0,  0, 0, 0, 0, 0, 0, 0, // 12-19 without a table of their own
    9,  // 20 Chinese, Traditional script
    10, // 21 Chinese, other scripts
};
constexpr int kLanguageKinds = static_cast<int>(sizeof(kLanguageIndexByKind) / sizeof(kLanguageIndexByKind[0]));

bool isPresent(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key).getType() != Value::Type::NONE;
}

// Only a map reaches an owner. A section that is missing or of another kind is damage: logged, and its owner
// starts from its defaults, so one lost section does not empty a store the game relies on.
template <typename Owner>
void handOverSection(const ValueMap& save, const char* key, Owner* owner)
{
    const Value& value = BQUtils::getValue(save, key);
    if (value.getType() == Value::Type::MAP) {
        owner->loadSaveData(value.asValueMap());
        return;
    }
    // A section an older save never had is worth a warning; one of another kind is damage.
    if (value.getType() == Value::Type::NONE) {
        engine::log("WARNING: BQGameSave::load: \"%s\" is missing; that store starts from its defaults", key);
    } else {
        engine::log("ERROR: BQGameSave::load: \"%s\" is not a map; that store starts from its defaults", key);
    }
    owner->resetSaveData();
}

void loadFlag(const ValueMap& save, const char* key, bool& flag)
{
    if (isPresent(save, key)) flag = BQUtils::getValue(save, key).asBool();
}

} // namespace

BQGameSave* BQGameSave::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameSave();
    return s_instance;
}

void BQGameSave::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameSave::BQGameSave() : _language(getSystemLanguageIndex())
{
    _globalConfiguration["profile"] = Value(2);
}

BQGameSave::~BQGameSave()
{
    // The store is going: its writes finish and their failures are told, nothing more.
    for (const BQSaveFile::Outcome& outcome : _file.drain()) BQSaveFile::report(outcome.reports);
    if (_watchingWrites) engine::Director::getInstance()->getScheduler()->unschedule(kWritesKey, this);
    if (_ratingTimerTarget != nullptr) {
        engine::Director::getInstance()->getScheduler()->unschedule(kRatingTimerKey, _ratingTimerTarget);
        _ratingTimerTarget->release();
    }
}

int BQGameSave::getSystemLanguageIndex()
{
    engine::Application* application = engine::Application::getInstance();
    if (application == nullptr) return 0;
    const int kind = static_cast<int>(application->getCurrentLanguage());
    return kind >= 0 && kind < kLanguageKinds ? kLanguageIndexByKind[kind] : 0;
}

ValueMap BQGameSave::buildSaveMap()
{
    std::vector<BQSaveFile::Finisher> finishers;
    ValueMap save = buildSaveMap(&finishers);
    for (const BQSaveFile::Finisher& finish : finishers) finish(save);
    return save;
}

ValueMap BQGameSave::buildSaveMap(std::vector<BQSaveFile::Finisher>* finishers)
{
    // A checkpoint runs inside a frame (an achievement's inside a level's step): the largest sections are
    // snapshots that the writer turns into values, and each other owner's map moves in whole.
    const auto later = [finishers](const char* key, std::function<ValueMap()> build) {
        finishers->push_back([key, build = std::move(build)](ValueMap& save) { save[key] = build(); });
    };
    later("campaign", BQGameCampaign::getInstance()->getSaveDataLater());
    later("achievements", BQGameAchievements::getInstance()->getSaveDataLater());
    later("heroes", BQGameHeroes::getInstance()->getSaveDataLater());
    later("upgrades", BQGameUpgrades::getInstance()->getSaveDataLater());
    ValueMap save;
    save["dizezu"] = BQGameProgress::getInstance()->getSaveData();
    save["towers"] = BQTowerMetagameData::getInstance()->getSaveData();
    save["power_ups"] = BQGamePowerUps::getInstance()->getSaveData();
    save["notifications"] = BQNotificationController::getInstance()->getSaveData();
    save["difficulty"] = BQGameDifficulty::getInstance()->getSaveData();
    save["language"] = Value(_language);
    save["mute_music"] = Value(_musicMuted);
    save["mute_fx"] = Value(_fxMuted);
    save["unlock_tower_showd"] = Value(_unlockTowerShowed);
    save["tutorial_viewed"] = Value(_tutorialViewed);
    save["cloud_save_enabled"] = Value(_cloudSaveEnabled);
    save["showed_tip_special_weapons"] = Value(_showedTipSpecialWeapons);
    save["showed_tip_upgrades"] = Value(_showedTipUpgrades);
    save["showed_tip_tower_room"] = Value(_showedTipTowerRoom);
    save["showed_tip_hero_room"] = Value(_showedTipHeroRoom);
    save["has_rated_game"] = Value(_hasRatedGame);
    save["save_version"] = Value(kSaveVersion);
    save["user_age_consent"] = UserAgeConsent::getInstance()->getSaveData();
    save["accepted_privacy_policy"] = Value(_acceptedPrivacyPolicy);
    return save;
}

void BQGameSave::save()
{
    if (!_saveRequested) return;
    _saveRequested = false;
    // Another game's progress is on disk there: this one's is not written over it.
    if (!_saving) return;
    BQUtils::setCrashReportValue("game_save", "init");
    std::vector<BQSaveFile::Finisher> finishers;
    ValueMap save = buildSaveMap(&finishers);
    markUnlockTowerShowed(save);
    BQUtils::setCrashReportValue("game_save", "finish");
    // The progress is still only in memory: the next checkpoint must try again.
    if (!_file.write(BQUtils::getWritablePath(), std::move(save), BQBridgeCloud::getInstance()->isCloudSynced(),
                     std::move(finishers))) {
        _saveRequested = true;
        return;
    }
    watchWrites();
}

bool BQGameSave::writeSaveFile(const ValueMap& save)
{
    if (!_saving) return false;
    if (!_file.write(BQUtils::getWritablePath(), save, BQBridgeCloud::getInstance()->isCloudSynced())) return false;
    return takeOutcomes(_file.drain());
}

void BQGameSave::finishWrites()
{
    (void)takeOutcomes(_file.drain());
}

void BQGameSave::finishPendingWrites()
{
    if (s_instance != nullptr) s_instance->finishWrites();
}

bool BQGameSave::takeOutcomes(std::vector<BQSaveFile::Outcome> outcomes)
{
    bool written = false;
    for (BQSaveFile::Outcome& outcome : outcomes) {
        BQSaveFile::report(outcome.reports);
        // A plain file's write says nothing about the save.
        if (!outcome.file.empty()) continue;
        written = outcome.written;
        // The progress is still only in memory: the next checkpoint must try again.
        if (!written) _saveRequested = true;
        // Handed back only when the cloud copy was merged as it was written.
        else if (!outcome.save.empty()) uploadToCloud(outcome.save);
    }
    return written;
}

void BQGameSave::watchWrites()
{
    _watchingWrites = true;
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float) {
            (void)takeOutcomes(_file.takeFinished());
            if (!_file.isIdle()) return;
            _watchingWrites = false;
            engine::Director::getInstance()->getScheduler()->unschedule(kWritesKey, this);
        },
        this, 0.0f, false, kWritesKey);
}

void BQGameSave::uploadToCloud(const ValueMap& save)
{
    if (!BQBridgeCloud::getInstance()->mayUpload(save)) return;
    BQBridgeGameServices::getInstance()->saveToCloud(BQJson::toJsonString(save));
}

void BQGameSave::requestCloudLoad()
{
    if (BQBridgeCloud::getInstance()->isCloudSynced()) return;
    BQBridgeGameServices::getInstance()->loadFromCloud();
}

void BQGameSave::load()
{
    finishWrites();
    const std::string folder = BQUtils::getWritablePath();
    std::string reason;
    const BQSaveFolderLock::Result lock = BQSaveFolderLock::take(folder, &reason);
    _saving = lock != BQSaveFolderLock::Result::InUse;
    if (!_saving) {
        engine::log("WARNING: BQGameSave: the save folder %s is %s; this game plays without saving", folder.c_str(),
                    reason.c_str());
    } else if (lock == BQSaveFolderLock::Result::NoLockFile) {
        // Its writes are likely to fail as well, and each failure is reported.
        engine::log("BQGameSave: the save folder is not locked: %s", reason.c_str());
    }
    ValueMap save;
    if (!_file.read(folder, &save, _saving)) {
        resetSaveData();
        return;
    }
    handOver(save);
}

void BQGameSave::handOver(const ValueMap& save)
{
    handOverSection(save, "campaign", BQGameCampaign::getInstance());
    handOverSection(save, "heroes", BQGameHeroes::getInstance());
    handOverSection(save, "towers", BQTowerMetagameData::getInstance());
    handOverSection(save, "upgrades", BQGameUpgrades::getInstance());
    handOverSection(save, "power_ups", BQGamePowerUps::getInstance());
    handOverSection(save, "achievements", BQGameAchievements::getInstance());
    // Only a save that has the notifications hands them over; a damaged section is reported and skipped.
    const Value& notifications = BQUtils::getValue(save, "notifications");
    if (notifications.getType() == Value::Type::MAP) {
        BQNotificationController::getInstance()->loadSaveData(notifications.asValueMap());
    } else if (notifications.getType() != Value::Type::NONE) {
        engine::log("ERROR: BQGameSave::load: \"notifications\" is not a map; skipped");
    }
    handOverSection(save, "difficulty", BQGameDifficulty::getInstance());
    loadFlag(save, "showed_tip_special_weapons", _showedTipSpecialWeapons);
    loadFlag(save, "showed_tip_upgrades", _showedTipUpgrades);
    loadFlag(save, "showed_tip_tower_room", _showedTipTowerRoom);
    loadFlag(save, "showed_tip_hero_room", _showedTipHeroRoom);
    loadFlag(save, "has_rated_game", _hasRatedGame);
    if (isPresent(save, "language")) setLanguage(BQUtils::getValue(save, "language").asInt());
    // A saved mute only ever mutes the sound engine: music switched off in this run stays off.
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    loadFlag(save, "mute_music", _musicMuted);
    if (_musicMuted && !sound->isMusicMuted()) sound->toggleMusicMute();
    loadFlag(save, "mute_fx", _fxMuted);
    if (_fxMuted && !sound->isEffectsMuted()) sound->toggleEffectsMute();
    const Value& cloud = BQUtils::getValue(save, "cloud_save_enabled");
    if (cloud.getType() == Value::Type::BOOLEAN) _cloudSaveEnabled = cloud.asBool();
    _unlockTowerShowed = BQUtils::getValue(save, "unlock_tower_showd").asBool();
    _tutorialViewed = BQUtils::getValue(save, "tutorial_viewed").asBool();
    handOverSection(save, "dizezu", BQGameProgress::getInstance());
    const Value& consent = BQUtils::getValue(save, "user_age_consent");
    if (consent.getType() == Value::Type::MAP) UserAgeConsent::getInstance()->loadSaveData(consent.asValueMap());
    _acceptedPrivacyPolicy = BQUtils::getValue(save, "accepted_privacy_policy").asBool();
    ValueMap loaded = save;
    markUnlockTowerShowed(loaded);
    // The unlocks follow the loaded campaign, even when the progress store was built before it arrived.
    const int last = BQGameCampaign::getInstance()->getLastCompletedCampaignLevel();
    BQGameProgress::getInstance()->refreshLevelRewards(last < 0 ? 0 : last);
}

void BQGameSave::resetSaveData()
{
    _unlockTowerShowed = false;
    _showedTipHeroRoom = false;
    _showedTipTowerRoom = false;
    _showedTipUpgrades = false;
    _showedTipSpecialWeapons = false;
    BQGameHeroes::getInstance()->resetSaveData();
    BQTowerMetagameData::getInstance()->resetSaveData();
    BQGameUpgrades::getInstance()->resetSaveData();
    BQGamePowerUps::getInstance()->resetSaveData();
    BQGameCampaign::getInstance()->resetSaveData();
    BQGameAchievements::getInstance()->resetSaveData();
    BQGameProgress::getInstance()->resetSaveData();
    BQGameDifficulty::getInstance()->resetSaveData();
    BQNotificationController::getInstance()->resetSaveData();
    _saveRequested = true;
    _tutorialViewed = false;
    _cloudSaveEnabled = true;
    save();
}

void BQGameSave::setLanguage(int language)
{
    if (language == _language) return;
    _language = language;
    BQLocalization::clearStrings();
}

void BQGameSave::setMusicMuted(bool muted)
{
    _musicMuted = muted;
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    if (sound->isMusicMuted() != muted) sound->toggleMusicMute();
}

void BQGameSave::setFxMuted(bool muted)
{
    _fxMuted = muted;
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    if (sound->isEffectsMuted() != muted) sound->toggleEffectsMute();
}

void BQGameSave::setHasRatedGame(bool rated)
{
    _hasRatedGame = rated;
    _saveRequested = true;
}

void BQGameSave::markUnlockTowerShowed(ValueMap& save)
{
    if (_unlockTowerShowed || BQGameCampaign::getInstance()->getLevelStatus(kTowerSlotLevel) != BQGameCampaign::kCompleted) {
        return;
    }
    save["unlock_tower_showd"] = Value(true);
    _unlockTowerShowed = true;
}

int BQGameSave::getProfile() const
{
    return getGlobalConfigurationValue("profile").asInt();
}

Value BQGameSave::getGlobalConfigurationValue(const std::string& key) const
{
    const auto it = _globalConfiguration.find(key);
    return it == _globalConfiguration.end() ? Value() : it->second;
}

void BQGameSave::setGlobalConfigurationValue(const std::string& key, const Value& value)
{
    _globalConfiguration[key] = value;
    writeGlobalConfiguration();
}

void BQGameSave::writeGlobalConfiguration()
{
    // Never read back by the game: a failed write loses nothing it uses, and is only logged. The syncs run on
    // the save's writer, so a level's end costs the frame only the serialising.
    if (!_saving) return;
    const std::string path = BQUtils::getWritablePath() + kGlobalConfigurationName + ".plist";
    if (_file.writeFile(path, _globalConfiguration)) watchWrites();
}

int BQGameSave::incrementGlobalCounter(const std::string& key)
{
    const int count = getGlobalConfigurationValue(key).asInt() + 1;
    setGlobalConfigurationValue(key, Value(count));
    return count;
}

void BQGameSave::scheduleAskForRating()
{
    if (_ratingTimerTarget == nullptr) {
        _ratingTimerTarget = engine::Node::create();
        _ratingTimerTarget->retain();
    }
    const float interval = static_cast<float>(BQGameRemoteConfig::getInstance()->getRatingIntervalSeconds());
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float) {
            _askForRatingPending = true;
            engine::Director::getInstance()->getScheduler()->unschedule(kRatingTimerKey, _ratingTimerTarget);
        },
        _ratingTimerTarget, interval, false, kRatingTimerKey);
}
