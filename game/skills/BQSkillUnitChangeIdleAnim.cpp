/*
 * Plays a one-off transition and half a second later swaps in a looping animation, which then
 * becomes the unit's base idle. The whole run is one timed sequence started by start, and the
 * skill stays running until its last step calls finish.
 */
#include "game/skills/BQSkillUnitChangeIdleAnim.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

void BQSkillUnitChangeIdleAnim::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    const std::string transition = BQUtils::getValue(_settings, "animation_start").asString();
    if (transition.empty()) {
        finish();
        return;
    }
    const std::string idle = BQUtils::getValue(_settings, "animation").asString();
    // The sequence is kept apart from the owner's own actions where possible, because
    // playAnimation stops those and could end the sequence halfway.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(engine::Sequence::create(
        engine::CallFunc::create(bindCallback([this, transition] { playAnimation(_owner, transition, false); })),
        engine::DelayTime::create(kTransitionSeconds),
        engine::CallFunc::create(bindCallback([this, idle] { playAnimation(_owner, idle, true); })),
        engine::CallFunc::create(bindCallback([this] { applyIdleAnimation(); })), nullptr));
}

void BQSkillUnitChangeIdleAnim::playAnimation(BQGameObject* object, const std::string& name, bool loop)
{
    if (object == nullptr) return;
    if (auto* unit = dynamic_cast<BQUnit*>(object)) {
        unit->stopAnimations();
    } else {
        object->stopAllActions();
    }
    // Set before the kind is checked, so an object without animations still changes its picture.
    object->setAnimationFrame(name, 0);
    if (object->getAnimationKind() == BQGameObject::kWithoutAnimation) return;
    engine::ActionInterval* animate = object->createAnimate(name);
    if (animate == nullptr) return;
    if (loop) {
        object->runAction(engine::RepeatForever::create(animate));
    } else {
        object->runAction(animate);
    }
}

void BQSkillUnitChangeIdleAnim::applyIdleAnimation()
{
    // Only a unit has a base idle; for another owner the skill just finishes.
    if (_ownerUnit != nullptr) _ownerUnit->setBaseIdleAnimation(BQUtils::getValue(_settings, "animation").asString());
    finish();
}
