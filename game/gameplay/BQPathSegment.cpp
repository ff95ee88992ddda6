/*
 * Tracks the units standing on one stretch of a path and gives them its modifier while they are
 * there. checkUnit brings units in and update lets them go, through onUnitEntered and onUnitLeft,
 * which keep the unit list, the modifiers and the decorations in step. Units are listed only when
 * the segment has a modifier, so without one the decorations are not lit. findDecos belongs before
 * the first unit enters, because lighting happens at the moment the list reaches one unit.
 */
#include "game/gameplay/BQPathSegment.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Node.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;
using engine::ValueMap;

namespace {

bool present(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key).getType() != Value::Type::NONE;
}

} // namespace

BQPathSegment::BQPathSegment(const ValueMap& settings) : _settings(settings)
{
    _valid = present(settings, "start") && present(settings, "end") && present(settings, "path");
    // The defaults stand in this case: the range 0 to -1 holds no node, so an invalid segment
    // takes in no unit and closes no node.
    if (!_valid) return;
    _start = BQUtils::getValue(settings, "start").asInt();
    _end = BQUtils::getValue(settings, "end").asInt();
    _path = BQUtils::getValue(settings, "path").asInt();
    _modifier = BQUtils::getValue(settings, "modifier");
    // Tested for presence because a segment is closed unless told otherwise. "force_modifiers"
    // needs no such test, its default being false.
    if (present(settings, "is_ilegal")) _illegal = BQUtils::getValue(settings, "is_ilegal").asBool();
    _forceModifiers = BQUtils::getValue(settings, "force_modifiers").asBool();
}

bool BQPathSegment::hasLeft(BQUnit* unit) const
{
    // Units that die or leave the game inside the stretch never step out of it by their node.
    if (unit->isDead() || unit->isInactive() || unit->isRemoved() || !unit->isInScene()) return true;
    // Both ends belong to the stretch: with 5 to 9, a unit on node 5 or 9 is still inside and one
    // on 4 or 10 has left.
    return unit->getNodeIndex() < _start || unit->getNodeIndex() > _end;
}

void BQPathSegment::update(float /*dt*/)
{
    // Loops over a copy, because onUnitLeft erases from _units.
    const engine::Vector<BQUnit*> units = _units;
    for (BQUnit* unit : units) {
        if (hasLeft(unit)) onUnitLeft(unit);
    }
}

bool BQPathSegment::checkUnit(BQUnit* unit)
{
    if (unit == nullptr || unit->getPathIndex() != _path) return false;
    // A unit already listed must not enter again, or its modifier would be applied on every check.
    // Without a modifier nothing is listed, and each check on the stretch returns true.
    if (_units.contains(unit)) return false;
    if (unit->getNodeIndex() < _start || unit->getNodeIndex() > _end) return false;
    onUnitEntered(unit);
    return true;
}

void BQPathSegment::onUnitEntered(BQUnit* unit)
{
    if (_modifier.getType() != Value::Type::NONE) {
        BQModifierFactory::getInstance()->applyModifiers(unit, Value(_modifier), kModifierLevel, _forceModifiers,
                                                         BQArmy::kNoSource);
        _units.pushBack(unit);
    }
    // Counted after the unit was added, so a second unit makes 2 and leaves the lit decorations
    // alone.
    if (_units.size() == 1) {
        for (BQCOPathSegmentDeco* deco : _decos) deco->activate();
    }
}

void BQPathSegment::onUnitLeft(BQUnit* unit)
{
    if (_modifier.getType() != Value::Type::NONE) {
        // Uses the same value that onUnitEntered applied, so _modifier must not change while units
        // are inside.
        unit->removeModifiersFromValue(_modifier);
        _units.eraseObject(unit);
    }
    if (_units.empty()) {
        for (BQCOPathSegmentDeco* deco : _decos) deco->deactivate();
    }
}

bool BQPathSegment::isIllegalNode(int path, int node) const
{
    return _illegal && path == _path && node >= _start && node <= _end;
}

void BQPathSegment::findDecos(const std::vector<engine::Node*>& layers)
{
    const Value& names = BQUtils::getValue(_settings, "decos");
    for (const Value& name : names.asValueVector()) {
        BQCOPathSegmentDeco* found = nullptr;
        for (engine::Node* layer : layers) {
            if (layer == nullptr) continue;
            engine::Node* node = layer->getChildByName(name.asString());
            if (node == nullptr) continue;
            found = dynamic_cast<BQCOPathSegmentDeco*>(node);
            // The first layer with a child of that name ends the search, even when the child is no
            // path-segment decoration. Later layers are then not tried and the name is logged as
            // not found.
            break;
        }
        // A misspelt name leaves the stretch dark for good: said once, at load.
        if (found == nullptr) {
            engine::log("ERROR: BQPathSegment: path %d, nodes %d to %d: no decoration named \"%s\"", _path, _start,
                        _end, name.asString().c_str());
            continue;
        }
        _decos.pushBack(found);
    }
}
