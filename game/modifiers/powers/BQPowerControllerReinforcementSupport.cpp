/*
 * Adds to the base reinforcement one spawned member, its taunt and its placing, in that order; if
 * the base init refuses, none happens.
 */
#include "game/modifiers/powers/BQPowerControllerReinforcementSupport.h"

using engine::ValueMap;
using engine::Vec2;

bool BQPowerControllerReinforcementSupport::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQPowerControllerReinforcement::init(std::move(settings), position, target, owner)) return false;
    spawnMember("dizezu_disciple_level1");
    playTaunt("taunt_dizezu_disciples");
    placeMembers();
    return true;
}
