/*
 * Keeps the object on its target by setting its position in fixedUpdate, while a child visual
 * carries the animations and the bobbing. Shots alternate with the travel loop through _shooting:
 * fixedUpdate raises it, and resumeTravel lowers it when the shot animation is over. _ending is
 * raised once and stays, and the fade it starts leads through onFadedOut to removal.
 */
#include "game/objects/BQCOFollowTarget.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOFollowTarget::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _level = BQUtils::getValue(_settings, "level").asInt();
    const std::string fill = BQUtils::getValue(_settings, "check_fill").asString();
    // Set to 1 here and back to 0 in onFadedOut, in both places for a living target and a
    // non-empty name.
    if (isTargetAlive() && !fill.empty()) _target->getUnit()->setCustomFill(fill, 1);
    // Lets the fades, which run on this object, reach the child visual as well.
    setCascadeOpacityEnabled(true);
    _visual = BQGameObject::create();
    if (_visual != nullptr) {
        _visual->setAnchorPoint(getAnchorPoint());
        const Value& animations = BQUtils::getValue(_settings, "animations");
        if (animations.getType() == Value::Type::MAP) _visual->initAnimations(animations.asValueMap());
        addChild(_visual);
    }
    _travelType = BQUtils::getValue(_settings, "position_travel_type").asString();
    _travelOffset = pointSetting("position_travel_offset");
    _shootOffset = pointSetting("position_shoot");
    _cooldown = BQUtils::getValue(_settings, "cooldown").asFloat();
    _duration = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "duration"));
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _shotTimer = kFirstShot;
    followTarget();
    resumeTravel();
    bob();
    setOpacity(0);
    runAction(engine::FadeIn::create(kFadeIn));
    if (_target == nullptr) {
        // Nothing to follow: it leaves as it came.
        engine::log("BQCOFollowTarget \"%s\": no target to follow: it fades out", getKey().c_str());
        startEnding();
    }
    return true;
}

bool BQCOFollowTarget::isTargetAlive() const
{
    return _target != nullptr && _target->isAlive();
}

void BQCOFollowTarget::followTarget()
{
    if (_target == nullptr) return;
    setPosition(_target->getPositionByKey(_travelType) + _travelOffset);
}

void BQCOFollowTarget::bob()
{
    if (_visual == nullptr) return;
    // Runs on the visual because followTarget sets this object's own position at each step and
    // would undo the swing. Up 3 and down 3 add up to nothing, so repeats do not drift.
    _visual->runAction(engine::Sequence::create(engine::MoveBy::create(0.5f, Vec2(0.0f, 3.0f)),
                                                engine::MoveBy::create(0.5f, Vec2(0.0f, -3.0f)),
                                                engine::CallFunc::create([this] { bob(); }), nullptr));
}

void BQCOFollowTarget::startEnding()
{
    // Keeps fixedUpdate from starting another fade at the next step and from beginning a new shot
    // during this one.
    _ending = true;
    runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kFadeOut),
                                                     engine::CallFunc::create([this] { onFadedOut(); })));
}

void BQCOFollowTarget::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    _duration -= dt;
    // A shot in progress holds the end back: when the duration runs out mid-shot, the fade starts
    // at the first step after resumeTravel.
    if ((!isTargetAlive() || _duration <= 0.0f) && !_ending && !_shooting) startEnding();
    if (_target != nullptr) _target->refresh(0.7f);
    followTarget();
    // Stands after followTarget, so the object still moves with its target while it fades.
    if (_ending) return;
    // The cooldown runs from the start of a shot, so shots come one cooldown apart.
    _shotTimer -= dt;
    if (_shooting || _shotTimer > 0.0f) return;
    _shooting = true;
    // With a cooldown of 2, shots start about 0.5 and 2.5 seconds after init. A shot animation
    // longer than the cooldown lets the timer run below zero, and the next shot then starts once
    // _shooting is clear.
    _shotTimer = _cooldown;
    if (_visual == nullptr) {
        resumeTravel();
        fireProjectile();
        return;
    }
    _visual->stopActionByTag(kTravelTag);
    // May be null; a zero delay then takes its place, so that resumeTravel still runs and clears
    // _shooting.
    engine::FiniteTimeAction* shoot = _visual->createAnimate("shoot");
    _visual->runAction(engine::Spawn::createWithTwoActions(
        engine::Sequence::createWithTwoActions(shoot != nullptr ? shoot : engine::DelayTime::create(0.0f),
                                               engine::CallFunc::create([this] { resumeTravel(); })),
        BQUtils::delayedCallback([this] { fireProjectile(); }, _actionTime)));
}

void BQCOFollowTarget::resumeTravel()
{
    if (_visual != nullptr) {
        _visual->stopActionByTag(kTravelTag);
        if (engine::ActionInterval* travel = _visual->createAnimate("travel")) {
            engine::Action* loop = engine::RepeatForever::create(travel);
            loop->setTag(kTravelTag);
            _visual->runAction(loop);
        }
    }
    _shooting = false;
}

void BQCOFollowTarget::fireProjectile()
{
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (_target == nullptr || projectile.getType() != Value::Type::MAP) return;
    // The visual's position adds its current bob, so the shot leaves from where the follower is
    // seen.
    const Vec2 start = (_visual != nullptr ? _visual->getPosition() : Vec2()) + getPosition() + _shootOffset;
    BQCommonObjectTrace::recordAt(this, "shot", _target->getFloorPosition());
    BQBullet* bullet = BQBulletFactory::getInstance()->create(projectile.asValueMap(), start, _target, this, _level);
    if (bullet == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}

void BQCOFollowTarget::onFadedOut()
{
    const std::string fill = BQUtils::getValue(_settings, "check_fill").asString();
    if (isTargetAlive() && !fill.empty()) _target->getUnit()->setCustomFill(fill, 0);
    removeFromParentAndCleanup(true);
}
