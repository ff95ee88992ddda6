/*
 * Gates the rider's drop and wraps the spawner's cast in a protected phase. canExecute decides,
 * start shields the unit, execAction casts and clears _notCastYet, and finish lifts the protection
 * and switches the unit to its "noDwarf" animations. Since canExecute reads the flag that
 * execAction clears, "cast_once" counts casts carried out, not casts started. A start has to be
 * followed by finish, or the unit stays immortal.
 */
#include "game/skills/BQSkillPterodactylDwarfDrop.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"

using engine::ValueMap;

bool BQSkillPterodactylDwarfDrop::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitObjectsSpawner::init(owner, std::move(settings))) return false;
    _notCastYet = true;
    return true;
}

bool BQSkillPterodactylDwarfDrop::canExecute()
{
    if (!BQSkillUnitObjectsSpawner::canExecute()) return false;
    if (BQUtils::getValue(_settings, "cast_once").asBool() && !_notCastYet) return false;
    if (BQUtils::hasValue(_settings, "nodes_to_exit_trigger") && _ownerUnit != nullptr) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        const auto path = scene != nullptr && _ownerUnit->getPathIndex() >= 0 ? scene->getPath(_ownerUnit->getPathIndex())
                                                                             : nullptr;
        // With 20 nodes and a trigger of 5, this holds from node index 15 on (20 - 15 = 5),
        // whatever the unit's health.
        if (path != nullptr && path->getNodeCount() - _ownerUnit->getNodeIndex() <=
                                   BQUtils::getValue(_settings, "nodes_to_exit_trigger").asInt()) {
            return true;
        }
    }
    if (!BQUtils::hasValue(_settings, "under_health_percentage_trigger")) return true;
    if (_ownerUnit == nullptr) return false;
    // The setting is a fraction, not a percentage: 0.25 with a maximum of 400 fires at 100 health
    // or less.
    return static_cast<float>(_ownerUnit->getHealth()) <=
           BQUtils::getValue(_settings, "under_health_percentage_trigger").asFloat() *
               static_cast<float>(_ownerUnit->getMaxHealth());
}

void BQSkillPterodactylDwarfDrop::start()
{
    if (_ownerUnit != nullptr) {
        _ownerUnit->setModifierImmune(true);
        _ownerUnit->setImmortal(true);
    }
    BQSkillUnitObjectsSpawner::start();
}

void BQSkillPterodactylDwarfDrop::execAction()
{
    _notCastYet = false;
    // Cleared first, so that a cast that spawns nothing can't change the unit left from an earlier
    // cast.
    _lastSpawnedUnit = nullptr;
    BQSkillUnitObjectsSpawner::execAction();
    if (BQUtils::getValue(_settings, "dwarf_can_be_targetted_inmediately").asBool() && _lastSpawnedUnit != nullptr) {
        _lastSpawnedUnit->setInPathMargin(false);
    }
}

void BQSkillPterodactylDwarfDrop::finish()
{
    // Read before the base finish; if _owner is null after it, the unit is left alone.
    BQUnit* unit = _ownerUnit;
    BQSkillUnitObjectsSpawner::finish();
    if (unit == nullptr || _owner == nullptr) return;
    unit->setModifierImmune(false);
    unit->setImmortal(false);
    unit->setWalkAnimationPrefix("noDwarf");
    unit->setDeathAnimationPrefix("noDwarf");
    unit->setBaseIdleAnimation("noDwarfIdle");
    unit->playWalkAnimation();
}
