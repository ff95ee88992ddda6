/*
 * Stands between two scenes and swaps their assets in small timed steps, so that the picture stays
 * alive. The load queue in the shared resources object is the thread through it: the entries left
 * there by the previous load are unloaded one by one, then the queue is cleared, filled for the
 * target and walked again to load. Each step schedules the next, and the shared index tells where
 * the walk stands. When the queue is done the target scene is made, with fallbacks to the map and
 * the main screen, and replaces this one.
 */
#include "game/map/BQLoadingScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapScene.h"
#include "game/progress/BQGameProgress.h"

#include <memory>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kLevelList = "gameScene.common.assets.plist";
const char* const kMapList = "mapScene.assets.plist";
const char* const kLoadingList = "loadingScene.assets.plist";
// Shorter than a frame at 60 per second, so about one step runs per frame and the progress is
// drawn between entries.
constexpr float kStepDelay = 0.01f;

// Kept out of the table below because its group is loaded in addition to the reinforcement chosen
// there, not instead of it.
constexpr int kPitLordUpgrade = 14;
// The second reinforcement group: the first of these whose upgrade is active, else the basic goonies.
struct Reinforcement {
    int upgrade;
    const char* group;
};
// The order is the priority, since the search stops at the first active upgrade: with 9 and 10
// both active, 10 wins and the demon guard is loaded.
const Reinforcement kReinforcements[] = {
    {13, "reinforcement_flaming_trident"},
    {11, "reinforcement_hellion_trident"},
    {10, "reinforcement_demon_guard"},
    {9, "reinforcement_improved_goonie"},
};
const char* const kBasicReinforcement = "reinforcement_demon_goonie";

// By game mode: campaign, heroic, iron.
const char* const kEndGameGroups[] = {"end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"};

// The map under key, or an empty one.
const ValueMap& mapUnder(const ValueMap& map, const std::string& key)
{
    // Static, so that the reference returned for a missing key stays valid after the call. A found
    // map is returned by reference too and lives only as long as the map passed in.
    static const ValueMap none;
    const Value& found = BQUtils::getValue(map, key);
    return found.getType() == Value::Type::MAP ? found.asValueMap() : none;
}

// Prefetches the groups one queue entry names (members of a group, one member, or a top-level group), read in
// place without a log line for a missing one: its load logs that.
void prefetchGroupsOf(const ValueMap& entry)
{
    // Held to the end of the function because the dictionary and the maps taken from it refer into
    // this list.
    const auto list = readGameAssetsList(BQUtils::getValue(entry, "plist").asString());
    const Value& vectorKeys = BQUtils::getValue(entry, "vector_keys");
    const std::string groupKey = BQUtils::getValue(entry, "group_key").asString();
    const std::string group = BQUtils::getValue(entry, "group").asString();
    const ValueMap& dictionary = group.empty() ? *list : mapUnder(*list, group);
    // The same order of choice as in applyEntry: the key list first, then the single member, then
    // the top-level group. If the two differed, the pictures prefetched would not be those the
    // entry loads.
    if (vectorKeys.getType() == Value::Type::VECTOR && !vectorKeys.asValueVector().empty()) {
        for (const Value& key : vectorKeys.asValueVector()) prefetchGameAssets(mapUnder(dictionary, key.asString()));
    } else if (!groupKey.empty()) {
        prefetchGameAssets(mapUnder(dictionary, groupKey));
    } else {
        // Looked up in the whole list: an asset key names a top-level group, and the entry's
        // "group" plays no part.
        prefetchGameAssets(mapUnder(*list, BQUtils::getValue(entry, "asset_key").asString()));
    }
}

// Loads or unloads what one queue entry names: members of a group, one member, or a top-level group.
void applyEntry(const ValueMap& entry, bool load)
{
    // Loading and unloading read the entry in the same way, so the entry that loaded something is
    // also enough to unload it later.
    const std::string plist = BQUtils::getValue(entry, "plist").asString();
    const Value& vectorKeys = BQUtils::getValue(entry, "vector_keys");
    const std::string groupKey = BQUtils::getValue(entry, "group_key").asString();
    const std::string group = BQUtils::getValue(entry, "group").asString();
    if (vectorKeys.getType() == Value::Type::VECTOR && !vectorKeys.asValueVector().empty()) {
        (load ? loadGameAssetsKeysFromFile : unloadGameAssetsKeysFromFile)(plist, vectorKeys.asValueVector(), group);
    } else if (!groupKey.empty()) {
        (load ? loadGameAssetsGroupFromFile : unloadGameAssetsGroupFromFile)(plist, groupKey, group);
    } else {
        (load ? loadGameAssetsFromFile : unloadGameAssetsFromFile)(plist,
                                                                   BQUtils::getValue(entry, "asset_key").asString());
    }
}

} // namespace

BQLoadingScene* BQLoadingScene::create(int origin, int target, const ValueMap& params)
{
    auto* scene = new (std::nothrow) BQLoadingScene();
    if (scene == nullptr) return nullptr;
    if (!scene->init(origin, target, params)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

BQLoadingScene::BQLoadingScene()
{
    cloudAlertAllowed = true;
}

BQLoadingScene::~BQLoadingScene() = default;

bool BQLoadingScene::init(int origin, int target, const ValueMap& params)
{
    if (!engine::Scene::init()) return false;
    BQUtils::setCrashReportValue("scene", "loading");
    _origin = origin;
    _target = target;
    _params = params;
    // Made before the first step and dropped in onLoadingFinished, so it spans the unloading, the
    // loading and the making of the target scene.
    _assetLists = std::make_unique<BQGameAssetListsKept>();
    if (!BQUtils::getValue(_params, "no_background").asBool()) {
        if (BQUtils::getValue(_params, "custom_background").getType() != Value::Type::NONE) {
            const Value& key = BQUtils::getValue(_params, "custom_background_key");
            // Loaded before the background is built, so that the frames of this group can be
            // found; onLoadingFinished unloads it.
            if (key.getType() != Value::Type::NONE) loadGameAssetsFromFile(kLoadingList, key.asString());
            createCustomBackground();
        } else {
            createDoors();
        }
    }
    // Comes last because with no origin it goes on to fill the queue at once, which needs the
    // target and parameters set above.
    start();
    return true;
}

void BQLoadingScene::createDoors()
{
    BQLoadingLayer::addDoors(this, _topDoor, _bottomDoor,
                             BQUtils::isIPhoneWithSafeArea() ? 210.0f : BQLoadingLayer::kTipPlateY);
    if (_topDoor == nullptr) return;
    const float middle = _topDoor->getContentSize().width * 0.5f;
    // The skull's eyes fill from the bottom up as the queue loads.
    if (engine::Sprite* mask = engine::Sprite::createWithSpriteFrameName("loading_door_skull_eyes_mask.png")) {
        _progressTimer = engine::ProgressTimer::create(mask);
        if (_progressTimer != nullptr) {
            _progressTimer->setType(engine::ProgressTimer::Type::BAR);
            // The bar is anchored at the bottom edge and changes in height only, which makes it
            // grow upwards.
            _progressTimer->setMidpoint(engine::Vec2(0.5f, 0.0f));
            _progressTimer->setBarChangeRate(engine::Vec2(0.0f, 1.0f));
            _progressTimer->setPercentage(0.0f);
            _progressTimer->setPosition(engine::Vec2(middle, 0.0f));
            _topDoor->addChild(_progressTimer);
        }
    }
    // Added after the timer so that it draws over the filling mask.
    if (engine::Sprite* eyes = engine::Sprite::createWithSpriteFrameName("loading_door_skull_eyes_front.png")) {
        eyes->setPosition(engine::Vec2(middle, 0.0f));
        _topDoor->addChild(eyes);
    }
}

void BQLoadingScene::createCustomBackground()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const std::string frame = BQUtils::getValue(_params, "custom_background").asString();
    if (engine::Sprite* background = engine::Sprite::createWithSpriteFrameName(frame)) {
        background->setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f - 150.0f));
        addChild(background);
    }
    if (engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("mainmenu_loadingbar_background.png")) {
        bar->setPosition(engine::Vec2(window.width / 2.0f, 75.0f));
        addChild(bar);
    }
    if (engine::Sprite* fill = engine::Sprite::createWithSpriteFrameName("mainmenu_loadingbar_bar.png")) {
        _progressTimer = engine::ProgressTimer::create(fill);
        if (_progressTimer != nullptr) {
            _progressTimer->setType(engine::ProgressTimer::Type::BAR);
            // Anchored at the left edge and changing in width only, so this bar grows from left to
            // right.
            _progressTimer->setMidpoint(engine::Vec2(0.0f, 0.5f));
            _progressTimer->setBarChangeRate(engine::Vec2(1.0f, 0.0f));
            _progressTimer->setPercentage(0.0f);
            // The same place as the bar's background, which was added earlier and so lies beneath
            // the fill.
            _progressTimer->setPosition(engine::Vec2(window.width / 2.0f, 75.0f));
            addChild(_progressTimer);
        }
    }
}

Value BQLoadingScene::makeLoadEntry(const std::string& plist, const std::string& assetKey,
                                    const ValueVector& vectorKeys, const std::string& groupKey,
                                    const std::string& group)
{
    // The five keys are present in each entry, and the empty ones steer applyEntry: with "common"
    // as asset key and the rest empty, it falls through to the top-level group.
    return Value(ValueMap{{"plist", Value(plist)},
                          {"asset_key", Value(assetKey)},
                          {"vector_keys", Value(vectorKeys)},
                          {"group_key", Value(groupKey)},
                          {"group", Value(group)}});
}

void BQLoadingScene::after(void (BQLoadingScene::*step)())
{
    // The step runs later as an action of this scene, not nested in the caller, so a long queue
    // does not deepen the call stack, and the steps need the scene to be running.
    runAction(BQUtils::delayedCallback([this, step] { (this->*step)(); }, kStepDelay));
}

void BQLoadingScene::start()
{
    // With no previous scene there is nothing to unload, so the queue is filled straight away
    // within init; otherwise even the first unloading waits a step.
    if (_origin == kNone) {
        beginLoading();
    } else {
        after(&BQLoadingScene::beginUnloading);
    }
}

void BQLoadingScene::beginUnloading()
{
    // A finished load leaves the index at the end of the queue. After 20 entries it stands at 20,
    // and without the reset the unloading would take the queue for done and skip them all.
    BQGameResources::getInstance()->resetLoadIndex();
    after(&BQLoadingScene::unloadNextEntry);
}

// One entry of what the previous scene listed in the queue is unloaded per step.
void BQLoadingScene::unloadNextEntry()
{
    BQGameResources* resources = BQGameResources::getInstance();
    const std::vector<Value>& queue = resources->getLoadQueue();
    const int index = resources->getLoadIndex();
    // Animation descriptions are read again from their files by the next scene.
    if (index == 0) BQGameSettings::getInstance()->animationFiles.clear();
    // With 3 entries, indexes 0 to 2 are unloaded and index 3 moves on to loading. An empty queue
    // passes here on its first step.
    if (index < 0 || static_cast<size_t>(index) >= queue.size()) {
        beginLoading();
        return;
    }
    applyEntry(queue[static_cast<size_t>(index)].asValueMap(), false);
    resources->incrementLoadIndex();
    after(&BQLoadingScene::unloadNextEntry);
}

void BQLoadingScene::beginLoading()
{
    // Only now may the old entries go: until here they were the record of what to unload. The new
    // ones stay in the queue after loading and serve the next change in the same way.
    clearLoadQueue();
    if (_target == kLevel) {
        queueLevelAssets();
    } else if (_target == kMap) {
        queueMapAssets();
    }
    // Needs the complete queue, so it follows the filling. A main screen target queues nothing,
    // and the first loading step then finishes at once.
    prefetchQueuedPictures();
    after(&BQLoadingScene::loadNextEntry);
}

void BQLoadingScene::queueMapAssets()
{
    BQGameResources::getInstance()->getLoadQueue().push_back(makeLoadEntry(kMapList, "common", {}, "", ""));
    // One entry per texture group instead of one for all, so that each gets a step of its own and
    // the progress moves between them.
    queueGroupMembers(kMapList, "textures");
}

// The pictures of the whole queue decode on the loader thread while the door shows; each entry in its turn
// then finds its own ready.
void BQLoadingScene::prefetchQueuedPictures()
{
    const std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    for (const Value& entry : queue) {
        if (entry.getType() != Value::Type::MAP) continue;
        prefetchGroupsOf(entry.asValueMap());
    }
}

void BQLoadingScene::queueGroupMembers(const std::string& plist, const std::string& group)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Only the member names are used from this copy of the list; the contents are read again when
    // each entry is applied.
    const ValueMap list = files->getValueMapFromFile(files->fullPathForFilename(plist));
    const Value& members = BQUtils::getValue(list, group);
    if (members.getType() != Value::Type::MAP) return;
    std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    // A group with 8 members adds 8 entries, each with the member's name as group key and the
    // shared group beside it.
    for (const auto& member : members.asValueMap()) queue.push_back(makeLoadEntry(plist, "", {}, member.first, group));
}

void BQLoadingScene::clearLoadQueue()
{
    BQGameResources* resources = BQGameResources::getInstance();
    resources->getLoadQueue().clear();
    // The index means nothing without its queue, so both are reset together; a leftover index
    // would skip the first new entries.
    resources->resetLoadIndex();
}

void BQLoadingScene::queueLevelAssets()
{
    std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    auto queueGroup = [&queue](const std::string& assetKey) {
        queue.push_back(makeLoadEntry(kLevelList, assetKey, {}, "", ""));
    };
    // An empty name would load the whole list's top level instead of one member.
    auto queueMember = [&queue](const std::string& name, const char* group) {
        if (!name.empty()) queue.push_back(makeLoadEntry(kLevelList, "", {}, name, group));
    };

    queueGroup("common");
    // Names are queued as they come, without dropping repeats; the later unloading walks the same
    // entries, so a repeated one is unloaded as often as it was loaded.
    for (const std::string& texture : BQTowerMetagameData::getInstance()->getTexturesToLoad()) {
        queueMember(texture, "races");
    }
    // The hero's race is queued apart, even when a tower already queued it.
    queueMember(BQGameHeroes::getInstance()->getSelectedHeroUnitName(), "races");
    for (const std::string& texture : BQGamePowerUps::getInstance()->getSelectedTextures()) {
        queueMember(texture, "items");
    }
    queueGroup("power_soul_impact");
    queueGroup("power_death_ray_coils");
    // Level 7 asks for the group "level_7". makeTargetScene reads the same parameter, so the
    // assets loaded and the level made agree.
    queueGroup("level_" + std::to_string(BQUtils::getValue(_params, "level").asInt()));
    queueReinforcementAssets();
    queueEndGameAssets();
}

void BQLoadingScene::queueReinforcementAssets()
{
    std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (upgrades->isUpgradeActive(kPitLordUpgrade)) {
        queue.push_back(makeLoadEntry(kLevelList, "reinforcement_pit_lord", {}, "", ""));
    }
    // Stands when no upgrade of the table is active, so exactly one group of this kind is queued.
    const char* group = kBasicReinforcement;
    for (const Reinforcement& reinforcement : kReinforcements) {
        if (upgrades->isUpgradeActive(reinforcement.upgrade)) {
            group = reinforcement.group;
            break;
        }
    }
    queue.push_back(makeLoadEntry(kLevelList, group, {}, "", ""));
}

void BQLoadingScene::queueEndGameAssets()
{
    const int mode = BQGameProgress::getInstance()->getGameMode();
    // The table has three names, for modes 0 to 2; another mode queues no end-game group instead
    // of reading past the table.
    if (mode < 0 || mode > 2) return;
    BQGameResources::getInstance()->getLoadQueue().push_back(makeLoadEntry(kLevelList, kEndGameGroups[mode], {}, "", ""));
}

void BQLoadingScene::loadNextEntry()
{
    BQGameResources* resources = BQGameResources::getInstance();
    const std::vector<Value>& queue = resources->getLoadQueue();
    const int index = resources->getLoadIndex();
    // Checked against the queue's present size in each step, so entries added during loading are
    // still reached.
    if (index < 0 || static_cast<size_t>(index) >= queue.size()) {
        onLoadingFinished();
        return;
    }
    // A copy: loading may run code that queues more.
    const ValueMap entry = queue[static_cast<size_t>(index)].asValueMap();
    {
        // The inner block limits the timing to the loading of this entry; its name joins the list
        // with whichever key the entry uses.
        const engine::TimingTrace::Span span("load_entry", BQUtils::getValue(entry, "plist").asString() + ":" +
                                                               BQUtils::getValue(entry, "asset_key").asString() +
                                                               BQUtils::getValue(entry, "group_key").asString());
        applyEntry(entry, true);
    }
    resources->incrementLoadIndex();
    if (_progressTimer != nullptr) {
        // Counted after the increment, so the last entry gives a full bar: 1 of 3 shows 33, 3 of 3
        // shows 100. The queue holds at least one entry here, so the division is by a positive
        // size.
        const double done = static_cast<double>(resources->getLoadIndex()) / static_cast<double>(queue.size());
        _progressTimer->setPercentage(static_cast<float>(static_cast<int>(done * 100.0)));
    }
    after(&BQLoadingScene::loadNextEntry);
}

void BQLoadingScene::onLoadingFinished()
{
    // Made while the asset lists are still kept, since building a scene may read them; they are
    // released at the end of this function.
    BQScene* scene = makeTargetScene();
    if (scene != nullptr) engine::Director::getInstance()->replaceScene(scene);
    const Value& key = BQUtils::getValue(_params, "custom_background_key");
    if (key.getType() != Value::Type::NONE) unloadGameAssetsFromFile(kLoadingList, key.asString());
    _assetLists.reset();
}

BQScene* BQLoadingScene::makeTargetScene()
{
    BQScene* scene = nullptr;
    // Starts true for a map target and becomes true later when a level cannot be made, so both
    // cases share the map creation below.
    bool toMap = _target == kMap;
    if (_target == kLevel) {
        const engine::TimingTrace::Span span("level_create");
        // A null level is not the end: the map is tried next, and if that fails as well, control
        // falls to the main screen.
        scene = BQGameplayScene::create(BQUtils::getValue(_params, "level").asInt(),
                                        BQUtils::getValue(_params, "openDoor").asBool());
        if (scene == nullptr) {
            engine::log("ERROR: BQLoadingScene: level %d could not be made, the map opens instead",
                        BQUtils::getValue(_params, "level").asInt());
            toMap = true;
        }
    } else if (_target != kMap && _target != kMainScreen) {
        engine::log("ERROR: BQLoadingScene: no scene of kind %d, the main screen opens instead", _target);
    }
    if (toMap && scene == nullptr) {
        scene = BQMapScene::create(BQUtils::getValue(_params, "load_clouds").asBool());
        if (scene == nullptr) engine::log("ERROR: BQLoadingScene: the map could not be made, the main screen opens");
    }
    // Reached with a level or a map; both get the flags in the same way through the common scene
    // type.
    if (scene != nullptr) {
        // The pending alerts go with the scene opened; the main screen drops them.
        scene->showCloudLoadOnEnter = _cloudAlertPending;
        scene->showVersionAlertOnEnter = _versionAlertPending;
        return scene;
    }
    // Three ways lead here: the main screen was the target, the target kind was unknown, or the
    // map could not be made. The result may be null, and the caller checks it before replacing the
    // scene.
    scene = BQMainScreen::create();
    if (scene == nullptr) engine::log("ERROR: BQLoadingScene: the main screen could not be made");
    return scene;
}
