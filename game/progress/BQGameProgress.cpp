#include "game/progress/BQGameProgress.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameSave.h"

namespace {

BQGameProgress* s_instance = nullptr;

// Shadow archers, orc dens, rocket riders and infernal acolytes: the towers every new game starts with.
const int kDefaultTowers[] = {0, 1, 2, 3};
constexpr int kFirstHero = 0;

} // namespace

BQGameProgress* BQGameProgress::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameProgress();
    return s_instance;
}

void BQGameProgress::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameProgress::BQGameProgress()
{
    _unlockedTowers.insert(std::begin(kDefaultTowers), std::end(kDefaultTowers));
    _unlockedHeroes.insert(kFirstHero);
}

void BQGameProgress::addGems(int amount)
{
    _gems += amount;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("on_gems_change");
    events->dispatchCustomEvent("refresh_shop_alert");
    BQGameSave::getInstance()->setSaveRequested(true);
}

bool BQGameProgress::isTowerLevelUnlocked(const std::string& towerLevelKey) const
{
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    for (int index : _unlockedTowers) {
        const auto levels = towers->getTowerConfig(index).find("towers");
        if (levels == towers->getTowerConfig(index).end()) continue;
        const engine::ValueVector& keys = levels->second.asValueVector();
        const std::size_t allowed = _maxTowerUnlock < 0 ? keys.size() : static_cast<std::size_t>(_maxTowerUnlock);
        for (std::size_t level = 0; level < keys.size() && level < allowed; ++level) {
            if (keys[level].asString() == towerLevelKey) return true;
        }
    }
    return false;
}

void BQGameProgress::applyLevelReward(const engine::ValueMap& reward)
{
    for (const auto& entry : reward) {
        if (entry.first == "upgrade_points") {
            _upgradePoints += entry.second.asInt();
        } else if (entry.first == "max_tower_unlock") {
            _maxTowerUnlock = entry.second.asInt();
        } else if (entry.first == "unlock_quickmenu_bottom") {
            _quickMenuBottomUnlocked = entry.second.asBool();
        } else if (entry.first == "tower_unlocks") {
            for (const engine::Value& key : entry.second.asValueVector()) {
                const int index = BQTowerMetagameData::getInstance()->getTowerIndex(key.asString());
                if (index < 0) {
                    engine::log("ERROR: BQGameProgress: reward unlocks \"%s\", which is not a tower key",
                                key.asString().c_str());
                    continue;
                }
                _unlockedTowers.insert(index);
            }
        }
    }
}
