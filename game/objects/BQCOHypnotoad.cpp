/*
 * Runs as a chain that one tap sets off: an opening animation, then hypnotize, a wait as long as
 * the modifier's duration, then vanish. Touch goes off at the tap and is not turned on again here,
 * so the chain runs once.
 */
#include "game/objects/BQCOHypnotoad.h"

#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCharacterScript.h"

#include <climits>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOHypnotoad::~BQCOHypnotoad() = default;

bool BQCOHypnotoad::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    // hypnotize and applyModifierToUnit read this map with at and without a check of their own, so
    // the object is refused without it.
    if (BQUtils::getValue(_settings, "modifier").getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOHypnotoad::init: no \"modifier\" map: no hypnotoad");
        return false;
    }
    BQCharacterScript::showStill(this, "idle");
    return true;
}

void BQCOHypnotoad::onTouch()
{
    setTouchEnabled(false);
    stopAllActions();
    BQCharacterScript(this).animate("toLoop").call([this] { hypnotize(); }).run();
}

void BQCOHypnotoad::hypnotize()
{
    BQCharacterScript::loop(this, "loop");
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->findUnitsAndRunMethod(BQArmy::kBoth, INT_MAX, [this](BQUnit* unit) { return applyModifierToUnit(unit); },
                                     nullptr);
    }
    const float duration = BQUtils::getValue(_settings.at("modifier").asValueMap(), "duration").asFloat();
    // The wait runs beside the loop, which vanish has to stop before "death" plays.
    BQCharacterScript(this).wait(duration).call([this] { vanish(); }).run();
}

bool BQCOHypnotoad::applyModifierToUnit(BQUnit* unit)
{
    // Null is tested first because the other two tests call the unit.
    if (unit == nullptr || unit->isDead() || unit->isHero()) return false;
    BQModifierFactory::getInstance()->applyModifiers(unit, _settings.at("modifier"), 1, false, BQArmy::kNoSource);
    return true;
}

void BQCOHypnotoad::vanish()
{
    stopAllActions();
    BQCharacterScript(this).animate("death").touchAchievement().remove().run();
}
