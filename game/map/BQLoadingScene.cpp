#include "game/map/BQLoadingScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameProgress.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kLevelList = "gameScene.common.assets.plist";
constexpr float kStepDelay = 0.01f;

constexpr int kPitLordUpgrade = 14;
// The second reinforcement group: the first of these whose upgrade is active, else the basic goonies.
struct Reinforcement {
    int upgrade;
    const char* group;
};
const Reinforcement kReinforcements[] = {
    {13, "reinforcement_flaming_trident"},
    {11, "reinforcement_hellion_trident"},
    {10, "reinforcement_demon_guard"},
    {9, "reinforcement_improved_goonie"},
};
const char* const kBasicReinforcement = "reinforcement_demon_goonie";

// By game mode: campaign, heroic, iron.
const char* const kEndGameGroups[] = {"end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"};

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

bool BQLoadingScene::init(int origin, int target, const ValueMap& params)
{
    if (!engine::Scene::init()) return false;
    BQUtils::setCrashReportValue("scene", "loading");
    _origin = origin;
    _target = target;
    _params = params;
    start();
    return true;
}

Value BQLoadingScene::makeLoadEntry(const std::string& plist, const std::string& assetKey,
                                    const ValueVector& vectorKeys, const std::string& groupKey,
                                    const std::string& group)
{
    return Value(ValueMap{{"plist", Value(plist)},
                          {"asset_key", Value(assetKey)},
                          {"vector_keys", Value(vectorKeys)},
                          {"group_key", Value(groupKey)},
                          {"group", Value(group)}});
}

void BQLoadingScene::after(void (BQLoadingScene::*step)())
{
    runAction(BQUtils::delayedCallback([this, step] { (this->*step)(); }, kStepDelay));
}

// Nothing is unloaded yet: every road starts where nothing was loaded before.
void BQLoadingScene::start()
{
    if (_origin != kNone) engine::log("BQLoadingScene: unloading the groups of scene kind %d is not done", _origin);
    beginLoading();
}

void BQLoadingScene::beginLoading()
{
    clearLoadQueue();
    if (_target == kLevel) queueLevelAssets();
    after(&BQLoadingScene::loadNextEntry);
}

void BQLoadingScene::clearLoadQueue()
{
    BQGameResources* resources = BQGameResources::getInstance();
    resources->getLoadQueue().clear();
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
    if (mode < 0 || mode > 2) return;
    BQGameResources::getInstance()->getLoadQueue().push_back(makeLoadEntry(kLevelList, kEndGameGroups[mode], {}, "", ""));
}

void BQLoadingScene::loadNextEntry()
{
    BQGameResources* resources = BQGameResources::getInstance();
    const std::vector<Value>& queue = resources->getLoadQueue();
    const int index = resources->getLoadIndex();
    if (index < 0 || static_cast<size_t>(index) >= queue.size()) {
        onLoadingFinished();
        return;
    }
    // A copy: loading may run code that queues more.
    const ValueMap entry = queue[static_cast<size_t>(index)].asValueMap();
    const std::string plist = BQUtils::getValue(entry, "plist").asString();
    const Value& vectorKeys = BQUtils::getValue(entry, "vector_keys");
    const std::string groupKey = BQUtils::getValue(entry, "group_key").asString();
    const std::string group = BQUtils::getValue(entry, "group").asString();
    if (vectorKeys.getType() == Value::Type::VECTOR && !vectorKeys.asValueVector().empty()) {
        loadGameAssetsKeysFromFile(plist, vectorKeys.asValueVector(), group);
    } else if (!groupKey.empty()) {
        loadGameAssetsGroupFromFile(plist, groupKey, group);
    } else {
        loadGameAssetsFromFile(plist, BQUtils::getValue(entry, "asset_key").asString());
    }
    resources->incrementLoadIndex();
    after(&BQLoadingScene::loadNextEntry);
}

void BQLoadingScene::onLoadingFinished()
{
    if (_target != kLevel) {
        engine::log("BQLoadingScene: no road to scene kind %d yet", _target);
        return;
    }
    BQGameplayScene* scene = BQGameplayScene::create(BQUtils::getValue(_params, "level").asInt(),
                                                     BQUtils::getValue(_params, "openDoor").asBool());
    if (scene == nullptr) {
        engine::log("ERROR: BQLoadingScene: the level could not be made");
        return;
    }
    scene->showCloudLoadOnEnter = _cloudAlertPending;
    scene->showVersionAlertOnEnter = _versionAlertPending;
    engine::Director::getInstance()->replaceScene(scene);
}
