/*
 * Builds one action sequence that runs on the teleport node but acts on the unit, so the jump is
 * driven by time after init() has returned. init() takes the unit out of play and reads the
 * timings, while playEffect() and moveToDestiny() are called from the sequence and read their own
 * settings at that moment. The last steps put the unit back in play, send the end event and remove
 * the node.
 */
#include "game/entities/BQUnitTeleport.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kFade = 0.033f;
constexpr float kDefaultDelayIn = 0.033f;

// The fallback applies when the key has no value at all; a configured empty string is returned as
// it is.
std::string stringOr(const ValueMap& config, const char* key, const char* fallback)
{
    const Value& value = BQUtils::getValue(config, key);
    return value.getType() == Value::Type::NONE ? std::string(fallback) : value.asString();
}

} // namespace

BQUnitTeleport* BQUnitTeleport::create(BQUnit* unit, const ValueMap& config)
{
    auto* made = new (std::nothrow) BQUnitTeleport();
    if (made == nullptr) return nullptr;
    if (!made->init(unit, config)) {
        delete made;
        return nullptr;
    }
    made->autorelease();
    return made;
}

bool BQUnitTeleport::init(BQUnit* unit, ValueMap config)
{
    // Both checks come before deactivate(), so a failed init leaves the unit in play.
    if (unit == nullptr || !BQGameObject::init(std::move(config), Vec2())) return false;
    unit->deactivate(true);
    // Settings are read from _settings because config has been moved from by now.
    const std::string out = stringOr(_settings, "anim_out", "out");
    const std::string in = stringOr(_settings, "anim_in", "in");
    const float delayOut = BQUtils::getValue(_settings, "delay_out").asFloat();
    const float duration = BQUtils::getValue(_settings, "duration").asFloat();
    // A configured delay of 0 is kept; the default stands in for a missing key alone.
    const Value& delayInValue = BQUtils::getValue(_settings, "delay_in");
    const float delayIn = delayInValue.getType() == Value::Type::NONE ? kDefaultDelayIn : delayInValue.asFloat();

    // With delay_out 0.5, duration 1 and the default delay_in, the unit starts fading at 0.5 s, is
    // hidden at 0.533, jumps at 1.533, shows again at 1.566 and is fully visible at 1.599. The
    // names are captured by value because the callbacks outlive init().
    runAction(engine::Sequence::create(
        engine::CallFunc::create([this, unit, out] { playEffect(unit, out); }),
        engine::DelayTime::create(delayOut),
        engine::TargetedAction::create(unit, engine::Sequence::createWithTwoActions(engine::FadeOut::create(kFade),
                                                                                    engine::Hide::create())),
        engine::DelayTime::create(duration),
        engine::CallFunc::create([this, unit] { moveToDestiny(unit); }),
        engine::CallFunc::create([this, unit, in] { playEffect(unit, in); }),
        engine::DelayTime::create(delayIn),
        engine::TargetedAction::create(unit, engine::Sequence::createWithTwoActions(engine::Show::create(),
                                                                                    engine::FadeIn::create(kFade))),
        engine::CallFunc::create([unit] { unit->activate(); }),
        engine::CallFunc::create([unit] {
            engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kEndEvent, unit);
        }),
        engine::RemoveSelf::create(true), nullptr));
    return true;
}

void BQUnitTeleport::playEffect(BQUnit* unit, const std::string& subtype)
{
    const Value& effect = BQUtils::getValue(_settings, "effect");
    if (effect.getType() != Value::Type::MAP) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    ValueMap config = effect.asValueMap();
    ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, 1);
    // Written after resolving, so it replaces any subtype the resolved settings carry.
    resolved["subtype"] = Value(subtype);
    BQCommonObject* shown = BQCommonObjectFactory::getInstance()->create(
        resolved, unit->getPosition() + unit->getFootPosition(), nullptr, nullptr);
    if (shown == nullptr) return;
    shown->setAnchorPoint(unit->getAnchorPoint());
    shown->setScale(unit->getModifierEffectScale());
    scene->addToEntities(shown, 0);
}

void BQUnitTeleport::moveToDestiny(BQUnit* unit)
{
    const Value& destiny = BQUtils::getValue(_settings, "destiny");
    if (destiny.getType() == Value::Type::MAP) {
        const Vec2 point = BQUtils::getVec2(destiny.asValueMap());
        // The move target goes along with the position; otherwise a unit that is no path walker
        // would plan a walk back to its old target.
        unit->setMoveTarget(point);
        unit->setPosition(point);
        if (unit->getWalkType() == BQUnit::kPathWalker) unit->setReturnToPathPending(true);
        return;
    }
    if (unit->getWalkType() != BQUnit::kPathWalker) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    bqDataPath place = unit->getDataPath(false, 0);
    // Kept before advancePathNode() changes the place, for the arrival callback.
    const int from = place.nodeIndex;
    scene->advancePathNode(place, BQUtils::getValue(_settings, "nodes").asInt());
    unit->setPosition(unit->getPathNodePosition(place.nodeIndex));
    // The unit stands on the reached node but aims for the one after it: landing on node 17, it
    // heads for 18, or stays with 17 if 18 is illegal.
    bqDataPath next = place;
    next.nodeIndex = place.nodeIndex + 1;
    // A walker on a secondary path keeps walking it.
    if (scene->isPathNodeIllegal(next.pathIndex, next.nodeIndex, true)) next.nodeIndex = place.nodeIndex;
    unit->setPositionwithData(next);
    if (_onArrival) _onArrival(unit, from, place.nodeIndex);
}
