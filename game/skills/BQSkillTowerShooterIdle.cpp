/*
 * Returns a quiet tower's shooters to the default pose. Because start skips the base start, it
 * restarts the cooldown itself; without that, canExecute could let it run again straight away.
 */
#include "game/skills/BQSkillTowerShooterIdle.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillTowerShooterIdle::canExecute()
{
    return BQSkill::canExecute() && _owner != nullptr && _owner->getCurrentSkill() == nullptr;
}

void BQSkillTowerShooterIdle::start()
{
    if (_ownerTower != nullptr) {
        int index = 0;
        for (BQTowerUnit* shooter : _ownerTower->getShooters()) {
            shooter->playLoopAnimation("idleDown");
            shooter->flipX(false);
            BQSkillTrace::recordShooter(this, index++, "idleDown");
        }
    }
    resetCooldown();
}
