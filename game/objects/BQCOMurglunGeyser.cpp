/*
 * Does all its work inside init: once the base init has succeeded, explodeUnit is handed to the
 * scene's unit search as the callback and both filters the units and kills them.
 */
#include "game/objects/BQCOMurglunGeyser.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

#include <limits>

using engine::ValueMap;
using engine::Vec2;

bool BQCOMurglunGeyser::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOWithAnimation::init(std::move(settings), position, target, owner)) return false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->findUnitsAndRunMethod(0, std::numeric_limits<int>::max(),
                                     [this](BQUnit* unit) { return explodeUnit(unit); }, nullptr);
    }
    return true;
}

bool BQCOMurglunGeyser::explodeUnit(BQUnit* unit)
{
    if (unit->isDead() || unit->isFlying() || unit->isBoss()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // The band begins at 0, so there is no inner gap around the geyser; a missing "range" would
    // leave no width either.
    if (!BQUtils::isInRangeBand(unit->getFloorPosition(), getPosition(), 0.0f, range)) return false;
    unit->explode("fx_unit_explode", nullptr);
    return true;
}
