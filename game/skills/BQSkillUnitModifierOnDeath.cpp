/*
 * Reacts to the owner's death by putting a modifier on units near the place and then playing
 * effects. onDeath records that place and passes it through runLater to performAt, so the delayed
 * action does not read the owner's position again. performAt stores the centre that isValidTarget
 * measures from during the search.
 */
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/skills/BQSkillUnitModifierOnDeath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitModifierOnDeath::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _deathSound = BQUtils::getValue(_settings, "death_sound").asValueMap();
    return true;
}

bool BQSkillUnitModifierOnDeath::onDeath(bool /*byAttack*/)
{
    if (_level <= 0 || _owner == nullptr) return true;
    if (BQUtils::hasValue(_settings, "death_animation") && _ownerUnit != nullptr) {
        _ownerUnit->setDeathAnimationPrefix(BQUtils::getValue(_settings, "death_animation").asString());
    }
    playSounds(_deathSound);
    // The roll comes after the animation and sound, so these play even when it fails. A "chance"
    // of 0.3 passes for rolls below 0.3, and without the key the action always follows.
    if (BQUtils::hasValue(_settings, "chance") &&
        !(BQUtils::getValue(_settings, "chance").asFloat() > BQUtils::random01())) {
        return true;
    }
    const BQDeathPlace place = BQDeathPlace::of(_owner);
    BQDeathPlace::runLater(this, nullptr, [this, place] { performAt(place); },
                           BQUtils::getValue(_settings, "action_time").asFloat());
    return true;
}

void BQSkillUnitModifierOnDeath::execAction()
{
    performAt(BQDeathPlace::of(_owner));
}

// The range is measured from _centre, not from the owner, so the result only has meaning once
// performAt has set it.
bool BQSkillUnitModifierOnDeath::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), _centre, 0.0f,
                                  BQUtils::getValue(_settings, "range").asFloat());
}

void BQSkillUnitModifierOnDeath::performAt(const BQDeathPlace& place)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    _centre = place.position;
    const Value modifier = BQUtils::getValue(_settings, "modifier");
    const int army = BQGameplayScene::getTargetArmy(place.army, _targetArmy);
    // The callback returns true for each unit that passes the filter, even when no modifier is
    // configured.
    scene->findUnitsAndRunMethod(
        army, BQUtils::getValue(_settings, "max_units").asInt(),
        [this, &modifier](BQUnit* unit) {
            if (!isValidTarget(unit)) return false;
            if (modifier.getType() != Value::Type::NONE) {
                BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
                BQSkillTrace::recordOn(this, "affect", unit);
            }
            return true;
        },
        nullptr);
    // The effects do not depend on the search having found a unit.
    if (!BQUtils::hasValue(_settings, "fx")) return;
    const Vec2 position = place.position;
    const bool flipped = place.flipped;
    if (!BQUtils::hasValue(_settings, "delay_fx")) {
        spawnFx(position, flipped);
        return;
    }
    // This delay starts after the action, so "action_time" 0.5 and "delay_fx" 0.3 show the effects
    // 0.8 after the death. Position and flip are captured by value because place is only a
    // reference.
    BQDeathPlace::runLater(this, nullptr, [this, position, flipped] { spawnFx(position, flipped); },
                           BQUtils::getValue(_settings, "delay_fx").asFloat());
}

void BQSkillUnitModifierOnDeath::spawnFx(const Vec2& position, bool flipped)
{
    BQUtils::spawnCommonObjects(BQUtils::getValue(_settings, "fx"), _level, position, flipped);
}
