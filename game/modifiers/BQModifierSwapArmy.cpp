/*
 * Toggles a unit between armies: init swaps it once, and remove swaps it back through the same
 * swapUnit, which picks its direction from the unit's current army type. After each swap the scene
 * is told to refresh the unit's army. The _swapped flag ties the swap back to a swap that was
 * really made.
 */
#include "game/modifiers/BQModifierSwapArmy.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::ValueMap;

namespace {

constexpr int kNodesAhead = 10;

} // namespace

bool BQModifierSwapArmy::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierSwapArmy")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    swapUnit(_unit);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->refreshUnitArmy(_unit);
    _swapped = true;
    return true;
}

void BQModifierSwapArmy::remove()
{
    if (isRemoved()) return;
    // A dead unit is left in the army it died in; only a living one is swapped back.
    if (_swapped && !_unit->isDead()) {
        swapUnit(_unit);
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->refreshUnitArmy(_unit);
    }
    _swapped = false;
    BQModifier::remove();
}

void BQModifierSwapArmy::swapUnit(BQUnit* unit)
{
    unit->stopFighting();
    unit->cancelAllSkills(true);
    const bool changeDirection = BQUtils::getValue(_settings, "change_direction").asBool();
    // Any army type but 0 becomes 0, and 0 becomes 1. A path walker of army 0 that is no hero,
    // without "change_direction", turns rally walker here and path walker again on the way back.
    if (unit->getArmyType() != 0) {
        unit->setArmyType(0);
        if (changeDirection) {
            unit->setWalkDirection(0);
            unit->setTakesLivesAtExit(true);
        }
        const int walkType = unit->getWalkType();
        if (walkType == BQUnit::kRallyWalker || walkType == BQUnit::kFreeWalker) {
            unit->setWalkType(BQUnit::kPathWalker);
            unit->setReturnToPathPending(true);
            unit->returnToPath(25, kNodesAhead, false, 1000, false, false);
        } else if (walkType == BQUnit::kPathWalker) {
            BQGameplayScene* scene = BQUtils::getGameplayScene();
            // A unit at node 12 moves on to node 22, but keeps its index when the scene calls that
            // node illegal for its path.
            const int ahead = unit->getNodeIndex() + kNodesAhead;
            if (scene != nullptr && !scene->isPathNodeIllegal(unit->getPathIndex(), ahead, true)) unit->setNodeIndex(ahead);
        }
        if (unit->getBlockType() != 2) unit->setBlockType(1);
    } else {
        unit->setArmyType(1);
        if (unit->getWalkType() == BQUnit::kPathWalker) {
            if (unit->isHero()) {
                unit->setWalkType(BQUnit::kFreeWalker);
            } else if (changeDirection) {
                unit->setWalkDirection(1);
                unit->setTakesLivesAtExit(false);
            } else {
                unit->setWalkType(BQUnit::kRallyWalker);
            }
            // Target and destination become the spot where the unit stands, so it does not keep
            // heading for its old goal.
            unit->setMoveTarget(unit->getPosition());
            unit->setDestination(unit->getPosition());
        }
        // Block type 2 is kept through swaps in both directions; other types follow the army, 1
        // for army 0 and 0 for army 1.
        if (unit->getBlockType() != 2) unit->setBlockType(0);
    }
    // Each owned unit is toggled by its own army type, not set to its owner's.
    for (BQUnit* owned : unit->getUnits()) swapUnit(owned);
}
