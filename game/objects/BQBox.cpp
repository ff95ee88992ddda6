/*
 * Plays the prop's animations: init loads the set from its settings and starts the idle, and open
 * starts the opening on demand.
 */
#include "game/objects/BQBox.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQBox* BQBox::create(const ValueMap& settings, const Vec2& position)
{
    return createBasicInstance<BQBox>(ValueMap(settings), Vec2(position));
}

bool BQBox::init(ValueMap settings, Vec2 position)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    // Without an "idle" there is nothing to run, and init still succeeds.
    if (engine::ActionInterval* idle = createAnimate("idle")) runAction(idle);
    return true;
}

void BQBox::open()
{
    if (engine::ActionInterval* opening = createAnimate("open")) runAction(opening);
}
