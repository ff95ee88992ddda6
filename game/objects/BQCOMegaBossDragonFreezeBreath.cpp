/*
 * Keeps a breath alive for exactly one pass of its "run" animation and lets a self-renewing tick
 * hand out modifiers meanwhile. Both the animation sequence and the next tick are actions on this
 * object, so the removal at the end of the sequence, with its cleanup, also ends the ticking. Each
 * tick offers towers and units to affectTower and affectUnit, which decide one by one and return
 * whether the modifier was applied.
 */
#include "game/objects/BQCOMegaBossDragonFreezeBreath.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

std::string modifierId(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(BQUtils::getValue(settings, key).asValueMap(), "id").asString();
}

} // namespace

bool BQCOMegaBossDragonFreezeBreath::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // Without its breath animation nothing would ever end the ticks.
    if (BQUtils::getValue(settings, "animations").getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOMegaBossDragonFreezeBreath \"%s\": a breath needs \"animations\"",
                    BQUtils::getValue(settings, "key").asString().c_str());
        // This test reads the parameter and not _settings, since it runs before the base init
        // takes the map over; after the std::move below only _settings may be read.
        return false;
    }
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    initAnimations(_settings.at("animations").asValueMap());
    engine::ActionInterval* run = createAnimate("run");
    if (run == nullptr) {
        engine::log("ERROR: BQCOMegaBossDragonFreezeBreath \"%s\": its \"animations\" hold no \"run\": one tick",
                    getKey().c_str());
    }
    // Without "run" a delay of 0 takes its place, so the removal still comes and the direct tick()
    // below is the only one sure to happen.
    runAction(engine::Sequence::createWithTwoActions(
        run != nullptr ? static_cast<engine::FiniteTimeAction*>(run) : engine::DelayTime::create(0.0f),
        engine::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
    tick();
    return true;
}

void BQCOMegaBossDragonFreezeBreath::tick()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Leaving here also ends the chain, as the next tick is only scheduled at the bottom.
    if (scene == nullptr) return;
    scene->findTowersAndRunMethod(1, kMaxTowers, Vec2(), [this](BQTower* tower) { return affectTower(tower); }, false);
    scene->findUnitsAndRunMethod(1, kMaxUnits, [this](BQUnit* unit) { return affectUnit(unit); }, nullptr);
    // One delayed call per tick, not a repeating action: the 0.033 s count from the end of this
    // pass, so a "run" of 1 s gives about 30 ticks at most.
    runAction(BQUtils::delayedCallback([this] { tick(); }, kTickTime));
}

bool BQCOMegaBossDragonFreezeBreath::affectTower(BQTower* tower)
{
    if (BQUtils::isExcludedByName(BQUtils::getValue(_settings, "excludes_towers_targets"),
                                  BQUtils::getValue(_settings, "include_towers_targets"), tower->getName())) {
        return false;
    }
    // A tower that still carries the modifier is refused, so the ticks do not apply it again and
    // again while the breath lasts.
    if (tower->hasModifier(modifierId(_settings, "modifier_tower"))) return false;
    if (!BQUtils::isInRange(tower->getPosition(), BQUtils::getValue(_settings, "range").asInt(), getPosition())) {
        return false;
    }
    BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_settings, "modifier_tower"), _level,
                                                     false, BQArmy::kNoSource);
    return true;
}

bool BQCOMegaBossDragonFreezeBreath::affectUnit(BQUnit* unit)
{
    if (!unit->isActive() || unit->isDead() || unit->isFlying()) return false;
    // Units are asked whether they accept the modifier, where towers are only checked for already
    // having it.
    if (!unit->acceptsModifier(modifierId(_settings, "modifier_unit"))) return false;
    if (!BQUtils::isInRange(unit->getPosition(), BQUtils::getValue(_settings, "range").asInt(), getPosition())) {
        return false;
    }
    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier_unit"), _level,
                                                     false, BQArmy::kNoSource);
    return true;
}
