/*
 * Creates a monk from the "unit" setting at each level-up and hands it to the temple, which takes
 * it in and hosts it.
 */
#include "game/skills/BQSkillShaolinTempleAddUnits.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

void BQSkillShaolinTempleAddUnits::levelUp()
{
    BQSkill::levelUp();
    if (_owner == nullptr) return;
    const Value& unit = BQUtils::getValue(_settings, "unit");
    // A missing or wrongly typed "unit" becomes an empty map, so both lookups below fail the type
    // test and end in the one error line.
    const ValueMap entry = unit.getType() == Value::Type::MAP ? unit.asValueMap() : ValueMap();
    const Value& key = BQUtils::getValue(entry, "key");
    const Value& position = BQUtils::getValue(entry, "position");
    if (key.getType() != Value::Type::STRING || position.getType() != Value::Type::MAP) {
        engine::log("ERROR: skill %s: its \"unit\" needs a \"key\" and a \"position\", no monk added", getId().c_str());
        return;
    }
    BQUnit* monk = BQUnitFactory::getInstance()->createUnit(key.asString(), BQUtils::getVec2(position.asValueMap()),
                                                            nullptr, _owner->getArmyType(), 0, 0, 1);
    if (monk == nullptr) return;
    // The temple takes the monk in before it mounts, because mountOnHost is given no host of its
    // own.
    _owner->addOwnedUnit(monk);
    monk->mountOnHost();
    BQSkillTrace::recordOn(this, "monk", monk);
}
