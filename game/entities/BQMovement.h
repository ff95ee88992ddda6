// BQMovement: the strategy that moves a game object towards a point, one step per fixed step.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

class BQGameObject;

class BQMovement : public engine::Ref {
public:
    using CreatedKind = BQMovement;

    BQMovement() = default;
    ~BQMovement() override = default;

    // Keeps the owner (not retained: the owner holds its movement) and a copy of the settings; true.
    virtual bool init(BQGameObject* owner, engine::ValueMap settings);
    // One step of the owner towards the point; nothing in the base.
    virtual void moveTowards(const engine::Vec2& /*target*/, float /*targetHeight*/) {}
    // Whether the owner reached the point; false in the base.
    virtual bool hasArrived(const engine::Vec2& /*target*/, bool /*snap*/) { return false; }
    // Whether the owner stands on its move target; true in the base.
    virtual bool isAtTarget() { return true; }

    BQGameObject* getOwner() const { return _owner; }
    const engine::ValueMap& getSettings() const { return _settings; }

protected:
    BQGameObject* _owner = nullptr;
    engine::ValueMap _settings;
};
