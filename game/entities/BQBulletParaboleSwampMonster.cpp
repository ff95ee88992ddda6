/*
 * Runs the ordinary kill effects first, so that the death check sees the unit as they leave it,
 * then passes a kill on to the tower's first soldier as healing.
 */
#include "game/entities/BQBulletParaboleSwampMonster.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"

void BQBulletParaboleSwampMonster::applyKillEffects(BQUnit* unit, int damage)
{
    BQBullet::applyKillEffects(unit, damage);
    if (_source == nullptr || !unit->isDead()) return;
    auto* tower = dynamic_cast<BQTower*>(_source->getHost());
    if (tower == nullptr || tower->getSoldiersCount() == 0) return;
    BQSkillSwampMonsterCarnivore::healOwnerOf(tower->getSoldiers().at(0));
}
