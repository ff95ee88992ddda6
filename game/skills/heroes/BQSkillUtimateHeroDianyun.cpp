/*
 * Summons a unit at the target point and then sets the shot limit on its range skill. The spawn
 * has to come first, because the limit is written to the skill instance found on that new unit.
 */
#include "game/skills/heroes/BQSkillUtimateHeroDianyun.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/heroes/BQSkillHeroDianyunElectricSonRange.h"
#include "game/skills/heroes/BQUltimateSummons.h"

void BQSkillUtimateHeroDianyun::startUltimate()
{
    BQUnit* son = BQUltimateSummons::spawnAtPoint(this, _targetPoint, listLevel());
    if (son == nullptr) return;
    auto* range = dynamic_cast<BQSkillHeroDianyunElectricSonRange*>(
        son->getSkillByKey(BQSkillHeroDianyunElectricSonRange::kKey));
    if (range == nullptr) {
        engine::log("ERROR: ultimate %s: the unit %s has no skill %s", getId().c_str(),
                    BQUtils::getValue(_settings, "unit").asString().c_str(), BQSkillHeroDianyunElectricSonRange::kKey);
        return;
    }
    // The table comes from the son's own settings, the level from this ultimate.
    range->setBulletsToDeath(
        BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(range->getSettings(), "bullets_to_death")));
}
