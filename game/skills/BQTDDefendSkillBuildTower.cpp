#include "game/skills/BQTDDefendSkillBuildTower.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;

void BQTDDefendSkillBuildTower::start()
{
    BQSkill::start();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // A retained copy: the build takes the tower off the level's list.
    const engine::Vector<BQTower*> towers = scene != nullptr ? scene->getTowers() : engine::Vector<BQTower*>();
    if (!towers.empty()) {
        BQTower* tower = towers.at(0);
        std::vector<std::string> keys;
        const ValueMap& quickMenu = BQUtils::getValue(tower->getSettings(), "quickmenu").asValueMap();
        for (const Value& item : BQUtils::getValue(quickMenu, "items").asValueVector()) {
            if (item.getType() != Value::Type::MAP) continue;
            const ValueMap& fields = item.asValueMap();
            if (BQUtils::getValue(fields, "action_type").asString() == "upgrade_tower") {
                keys.push_back(BQUtils::getValue(fields, "action_key").asString());
            }
        }
        if (!keys.empty()) {
            const std::string key = keys[static_cast<size_t>(BQUtils::randomInt(0, static_cast<int>(keys.size()) - 1))];
            const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->towersSettings, key);
            const int cost = entry.getType() == Value::Type::MAP ? BQUtils::getValue(entry.asValueMap(), "cost").asInt() : 0;
            // The tower charges its price as well, unless the gold is not its business: the gold must cover both,
            // or a build at exactly the cost would leave the player in debt.
            const bool towerCharges = !BQUtils::getValue(tower->getSettings(), "dont_update_gold_on_quickmenu").asBool();
            const int needed = cost + (towerCharges ? kQuickMenuPrice : 0);
            if (scene->getGold() >= needed) {
                BQSkillTrace::record(this, ("build " + key).c_str());
                tower->onQuickMenuAction("upgrade_tower", key, kQuickMenuPrice);
                scene->addGold(-cost);
            }
        }
    }
    finish();
}
