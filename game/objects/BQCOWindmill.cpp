#include "game/objects/BQCOWindmill.h"

#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"

using engine::ValueMap;
using engine::Vec2;

BQCOWindmill::~BQCOWindmill() = default;

bool BQCOWindmill::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _paused = false;
    if (engine::ActionInterval* turn = createShiftedAnimate("run", 0)) runAction(engine::RepeatForever::create(turn));
    return true;
}

void BQCOWindmill::onTouch()
{
    // Paused actions keep their place: the sails go on from the frame where they stopped.
    if (_paused) {
        getActionManager()->resumeTarget(this);
    } else {
        getActionManager()->pauseTarget(this);
    }
    _paused = !_paused;
}
