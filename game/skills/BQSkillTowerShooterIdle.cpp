#include "game/skills/BQSkillTowerShooterIdle.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"

bool BQSkillTowerShooterIdle::canExecute()
{
    return BQSkill::canExecute() && _owner != nullptr && _owner->getCurrentSkill() == nullptr;
}

void BQSkillTowerShooterIdle::start()
{
    if (_ownerTower != nullptr) {
        for (BQTowerUnit* shooter : _ownerTower->getShooters()) {
            shooter->playLoopAnimation("idleDown");
            shooter->flipX(false);
        }
    }
    resetCooldown();
}
