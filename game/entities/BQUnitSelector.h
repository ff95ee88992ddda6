// BQUnitSelector: the marker drawn under a selected unit, which follows the unit once per rendered frame.
#pragma once

#include "engine/foundation/Value.h"
#include "game/gameplay/BQGameObject.h"

class BQUnit;

class BQUnitSelector : public BQGameObject {
public:
    // Null when allocation or init fails; else autoreleased. The unit keeps it (BQUnit::setSelector).
    static BQUnitSelector* create(const engine::ValueMap& settings, BQUnit* unit);

    BQUnitSelector();

    // Shows the frame under "file" at the unit's position.
    virtual bool init(const engine::ValueMap& settings, BQUnit* unit);
    // After the fixed steps: at the unit's present position.
    void lateUpdate(float dt) override;

    BQUnit* getUnit() const { return _unit; }

private:
    // Not retained: the unit owns the marker.
    BQUnit* _unit = nullptr;
};
