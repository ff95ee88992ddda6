/*
 * Builds the marker from its settings and ties it to one unit: create runs init and deletes the
 * object if that fails, init sets the picture and first position, and lateUpdate then copies the
 * unit's position.
 */
#include "game/entities/BQUnitSelector.h"

#include "engine/foundation/Log.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

#include <new>

BQUnitSelector* BQUnitSelector::create(const engine::ValueMap& settings, BQUnit* unit)
{
    auto* selector = new (std::nothrow) BQUnitSelector();
    if (selector == nullptr) return nullptr;
    if (!selector->init(settings, unit)) {
        delete selector;
        return nullptr;
    }
    selector->autorelease();
    return selector;
}

BQUnitSelector::BQUnitSelector()
{
    _joinsLateUpdate = true;
}

bool BQUnitSelector::init(const engine::ValueMap& settings, BQUnit* unit)
{
    if (!BQGameObject::init(settings, engine::Vec2())) return false;
    const std::string file = BQUtils::getValue(settings, "file").asString();
    // A missing frame is only logged; init still succeeds.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(file) == nullptr) {
        engine::log("ERROR: BQUnitSelector::init: no frame \"%s\" for the selection marker", file.c_str());
    }
    setSpriteFrame(file);
    _unit = unit;
    // Placed at once, so the marker is right before its first lateUpdate; a null unit leaves it
    // where it is.
    if (_unit != nullptr) setPosition(_unit->getPosition());
    return true;
}

void BQUnitSelector::lateUpdate(float /*dt*/)
{
    if (_unit != nullptr) setPosition(_unit->getPosition());
}
