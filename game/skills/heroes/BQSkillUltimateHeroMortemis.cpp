/*
 * Spawns one unit at the touched point, then replaces the damage range of its melee with the one
 * for the ultimate's list level.
 */
#include "game/skills/heroes/BQSkillUltimateHeroMortemis.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"
#include "game/skills/heroes/BQUltimateSummons.h"

void BQSkillUltimateHeroMortemis::startUltimate()
{
    BQUnit* unit = BQUltimateSummons::spawnAtPoint(this, _targetPoint, listLevel());
    if (unit == nullptr) return;
    auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(unit->getSkillByKey("melee"));
    // The unit is already spawned by now, so without a melee it stays, with just its damage left
    // unchanged.
    if (melee == nullptr) {
        engine::log("ERROR: ultimate %s: the unit %s has no melee", getId().c_str(),
                    BQUtils::getValue(_settings, "unit").asString().c_str());
        return;
    }
    const engine::ValueMap& settings = melee->getSettings();
    // Both lists come from the melee's own settings.
    melee->setDamageMin(BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(settings, "damage_min")));
    melee->setDamageMax(BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(settings, "damage_max")));
}
