/*
 * Turns "bq_event_unit_death" events into rewards. The dead unit comes as the event's user data
 * and passes the army check, then the base filter and distance check, before rewardKill runs. The
 * skill is manual only, so it is the deaths that drive the payment. The dropped object and the
 * gold are independent of each other: the gold is still scheduled when no object could be made.
 */
#include "game/skills/heroes/BQSkillHeroDinayunPassive.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillHeroDinayunPassive::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    auto* listener = engine::EventListenerCustom::create(
        "bq_event_unit_death", [this](engine::EventCustom* event) { onUnitDeath(static_cast<BQUnit*>(event->getUserData())); });
    if (listener == nullptr) return false;
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

bool BQSkillHeroDinayunPassive::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    // The range is inclusive: at range 100 a unit exactly 100 away still counts.
    return unit->getFloorPosition().distance(_owner->getFloorPosition()) <= static_cast<float>(getRange());
}

void BQSkillHeroDinayunPassive::onUnitDeath(BQUnit* dead)
{
    if (_owner == nullptr || dead == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // kBoth lets deaths of either side through; otherwise the dead unit's own army must match.
    if (army != BQArmy::kBoth && army != dead->getArmyType()) return;
    if (isValidTarget(dead)) rewardKill(dead);
}

void BQSkillHeroDinayunPassive::rewardKill(BQUnit* unit)
{
    BQSkillTrace::recordOn(this, "reward", unit);
    const Value& object = BQUtils::getValue(_settings, "object");
    if (object.getType() == Value::Type::MAP) {
        ValueMap config = object.asValueMap();
        const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
        engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(resolved, "layer").asString());
        // The object is made only when its layer exists, since it would have no parent to be added
        // to; a missing layer and a failed create end in the same log line.
        BQCommonObject* coin = layer != nullptr
                                   ? BQCommonObjectFactory::getInstance()->create(resolved, unit->getHitPosition(), nullptr, nullptr)
                                   : nullptr;
        if (coin != nullptr) layer->addChild(coin);
        else engine::log("ERROR: skill %s: no reward object", getId().c_str());
    }
    const int gold = BQUtils::getValue(_settings, "gold_reward").asInt();
    // The amount is fixed at the moment of the kill, but the scene is looked up when the delay is
    // over, and without a scene nothing is paid.
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this, gold] {
        BQSkillTrace::record(this, "gold");
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addGold(gold);
    }), BQUtils::getValue(_settings, "action_time").asFloat()));
}
