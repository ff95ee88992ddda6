/*
 * Adds a two-step progress to an animated melee blow. _phase starts at 0 and picks both the node
 * limit that canExecute() checks and the plant that execAction() destroys, then moves on, so a
 * blow in phase 0 is followed by one in phase 1. At 2 both are spent and canExecute() refuses for
 * good. Nothing here sets the phase back.
 */
#include "game/skills/BQSkillUnitGreatTNestOrPlantKill.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The decal lies just left of and above the plant's foot.
const Vec2 kDecalOffset(-7.0f, 5.0f);

} // namespace

bool BQSkillUnitGreatTNestOrPlantKill::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimationMelee::init(owner, std::move(settings))) return false;
    _castOnMoving = true;
    return true;
}

bool BQSkillUnitGreatTNestOrPlantKill::canStrike()
{
    return findTargets();
}

bool BQSkillUnitGreatTNestOrPlantKill::isValidTarget(BQUnit* unit)
{
    return BQSkillUnitAnimationMelee::isValidTarget(unit);
}

int BQSkillUnitGreatTNestOrPlantKill::nodesLeft() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _ownerUnit == nullptr) return -1;
    const bqDataPath at = _ownerUnit->getDataPath(true, 0);
    std::shared_ptr<BQPath> path = scene->getPath(at.pathIndex);
    if (path == nullptr || at.subPathIndex < 0) return -1;
    auto nodes = path->getSubpath(at.subPathIndex);
    if (nodes == nullptr) return -1;
    // Counts the owner's own node: on a sub-path of 40 nodes, index 30 gives 10 and the last node,
    // index 39, gives 1.
    return static_cast<int>(nodes->size()) - at.nodeIndex;
}

bool BQSkillUnitGreatTNestOrPlantKill::canExecute()
{
    if (!BQSkillUnitAnimationMelee::canExecute()) return false;
    if (_phase == 2 || !BQUtils::hasValue(_settings, "nodes_to_exit_trigger")) return false;
    const engine::ValueVector& triggers = BQUtils::getValue(_settings, "nodes_to_exit_trigger").asValueVector();
    // A list shorter than two entries ends the skill early: with one entry, phase 1 has no limit
    // to read and the blow is refused.
    if (static_cast<int>(triggers.size()) <= _phase) return false;
    const int left = nodesLeft();
    // The test for zero or more matters because nodesLeft() answers -1 off the path, which would
    // otherwise pass as being within the limit. With limits of 40 and 15, the first blow may come
    // at 40 nodes left and the second not before 15.
    return left >= 0 && left <= triggers[static_cast<std::size_t>(_phase)].asInt();
}

void BQSkillUnitGreatTNestOrPlantKill::execAction()
{
    BQSkillUnitAnimationMelee::execAction();
    if (_owner == nullptr) return;
    spawnHitFx(nullptr, 0);
    // Chosen from the phase before it moves on: phase 0 takes the first plant, phase 1 the second.
    const char* plantId = _phase == 0 ? "carnivorous_plant_1" : "carnivorous_plant_2";
    // Moved on before the plant is looked up, so a level without that plant still uses up the
    // phase and the blow is not repeated for it.
    _phase = _phase == 0 ? 1 : 2;
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, (std::string("phase ") + std::to_string(_phase)).c_str());

    // Each step needs its piece of the level or of the owner; a missing piece skips only its step.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* plant = scene != nullptr ? scene->getObjectById(plantId) : nullptr;
    auto* plantObject = dynamic_cast<BQGameObject*>(plant);
    auto* controller = plantObject != nullptr ? dynamic_cast<BQSkillUnitCarnivorousPlantController*>(
                                                    plantObject->getSkillByKey("carnivorous_plant_controller"))
                                              : nullptr;
    if (controller != nullptr) controller->kill();
    // Needs only the plant's node, so the decal appears even when the plant has no controller
    // skill to kill it through.
    if (plant != nullptr) spawnDecal(BQUtils::getValue(_settings, "decal"), plant->getPosition() + kDecalOffset);
    // Queued, not started, as this blow is itself still being carried out.
    if (BQSkill* shake = _owner->getSkillByKey("tower_modifier_with_shake")) _owner->queueSkill(shake);
    BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_settings, "modifier_heal"), 1, false,
                                                     BQArmy::kNoSource);
}
