/*
 * Puts a modifier on one unit that stands within a distance band round the caster. The condition
 * and the action ask the scene with the same army and filter, so a cast needs a candidate to
 * begin, but the target is searched afresh at the action moment, when units may have moved or
 * died.
 */
#include "game/skills/BQSkillUnitAnimationControlUnit.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

namespace {

// The cap applies before the sort, so the strongest is picked among at most 50 units found in the
// order of the search type.
constexpr int kMaxCandidates = 50;

} // namespace

bool BQSkillUnitAnimationControlUnit::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute() || _owner == nullptr) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    return scene->hasUnits(BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy), 1, _isValidTargetFunction);
}

bool BQSkillUnitAnimationControlUnit::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    const float rangeMin = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range_min")));
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), _owner->getEffectivePosition(), rangeMin,
                                  static_cast<float>(getRange()));
}

void BQSkillUnitAnimationControlUnit::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && _owner != nullptr) {
        const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
        engine::Vector<BQTarget*> targets = scene->findUnits(army, kMaxCandidates, _searchType, _isValidTargetFunction);
        if (!targets.empty()) {
            BQGameplayScene::sortTargetsByMaxHealth(targets, false);
            applyControl(targets.front()->getUnit());
        }
    }
    // Outside the checks above, so experience is granted even when no unit was found.
    grantExperience();
}

void BQSkillUnitAnimationControlUnit::applyControl(BQUnit* unit)
{
    // The filter is repeated because this method is public and can be handed a unit that no search
    // has tested.
    if (unit == nullptr || !isValidTarget(unit)) return;
    BQSkillTrace::recordOn(this, "control", unit);
    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier"), _level, true,
                                                     BQArmy::kNoSource);
}
