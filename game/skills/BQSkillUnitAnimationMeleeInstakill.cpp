/*
 * Kills a weakened melee opponent outright instead of dealing a computed hit. The level data
 * supplies the health threshold that canExecute compares with the opponent's health share.
 * execAction looks the opponent up again, because it may be gone by the time the blow lands, and
 * then either explodes it or, with "target_all_blocked_units", sweeps the whole target army. Both
 * ways pass on the same callback into onOwnerDamaged, which is where a subclass can hook in its
 * reaction to a kill.
 */
#include "game/skills/BQSkillUnitAnimationMeleeInstakill.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <limits>

using engine::Value;
using engine::ValueMap;

namespace {

// Stands in when the "pop" entry gives no "chance": about one kill in five.
constexpr float kDefaultPopChance = 0.2f;

} // namespace

bool BQSkillUnitAnimationMeleeInstakill::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _meleeSound = BQUtils::getValue(_settings, "melee_sound").asValueMap();
    _onlyStunnedTarget = BQUtils::getValue(_settings, "only_stunned_target").asBool();
    _castOnMoving = false;
    _flipTowardTarget = true;
    _rtsMeleeRange = BQUtils::getValue(_owner->getSettings(), "rts_melee_range").asFloat();
    _hasPop = false;
    return true;
}

void BQSkillUnitAnimationMeleeInstakill::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    _lifeActivation = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "life_activation"));
}

bool BQSkillUnitAnimationMeleeInstakill::canStrike()
{
    return _ownerUnit != nullptr && _ownerUnit->isFighting(false);
}

bool BQSkillUnitAnimationMeleeInstakill::canExecute()
{
    if (!BQSkillUnitAnimationMelee::canExecute()) return false;
    BQUnit* opponent = getOpponent();
    // Without an opponent or a health to measure there is no ratio to test: refuse.
    if (opponent == nullptr || opponent->getMaxHealth() <= 0) return false;
    if (_excludeBoss && opponent->isBoss()) return false;
    // The casts keep the share fractional; integer division would give 0 for a wounded opponent.
    // With "life_activation" 0.25, 24 of 100 health passes and 25 of 100 is refused.
    const float ratio = static_cast<float>(opponent->getHealth()) / static_cast<float>(opponent->getMaxHealth());
    if (!(ratio < _lifeActivation)) return false;
    return !_onlyStunnedTarget || opponent->isStunned();
}

void BQSkillUnitAnimationMeleeInstakill::execAction()
{
    if (_owner == nullptr) return;
    grantExperience();
    BQUnit* opponent = getOpponent();
    auto damaged = [this](BQUnit* unit, int damage) { onOwnerDamaged(unit, damage); };
    if (BQUtils::getValue(_settings, "target_all_blocked_units").asBool()) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            BQUnit* owner = _ownerUnit;
            // The int maximum leaves the sweep without a practical cap. The filter is the unit's
            // own opponent being this owner, so units fighting somebody else are passed over.
            scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy),
                                         std::numeric_limits<int>::max(), [owner, damaged](BQUnit* unit) {
                                             if (owner == nullptr || unit->getOpponent() != owner) return false;
                                             unit->kill(false, true, damaged);
                                             return true;
                                         }, nullptr);
        }
        // There is no unit to place the hit effect on, so the blow ends with its sound alone.
        if (opponent == nullptr) {
            playSounds(_meleeSound);
            return;
        }
    } else if (opponent == nullptr) {
        playSounds(_meleeSound);
        return;
    } else if (opponent->isActive() && !opponent->isDead()) {
        if (BQUtils::hasValue(_settings, "pop")) {
            ValueMap pop = BQUtils::getValue(_settings, "pop").asValueMap();
            pop = BQGameSettings::getInstance()->resolveCommonSettings(pop, 1);
            // The resolved map replaces the raw one, so the next blow starts from the resolved
            // entry.
            _settings["pop"] = Value(pop);
            const float chance = BQUtils::hasValue(pop, "chance") ? BQUtils::getValue(pop, "chance").asFloat()
                                                                  : kDefaultPopChance;
            BQUtils::spawnCommonObjectWithChance(pop, opponent->getEffectivePosition(), chance);
        }
        if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "instakill", opponent);
        opponent->explode("fx_unit_explode", damaged);
    }
    spawnHitFx(opponent, opponent->getModifierSize());
    playSounds(_meleeSound);
}
