/*
 * Keeps a mount's body, front piece and rider in step by repeating each animation change on all
 * three. The rider is looked up anew on every call and may be absent, as may the front, so each
 * use checks for null. Facing is handed to the rider, while shader state and uniforms go to the
 * body and the front only.
 */
#include "game/entities/BQUnitGryphon.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;

BQUnit* BQUnitGryphon::getRider() const
{
    return _units.empty() ? nullptr : _units.front();
}

void BQUnitGryphon::createAnimations()
{
    initAnimations(BQUtils::getMap(_settings, "animations"));
    _frontObject = BQGameObject::create();
    if (_frontObject != nullptr) {
        _frontObject->initAnimations(BQUtils::getMap(_settings, "animations_front"));
        _frontObject->setAnchorPoint(frontAnchor());
        _frontObject->setPosition(frontPosition());
        // Order 1 draws the front above siblings of order 0, and as a child it follows the
        // animation node's transform.
        getAnimationNode()->addChild(_frontObject, 1);
    }
    // Comes last so that the front already exists when its idle is started.
    playIdleAnimation();
}

void BQUnitGryphon::passFacingToRider()
{
    if (BQUnit* rider = getRider()) rider->setFacing(_facing);
}

void BQUnitGryphon::loopOnBodyAndFront(const std::string& name)
{
    // Each piece builds its own looping action from its own animations; one that lacks the name
    // gets none and the other still runs.
    if (engine::ActionInterval* walk = createAnimate(name)) runAction(engine::RepeatForever::create(walk));
    if (_frontObject == nullptr) return;
    if (engine::ActionInterval* walk = _frontObject->createAnimate(name)) {
        _frontObject->runAction(engine::RepeatForever::create(walk));
    }
}

void BQUnitGryphon::playWalkAnimation()
{
    passFacingToRider();
    BQUnit::stopAnimations();
    // The old loop must be stopped first, or it would go on running beside the new one and both
    // would set frames.
    if (_frontObject != nullptr) _frontObject->stopAllActions();
    loopOnBodyAndFront(walkAnimationName(_facing));
    if (BQUnit* rider = getRider()) rider->playWalkAnimation();
}

void BQUnitGryphon::playFrontIdle()
{
    if (_frontObject == nullptr) return;
    _frontObject->stopAllActions();
    _frontObject->setAnimationFrame("idle", 0);
    if (engine::ActionInterval* idle = _frontObject->createAnimate("idle")) {
        _frontObject->runAction(engine::RepeatForever::create(idle));
    }
}

void BQUnitGryphon::playIdleAnimation()
{
    BQUnit::playIdleAnimation();
    if (BQUnit* rider = getRider()) rider->playIdleAnimation();
    playFrontIdle();
}

void BQUnitGryphon::playDeathAnimation()
{
    if (_frontObject != nullptr) {
        _frontObject->stopAllActions();
        _frontObject->setVisible(false);
    }
    if (BQUnit* rider = getRider()) {
        rider->stopAnimations();
        // The rider is a unit of its own, so it is disabled as well as hidden.
        rider->setEnabled(false);
        rider->setVisible(false);
    }
    BQUnit::playDeathAnimation();
}

void BQUnitGryphon::stopMovement()
{
    BQUnit::stopMovement();
    // Done after the base call, so that the rider receives whatever facing the stop leaves.
    passFacingToRider();
}

void BQUnitGryphon::flipX(bool flipped)
{
    BQUnit::flipX(flipped);
    if (_frontObject != nullptr) _frontObject->BQGameObject::flipX(flipped);
    // The qualified call bypasses virtual dispatch: only the basic flip runs on the rider, not an
    // override in its class.
    if (BQUnit* rider = getRider()) rider->BQGameObject::flipX(flipped);
}

void BQUnitGryphon::setAnimationProgramState(engine::GLProgramState* state)
{
    // Calls the game object's version directly, then repeats the state on the front so both pieces
    // are drawn alike.
    BQGameObject::setAnimationProgramState(state);
    if (_frontObject != nullptr) _frontObject->setAnimationProgramState(state);
}

void BQUnitGryphon::setAnimationUniformFloat(const std::string& name, float value)
{
    BQGameObject::setAnimationUniformFloat(name, value);
    if (_frontObject != nullptr) _frontObject->setAnimationUniformFloat(name, value);
}
