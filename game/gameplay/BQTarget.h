// BQTarget: what a skill, bullet or level object aims at: a fixed point, or a unit with a snapshot of every
// position an aimer may want, which outlives the unit.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"
#include "game/app/bqDataPath.h"

#include <string>

class BQGameObject;
class BQUnit;

class BQTarget : public engine::Ref {
public:
    // How far ahead, in seconds, an aimer looks at a moving unit.
    static constexpr float kLookAhead = 0.7f;
    // Where a shot at the unit should go: the path node it reaches `seconds` ahead, its floor while it stands.
    static engine::Vec2 aimPoint(BQUnit* unit, float seconds = kLookAhead);
    // The aim point lies within [minRange, maxRange] of centre.
    static bool isAimInRangeBand(BQUnit* unit, const engine::Vec2& centre, float minRange, float maxRange);

    // Null only when memory is short; autoreleased.
    static BQTarget* create(const engine::Vec2& point, bool flying);
    static BQTarget* create(BQUnit* unit);

    // Every position at the point, no unit, army 0, no path position.
    virtual bool initWithPosition(const engine::Vec2& point, bool flying);
    // A snapshot of the unit with a look-ahead of 0.7 s, flying as the unit is.
    virtual bool initWithUnit(BQUnit* unit);
    virtual bool isFlying() const { return _flying; }
    virtual void setFlying(bool flying) { _flying = flying; }

    // Stores the unit and takes every position of it with the look-ahead t; "average" only while unset.
    void refreshFromUnit(BQUnit* unit, float lookAhead);
    // Again from the stored unit; nothing without one.
    void refresh(float lookAhead = kLookAhead);
    BQUnit* getUnit() const { return _unit; }
    // Not retained.
    void setUnit(BQUnit* unit) { _unit = unit; }
    // Forgets the unit when it is the object that left; the snapshot stays.
    void onUnitRemoved(BQGameObject* object);
    // A unit is stored, in play and not dead; a point target never is.
    bool isAlive() const;

    const engine::Vec2& getHitPosition() const { return _hit; }
    const engine::Vec2& getFloorPosition() const { return _floor; }
    const engine::Vec2& getNodeFloorPosition() const { return _nodeFloor; }
    const engine::Vec2& getCenterPosition() const { return _center; }
    const engine::Vec2& getNodeFloorCenterPosition() const { return _nodeFloorCenter; }
    const engine::Vec2& getAveragePosition() const { return _average; }
    // The centre of a crowd; kept through later refreshes.
    void setAveragePosition(const engine::Vec2& position) { _average = position; }
    const engine::Vec2& getModifierPosition() const { return _modifier; }
    // "floor", "center", "hit", "average", "node_floor", "node_floor_center" or "modifier"; any other name
    // gives "floor".
    const engine::Vec2& getPositionByKey(const std::string& name) const;
    // Asked live of the unit 0.7 s ahead; the cached floor without a unit.
    engine::Vec2 getFuturePosition(float nodeSpacing);
    int getArmyType() const { return _armyType; }
    void setArmyType(int army) { _armyType = army; }
    // The height of the unit's hit offset.
    float getUnitValue() const { return _unitValue; }
    float getHeight() const { return _height; }
    const bqDataPath& getPathData() const { return _pathData; }
    const bqDataPath& getPathDataAhead() const { return _pathDataAhead; }

private:
    bool _flying = false;
    BQUnit* _unit = nullptr;
    engine::Vec2 _hit;
    engine::Vec2 _floor;
    engine::Vec2 _nodeFloor;
    engine::Vec2 _center;
    engine::Vec2 _nodeFloorCenter;
    int _armyType = 0;
    float _unitValue = 0.0f;
    engine::Vec2 _average;
    engine::Vec2 _modifier;
    bqDataPath _pathData;
    bqDataPath _pathDataAhead;
    float _height = 0.0f;
};
