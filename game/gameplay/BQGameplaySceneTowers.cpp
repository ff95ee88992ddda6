// BQGameplayScene: a quick-menu choice made on the tower of a holder without the menu on screen (the level
// runner's tower command), with the checks the menu makes before it hands the choice to the tower.
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQLayerEntities.h"

using engine::Value;
using engine::ValueMap;

bool BQGameplayScene::confirmTowerAction(int holderIndex, const std::string& actionType, const std::string& actionKey)
{
    BQTower* tower = _entities != nullptr ? _entities->getTowerOnHolder(holderIndex) : nullptr;
    if (tower == nullptr || !tower->isOperational()) {
        engine::log("tower %d %s %s: no built tower on that holder", holderIndex, actionType.c_str(), actionKey.c_str());
        return false;
    }
    const ValueMap& quickMenu = BQUtils::getValue(tower->getSettings(), "quickmenu").asValueMap();
    const ValueMap* offer = nullptr;
    for (const Value& item : BQUtils::getValue(quickMenu, "items").asValueVector()) {
        const ValueMap& fields = item.asValueMap();
        if (BQUtils::getValue(fields, "action_type").asString() == actionType &&
            BQUtils::getValue(fields, "action_key").asString() == actionKey &&
            !BQUtils::getValue(fields, "is_blocked").asBool()) {
            offer = &fields;
            break;
        }
    }
    if (offer == nullptr) {
        engine::log("tower %d %s %s: no item of \"%s\" offers it", holderIndex, actionType.c_str(), actionKey.c_str(),
                    tower->getName().c_str());
        return false;
    }
    if (!tower->isQuickMenuActionAvailable(actionType, actionKey)) {
        engine::log("tower %d %s %s: not available now", holderIndex, actionType.c_str(), actionKey.c_str());
        return false;
    }
    // Upgrades a tower sells for another skill keep the merchant's cut as a float: the gold must cover it all.
    const float price = BQUtils::hasValue(*offer, "override_cost")
                            ? static_cast<float>(offer->at("override_cost").asInt())
                            : BQUtils::getValue(tower->getQuickMenuActionInfo(actionType, actionKey), "cost").asFloat();
    if (static_cast<float>(getGold()) < price) {
        engine::log("tower %d %s %s: %g gold short of %g", holderIndex, actionType.c_str(), actionKey.c_str(),
                    static_cast<double>(price - static_cast<float>(getGold())), static_cast<double>(price));
        return false;
    }
    // Copies: the caller's strings may live in the tower's settings, which go when the tower is replaced.
    const std::string type = actionType;
    const std::string key = actionKey;
    tower->onQuickMenuAction(type, key, static_cast<int>(price));
    return true;
}
