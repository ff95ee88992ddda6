#include "game/entities/BQTowerUnit.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::Value;
using engine::ValueMap;

BQTowerUnit* BQTowerUnit::create(const ValueMap& settings)
{
    return createBasicInstance<BQTowerUnit>(settings);
}

bool BQTowerUnit::init(ValueMap settings)
{
    if (!BQGameObject::init(std::move(settings), engine::Vec2())) return false;
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    playLoopAnimation("idleDown");
    _flipOnShoot = BQUtils::getValue(_settings, "flip_on_shoot").asBool();
    _isIdle = true;
    return true;
}

void BQTowerUnit::playIdleAnimation()
{
    stopAllActions();
    playLoopAnimation(_facingDown ? "idleDown" : "idleUp");
}

void BQTowerUnit::playLoopAnimation(const std::string& name)
{
    _isIdle = true;
    stopAllActions();
    if (engine::ActionInterval* animate = createAnimate(name)) runAction(engine::RepeatForever::create(animate));
}
