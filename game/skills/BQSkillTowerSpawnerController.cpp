/*
 * Sets up a caravan tower once, in init. It creates a queueable spawner, configures it from the
 * skill's settings and registers it with the level under a fixed name, by which other code can
 * look it up. The caravan figure is made separately and hung on the tower as a child.
 */
#include "game/skills/BQSkillTowerSpawnerController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/gameplay/BQQueueableSpawnerController.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Anything but a map gives (0, 0), so a missing position does not stop the setup.
Vec2 pointOf(const Value& value)
{
    return value.getType() == Value::Type::MAP ? BQUtils::getVec2(value.asValueMap()) : Vec2();
}

} // namespace

BQSkillTowerSpawnerController::~BQSkillTowerSpawnerController()
{
    // Pairs with the retain in init; the pointer stays null if init ended before creating the
    // spawner.
    if (_spawner != nullptr) _spawner->release();
}

bool BQSkillTowerSpawnerController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_owner == nullptr) return true;
    _spawner = BQQueueableSpawnerController::create();
    if (_spawner != nullptr) {
        _spawner->retain();
        // Configured before it is registered, so the level's controller receives a spawner that
        // already has its path, position and interval.
        _spawner->setup(BQUtils::getValue(_settings, "path").asInt(), pointOf(BQUtils::getValue(_settings, "position")),
                        BQUtils::getValue(_settings, "interval_spawns").asFloat());
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
        BQMegaGenericSpawnerController* controller = entities != nullptr ? entities->getCustomSpawnerController() : nullptr;
        if (controller != nullptr) {
            controller->registerController(kSpawnerName, _spawner);
        } else {
            // Only logged: the tower still stands and keeps its spawner, but it cannot be found by
            // name.
            engine::log("ERROR: skill %s of \"%s\": no spawner controller in the level to take \"%s\"", getId().c_str(),
                        _owner->getName().c_str(), kSpawnerName);
        }
    }
    _caravanUnit = BQUnitFactory::getInstance()->createUnit(BQUtils::getValue(_settings, "unit").asString(),
                                                            pointOf(BQUtils::getValue(_settings, "unit_position")),
                                                            getOwnerTower(), _owner->getArmyType(), 0, 0, 1);
    // As a child, the figure takes "unit_position" relative to the tower and leaves together with
    // it.
    if (_caravanUnit != nullptr) _owner->addChild(_caravanUnit);
    return true;
}
