// BQUnitYeti: the yeti and the skier of a yeti level object: a tap on either is handed to that object once
// and never selects the unit.
#pragma once

#include "game/entities/BQUnit.h"

class BQCOYeti;

class BQUnitYeti : public BQUnit {
public:
    using BQUnit::init;
    // Untouched after the unit's init.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // A tap inside an untouched unit asks its level object to catch the skier; nothing else.
    void handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    BQCOYeti* getController() const { return _controller; }
    // Not retained: the level object clears it when it leaves.
    void setController(BQCOYeti* controller) { _controller = controller; }
    bool isTouched() const { return _touched; }
    void setTouched(bool touched) { _touched = touched; }

private:
    BQCOYeti* _controller = nullptr;
    bool _touched = false;
};
