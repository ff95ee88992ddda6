/*
 * Builds targets from a point or a unit and keeps copied positions, so an aimer can go on after
 * the unit has left. refreshFromUnit fills the snapshot, refresh repeats it while a unit is
 * stored, and onUnitRemoved drops the unretained pointer but leaves the last positions in place.
 * That call has to come before the unit is destroyed, since refresh, isAlive and getFuturePosition
 * go through the pointer.
 */
#include "game/gameplay/BQTarget.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"

#include <new>

using engine::Vec2;

namespace {

// Shares allocation and autorelease between the two create overloads; the callback initialises the
// target before it is handed out, and its result is not looked at.
template <typename Init>
BQTarget* make(Init&& init)
{
    auto* target = new (std::nothrow) BQTarget();
    if (target == nullptr) return nullptr;
    init(target);
    target->autorelease();
    return target;
}

} // namespace

Vec2 BQTarget::aimPoint(BQUnit* unit, float seconds)
{
    return unit->getFuturePosition(BQLayerEntities::kNodeSpacing, seconds);
}

bool BQTarget::isAimInRangeBand(BQUnit* unit, const Vec2& centre, float minRange, float maxRange)
{
    // Tests the spot the unit is expected to reach in 0.7 s, so a unit now outside the band can
    // pass and one inside can fail.
    return BQUtils::isInRangeBand(aimPoint(unit), centre, minRange, maxRange);
}

BQTarget* BQTarget::create(const Vec2& point, bool flying)
{
    return make([&](BQTarget* target) { target->initWithPosition(point, flying); });
}

BQTarget* BQTarget::create(BQUnit* unit)
{
    return make([&](BQTarget* target) { target->initWithUnit(unit); });
}

bool BQTarget::initWithPosition(const Vec2& point, bool flying)
{
    _unit = nullptr;
    _hit = _floor = _nodeFloor = _center = _nodeFloorCenter = _average = _modifier = point;
    _armyType = 0;
    _unitValue = 0.0f;
    _pathData = bqDataPath();
    _pathDataAhead = bqDataPath();
    _height = 0.0f;
    setFlying(flying);
    return true;
}

bool BQTarget::initWithUnit(BQUnit* unit)
{
    refreshFromUnit(unit, kLookAhead);
    // Set here and not in refreshFromUnit, so later refreshes keep the flying flag as it is.
    setFlying(unit->isFlying());
    return true;
}

void BQTarget::refreshFromUnit(BQUnit* unit, float lookAhead)
{
    _unit = unit;
    _hit = unit->getHitPosition();
    _floor = unit->getFloorPosition();
    _nodeFloor = aimPoint(unit, lookAhead);
    _center = unit->getPathPositionAhead(false, kLookAhead);
    _nodeFloorCenter = unit->getPathPositionAhead(true, lookAhead);
    _armyType = unit->getArmyType();
    _unitValue = unit->getHitOffset().y;
    // A zero vector counts as unset. A crowd centre set earlier is therefore kept, and so is the
    // first unit position stored here unless it was (0, 0).
    if (_average == Vec2()) _average = unit->getPosition();
    // The unit gives its modifier position relative to its floor, so the sum is a position like
    // the others.
    _modifier = _floor + unit->getModifierPosition();
    _pathData = unit->getDataPath(false, 0);
    _pathDataAhead = unit->getDataPathAfter(false, lookAhead);
    _height = unit->getHeight();
}

void BQTarget::refresh(float lookAhead)
{
    if (_unit != nullptr) refreshFromUnit(_unit, lookAhead);
}

void BQTarget::onUnitRemoved(BQGameObject* object)
{
    // Compares identity only; nothing is called on the leaving object.
    if (object != nullptr && object == _unit) _unit = nullptr;
}

bool BQTarget::isAlive() const
{
    return _unit != nullptr && !_unit->isInactive() && !_unit->isDead();
}

const Vec2& BQTarget::getPositionByKey(const std::string& name) const
{
    if (name == "center") return _center;
    if (name == "hit") return _hit;
    if (name == "average") return _average;
    if (name == "node_floor") return _nodeFloor;
    if (name == "node_floor_center") return _nodeFloorCenter;
    if (name == "modifier") return _modifier;
    return _floor;
}

Vec2 BQTarget::getFuturePosition(float nodeSpacing)
{
    return _unit != nullptr ? _unit->getFuturePosition(nodeSpacing, kLookAhead) : _floor;
}
