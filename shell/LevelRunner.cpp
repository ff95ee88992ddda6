#include "shell/LevelRunner.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/InputClock.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/PropertyList.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/platform/linux/AudioDecoder.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQArmy.h"
#include "game/app/BQClock.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/skills/BQSkillUnitAnimationRange.h"
#include "game/map/BQComic.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQListView.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainMenuPrivacyAlert.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapScene.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQGamePause.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQNotificationButton.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQMenuButton.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItemPriceBox.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQMapLayout.h"
#include "game/map/BQUIMapButtonAlert.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIMapHUD.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIMapFlag.h"
#include "game/map/BQUIMapDizezuRewardScreen.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/map/BQUIMapStageBriefingModeButton.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"
#include "game/rooms/heroes/BQUIMapHeroRoomScrollPortrait.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"
#include "game/rooms/towers/BQUIMapTowerEquippedSlot.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"
#include "game/rooms/towers/BQUIMapTowerRoomUnlockController.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoomScrollIcon.h"
#include "game/rooms/upgrades/BQUIMapUpgrades.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/powers/BQPower.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameUpgrades.h"
#include "game/entities/BQBulletTrace.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/progress/BQSaveFile.h"
#include "game/progress/BQSaveFolderLock.h"
#include "game/progress/UserAgeConsent.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillTrace.h"
#include "shell/AppDelegate.h"
#include "shell/BQAdsLinux.h"
#include "shell/BQGameServicesLinux.h"
#include "shell/BQUtilsLinux.h"
#include "shell/LevelWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <time.h>
#include <unistd.h>

static_assert(LevelRunner::kFrameStep == BQGameplayScene::kFixedStep, "one frame, one fixed step");

namespace {

// The wall clock a run reads: this instant plus the game time.
constexpr std::int64_t kWallStartMillis = 1700000000000;
constexpr double kFrameMillis = LevelRunner::kFrameStep * 1000.0;
// Level numbers from here on are proving grounds, outside the campaign's order.
constexpr int kFirstOutsideCampaign = 100;
// How long a run waits, in real time, for the answer to a request the game sent.
constexpr std::chrono::milliseconds kRequestWait{5000};
const char* const kOutcomes[] = {"not_loaded", "running", "victory", "defeat", "no_level"};

// The frame the run is at, which the game's clocks follow; 0 until the level has entered.
std::atomic<int> g_frame{0};
std::atomic<int> g_errorLines{0};
engine::LogForwarder g_previousForwarder = nullptr;

double mainThreadCpuSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

std::int64_t gameMillis()
{
    return std::llround(g_frame.load() * kFrameMillis);
}

// A sound file's length in seconds, as the game's sound plays it on the run's clock; 0 when it cannot be read.
double soundLength(const std::string& path)
{
    engine::experimental::AudioDecoder decoder;
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    if (!decoder.open(full.c_str()) || decoder.getSampleRate() == 0) return 0.0;
    return static_cast<double>(decoder.getTotalFrames()) / decoder.getSampleRate();
}

bool startsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Counts "ERROR: " lines, then hands every line on as before.
void countErrors(const char* line)
{
    if (std::strstr(line, "ERROR: ") != nullptr) g_errorLines.fetch_add(1);
    if (g_previousForwarder != nullptr) g_previousForwarder(line);
}

// Everything a run changes in the process, put back when it ends: the writable folder (a fresh one, so no
// earlier save changes the level, unless the run names its own), game-time clocks (the game's and the sound engine's), the error counter, the trace
// sinks and the platform bridge.
class RunEnvironment {
public:
    RunEnvironment(std::ofstream* trace, const std::string& saveFolder) : _platform(false)
    {
        if (const char* old = std::getenv("BQ7_WRITABLE_DIR")) {
            _hadWritableDir = true;
            _oldWritableDir = old;
        }
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "bq7-run-XXXXXX").string();
        if (error) pattern = "/tmp/bq7-run-XXXXXX";
        if (!saveFolder.empty()) {
            // The game makes it when missing; it is the run's caller's to keep.
            setenv("BQ7_WRITABLE_DIR", saveFolder.c_str(), 1);
        } else if (mkdtemp(pattern.data()) != nullptr) {
            _writableDir = pattern;
            setenv("BQ7_WRITABLE_DIR", _writableDir.c_str(), 1);
            // Removed when the run ends: its saves were synced to the disk for nothing (a sixteenth of a
            // defended level's processor time).
            engine::PropertyList::setUnsyncedFolder(_writableDir);
        } else {
            engine::log("LevelRunner: no fresh writable folder (%s); the run may read an earlier save",
                        std::strerror(errno));
        }

        // A run plays faster than real time with no one to hear it: its sounds go to OpenAL's own null output
        // (unless the caller names a driver) rather than through a probe of every sound system, which loaded
        // some twenty libraries and took a good part of a run's start-up. OpenAL reads it when it first starts.
        _namedAudioDriver = std::getenv("ALSOFT_DRIVERS") != nullptr;
        if (!_namedAudioDriver) setenv("ALSOFT_DRIVERS", "null", 1);
        // Nor does it decode the sound lists ahead, whatever the driver: four threads decoding some 130 files took
        // a third of the start-up's processor time, to spare a first play a delay that the game's clock does not
        // see (sounds last their files' lengths on it).
        BQGameSoundEngine::setDecodingAhead(false);

        g_frame = 0;
        BQClock::getInstance()->setSources([] { return kWallStartMillis + gameMillis(); }, [] { return gameMillis(); });
        engine::experimental::AudioEngine::setClock(
            [] { return static_cast<double>(kWallStartMillis + gameMillis()) / 1000.0; });
        BQGameSoundEngine::setGameClock([] { return static_cast<double>(gameMillis()) / 1000.0; }, &soundLength);
        g_errorLines = 0;
        // The director puts its console's forwarder in place when it is made: made first, the counter wraps
        // it, so the lines logged while the game launches (the first save load and write) count too.
        engine::Director::getInstance();
        g_previousForwarder = engine::getLogForwarder();
        engine::setLogForwarder(&countErrors);
        if (trace != nullptr) {
            BQSkillTrace::setSink([trace](const BQSkillTraceEntry& entry) {
                BQSkillTraceEntry atFrame = entry;
                atFrame.frame = static_cast<unsigned int>(g_frame.load());
                *trace << BQSkillTrace::formatLine(atFrame) << '\n';
            });
            BQCommonObjectTrace::setSink([trace](const BQCommonObjectTraceEntry& entry) {
                BQCommonObjectTraceEntry atFrame = entry;
                atFrame.frame = static_cast<unsigned int>(g_frame.load());
                *trace << BQCommonObjectTrace::formatLine(atFrame) << '\n';
            });
            BQBulletTrace::setSink([trace](const BQBulletTraceEntry& entry) {
                BQBulletTraceEntry atFrame = entry;
                atFrame.frame = static_cast<unsigned int>(g_frame.load());
                *trace << BQBulletTrace::formatLine(atFrame) << '\n';
            });
        }
        _previousBridge = BQPlatformBridge::getInstance();
        BQPlatformBridge::setInstance(&_platform);
        _previousGameServices = BQGameServicesPlatform::getInstance();
        BQGameServicesPlatform::setInstance(&_gameServices);
        _previousAds = BQAdsPlatform::getInstance();
        BQAdsPlatform::setInstance(&_ads);
    }

    ~RunEnvironment()
    {
        BQPlatformBridge::setInstance(_previousBridge);
        BQGameServicesPlatform::setInstance(_previousGameServices);
        BQAdsPlatform::setInstance(_previousAds);
        BQSkillTrace::setSink(nullptr);
        BQCommonObjectTrace::setSink(nullptr);
        BQBulletTrace::setSink(nullptr);
        // Only when nothing replaced the counter meanwhile (the director's end puts its own forwarder back).
        if (engine::getLogForwarder() == &countErrors) engine::setLogForwarder(g_previousForwarder);
        g_previousForwarder = nullptr;
        engine::InputClock::set(nullptr);
        BQClock::getInstance()->setSources(nullptr, nullptr);
        engine::experimental::AudioEngine::setClock(nullptr);
        BQGameSoundEngine::setGameClock(nullptr, nullptr);
        if (!_namedAudioDriver) unsetenv("ALSOFT_DRIVERS");
        BQGameSoundEngine::setDecodingAhead(true);
        if (_hadWritableDir) {
            setenv("BQ7_WRITABLE_DIR", _oldWritableDir.c_str(), 1);
        } else {
            unsetenv("BQ7_WRITABLE_DIR");
        }
        if (!_writableDir.empty()) {
            engine::PropertyList::setUnsyncedFolder(std::string());
            std::error_code error;
            std::filesystem::remove_all(_writableDir, error);
        }
    }

    BQUtilsLinux& platform() { return _platform; }

private:
    BQUtilsLinux _platform;
    BQPlatformBridge* _previousBridge = nullptr;
    BQGameServicesLinux _gameServices;
    BQGameServicesPlatform* _previousGameServices = nullptr;
    BQAdsLinux _ads;
    BQAdsPlatform* _previousAds = nullptr;
    std::string _writableDir;
    bool _hadWritableDir = false;
    std::string _oldWritableDir;
    bool _namedAudioDriver = false;
};

// A campaign level played from a fresh save finds the levels before it in the campaign won (three stars each)
// and what they open waiting, as a player who came that far would: the map the run may go on to then meets
// statuses that agree with each other. The level's own state is left as a fresh save gives it.
void holdEarlierLevelsWon(int level)
{
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    if (level >= kFirstOutsideCampaign || campaign->isDummyLevel(level)) return;
    std::vector<int> earlier;
    for (const BQGameCampaign::Record& record : campaign->getLevels()) {
        if (record.levelIndex == level) break;
        if (record.levelIndex < kFirstOutsideCampaign && !campaign->isDummyLevel(record.levelIndex)) {
            earlier.push_back(record.levelIndex);
        }
    }
    for (int won : earlier) {
        campaign->setLevelStatus(won, BQGameCampaign::kCompleted);
        campaign->setLevelStars(won, 3);
    }
    for (int won : earlier) {
        // The flag's settings come as a copy: held here, so the entry read from them outlives the line.
        const engine::ValueMap flag = campaign->getLevelFlagConfig(won);
        const engine::Value& opened = BQUtils::getValue(flag, "unlock_level");
        if (opened.getType() != engine::Value::Type::VECTOR) continue;
        for (const engine::Value& next : opened.asValueVector()) {
            if (campaign->getLevelStatus(next.asInt()) < BQGameCampaign::kPending) {
                campaign->setLevelStatus(next.asInt(), BQGameCampaign::kPending);
            }
        }
    }
    // Written at once: a run that ends before its level does leaves this save, not the bare one.
    if (!earlier.empty()) {
        BQGameSave::getInstance()->setSaveRequested(true);
        BQGameSave::getInstance()->save();
    }
}

int savedCount(const char* key)
{
    const engine::Value count = BQGameSave::getInstance()->getGlobalConfigurationValue(key);
    return count.getType() == engine::Value::Type::NONE ? 0 : count.asInt();
}

// The null back end for a run that shows and reads no pixel, unless $BQ_RENDERER is "gl".
engine::RenderBackend::Kind renderBackendFor(bool pixelsNeeded)
{
    const char* asked = std::getenv("BQ_RENDERER");
    const bool gl = pixelsNeeded || (asked != nullptr && std::string(asked) == "gl");
    return gl ? engine::RenderBackend::Kind::GL : engine::RenderBackend::Kind::Null;
}

engine::GLViewImpl* viewImpl()
{
    return dynamic_cast<engine::GLViewImpl*>(engine::Director::getInstance()->getOpenGLView());
}

std::string hexHash(std::uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Whether the unit is in a fight: held in melee, or shooting at a target it keeps to with a skill of its own or of a
// unit it carries (a gryphon halts over the soldiers its rider bombs).
bool inFight(BQUnit* unit)
{
    if (unit->isFighting(false)) return true;
    const auto shoots = [](const BQGameObject* object) {
        for (BQSkill* skill : object->getSkills()) {
            const auto* range = dynamic_cast<const BQSkillUnitAnimationRange*>(skill);
            if (range != nullptr && (range->isLocked() || object->getCurrentSkill() == skill)) return true;
        }
        return false;
    };
    if (shoots(unit)) return true;
    for (BQUnit* carried : unit->getUnits()) {
        if (shoots(carried)) return true;
    }
    return false;
}

// Defined with the other report helpers below.
engine::ValueMap runningSceneReport(bool firstLevel);
engine::ValueVector mapFlagsReport(BQMapScene* map);
engine::ValueMap mapViewReport(BQMapScene* map);
engine::ValueMap briefingReport(BQMapScene* map);
engine::ValueVector rewardCardsReport(BQMapScene* map);
engine::ValueMap roomReport(BQMapScene* map);
void collectAlerts(engine::Node* node, engine::ValueVector& alerts);
engine::ValueMap pointReport(engine::Node* node);

} // namespace

struct LevelRunner::Result {
    enum Outcome { NotLoaded, Running, Victory, Defeat, NoLevel };
    Outcome outcome = NotLoaded;
    int endFrame = 0;
    int lives = 0;
    int gold = 0;
    int levelGems = 0;
    int stars = 0;
    int wavesLaunched = 0;
    int wavesTotal = 0;
    int spawned = 0;
    int killed = 0;
    int escaped = 0;
    int removed = 0;
    std::vector<std::uint64_t> hashes;
    // The age the consent service answered during the run; -1 when none came.
    int consentAge = -1;
    engine::ValueMap interface;
    engine::ValueVector levelObjects;
    // Each power of the bar: "key", "state", "cooldown_left" (seconds).
    engine::ValueVector powers;
};

LevelRunner::LevelRunner(Options options) : _options(std::move(options)) {}

LevelRunner::~LevelRunner() = default;

bool LevelRunner::printsByDefault(const char* line)
{
    if (std::strstr(line, "ERROR") != nullptr || std::strstr(line, "WARNING") != nullptr) return true;
    for (const char* prefix : {"E/", "W/", "LevelRunner: ", "bq7: "}) {
        if (startsWith(line, prefix)) return true;
    }
    return false;
}

bool LevelRunner::resolveLevel(const std::string& text, int& level)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && errno == 0 && value >= 0 && value <= 1000000) {
        // A level is there when its data file is: one without it is a bad option, not a level that failed to load.
        const std::string data = "BQ7/Level/" + BQLayerEntities::getLevelDataFileName(static_cast<int>(value));
        if (!engine::FileUtils::getInstance()->isFileExist(data)) {
            engine::log("bq7: bad option \"--level %s\": no level %ld (no file %s)", text.c_str(), value, data.c_str());
            return false;
        }
        level = static_cast<int>(value);
        return true;
    }
    const engine::ValueMap list = engine::FileUtils::getInstance()->getValueMapFromFile("BQ7/Level/levels.plist");
    const auto levels = list.find("levels");
    if (levels != list.end() && levels->second.getType() == engine::Value::Type::VECTOR) {
        for (const engine::Value& entry : levels->second.asValueVector()) {
            if (entry.getType() != engine::Value::Type::MAP) continue;
            const engine::ValueMap& map = entry.asValueMap();
            const auto name = map.find("name");
            const auto number = map.find("number");
            if (name != map.end() && number != map.end() && name->second.asString() == text) {
                level = number->second.asInt();
                return true;
            }
        }
    }
    engine::log("bq7: bad option \"--level %s\": no level \"%s\" in the level list", text.c_str(), text.c_str());
    return false;
}

bool LevelRunner::usableSaveFolder(const std::string& folder, std::string& reason)
{
    std::error_code error;
    const std::filesystem::path path(folder);
    std::filesystem::create_directories(path, error);
    if (error) {
        reason = "cannot be made (" + error.message() + ")";
        return false;
    }
    if (!std::filesystem::is_directory(path, error)) {
        reason = "is not a folder";
        return false;
    }
    // Written to as the game will: a file made, then removed.
    std::string probe = (path / ".bq7-probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        reason = std::string("cannot be written (") + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool LevelRunner::prepare()
{
    if (!resolveLevel(_options.level, _level)) return false;
    std::string reason;
    if (!_options.saveFolder.empty() && !usableSaveFolder(_options.saveFolder, reason)) {
        engine::log("bq7: bad option \"--save-dir %s\": the folder %s", _options.saveFolder.c_str(), reason.c_str());
        return false;
    }
    // One game per save folder: held from here to the run's end, so none starts on it meanwhile.
    if (!_options.saveFolder.empty() &&
        BQSaveFolderLock::take(_options.saveFolder, &reason) == BQSaveFolderLock::Result::InUse) {
        engine::log("bq7: bad option \"--save-dir %s\": the folder is %s", _options.saveFolder.c_str(),
                    reason.c_str());
        return false;
    }
    std::string error;
    if (!LevelRunnerScript::load(_options.scriptPath, _commands, error)) {
        engine::log("bq7: bad script: %s", error.c_str());
        return false;
    }
    // Refused now rather than after a whole run.
    std::ofstream report(_options.reportPath, std::ios::app);
    if (!report) {
        engine::log("bq7: cannot write the report to %s", _options.reportPath.c_str());
        return false;
    }
    return true;
}

int LevelRunner::run()
{
    // The save folder's lock, taken by prepare() or by the game, goes with the run.
    struct LockRelease {
        ~LockRelease() { BQSaveFolderLock::release(); }
    } lockRelease;
    if (!prepare()) return kBadInput;
    std::unique_ptr<std::ofstream> trace;
    if (!_options.tracePath.empty()) {
        trace = std::make_unique<std::ofstream>(_options.tracePath, std::ios::trunc);
        if (!*trace) {
            engine::log("bq7: cannot write the trace to %s", _options.tracePath.c_str());
            return kBadInput;
        }
    }

    Result result;
    bool progressRefused = false;
    const int failedWritesBefore = BQSaveFile::failedWrites();
    {
        RunEnvironment environment(trace.get(), _options.saveFolder);
        // No one sees the frames of a run without screenshots: its pictures need sizes, not pixels.
        const bool pixelsNeeded = engine::TextureCache::arePixelsNeeded();
        const bool screenshots = std::any_of(_commands.begin(), _commands.end(), [](const LevelRunnerCommand& command) {
            return command.kind == LevelRunnerCommand::Kind::Screenshot;
        });
        engine::TextureCache::setPixelsNeeded(pixelsNeeded && (screenshots || _options.drawEveryFrame));
        const engine::RenderBackend::Kind backend = engine::RenderBackend::get();
        engine::RenderBackend::set(renderBackendFor(screenshots || _options.drawEveryFrame));
        _trace = trace.get();
        if (_launchHook) _launchHook();
        // Whether the game starts without a save of its own (a fresh folder, or a named one without a save yet).
        const bool freshSave = !std::filesystem::exists(std::filesystem::path(BQUtils::getWritablePath()) /
                                                        BQSaveFile::kMainName);
        AppDelegate::Options appOptions;
        appOptions.headless = true;
        appOptions.width = _options.width;
        appOptions.height = _options.height;
        appOptions.start = _options.start;
        appOptions.level = _level;
        appOptions.gameMode = _options.gameMode;
        appOptions.hero = _options.hero;
        // The progress options and the frame hooks go over the save from the first frame on.
        appOptions.readSaveAtLaunch = true;
        // Straight into a level, the progress goes over the save before the loading scene queues the groups of
        // the equipped items and the upgrades' reinforcements.
        std::optional<bool> progressApplied;
        if (_options.start == AppDelegate::Options::Start::Level) {
            appOptions.overSave = [this, &progressApplied] { progressApplied = applyProgress(); };
        }
        appOptions.hasSeed = true;
        appOptions.seed = _options.seed;
        AppDelegate app(appOptions, environment.platform());
        _app = &app;
        _platform = &environment.platform();
        if (!_options.verbose) {
            // Quiet: the start line is progress, not news.
        } else if (_options.start == AppDelegate::Options::Start::Level) {
            engine::log("LevelRunner: level %d, mode %d, seed %llu, script %s", _level, _options.gameMode,
                        static_cast<unsigned long long>(_options.seed), _options.scriptPath.c_str());
        } else {
            engine::log("LevelRunner: from the %s, mode %d, seed %llu, script %s",
                        _options.start == AppDelegate::Options::Start::Title ? "title" : "map", _options.gameMode,
                        static_cast<unsigned long long>(_options.seed), _options.scriptPath.c_str());
        }

        if (_options.verbose && engine::RenderBackend::isNull()) {
            engine::log("LevelRunner: drawing nothing, through the null render back end (no GL)");
        }
        const bool launched = app.applicationDidFinishLaunching();
        if (launched && freshSave && _options.start == AppDelegate::Options::Start::Level) holdEarlierLevelsWon(_level);
        // Only the launched game knows its upgrades and power-ups: one it lacks is a bad option all the same.
        progressRefused = launched && !(progressApplied ? *progressApplied : applyProgress());
        // Should the launch have put another forwarder in the counter's place: count again, handing each line on.
        if (engine::getLogForwarder() != &countErrors) {
            g_previousForwarder = engine::getLogForwarder();
            engine::setLogForwarder(&countErrors);
        }
        // The launch ties touch input to the frame driver's clock, which this run does not tick.
        engine::InputClock::set([] { return static_cast<long long>(gameMillis()); });
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        auto* leaving = engine::EventListenerCustom::create(engine::Director::EVENT_BEFORE_SET_NEXT_SCENE,
                                                            [this](engine::EventCustom*) { beforeSceneChange(); });
        auto* coming = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_SET_NEXT_SCENE,
                                                           [this](engine::EventCustom*) { afterSceneChange(); });
        events->addEventListenerWithFixedPriority(leaving, 1);
        events->addEventListenerWithFixedPriority(coming, 1);
        const bool entered = launched && !progressRefused && enterFirstScene();
        if (entered) play(result);
        events->removeEventListener(leaving);
        events->removeEventListener(coming);
        if (_watch != nullptr) {
            delete _watch;
            _watch = nullptr;
        }
        if (launched) {
            engine::Director* director = engine::Director::getInstance();
            director->end();
            director->mainLoop();
            engine::ApplicationLinux::applicationWillTerminate();
        }
        // Its threads deliver to the director's scheduler, which the next run replaces.
        engine::network::HttpClient::destroyInstance();
        // The birth date lives with the save, which a fresh save folder does not reset: the next run of this
        // process starts unanswered, as a freshly installed game does.
        UserAgeConsent::destroyInstance();
        // Whether the cloud copy was merged is the run's own: the next run merges again, as a game just started does.
        BQBridgeCloud::destroyInstance();
        _app = nullptr;
        _platform = nullptr;
        _trace = nullptr;
        engine::TextureCache::setPixelsNeeded(pixelsNeeded);
        engine::RenderBackend::set(backend);
    }
    if (progressRefused) return kBadInput;
    if (!writeReport(result)) return kNotLoaded;
    if (result.outcome == Result::NotLoaded) return kNotLoaded;
    // The errors are counted in the report, but a run that lost its progress did not end as scripted.
    const int failedWrites = BQSaveFile::failedWrites() - failedWritesBefore;
    if (failedWrites > 0) {
        engine::log("bq7: %d writes to the save folder failed during the run", failedWrites);
        return kSaveNotWritten;
    }
    return kRanAsScripted;
}

void LevelRunner::beforeSceneChange()
{
    if (auto* map = dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene())) {
        engine::ValueMap briefing = briefingReport(map);
        if (!briefing.empty()) _briefing = std::move(briefing);
    }
    if (_watch == nullptr) return;
    _leftLevel = std::make_unique<Result>();
    finishResult(*_leftLevel);
    // Holding the scene past the director's release would free it after the next scene entered.
    delete _watch;
    _watch = nullptr;
}

void LevelRunner::afterSceneChange()
{
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    const char* kind = "other";
    int level = -1;
    auto* gameplay = dynamic_cast<BQGameplayScene*>(scene);
    if (gameplay != nullptr) {
        kind = "level";
        level = gameplay->getLevel();
    } else if (dynamic_cast<BQLoadingScene*>(scene) != nullptr) {
        kind = "loading";
    } else if (dynamic_cast<BQMapScene*>(scene) != nullptr) {
        kind = "map";
    } else if (dynamic_cast<BQMainScreen*>(scene) != nullptr) {
        kind = "title";
    }
    engine::ValueMap change{{"frame", engine::Value(_frame)}, {"kind", engine::Value(kind)},
                            {"level", engine::Value(level)}};
    if (_options.verbose) {
        engine::log("LevelRunner: frame %d: %s scene%s", _frame, kind,
                    level >= 0 ? (" of level " + std::to_string(level)).c_str() : "");
    }
    engine::TimingTrace::mark("scene_entered", kind);
    // The first level's load: from the end of the first frame of the loading scene on its road (the door
    // drawn) to the level entering.
    if (gameplay == nullptr && dynamic_cast<BQLoadingScene*>(scene) != nullptr) _loadingEntered = true;
    if (gameplay != nullptr && _loadMillis < 0 && _loadingSince != std::chrono::steady_clock::time_point()) {
        _loadMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _loadingSince)
                          .count();
    }
    if (gameplay != nullptr) {
        watchLevel(gameplay);
        change["state_hash"] = engine::Value(hexHash(_watch->stateHash()));
    }
    _sceneChanges.emplace_back(std::move(change));
}

void LevelRunner::watchLevel(BQGameplayScene* scene)
{
    _watch = new LevelWatch(scene);
    if (_trace != nullptr) {
        std::ofstream* trace = _trace;
        _watch->setTraceLines([trace](const std::string& line) { *trace << line << '\n'; });
    }
    _victoriesBefore = savedCount("victory_count");
    _leftLevel.reset();
    ++_levelsEntered;
}

bool LevelRunner::enterFirstScene()
{
    engine::Director* director = engine::Director::getInstance();
    const bool level = _options.start == AppDelegate::Options::Start::Level;
    for (int frame = 0;; ++frame) {
        if (level ? _watch != nullptr : director->getRunningScene() != nullptr) break;
        if (frame == kLoadingFrameLimit) {
            engine::log("LevelRunner: the %s did not enter within %d frames", level ? "level" : "first scene",
                        kLoadingFrameLimit);
            return false;
        }
        stepFrame(director->hasPendingScene());
    }
    if (level && (_watch->getScene()->getEntitiesLayer() == nullptr ||
                  !_watch->getScene()->getEntitiesLayer()->isLevelLoaded())) {
        engine::log("LevelRunner: level %d did not load", _level);
        return false;
    }
    return true;
}

void LevelRunner::play(Result& result)
{
    engine::Director* director = engine::Director::getInstance();
    auto* screenshots = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [this](engine::EventCustom*) {
        engine::GLViewImpl* view = viewImpl();
        for (const std::string& path : _pendingScreenshots) {
            if (view != nullptr && view->saveScreenshot(path)) {
                engine::log("LevelRunner: frame %d: screenshot %s", g_frame.load(), path.c_str());
            } else {
                engine::log("ERROR: LevelRunner: frame %d: no screenshot written to %s", g_frame.load(), path.c_str());
            }
        }
        _pendingScreenshots.clear();
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(screenshots, 1);

    const auto started = std::chrono::steady_clock::now();
    const double cpuStarted = mainThreadCpuSeconds();
    _framesDrawn = 0;
    int frame = 0;
    int endFrame = -1;
    // The level whose end armed the end frame (counted as _levelsEntered): a later level re-arms it at its own end.
    int endArmedBy = 0;
    for (;; ++frame) {
        g_frame = frame;
        _frame = frame;
        if (frame % kHashInterval == 0 && _watch != nullptr) result.hashes.push_back(_watch->stateHash());
        // Script lines left after the end (taps on the end menu, the map's flags) are still applied.
        if ((endFrame >= 0 && frame >= endFrame && _nextCommand >= _commands.size()) || frame >= _options.maxFrames) {
            break;
        }
        if (_frameHook) _frameHook(frame, _watch != nullptr ? _watch->getScene() : nullptr);
        bool draw = _options.drawEveryFrame || director->hasPendingScene();
        if (!applyCommands(frame, draw)) break;
        stepFrame(draw);
        if (_watch != nullptr) _watch->afterFrame(frame);
        // The game quit (the quit question's OK): the run ends with it, and its report is written.
        if (_platform != nullptr && _platform->isQuitRequested()) {
            engine::log("LevelRunner: frame %d: the game quit", frame);
            ++frame;
            break;
        }
        // A level that came after the one that ended (a restart, or one entered from the map) is followed to its
        // own end.
        if (endFrame >= 0 && _watch != nullptr && endArmedBy != _levelsEntered) endFrame = -1;
        if (endFrame < 0 && _watch != nullptr && _watch->getScene()->isGameOver()) {
            endFrame = frame + 1 + kFramesAfterEnd;
            endArmedBy = _levelsEntered;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpuSeconds = mainThreadCpuSeconds() - cpuStarted;
    result.endFrame = frame;
    if (!_pendingScreenshots.empty()) {
        engine::log("ERROR: LevelRunner: frame %d: the run ended before its screenshot was drawn", frame);
        _pendingScreenshots.clear();
    }
    if (_nextCommand < _commands.size()) {
        engine::log("LevelRunner: %zu script lines after the end frame %d were not applied",
                    _commands.size() - _nextCommand, frame);
    }
    // The speed measured over the level's frames only, not the start-up; the figure on the main thread's own
    // processor time does not depend on what else the machine runs.
    const double gameSeconds = frame * static_cast<double>(kFrameStep);
    if (_options.verbose) {
        engine::log("LevelRunner: %d frames (%d drawn) in %.3f s: %.0f times real time (%.0f on the main thread's "
                    "processor time)",
                    frame, _framesDrawn, seconds, seconds > 0.0 ? gameSeconds / seconds : 0.0,
                    cpuSeconds > 0.0 ? gameSeconds / cpuSeconds : 0.0);
    }
    director->getEventDispatcher()->removeEventListener(screenshots);
    if (_watch != nullptr) {
        finishResult(result);
    } else if (_leftLevel != nullptr) {
        std::vector<std::uint64_t> hashes = std::move(result.hashes);
        result = *_leftLevel;
        result.hashes = std::move(hashes);
        result.endFrame = frame;
    } else {
        result.outcome = Result::NoLevel;
    }
    result.consentAge = UserAgeConsent::getInstance()->getServerConsentAge();
    result.interface["running_scene"] = engine::Value(runningSceneReport(_levelsEntered <= 1));
    engine::ValueVector alerts;
    if (director->getRunningScene() != nullptr) collectAlerts(director->getRunningScene(), alerts);
    result.interface["alerts"] = engine::Value(std::move(alerts));
    if (auto* title = dynamic_cast<BQMainScreen*>(director->getRunningScene())) {
        result.interface["news_open"] = engine::Value(title->getMenu() != nullptr && title->getMenu()->getNewsView() != nullptr);
    }
    if (auto* map = dynamic_cast<BQMapScene*>(director->getRunningScene())) {
        result.interface["map_flags"] = engine::Value(mapFlagsReport(map));
        result.interface["map_view"] = engine::Value(mapViewReport(map));
        result.interface["reward_cards"] = engine::Value(rewardCardsReport(map));
        engine::ValueMap briefing = briefingReport(map);
        if (!briefing.empty()) _briefing = std::move(briefing);
        engine::ValueMap room = roomReport(map);
        if (!room.empty()) result.interface["room"] = engine::Value(std::move(room));
    }
    if (!_briefing.empty()) result.interface["briefing"] = engine::Value(_briefing);
    delete _watch;
    _watch = nullptr;
}

bool LevelRunner::applyCommands(int frame, bool& draw)
{
    while (_nextCommand < _commands.size() && _commands[_nextCommand].frame == frame) {
        const LevelRunnerCommand& command = _commands[_nextCommand];
        ++_nextCommand;
        if (command.kind == LevelRunnerCommand::Kind::End) return false;
        apply(command);
        // Input through the view and pictures are drawn; the rest changes only the level's state.
        using Kind = LevelRunnerCommand::Kind;
        if (command.kind == Kind::Tap || command.kind == Kind::TapMap || command.kind == Kind::Cast ||
            command.kind == Kind::Down || command.kind == Kind::Move ||
            command.kind == Kind::Up || command.kind == Kind::Cancel || command.kind == Kind::Back ||
            command.kind == Kind::Screenshot) {
            draw = true;
        }
    }
    return true;
}

bool LevelRunner::needsLevel(const LevelRunnerCommand& command) const
{
    using Kind = LevelRunnerCommand::Kind;
    switch (command.kind) {
    case Kind::CallWave:
    case Kind::AreaDamage:
    case Kind::Pause:
    case Kind::Resume:
    case Kind::Modifier:
    case Kind::Report:
    case Kind::Tower:
    case Kind::TapMap:
    case Kind::Cast:
        break;
    default:
        return false;
    }
    if (_watch != nullptr) return false;
    engine::log("LevelRunner: frame %d: line %d: %s needs a running level", g_frame.load(), command.line,
                LevelRunnerScript::name(command.kind));
    return true;
}

void LevelRunner::apply(const LevelRunnerCommand& command)
{
    using Kind = LevelRunnerCommand::Kind;
    if (needsLevel(command)) return;
    BQGameplayScene* scene = _watch != nullptr ? _watch->getScene() : nullptr;
    switch (command.kind) {
    case Kind::Tap:
        tap(command.args[0], command.args[1]);
        break;
    case Kind::TapMap: {
        // A map point where the camera shows it now; the scene's origin is the screen's.
        const engine::Vec2 point = scene->convertMapToWorld(engine::Vec2(command.args[0], command.args[1]));
        tap(point.x, point.y);
        break;
    }
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
    case Kind::Cancel:
        touch(command.kind, command.args[0], command.args[1]);
        break;
    case Kind::Cast:
        cast(scene, command);
        break;
    case Kind::CallWave:
        callWave();
        break;
    case Kind::AreaDamage: {
        const int damage = static_cast<int>(command.args[3]);
        // Physical damage to every enemy in range, flying ones included, as a tower's shot would do.
        scene->doAreaDamage(engine::Vec2(command.args[0], command.args[1]), static_cast<int>(command.args[2]), damage,
                            damage, 0, 0, false, engine::Value(), -1, 0, nullptr, true, nullptr, 0);
        break;
    }
    case Kind::Pause:
        scene->pauseGame(false, true);
        break;
    case Kind::Resume:
        scene->resumeGame(false);
        break;
    case Kind::Back:
        if (engine::GLViewImpl* view = viewImpl()) {
            view->handleBackKey(true);
            view->handleBackKey(false);
        }
        break;
    case Kind::Background:
        _app->applicationDidEnterBackground();
        break;
    case Kind::Foreground:
        _app->applicationWillEnterForeground();
        break;
    case Kind::Screenshot:
        _pendingScreenshots.push_back(command.path);
        break;
    case Kind::Modifier:
        applyModifier(command.target, command.path);
        break;
    case Kind::Report:
        recordUnits(g_frame.load());
        break;
    case Kind::Tower:
        if (!scene->confirmTowerAction(static_cast<int>(command.args[0]), command.target, command.path)) {
            engine::log("LevelRunner: frame %d: tower %d %s \"%s\" refused", g_frame.load(),
                        static_cast<int>(command.args[0]), command.target.c_str(), command.path.c_str());
        }
        break;
    case Kind::End:
        break;
    }
}

void LevelRunner::applyModifier(const std::string& target, const std::string& key)
{
    const engine::ValueMap& commons = BQGameSettings::getInstance()->commonsSettings;
    const auto entry = commons.find(key);
    if (entry == commons.end() || entry->second.getType() != engine::Value::Type::MAP) {
        engine::log("LevelRunner: frame %d: modifier: no commons entry \"%s\"", g_frame.load(), key.c_str());
        return;
    }
    BQGameObject* object = findTarget(target);
    if (object == nullptr) return;
    BQModifierFactory::getInstance()->applyModifiers(object, entry->second, 1, false, BQArmy::kNoSource);
}

BQGameObject* LevelRunner::findTarget(const std::string& target) const
{
    BQGameplayScene* scene = _watch->getScene();
    BQGameObject* found = nullptr;
    if (target == "hero") {
        found = scene->getHero();
    } else if (target.compare(0, 7, "figure:") == 0) {
        // A unit of the type on the entities layer, in an army's list or not (a speaker waiting for its scene).
        const std::string type = target.substr(7);
        if (engine::Node* layer = scene->getEntitiesLayer()) {
            for (engine::Node* child : layer->getChildren()) {
                auto* unit = dynamic_cast<BQUnit*>(child);
                if (found == nullptr && unit != nullptr && !unit->isDead() && !unit->isRemoved() &&
                    unit->getName() == type) {
                    found = unit;
                }
            }
        }
    } else {
        const size_t colon = target.find(':');
        const int place = std::atoi(target.c_str() + colon + 1);
        int seen = 0;
        if (target.compare(0, colon, "enemy") == 0) {
            for (BQUnit* unit : scene->getUnits(BQArmy::kEnemy)) {
                if (!unit->isDead() && !unit->isRemoved() && ++seen == place) found = unit;
            }
        } else if (target.compare(0, colon, "ally") == 0) {
            // The living units of the player's side that are neither the hero nor a tower's soldiers (a summoned
            // ally), in the order they joined the level.
            for (BQUnit* unit : scene->getUnits(BQArmy::kPlayer)) {
                if (unit->getTower() == nullptr && !unit->isHero() && !unit->isDead() && !unit->isRemoved() &&
                    ++seen == place) {
                    found = unit;
                }
            }
        } else if (target.compare(0, colon, "soldier") == 0) {
            // The living soldiers of the towers, in the order they joined the level.
            for (BQUnit* unit : scene->getUnits(BQArmy::kPlayer)) {
                if (unit->getTower() != nullptr && !unit->isDead() && !unit->isRemoved() && ++seen == place) {
                    found = unit;
                }
            }
        } else {
            for (BQTower* tower : scene->getTowers()) {
                if (++seen == place) found = tower;
            }
        }
    }
    if (found == nullptr) engine::log("LevelRunner: frame %d: modifier: no %s", g_frame.load(), target.c_str());
    return found;
}

void LevelRunner::recordUnits(int frame)
{
    engine::ValueVector units;
    BQGameplayScene* scene = _watch->getScene();
    BQGameHud* hud = scene->getGUILayer() != nullptr ? scene->getGUILayer()->getHud() : nullptr;
    for (int army : {BQArmy::kPlayer, BQArmy::kEnemy}) {
        for (BQUnit* unit : scene->getUnits(army)) {
            if (unit->isDead() || unit->isRemoved()) continue;
            engine::ValueVector modifiers;
            for (BQModifier* modifier : unit->getModifiers()) modifiers.emplace_back(modifier->getId());
            engine::ValueMap entry{{"type", engine::Value(unit->getName())},
                                   {"army", engine::Value(unit->getArmyType())},
                                   {"health", engine::Value(unit->getHealth())},
                                   {"armor", engine::Value(unit->getArmor())},
                                   {"magic_armor", engine::Value(unit->getMagicArmor())},
                                   {"x", engine::Value(unit->getPosition().x)},
                                   {"y", engine::Value(unit->getPosition().y)},
                                   {"speed_factor", engine::Value(unit->getSpeedFactor())},
                                   {"node", engine::Value(unit->getNodeIndex())},
                                   {"modifiers", engine::Value(modifiers)}};
            // A hero's level, experience and the level of each of its skills: what its progression changes.
            if (unit->isHero()) {
                engine::ValueMap levels;
                for (BQSkill* skill : unit->getSkills()) {
                    // Named as the hero room names them: by id, else by key.
                    const std::string id = skill->getId();
                    levels[id.empty() ? skill->getKey() : id] = engine::Value(skill->getLevel());
                }
                entry["level"] = engine::Value(unit->getLevel());
                entry["xp"] = engine::Value(unit->getExperience());
                entry["skill_levels"] = engine::Value(std::move(levels));
            }
            if (inFight(unit)) entry["fighting"] = engine::Value(true);
            // Which enemy it is: two that come to one place with the same health are told apart.
            if (const int index = _watch->getSpawnIndex(unit); index > 0) entry["spawn_index"] = engine::Value(index);
            // A unit that sits on the heads-up display, with the screen point to tap it.
            if (hud != nullptr && unit->getParent() == hud) {
                entry["on_hud"] = engine::Value(true);
                entry["screen"] = engine::Value(pointReport(unit));
            }
            units.emplace_back(std::move(entry));
        }
    }
    // The towers by the spot they stand on (the holder entry's index), with what they carry.
    engine::ValueVector towers;
    for (BQTower* tower : scene->getTowers()) {
        engine::ValueVector modifiers;
        for (BQModifier* modifier : tower->getModifiers()) modifiers.emplace_back(modifier->getId());
        towers.emplace_back(engine::ValueMap{{"type", engine::Value(tower->getName())},
                                             {"holder", engine::Value(tower->getTag())},
                                             {"modifiers", engine::Value(modifiers)}});
    }
    // Every figure on the entities layer, listed in an army or not (a boss waiting for its scene is not), with
    // the ids of its skills that no script has put to sleep.
    engine::ValueVector awake;
    if (engine::Node* layer = scene->getEntitiesLayer()) {
        for (engine::Node* child : layer->getChildren()) {
            auto* unit = dynamic_cast<BQUnit*>(child);
            if (unit == nullptr || unit->isDead() || unit->isRemoved()) continue;
            engine::ValueVector skills;
            for (BQSkill* skill : unit->getSkills()) {
                if (!skill->isDummy()) skills.emplace_back(skill->getId());
            }
            awake.emplace_back(engine::ValueMap{{"type", engine::Value(unit->getName())},
                                                {"skills", engine::Value(std::move(skills))}});
        }
    }
    // A cutscene slides the display out and covers the interface.
    engine::ValueMap note{{"frame", engine::Value(frame)}, {"units", engine::Value(units)},
                          {"towers", engine::Value(towers)},
                          {"awake_skills", engine::Value(awake)},
                          {"interface_hidden", engine::Value(hud != nullptr && hud->isHiding())},
                          {"cover", engine::Value(scene->getCoverLayer() != nullptr)},
                          {"game_over", engine::Value(scene->isGameOver())},
                          {"gold", engine::Value(scene->getGold())}};
    // The boss bar the interface holds: its name, its value of its maximum, and the bars on the interface.
    BQLayerGUI* gui = scene->getGUILayer();
    if (auto* bar = dynamic_cast<BQHealthBarBoss*>(gui != nullptr ? gui->getHealthBarBoss() : nullptr)) {
        int bars = 0;
        for (engine::Node* child : gui->getChildren()) bars += dynamic_cast<BQHealthBarBoss*>(child) != nullptr ? 1 : 0;
        note["boss_bar"] = engine::Value(engine::ValueMap{
            {"name", engine::Value(bar->getNameLabel() != nullptr ? bar->getNameLabel()->getString() : "")},
            {"value", engine::Value(static_cast<int>(bar->getCurrentValue()))},
            {"max", engine::Value(static_cast<int>(bar->getMaxValue()))},
            {"bars", engine::Value(bars)}});
    }
    _unitReports.emplace_back(std::move(note));
}

bool LevelRunner::applyProgress() const
{
    bool applied = true;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    for (int index : _options.upgrades) {
        upgrades->setUpgradeActive(index, true);
        if (!upgrades->isUpgradeActive(index)) {
            engine::log("bq7: bad option \"--upgrade %d\": no such upgrade", index);
            applied = false;
        }
    }
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    for (const auto& [id, amount] : _options.items) {
        const int index = powerUps->getPowerUpIndex(id);
        if (index == 0 || !powerUps->addPowerUpAmount(index, amount - powerUps->getPowerUpAmount(index))) {
            engine::log("bq7: bad option \"--item %s=%d\": no such power-up", id.c_str(), amount);
            applied = false;
        }
    }
    for (std::size_t slot = 0; slot < _options.equipped.size(); ++slot) {
        const std::string& id = _options.equipped[slot];
        const int index = powerUps->getPowerUpIndex(id);
        if (index == 0) {
            engine::log("bq7: bad option \"--equip %s\": no such power-up", id.c_str());
            applied = false;
            continue;
        }
        // The slot's earlier item leaves it, so the slot holds this one alone.
        for (int earlier = powerUps->getPowerUpAtPosition(static_cast<int>(slot)); earlier != 0 && earlier != index;
             earlier = powerUps->getPowerUpAtPosition(static_cast<int>(slot))) {
            powerUps->setPowerUpSelected(earlier, false, static_cast<int>(slot));
        }
        powerUps->setPowerUpSelected(index, true, static_cast<int>(slot));
    }
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const int hero = heroes->getSelectedHero();
    for (const auto& [key, level] : _options.skills) {
        if (heroes->getSkillLevel(hero, key) < 0) {
            engine::log("bq7: bad option \"--skill %s=%d\": the hero %s has no such skill", key.c_str(), level,
                        BQUtils::getValue(heroes->getHeroConfig(hero), "unit").asString().c_str());
            applied = false;
            continue;
        }
        heroes->setSkillLevel(hero, key, level);
    }
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    for (const auto& [type, slot] : _options.towers) {
        const int index = towers->getTowerIndex(type);
        // Only a tower kind has a build-menu entry; a special such as the ice block is placed by levels.
        if (index < 0 || towers->getTowerConfig(index).empty()) {
            engine::log("bq7: bad option \"--tower %s=%d\": no such tower kind", type.c_str(), slot);
            applied = false;
            continue;
        }
        // The slot's earlier tower leaves it, so the slot holds this one alone.
        const int earlier = towers->getTowerAtPosition(slot);
        if (earlier >= 0 && earlier != index) towers->setTowerSelected(earlier, false, -1);
        towers->setTowerSelected(index, true, slot);
    }
    // Straight into a challenge, its rules come into force as the briefing's play button puts them, over the
    // choice above.
    if (_options.start == AppDelegate::Options::Start::Level) BQUIMapStageBriefing::applyModeRules(_level);
    if (_options.tutorialViewed) BQGameSave::getInstance()->setTutorialViewed(true);
    return applied;
}

void LevelRunner::cast(BQGameplayScene* scene, const LevelRunnerCommand& command)
{
    BQLayerGUI* gui = scene->getGUILayer();
    BQPowerController* powers = gui != nullptr ? gui->getPowerController() : nullptr;
    BQPower* power = powers != nullptr ? powers->getPower(command.target) : nullptr;
    if (power == nullptr || power->getParent() == nullptr) {
        engine::log("LevelRunner: frame %d: cast: no power \"%s\" on the bar", g_frame.load(), command.target.c_str());
        return;
    }
    // The interface layer's points are the screen's design points.
    const engine::Vec2 button = power->getParent()->convertToWorldSpace(power->getPosition());
    tap(button.x, button.y);
    const engine::Vec2 point = scene->convertMapToWorld(engine::Vec2(command.args[0], command.args[1]));
    tap(point.x, point.y);
}

void LevelRunner::tap(float x, float y)
{
    touch(LevelRunnerCommand::Kind::Down, x, y);
    touch(LevelRunnerCommand::Kind::Up, x, y);
}

// Design points (y up) to the frame's pixels (y down), one finger with a stable id.
void LevelRunner::touch(LevelRunnerCommand::Kind phase, float x, float y)
{
    engine::GLViewImpl* view = viewImpl();
    if (view == nullptr) return;
    const engine::Rect& viewport = view->getViewPortRect();
    const float designHeight = view->getDesignResolutionSize().height;
    const intptr_t ids[] = {1};
    const float xs[] = {viewport.origin.x + x * view->getScaleX()};
    const float ys[] = {viewport.origin.y + (designHeight - y) * view->getScaleY()};
    using Kind = LevelRunnerCommand::Kind;
    switch (phase) {
    case Kind::Down:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case Kind::Move:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case Kind::Up:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    case Kind::Cancel:
        view->handleTouchesCancel(1, ids, xs, ys);
        break;
    default:
        break;
    }
}

// What the second tap on a shown wave flag does: the early-call reward, the next wave, every flag dismissed.
bool LevelRunner::callWave()
{
    if (_watch->getScene()->callWaveEarly()) return true;
    engine::log("LevelRunner: frame %d: call_wave refused: no wave flag is active", g_frame.load());
    return false;
}

void LevelRunner::stepFrame(bool draw)
{
    // Frames here come far faster than real time: a request the game sent (the consent age at start-up) is
    // waited for before the next frame, so its answer lands on the same frame in every run; a service that
    // does not answer in time is given up on and the run goes on as with no answer.
    if (!engine::network::HttpClient::awaitNewRequests(kRequestWait)) {
        engine::log("LevelRunner: frame %d: a network request is still unanswered after %lld ms; the run goes on",
                    g_frame.load(), static_cast<long long>(kRequestWait.count()));
    }
    engine::Director* director = engine::Director::getInstance();
    if (draw) {
        director->mainLoop(kFrameStep);
        ++_framesDrawn;
    } else {
        director->stepWithoutDrawing(kFrameStep);
    }
    if (_loadingEntered) {
        _loadingEntered = false;
        _loadingSince = std::chrono::steady_clock::now();
    }
}

void LevelRunner::finishResult(Result& result) const
{
    BQGameplayScene* scene = _watch->getScene();
    if (!scene->isGameOver()) {
        result.outcome = Result::Running;
    } else {
        result.outcome = savedCount("victory_count") > _victoriesBefore ? Result::Victory : Result::Defeat;
    }
    result.lives = _watch->getLives();
    result.gold = _watch->getGold();
    result.levelGems = scene->getLevelGems();
    result.stars = result.outcome == Result::Victory ? scene->getStarsForLives() : 0;
    result.wavesLaunched = _watch->getWavesLaunched();
    result.wavesTotal = _watch->getWavesTotal();
    result.spawned = _watch->getSpawned();
    result.killed = _watch->getKilled();
    result.escaped = _watch->getEscaped();
    result.removed = _watch->getRemoved();
    result.interface = interfaceReport();
    result.levelObjects = _watch->liveLevelObjects();
    BQLayerGUI* gui = scene->getGUILayer();
    if (BQPowerController* powers = gui != nullptr ? gui->getPowerController() : nullptr) {
        for (BQPower* power : powers->getPowers()) {
            result.powers.emplace_back(engine::ValueMap{{"key", engine::Value(power->getPowerKey())},
                                                        {"state", engine::Value(power->getStateName())},
                                                        {"cooldown_left", engine::Value(power->getCooldownLeft())}});
        }
    }
}

namespace {

bool shownInTree(const engine::Node* node)
{
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// The visible tooltips under the node, in drawing order of the tree.
void collectTooltips(engine::Node* node, engine::ValueVector& tooltips)
{
    if (!node->isVisible()) return;
    if (auto* tooltip = dynamic_cast<BQUITooltip*>(node)) {
        engine::ValueMap entry;
        for (const auto& [key, label] : {std::make_pair("title", tooltip->getTitleLabel()),
                                         std::make_pair("main", tooltip->getMainLabel()),
                                         std::make_pair("bottom", tooltip->getBottomLabel())}) {
            if (label != nullptr && shownInTree(label)) entry[key] = engine::Value(label->getString());
        }
        const engine::Vec2 place = tooltip->getParent() != nullptr
                                       ? tooltip->getParent()->convertToWorldSpace(tooltip->getPosition())
                                       : tooltip->getPosition();
        entry["x"] = engine::Value(place.x);
        entry["y"] = engine::Value(place.y);
        entry["arrow"] = engine::Value(tooltip->getArrow() != nullptr);
        tooltips.emplace_back(std::move(entry));
    }
    for (engine::Node* child : node->getChildren()) collectTooltips(child, tooltips);
}

// The open quick menu: its owner (with the index of the holder it stands on, or -1), its place on the screen
// and, for each shown item, its action, ring position, look, price (-1 when no tag shows), levels and the
// screen point of its icon's middle (where a tap chooses it).
engine::ValueMap quickMenuReport(BQGameplayScene* scene)
{
    BQLayerIngameGUI* layer = scene->getIngameGUILayer();
    BQQuickMenu* menu = layer != nullptr ? layer->getQuickMenu() : nullptr;
    BQGameObject* owner = layer != nullptr ? layer->getQuickMenuOwner() : nullptr;
    engine::ValueMap report{{"open", engine::Value(owner != nullptr)}};
    if (menu == nullptr || owner == nullptr) return report;
    report["owner"] = engine::Value(owner->getName());
    int holder = -1;
    BQLayerEntities* entities = scene->getEntitiesLayer();
    const int towers = static_cast<int>(scene->getTowers().size());
    for (int index = 0; entities != nullptr && index < towers && holder < 0; ++index) {
        if (entities->getTowerOnHolder(index) == owner) holder = index;
    }
    report["holder"] = engine::Value(holder);
    const engine::Vec2 place = menu->getParent()->convertToWorldSpace(menu->getPosition());
    report["x"] = engine::Value(place.x);
    report["y"] = engine::Value(place.y);
    engine::ValueVector items;
    for (BQQuickMenuItem* item : menu->getItems()) {
        if (!item->isVisible()) continue;
        const engine::ValueMap& settings = item->getSettings();
        const char* state = item->isBlocked() ? "blocked" : item->isItemEnabled() ? "enabled" : "disabled";
        const engine::Size& icon = item->getIcon()->getContentSize();
        const engine::Vec2 middle = item->getIcon()->convertToWorldSpace(engine::Vec2(icon.width, icon.height) * 0.5f);
        items.emplace_back(engine::ValueMap{
            {"x", engine::Value(middle.x)},
            {"y", engine::Value(middle.y)},
            {"action_type", BQUtils::getValue(settings, "action_type")},
            {"action_key", BQUtils::getValue(settings, "action_key")},
            {"position", engine::Value(item->getPositionIndex())},
            {"state", engine::Value(state)},
            {"confirming", engine::Value(item->isConfirming())},
            {"price", engine::Value(item->getPriceBox()->isVisible() ? item->getPriceBox()->getPrice() : -1)},
            {"bought_levels", engine::Value(item->getBoughtLevels())},
            {"max_level", engine::Value(item->getLevelCap())}});
    }
    report["items"] = engine::Value(std::move(items));
    return report;
}

// Where a tap lands on a button of the end menu, and whether it shows.
engine::ValueMap buttonReport(BQMenuButton* button)
{
    const engine::Size& size = button->getContentSize();
    const engine::Vec2 middle = button->convertToWorldSpace(engine::Vec2(size.width, size.height) * 0.5f);
    return engine::ValueMap{{"x", engine::Value(middle.x)},
                            {"y", engine::Value(middle.y)},
                            {"visible", engine::Value(shownInTree(button))}};
}

// The end menu: its kind, the stars landed on the campaign flag (with their places on the screen), the gem
// counter's text and its buttons.
engine::ValueMap endMenuReport(BQMenuEndGame* menu)
{
    const char* kind = "defeat";
    if (dynamic_cast<BQMenuEndGameCampaign*>(menu) != nullptr) kind = "campaign";
    if (dynamic_cast<BQMenuEndGameHeroic*>(menu) != nullptr) kind = "heroic";
    if (dynamic_cast<BQMenuEndGameIron*>(menu) != nullptr) kind = "iron";
    engine::ValueVector stars;
    bool flag = false;
    if (auto* campaign = dynamic_cast<BQMenuEndGameCampaign*>(menu)) {
        if (BQGameObject* shown = campaign->getFlag()) {
            flag = shownInTree(shown);
            for (engine::Node* child : shown->getChildren()) {
                if (dynamic_cast<BQMenuVictoryStar*>(child) == nullptr) continue;
                const engine::Vec2 place = shown->convertToWorldSpace(child->getPosition());
                stars.emplace_back(engine::ValueMap{{"x", engine::Value(place.x)}, {"y", engine::Value(place.y)}});
            }
        }
    }
    engine::ValueMap report{{"kind", engine::Value(kind)},
                            {"stars", engine::Value(static_cast<int>(stars.size()))},
                            {"star_points", engine::Value(stars)},
                            {"flag", engine::Value(flag)},
                            {"buttons", engine::Value(menu->getRestartButton() != nullptr && menu->getExitButton() != nullptr)}};
    if (menu->getGemCounter() != nullptr) report["gems"] = engine::Value(menu->getGemCounter()->getString());
    if (menu->getRestartButton() != nullptr) report["restart"] = engine::Value(buttonReport(menu->getRestartButton()));
    if (menu->getExitButton() != nullptr) report["exit"] = engine::Value(buttonReport(menu->getExitButton()));
    return report;
}

// The notification buttons, top first: each one's name and the screen point to tap it.
engine::ValueVector notificationButtonsReport()
{
    engine::ValueVector buttons;
    for (BQNotificationButton* button : BQNotificationController::getInstance()->getButtons()) {
        const engine::Size& size = button->getContentSize();
        const engine::Vec2 middle = button->convertToWorldSpace(engine::Vec2(size.width, size.height) * 0.5f);
        buttons.emplace_back(engine::ValueMap{{"name", engine::Value(button->getNotificationName())},
                                              {"x", engine::Value(middle.x)},
                                              {"y", engine::Value(middle.y)}});
    }
    return buttons;
}

// The kind of the notification tooltip open over the level, "none" without one.
const char* notificationTooltipKind(const BQNotificationTooltipBase* tooltip)
{
    if (tooltip == nullptr) return "none";
    if (dynamic_cast<const BQNotificationTooltip*>(tooltip) != nullptr) return "enemy";
    if (dynamic_cast<const BQNotificationTooltipSpecial*>(tooltip) != nullptr) return "special";
    if (dynamic_cast<const BQNotificationTooltipTip1*>(tooltip) != nullptr) return "tip_1";
    if (dynamic_cast<const BQNotificationTooltipTip2*>(tooltip) != nullptr) return "tip_2";
    if (dynamic_cast<const BQNotificationTooltipTip3*>(tooltip) != nullptr) return "tip_3";
    if (dynamic_cast<const BQNotificationTooltipHero*>(tooltip) != nullptr) return "hero";
    return "other";
}

// The open notification tooltip: its kind and the screen point of its OK button.
// A label's box on the screen (left, bottom, right, top) and its text's colour.
engine::ValueMap labelBoxReport(engine::Label* label)
{
    const engine::Size& size = label->getContentSize();
    const engine::Vec2 low = label->convertToWorldSpace(engine::Vec2());
    const engine::Vec2 high = label->convertToWorldSpace(engine::Vec2(size.width, size.height));
    const engine::RGBAByteColor& colour = label->getTextColor();
    return engine::ValueMap{{"text", engine::Value(label->getString())},
                            {"left", engine::Value(std::min(low.x, high.x))},
                            {"bottom", engine::Value(std::min(low.y, high.y))},
                            {"right", engine::Value(std::max(low.x, high.x))},
                            {"top", engine::Value(std::max(low.y, high.y))},
                            {"r", engine::Value(static_cast<int>(colour.r))},
                            {"g", engine::Value(static_cast<int>(colour.g))},
                            {"b", engine::Value(static_cast<int>(colour.b))}};
}

engine::ValueMap notificationTooltipReport(BQNotificationTooltipBase* tooltip)
{
    engine::ValueMap report{{"kind", engine::Value(notificationTooltipKind(tooltip))}};
    // The parchment's own texts, where pictures must leave them free.
    if (BQUITooltip* panel = tooltip != nullptr ? tooltip->getPanel() : nullptr) {
        engine::ValueMap texts;
        for (const auto& [key, label] : {std::make_pair("title", panel->getTitleLabel()),
                                         std::make_pair("main", panel->getMainLabel()),
                                         std::make_pair("bottom", panel->getBottomLabel())}) {
            if (label != nullptr && shownInTree(label) && !label->getString().empty()) {
                texts[key] = engine::Value(labelBoxReport(label));
            }
        }
        report["texts"] = engine::Value(std::move(texts));
    }
    engine::Node* ok = tooltip != nullptr ? tooltip->getOkButton() : nullptr;
    if (ok == nullptr) return report;
    const engine::Size& size = ok->getContentSize();
    const engine::Vec2 middle = ok->convertToWorldSpace(engine::Vec2(size.width, size.height) * 0.5f);
    report["ok_x"] = engine::Value(middle.x);
    report["ok_y"] = engine::Value(middle.y);
    return report;
}

// The scene running when the run ends: the run's first level, a new level (a restart, or one entered from the
// map), the loading scene, the map or the main screen; a level tells its number, lives and whether it is over.
engine::ValueMap runningSceneReport(bool firstLevel)
{
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    const char* kind = "other";
    engine::ValueMap report;
    if (auto* level = dynamic_cast<BQGameplayScene*>(running)) {
        kind = firstLevel ? "level" : "new_level";
        report["level"] = engine::Value(level->getLevel());
        report["lives"] = engine::Value(level->getGUILayer() != nullptr ? level->getGUILayer()->getLives() : 0);
        report["game_over"] = engine::Value(level->isGameOver());
    } else if (dynamic_cast<BQLoadingScene*>(running) != nullptr) {
        kind = "loading";
    } else if (dynamic_cast<BQMapScene*>(running) != nullptr) {
        kind = "map";
    } else if (dynamic_cast<BQMainScreen*>(running) != nullptr) {
        kind = "main_screen";
    }
    report["kind"] = engine::Value(kind);
    return report;
}

// The map's flags: each one's level, its level's status and stars, whether it shows and the screen point to tap
// it.
// A box on the screen: its lower-left corner and size.
engine::ValueMap boxReport(const engine::Rect& box)
{
    return engine::ValueMap{{"x", engine::Value(box.getMinX())},
                            {"y", engine::Value(box.getMinY())},
                            {"width", engine::Value(box.size.width)},
                            {"height", engine::Value(box.size.height)}};
}

engine::ValueVector mapFlagsReport(BQMapScene* map)
{
    engine::ValueVector flags;
    BQMapFlagsLayer* layer = map->getFlagsLayer();
    if (layer == nullptr) return flags;
    for (BQUIMapFlag* flag : layer->getFlags()) {
        const int level = flag->getLevelIndex();
        const engine::Size& size = flag->getContentSize();
        const engine::Vec2 middle = flag->convertToWorldSpace(engine::Vec2(size.width, size.height) * 0.5f);
        engine::ValueMap entry{{"level", engine::Value(level)},
                               {"status", engine::Value(BQGameCampaign::getInstance()->getLevelStatus(level))},
                               {"stars", engine::Value(BQGameCampaign::getInstance()->getLevelStars(level))},
                               {"visible", engine::Value(shownInTree(flag))},
                               {"x", engine::Value(middle.x)},
                               {"y", engine::Value(middle.y)},
                               {"box", engine::Value(boxReport(BQMapLayout::screenBox(flag, true)))}};
        flags.emplace_back(std::move(entry));
    }
    return flags;
}

// The camera over the map (its zoom and place) and whether an alert, such as the quit question, is open.
engine::ValueMap mapViewReport(BQMapScene* map)
{
    engine::ValueMap view{{"alert", engine::Value(map->getCurrentAlert() != nullptr)},
                          // Whether the map takes touches, and whether its buttons and heads-up display are in.
                          {"touch_cover", engine::Value(map->getTouchCover() != nullptr)},
                          {"buttons_shown", engine::Value(map->getUILayer()->areButtonsShown())},
                          {"hud_shown", engine::Value(map->getUILayer()->isHudShown())}};
    // Where the buttons and the plate stand once they are in, with a button's title and badge.
    engine::ValueVector boxes;
    for (const BQMapUILayer::InterfacePiece& piece : map->getUILayer()->getInterfacePieces()) {
        const auto home = [&piece](const engine::Node* node) {
            engine::Rect box = BQMapLayout::screenBox(node, false);
            box.origin = box.origin - piece.slide;
            return engine::Value(boxReport(box));
        };
        engine::ValueMap entry{{"name", engine::Value(piece.name)}, {"box", home(piece.node)}};
        if (auto* button = dynamic_cast<engine::ui::Button*>(piece.node)) {
            if (button->getTitleRenderer() != nullptr) entry["title"] = home(button->getTitleRenderer());
        }
        for (const engine::Node* child : piece.node->getChildren()) {
            if (dynamic_cast<const BQUIMapButtonAlert*>(child) == nullptr) continue;
            entry["badge"] = home(child);
            entry["badge_visible"] = engine::Value(child->isVisible());
        }
        boxes.emplace_back(std::move(entry));
    }
    view["interface_boxes"] = engine::Value(std::move(boxes));
    if (PanZoomLayer* camera = map->getPanZoomLayer()) {
        view["scale"] = engine::Value(camera->getScaleX());
        view["x"] = engine::Value(camera->getPositionX());
        view["y"] = engine::Value(camera->getPositionY());
    }
    return view;
}

// The middle of a node on the screen, and whether it shows.
engine::ValueMap pointReport(engine::Node* node)
{
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 middle = node->convertToWorldSpace(engine::Vec2(size.width, size.height) * 0.5f);
    return engine::ValueMap{{"x", engine::Value(middle.x)},
                            {"y", engine::Value(middle.y)},
                            {"visible", engine::Value(shownInTree(node))}};
}

// The items of an open drop-down list that its window shows (the others are clipped and take no tap), top first:
// title and screen point each.
engine::ValueVector listItemsReport(BQListView* list)
{
    const engine::Vec2 low = list->convertToWorldSpace(engine::Vec2(0.0f, 0.0f));
    const engine::Vec2 high =
        list->convertToWorldSpace(engine::Vec2(list->getContentSize().width, list->getContentSize().height));
    engine::ValueVector items;
    for (engine::Node* child : list->getItems()) {
        auto* item = dynamic_cast<engine::ui::Button*>(child);
        if (item == nullptr) continue;
        engine::ValueMap point = pointReport(item);
        const float y = point["y"].asFloat();
        if (y < low.y || y > high.y) continue;
        point["title"] = engine::Value(item->getTitleText());
        items.emplace_back(std::move(point));
    }
    return items;
}

// The cloud-save, version and privacy popups anywhere in the scene, each with its kind, whether it shows and the
// screen points of its buttons (the privacy dialog's open month or year list: its items' titles and points).
void collectAlerts(engine::Node* node, engine::ValueVector& alerts)
{
    if (auto* cloud = dynamic_cast<BQUIMapCloudLoad*>(node)) {
        engine::ValueMap entry{{"kind", engine::Value("cloud_load")}, {"visible", engine::Value(shownInTree(cloud))}};
        if (engine::ui::Button* ok = cloud->getOkButton()) entry["ok"] = engine::Value(pointReport(ok));
        alerts.emplace_back(std::move(entry));
    } else if (auto* version = dynamic_cast<BQUIVersionAlert*>(node)) {
        alerts.emplace_back(engine::ValueMap{{"kind", engine::Value("version")},
                                             {"visible", engine::Value(shownInTree(version))}});
    } else if (auto* privacy = dynamic_cast<BQMainMenuPrivacyAlert*>(node)) {
        engine::ValueMap entry{{"kind", engine::Value("privacy")}, {"visible", engine::Value(shownInTree(privacy))}};
        const std::pair<const char*, engine::ui::Button*> buttons[] = {{"month", privacy->getMonthButton()},
                                                                       {"year", privacy->getYearButton()},
                                                                       {"confirm", privacy->getConfirmButton()}};
        for (const auto& [key, button] : buttons) {
            if (button == nullptr) continue;
            engine::ValueMap point = pointReport(button);
            if (!button->getTitleText().empty()) point["title"] = engine::Value(button->getTitleText());
            entry[key] = engine::Value(std::move(point));
        }
        const std::pair<const char*, BQListView*> lists[] = {{"months", privacy->getMonthList()},
                                                             {"years", privacy->getYearList()}};
        for (const auto& [key, list] : lists) {
            if (list != nullptr && shownInTree(list)) entry[key] = engine::Value(listItemsReport(list));
        }
        alerts.emplace_back(std::move(entry));
    }
    for (engine::Node* child : node->getChildren()) collectAlerts(child, alerts);
}

// The stage briefing open on the map: its level, the game mode and difficulty chosen, the challenge towers shown,
// and the screen points of its buttons; empty when none is open.
// The cards of the open reward screen: what each shows, where, whether it has turned, and its frame's colours.
engine::ValueVector rewardCardsReport(BQMapScene* map)
{
    engine::ValueVector cards;
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        auto* screen = dynamic_cast<BQUIMapDizezuRewardScreen*>(child);
        if (screen == nullptr) continue;
        for (BQUIMapDizezuReward* card : screen->getRewards()) {
            const BQRewardInfo& info = card->getInfo();
            engine::Node* row = card->getParent() != nullptr ? card->getParent() : screen;
            const engine::Vec2 place = row->convertToWorldSpace(card->getPosition());
            // How much the card is drawn at on the screen: a row too wide for it is shrunk.
            const float scale = row->convertToWorldSpace(engine::Vec2(1.0f, 0.0f)).x - row->convertToWorldSpace(engine::Vec2()).x;
            const auto colour = [](const engine::RGBAFloatColor& c) {
                return engine::Value(engine::ValueMap{{"r", engine::Value(static_cast<int>(std::lround(c.r * 255.0f)))},
                                                      {"g", engine::Value(static_cast<int>(std::lround(c.g * 255.0f)))},
                                                      {"b", engine::Value(static_cast<int>(std::lround(c.b * 255.0f)))}});
            };
            cards.emplace_back(engine::ValueMap{{"image", engine::Value(info.image)},
                                                {"title", engine::Value(info.title.text)},
                                                {"subtitle", engine::Value(info.subtitle.text)},
                                                {"x", engine::Value(place.x)},
                                                {"y", engine::Value(place.y)},
                                                {"scale", engine::Value(scale)},
                                                {"turned", engine::Value(card->getRewardImage() != nullptr)},
                                                {"light", colour(info.lightColor)},
                                                {"dark", colour(info.darkColor)},
                                                {"ready_to_close", engine::Value(screen->isReadyToClose())}});
        }
    }
    return cards;
}

engine::ValueMap briefingReport(BQMapScene* map)
{
    BQUIMapStageBriefing* briefing = nullptr;
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* found = dynamic_cast<BQUIMapStageBriefing*>(child)) briefing = found;
    }
    if (briefing == nullptr) return {};
    engine::ValueMap report{{"level", engine::Value(briefing->getLevel())},
                            {"game_mode", engine::Value(BQGameProgress::getInstance()->getGameMode())},
                            {"iron_towers", engine::Value(static_cast<int>(briefing->getIronTowerIcons().size()))},
                            {"playing", engine::Value(briefing->isPlaying())}};
    if (engine::ui::Button* play = briefing->getPlayButton()) report["play"] = engine::Value(pointReport(play));
    if (engine::ui::Button* close = briefing->getCloseButton()) report["close"] = engine::Value(pointReport(close));
    // The level's picture, absent when its frame is missing.
    if (engine::Sprite* picture = briefing->getLevelPicture()) report["picture"] = engine::Value(pointReport(picture));
    if (engine::ui::Button* difficulty = briefing->getDifficultyButton()) {
        engine::ValueMap entry = pointReport(difficulty);
        if (difficulty->getTitleRenderer() != nullptr) entry["title"] = engine::Value(difficulty->getTitleRenderer()->getString());
        report["difficulty"] = engine::Value(std::move(entry));
    }
    engine::ValueVector modes;
    for (int mode = 0; mode < 3; ++mode) {
        BQUIMapStageBriefingModeButton* button = briefing->getModeButton(mode);
        if (button == nullptr) continue;
        engine::ValueMap entry = pointReport(button);
        entry["mode"] = engine::Value(mode);
        entry["locked"] = engine::Value(button->isLocked());
        entry["selected"] = engine::Value(button->getMarker() != nullptr && button->getMarker()->isVisible());
        modes.emplace_back(std::move(entry));
    }
    report["modes"] = engine::Value(std::move(modes));
    return report;
}

// Whether the map shows a help over its room.
bool roomHelpShown(BQMapScene* map)
{
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (dynamic_cast<BQUIHelp*>(child) != nullptr) return true;
    }
    return false;
}

// The screen points of a room list's portraits of one kind, each filled in by `fill`.
template <typename Portrait, typename Fill>
engine::ValueVector roomPortraitReports(engine::ui::ListView* list, Fill fill)
{
    engine::ValueVector portraits;
    if (list == nullptr) return portraits;
    for (engine::ui::Widget* item : list->getItems()) {
        auto* portrait = dynamic_cast<Portrait*>(item);
        if (portrait == nullptr) continue;
        engine::ValueMap entry = pointReport(portrait);
        fill(portrait, entry);
        portraits.emplace_back(std::move(entry));
    }
    return portraits;
}

// A room's buttons under their names (a missing one left out): screen point, whether it takes a tap, title.
template <typename Enabled>
void addRoomButtonReports(engine::ValueMap& report,
                          std::initializer_list<std::pair<const char*, engine::ui::Button*>> buttons, Enabled enabled)
{
    for (const auto& [name, button] : buttons) {
        if (button == nullptr) continue;
        engine::ValueMap entry = pointReport(button);
        entry["enabled"] = engine::Value(enabled(button));
        entry["title"] = engine::Value(button->getTitleText());
        report[name] = engine::Value(std::move(entry));
    }
}

void addRoomButtonReports(engine::ValueMap& report,
                          std::initializer_list<std::pair<const char*, engine::ui::Button*>> buttons)
{
    addRoomButtonReports(report, buttons, [](engine::ui::Button* button) { return button->isEnabled(); });
}

// The hero room open on the map: the hero shown (the list's selected item), the hero taken into battle, the
// free points, whether its help is open, and the screen points of its heroes, skills and buttons.
engine::ValueMap heroRoomReport(BQUIMapHeroRoom* room, BQMapScene* map)
{
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    engine::ValueMap report{{"name", engine::Value("hero_room")},
                            {"selected", engine::Value(heroes->getHeroKey(room->getShownHero()))},
                            {"selected_hero", engine::Value(heroes->getHeroKey(heroes->getSelectedHero()))},
                            {"closing", engine::Value(room->isClosing())}};
    if (engine::Label* points = room->getSkillPointsLabel()) report["skill_points"] = engine::Value(points->getString());
    report["help"] = engine::Value(roomHelpShown(map));
    report["portraits"] = engine::Value(roomPortraitReports<BQUIMapHeroRoomScrollPortrait>(
        room->getHeroList(), [heroes](BQUIMapHeroRoomScrollPortrait* portrait, engine::ValueMap& entry) {
            entry["hero"] = engine::Value(heroes->getHeroKey(portrait->getHeroIndex()));
            entry["locked"] = engine::Value(portrait->getLock() != nullptr);
        }));
    engine::ValueVector skills;
    for (BQUIMapHeroRoomSkillItem* item : room->getSkillItems()) {
        engine::ValueMap entry = pointReport(item);
        entry["key"] = engine::Value(item->getKey());
        entry["level"] = engine::Value(item->getLevel());
        entry["cost"] = engine::Value(item->getCost());
        entry["selected"] = engine::Value(room->getSelectedSkillItem() == item);
        skills.emplace_back(std::move(entry));
    }
    report["skills"] = engine::Value(std::move(skills));
    addRoomButtonReports(report, {{"select", room->getSelectButton()},
                                  {"reset", room->getResetButton()},
                                  {"done", room->getDoneButton()}});
    return report;
}

// The tower room open on the map: the tower shown, equip mode, whether the unlock sequence or the help runs,
// the screen points of its portraits, slots (with their towers and locks) and buttons.
engine::ValueMap towerRoomReport(BQUIMapTowerRoom* room, BQMapScene* map)
{
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    BQUIMapTowerRoomScrollPortrait* shown = room->getSelectedPortrait();
    engine::ValueMap report{{"name", engine::Value("tower_room")},
                            {"selected", engine::Value(shown != nullptr ? store->getTowerKey(shown->getTower()) : "")},
                            {"equip_mode", engine::Value(room->isEquipMode())},
                            {"closing", engine::Value(room->isClosing())}};
    report["help"] = engine::Value(roomHelpShown(map));
    bool unlocking = false;
    for (engine::Node* child : room->getChildren()) {
        unlocking = unlocking || dynamic_cast<BQUIMapTowerRoomUnlockController*>(child) != nullptr;
    }
    report["unlock_sequence"] = engine::Value(unlocking);
    report["portraits"] = engine::Value(roomPortraitReports<BQUIMapTowerRoomScrollPortrait>(
        room->getPortraitList(), [store](BQUIMapTowerRoomScrollPortrait* portrait, engine::ValueMap& entry) {
            entry["tower"] = engine::Value(store->getTowerKey(portrait->getTower()));
            entry["locked"] = engine::Value(portrait->getLockOverlay() != nullptr);
            entry["equipped"] = engine::Value(shownInTree(portrait->getEquippedMark()));
        }));
    engine::ValueVector slots;
    for (BQUIMapTowerEquippedSlot* slot : room->getSlots()) {
        engine::ValueMap entry = pointReport(slot);
        entry["position"] = engine::Value(slot->getSlotPosition());
        entry["tower"] = engine::Value(slot->getTower() >= 0 ? store->getTowerKey(slot->getTower()) : "");
        entry["locked"] = engine::Value(slot->isLocked());
        slots.emplace_back(std::move(entry));
    }
    report["slots"] = engine::Value(std::move(slots));
    addRoomButtonReports(report, {{"action", room->getActionButton()}, {"done", room->getDoneButton()}});
    return report;
}

// The items room open on the map: the item shown, its price, the gems, whether a slot is being chosen, its
// help, and the screen points of its items (with their counts), slots and buttons.
engine::ValueMap itemsRoomReport(BQUIMapSpecialWeaponRoom* room, BQMapScene* map)
{
    BQGamePowerUps* store = BQGamePowerUps::getInstance();
    BQUIMapSpecialWeaponRoomScrollPortrait* shown = room->getSelectedPortrait();
    engine::ValueMap report{{"name", engine::Value("special_weapon_room")},
                            {"selected", engine::Value(shown != nullptr ? store->getPowerUpKey(shown->getPowerUpType()) : "")},
                            {"price", engine::Value(room->getPrice())},
                            {"choosing", engine::Value(room->isChoosingSlot())},
                            {"busy", engine::Value(room->isBusy())},
                            {"closing", engine::Value(room->isClosing())}};
    if (engine::Label* gems = room->getGemsLabel()) report["gems"] = engine::Value(gems->getString());
    if (engine::Label* count = room->getCountLabel()) report["count"] = engine::Value(count->getString());
    report["help"] = engine::Value(roomHelpShown(map));
    report["portraits"] = engine::Value(roomPortraitReports<BQUIMapSpecialWeaponRoomScrollPortrait>(
        room->getItemList(), [store](BQUIMapSpecialWeaponRoomScrollPortrait* portrait, engine::ValueMap& entry) {
            entry["item"] = engine::Value(store->getPowerUpKey(portrait->getPowerUpType()));
            entry["count"] = engine::Value(portrait->getCountLabel() != nullptr && portrait->getCountLabel()->isVisible()
                                               ? portrait->getCountLabel()->getString()
                                               : "");
        }));
    engine::ValueVector slots;
    for (BQUIMapSpecialWeaponEquippedSlot* slot : room->getSlots()) {
        engine::ValueMap entry = pointReport(slot);
        entry["item"] = engine::Value(store->getPowerUpKey(slot->getEquippedItem()));
        if (slot->getCountLabel() != nullptr) entry["count"] = engine::Value(slot->getCountLabel()->getString());
        slots.emplace_back(std::move(entry));
    }
    report["slots"] = engine::Value(std::move(slots));
    addRoomButtonReports(
        report, {{"buy", room->getBuyButton()}, {"equip", room->getEquipButton()}, {"done", room->getDoneButton()}},
        [room](engine::ui::Button* button) {
            return button == room->getEquipButton() ? room->isEquipEnabled() : button->isEnabled();
        });
    return report;
}

// The upgrades screen open on the map: the free points, whether it is busy, its help, and per upgrade its state
// (`bought`, `purchasable` or `locked`), cost, selection and screen point, with its Reset and Done buttons.
engine::ValueMap upgradesRoomReport(BQUIMapUpgrades* screen, BQMapScene* map)
{
    BQGameUpgrades* store = BQGameUpgrades::getInstance();
    engine::ValueMap report{{"name", engine::Value("upgrades_room")},
                            {"busy", engine::Value(screen->isBusy())},
                            {"closing", engine::Value(screen->isClosing())},
                            {"help", engine::Value(roomHelpShown(map))}};
    if (engine::Label* points = screen->getPointsLabel()) report["points"] = engine::Value(points->getString());
    engine::ValueVector items;
    for (BQUIMapUpgradesItem* item : screen->getItems()) {
        engine::ValueMap entry = pointReport(item);
        const bool bought = store->isUpgradeActive(item->getUpgradeIndex());
        entry["upgrade"] = engine::Value(item->getUpgradeType());
        entry["state"] = engine::Value(bought ? "bought" : item->isPurchasable() ? "purchasable" : "locked");
        entry["cost"] = engine::Value(item->getCost());
        entry["selected"] = engine::Value(item->isSelected());
        items.emplace_back(std::move(entry));
    }
    report["items"] = engine::Value(std::move(items));
    addRoomButtonReports(report, {{"reset", screen->getResetButton()}, {"done", screen->getDoneButton()}});
    return report;
}

// The achievements room open on the map: the map's gem counter, the indicators' counts and screen points, and
// per achievement its state (`in_progress`, `claimable` or `collected`), progress text, page and screen point.
engine::ValueMap achievementsRoomReport(BQUIMapAchievementsRoom* room, BQMapScene* map)
{
    BQGameAchievements* store = BQGameAchievements::getInstance();
    engine::ValueMap report{{"name", engine::Value("achievements_room")},
                            {"closing", engine::Value(room->isClosing())},
                            {"right_count", engine::Value(room->getRightCount())},
                            {"left_count", engine::Value(room->getLeftCount())}};
    BQUIMapHUD* hud = map->getUILayer() != nullptr ? map->getUILayer()->getHud() : nullptr;
    if (hud != nullptr && hud->getGemsLabel() != nullptr) report["gems"] = engine::Value(hud->getGemsLabel()->getString());
    engine::ValueVector entries;
    engine::ui::ListView* list = room->getList();
    const ssize_t pages = list != nullptr ? list->getItems().size() : 0;
    for (ssize_t page = 0; page < pages; ++page) {
        for (engine::Node* child : list->getItems().at(page)->getChildren()) {
            auto* icon = dynamic_cast<BQUIMapAchievementsRoomScrollIcon*>(child);
            if (icon == nullptr) continue;
            const int index = icon->getAchievementIndex();
            engine::ValueMap entry = pointReport(icon);
            entry["id"] = engine::Value(store->getId(index));
            entry["page"] = engine::Value(static_cast<int>(page));
            entry["state"] = engine::Value(!store->isEarned(index)            ? "in_progress"
                                           : store->isAwardCollected(index) ? "collected"
                                                                            : "claimable");
            if (icon->getProgressLabel() != nullptr) entry["progress"] = engine::Value(icon->getProgressLabel()->getString());
            entries.emplace_back(std::move(entry));
        }
    }
    report["entries"] = engine::Value(std::move(entries));
    addRoomButtonReports(report, {{"right", room->getRightIndicator()},
                                  {"left", room->getLeftIndicator()},
                                  {"done", room->getDoneButton()}});
    return report;
}

// The room open on the map; empty when none is.
engine::ValueMap roomReport(BQMapScene* map)
{
    if (auto* heroRoom = dynamic_cast<BQUIMapHeroRoom*>(map->getCurrentMenu())) return heroRoomReport(heroRoom, map);
    if (auto* towerRoom = dynamic_cast<BQUIMapTowerRoom*>(map->getCurrentMenu())) return towerRoomReport(towerRoom, map);
    if (auto* items = dynamic_cast<BQUIMapSpecialWeaponRoom*>(map->getCurrentMenu())) return itemsRoomReport(items, map);
    if (auto* upgrades = dynamic_cast<BQUIMapUpgrades*>(map->getCurrentMenu())) return upgradesRoomReport(upgrades, map);
    if (auto* feats = dynamic_cast<BQUIMapAchievementsRoom*>(map->getCurrentMenu())) return achievementsRoomReport(feats, map);
    return {};
}

} // namespace

engine::ValueMap LevelRunner::interfaceReport() const
{
    engine::ValueMap report;
    BQGameplayScene* scene = _watch->getScene();
    BQLayerGUI* gui = scene->getGUILayer();
    if (BQGameHud* hud = gui != nullptr ? gui->getHud() : nullptr) {
        engine::ValueMap texts;
        for (const auto& [key, label] : {std::make_pair("lives", hud->getLivesLabel()),
                                         std::make_pair("gold", hud->getGoldLabel()),
                                         std::make_pair("wave", hud->getWaveLabel())}) {
            if (label != nullptr) texts[key] = engine::Value(label->getString());
        }
        report["hud"] = engine::Value(std::move(texts));
    }
    engine::ValueVector tooltips;
    collectTooltips(scene, tooltips);
    report["tooltips"] = engine::Value(std::move(tooltips));
    report["pause_menu"] = engine::Value(scene->getPauseMenu() != nullptr);
    // Where the pause button is: off the top of the screen while it is slid out.
    if (BQGamePause* button = gui != nullptr ? gui->getPauseButton() : nullptr) {
        report["pause_button"] = engine::Value(pointReport(button));
    }
    report["quick_menu"] = engine::Value(quickMenuReport(scene));
    report["notification_buttons"] = engine::Value(notificationButtonsReport());
    report["notification_tooltip"] = engine::Value(notificationTooltipReport(scene->getNotificationTooltip()));
    report["tutorial_step"] = engine::Value(BQGameTutorial::getInstance()->getStep());
    // The page shown from 1; 0 without a comic.
    auto* comic = dynamic_cast<BQComic*>(scene->getComic());
    report["comic_page"] = engine::Value(comic != nullptr ? comic->getPageIndex() + 1 : 0);
    if (BQHeroPortrait* portrait = gui != nullptr ? gui->getHeroPortrait() : nullptr) {
        report["hero_door_open"] = engine::Value(!portrait->isLocked());
    }
    if (gui != nullptr) {
        for (engine::Node* child : gui->getChildren()) {
            if (auto* menu = dynamic_cast<BQMenuEndGame*>(child)) report["end_menu"] = engine::Value(endMenuReport(menu));
        }
    }
    return report;
}

bool LevelRunner::writeReport(const Result& result) const
{
    engine::ValueVector hashes;
    for (std::uint64_t hash : result.hashes) hashes.emplace_back(hexHash(hash));
    engine::ValueMap report{
        {"outcome", engine::Value(kOutcomes[result.outcome])},
        {"end_frame", engine::Value(result.endFrame)},
        {"lives", engine::Value(result.lives)},
        {"gold", engine::Value(result.gold)},
        {"level_gems", engine::Value(result.levelGems)},
        {"stars", engine::Value(result.stars)},
        {"waves_launched", engine::Value(result.wavesLaunched)},
        {"waves_total", engine::Value(result.wavesTotal)},
        {"enemies_spawned", engine::Value(result.spawned)},
        {"enemies_killed", engine::Value(result.killed)},
        {"enemies_escaped", engine::Value(result.escaped)},
        {"enemies_removed", engine::Value(result.removed)},
        {"hash_interval", engine::Value(kHashInterval)},
        {"state_hashes", engine::Value(hashes)},
        {"errors", engine::Value(g_errorLines.load())},
        {"consent_age", engine::Value(result.consentAge)},
    };
    if (result.outcome != Result::NotLoaded) report["level_objects"] = engine::Value(result.levelObjects);
    if (!result.powers.empty()) report["powers"] = engine::Value(result.powers);
    // The achievements the run moved on, by id.
    engine::ValueMap achievements;
    BQGameAchievements* store = BQGameAchievements::getInstance();
    for (int index = 0; index < BQGameAchievements::kCount; ++index) {
        const int quantity = store->getQuantityCurrent(index);
        if (quantity > 0) achievements[store->getId(index)] = engine::Value(quantity);
    }
    if (!achievements.empty()) report["achievements"] = engine::Value(achievements);
    // Wall-clock time: the one entry that differs between runs of the same seed and script.
    if (_loadMillis >= 0.0) report["load_ms"] = engine::Value(static_cast<int>(std::lround(_loadMillis)));
    if (!_unitReports.empty()) report["unit_reports"] = engine::Value(_unitReports);
    if (!_sceneChanges.empty()) report["scene_changes"] = engine::Value(_sceneChanges);
    if (!result.interface.empty()) report["interface"] = engine::Value(result.interface);
    if (!engine::FileUtils::getInstance()->writeValueMapToFile(report, _options.reportPath)) {
        engine::log("bq7: the report could not be written to %s", _options.reportPath.c_str());
        return false;
    }
    engine::log("LevelRunner: %s at frame %d, report %s", kOutcomes[result.outcome], result.endFrame,
                _options.reportPath.c_str());
    return true;
}
