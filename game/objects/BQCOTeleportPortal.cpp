/*
 * Waits once, then sends units near it away by giving each a teleport child. init schedules
 * teleportUnits, which has the scene offer units of the chosen army to tryTeleportUnit; that
 * method does the filtering and answers true only when a teleport was attached. From then on the
 * teleport belongs to the unit and its work doesn't need the portal.
 */
#include "game/objects/BQCOTeleportPortal.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitTeleport.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "game/progress/BQGameAchievements.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOTeleportPortal::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOWithAnimation::init(std::move(settings), position, target, owner)) return false;
    _teleportDelay = BQUtils::getValue(_settings, "delay_to_teleport").asFloat();
    _targetArmy = BQUtils::getValue(_settings, "target_army").asInt();
    // Runs a single time, so units that come into range after the delay aren't taken.
    runAction(BQUtils::sequenceWithCallback(engine::DelayTime::create(_teleportDelay), [this] { teleportUnits(); }));
    return true;
}

void BQCOTeleportPortal::loadLevelSettings()
{
    BQCOWithAnimation::loadLevelSettings();
    const Value& maxUnits = BQUtils::getValue(_settings, "max_units");
    // A missing "max_units" means one unit; a present value is read for the level.
    _maxUnits = maxUnits.getType() == Value::Type::NONE ? 1 : BQUtils::getIntForLevel(_level, maxUnits);
}

void BQCOTeleportPortal::teleportUnits()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy);
    scene->findUnitsAndRunMethod(army, _maxUnits, [this](BQUnit* unit) { return tryTeleportUnit(unit); }, nullptr);
}

// Tests come before any change, so a refused unit is left as it was. Bosses, dead units, names
// ruled out by the settings and the portal's owner are turned down, as is a unit outside "range".
bool BQCOTeleportPortal::tryTeleportUnit(BQGameObject* object)
{
    auto* unit = dynamic_cast<BQUnit*>(object);
    if (unit == nullptr || unit->isBoss() || unit->isDead()) return false;
    if (BQUtils::isExcludedByName(BQUtils::getValue(_settings, "excludes_targets"),
                                  BQUtils::getValue(_settings, "includes_targets"), unit->getName())) {
        return false;
    }
    if (unit == _owner) return false;
    const float range = BQUtils::getValue(_settings, "range").asFloat();
    if (!BQUtils::isInRangeBand(unit->getPosition(), getPosition(), 0.0f, range)) return false;
    const Value& config = BQUtils::getValue(_settings, "teleport_config");
    BQUnitTeleport* teleport =
        BQUnitTeleport::create(unit, config.getType() == Value::Type::MAP ? config.asValueMap() : ValueMap());
    // Returning false keeps a unit whose teleport couldn't be made from being reported as sent and
    // from adding to the achievement.
    if (teleport == nullptr) {
        engine::log("ERROR: BQCOTeleportPortal: no teleport for %s: not counted", unit->getName().c_str());
        return false;
    }
    // The pass is traced when the unit arrives; the portal may be gone by then.
    if (BQCommonObjectTrace::isOn()) {
        // The description is made now and captured by value; capturing this instead would leave
        // the callback with a dangling pointer once the portal is removed.
        const BQCommonObjectTraceEntry portal = BQCommonObjectTrace::describe(this);
        teleport->setArrivalCallback([portal](BQUnit* passed, int from, int to) {
            BQCommonObjectTrace::recordDescribed(portal, "pass " + passed->getName() + " node " + std::to_string(from) +
                                                             " to " + std::to_string(to));
        });
    }
    unit->addChild(teleport);
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_teleport_unit");
    // Progress grows by 1 per unit as the teleport is attached, without waiting for the arrival.
    if (achievement.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievement, 1);
    return true;
}
