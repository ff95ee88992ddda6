/*
 * Reparents its unit on init and again on removal, both times through moveUnit, which looks the
 * layer up by name.
 */
#include "game/modifiers/BQModifierLayer.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

bool BQModifierLayer::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierLayer")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    moveUnit(BQUtils::getValue(_settings, "layer").asString(), BQUtils::getValue(_settings, "z").asInt());
    return true;
}

void BQModifierLayer::remove()
{
    // A second call must not move the unit again, since something else may have placed it by then.
    if (isRemoved()) return;
    moveUnit(BQUtils::getValue(_settings, "layer_out").asString(), BQUtils::getValue(_settings, "z_out").asInt());
    BQModifier::remove();
}

void BQModifierLayer::moveUnit(const std::string& layer, int z)
{
    engine::Node* parent = BQUtils::getGameplayLayer(layer);
    // Checked before the unit is detached, so an unknown name cannot leave it without a parent.
    if (parent == nullptr) {
        engine::log("ERROR: BQModifierLayer %s: no gameplay layer \"%s\", the unit stays", getId().c_str(), layer.c_str());
        return;
    }
    // Out of its parent the unit would lose its last reference.
    _unit->retain();
    // Cleaning up here would stop the unit's running actions.
    if (_unit->getParent() != nullptr) _unit->removeFromParentAndCleanup(false);
    parent->addChild(_unit, z);
    _unit->release();
}
