/*
 * Answers a blow in two steps that the caller must keep in order: tryDodge rolls the chance and
 * clears the owner's skills, then performDodge makes this skill current, starts an animation and
 * returns the blow's factor at once. The second step neither rolls for the dodge nor cancels
 * anything. A counter-attack lands later through a delayed action, and the animation's end
 * finishes the skill.
 */
#include "game/skills/BQSkillUnitAnimationDodge.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

using engine::ValueMap;

bool BQSkillUnitAnimationDodge::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit != nullptr) _ownerUnit->setDodgeSkill(this);
    _counterDamageType = BQUtils::getInt(_settings, "damage_type", 3);
    // Started by the loop it would stay current for good: only a blow starts it.
    setManualOnly();
    return true;
}

void BQSkillUnitAnimationDodge::loadLevelData()
{
    BQSkill::loadLevelData();
    // Kept as the share of damage that still lands, so the setting must be a fraction: 0.7 leaves
    // 0.3, and a blow of 100 deals 30.
    _dodgeDamageFactor = 1.0f - BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "dodge_percent"));
    _chanceAttack = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "chance_attack"));
    _counterDamageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "min_damage"));
    _counterDamageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "max_damage"));
}

bool BQSkillUnitAnimationDodge::tryDodge()
{
    if (_owner == nullptr) return false;
    if (BQUtils::random01() >= _chance) return false;
    // Asked before anything is cancelled, so a refusal leaves the running skills untouched and the
    // blow undodged.
    if (!_owner->canCancelSkills(false)) return false;
    _owner->cancelAllSkills(false);
    return true;
}

float BQSkillUnitAnimationDodge::performDodge()
{
    if (_owner == nullptr) return _dodgeDamageFactor;
    BQSkill::start();
    // With no animation there is no later callback to finish the skill, so it finishes here; a
    // counter-attack needs this key as well.
    if (!BQUtils::hasValue(_settings, "animation")) {
        finish();
        return _dodgeDamageFactor;
    }
    const bool counter = BQUtils::random01() < _chanceAttack;
    const std::string name = BQUtils::getValue(_settings, counter ? "animation_attack" : "animation").asString();
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(name), bindCallback([this] { finish(); })));
    if (!counter) {
        if (BQUtils::getValue(_settings, "hide_shadow").asBool() && _ownerUnit != nullptr) _ownerUnit->hideShadowOnDeath();
    } else {
        _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { counterAttack(); }),
                                                   BQUtils::getValue(_settings, "actions_time_attack").asFloat()));
    }
    return _dodgeDamageFactor;
}

void BQSkillUnitAnimationDodge::counterAttack()
{
    BQUnit* opponent = _ownerUnit != nullptr ? _ownerUnit->getOpponent() : nullptr;
    // The opponent is looked up when the strike lands, since it may have died or left the fight
    // after the dodge began.
    if (opponent == nullptr || !opponent->isActive() || opponent->isDead()) return;
    // The cast drops the fraction: a multiplier of 1.25 on a roll of 11 gives 13.75, so 13.
    const int damage = static_cast<int>(getOwnerDamageMultiplier() *
                                        static_cast<float>(BQUtils::randomInt(_counterDamageMin, _counterDamageMax)));
    opponent->receiveDamage(damage, _counterDamageType, 0, nullptr);
}

void BQSkillUnitAnimationDodge::finish()
{
    BQSkill::finish();
    if (BQUtils::getValue(_settings, "hide_shadow").asBool() && _ownerUnit != nullptr) _ownerUnit->showShadow();
}
