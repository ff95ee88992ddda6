/*
 * Kills a group of units in reach at one point of an animation. canExecute() only counts valid
 * units, and execAction() searches afresh when the blow falls, so the units eaten may differ from
 * those that set it off. Both pass the same validity function and derive the army the same way,
 * which keeps the two searches in step.
 */
#include "game/skills/BQSkillUnitHouseToadEat.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

bool BQSkillUnitHouseToadEat::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    const Value& offset = BQUtils::getValue(_settings, "range_center_offset");
    // Without a map the offset keeps its default, and the reach is centred on the toad itself.
    if (offset.getType() == Value::Type::MAP) _reachOffset = BQUtils::getVec2(offset.asValueMap());
    return true;
}

engine::Vec2 BQSkillUnitHouseToadEat::getReachCenter() const
{
    return _owner != nullptr ? _owner->getEffectivePosition() + _reachOffset : _reachOffset;
}

bool BQSkillUnitHouseToadEat::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkillUnitAnimation::isValidTarget(unit)) return false;
    // Comes after the base test. The kill below ignores health, so this line is what spares heroes
    // from it.
    if (unit->isHero() || !unit->canBeTargeted()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // Measured from the offset centre, not from the toad: with an offset of (40, 0) and a range of
    // 100, the reach extends further to the right of the toad than to its left.
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), getReachCenter(), 0.0f, range);
}

bool BQSkillUnitHouseToadEat::canExecute()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Calls the root skill's test directly, passing over the animation skill's own; the search
    // below takes its place.
    if (!BQSkill::canExecute() || scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, BQUtils::getValue(_settings, "min_units").asInt(), _isValidTargetFunction);
}

void BQSkillUnitHouseToadEat::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // May come back empty if the units have left or died since the start, and then the animation
    // plays without a kill.
    const engine::Vector<BQTarget*> found =
        scene->findUnits(army, BQUtils::getValue(_settings, "max_units").asInt(), _searchType, _isValidTargetFunction);
    for (BQTarget* target : found) {
        // The list was made before the first kill, so a unit in it may already have died by the
        // time its turn comes.
        if (!target->isAlive()) continue;
        BQUnit* unit = target->getUnit();
        // Recorded before the kill, while the unit is still alive.
        BQSkillTrace::recordOn(this, "ate", unit);
        unit->kill(false, true, BQUnit::DamageCallback());
    }
}
