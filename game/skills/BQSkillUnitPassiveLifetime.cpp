/*
 * Takes its owner out of the level for good, with an optional effect and an optional replacement
 * unit. start first puts the owner out of play, then schedules what is to follow, and last runs
 * one of three exits: an animation, a plain wait or a short walk. Each exit ends in removeOwner,
 * called through ownerCallback, which keeps the skill alive until then. Work that may outlast the
 * owner goes through runOnLevel instead and carries its own copies of the values it needs.
 */
#include "game/skills/BQSkillUnitPassiveLifetime.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/skills/BQSkillTrace.h"

#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// With both defaults the owner covers 24 units in 0.26 s, about 92 units a second.
constexpr float kDefaultWalkDistance = 24.0f;
constexpr float kDefaultWalkDuration = 0.26f;

} // namespace

void BQSkillUnitPassiveLifetime::start()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "start");
    // Must come before runExit: it stops the owner's actions and animations, and would cut short
    // an exit already started.
    takeOwnerOutOfPlay();
    if (BQUtils::hasValue(_settings, "loopSoundId")) {
        BQGameSoundEngine::getInstance()->stopSound(BQUtils::getValue(_settings, "loopSoundId").asInt());
    }
    if (BQUtils::hasValue(_settings, "fx")) createEffect("fx");
    if (BQUtils::hasValue(_settings, "spawn_unit")) scheduleReplacement();
    BQTouchTarget* touchTarget = BQTouchTarget::getInstance();
    // The owner is about to vanish, so it must not stay behind as the current touch target.
    if (touchTarget->isTarget(_owner)) touchTarget->clear();
    runExit();
}

void BQSkillUnitPassiveLifetime::takeOwnerOutOfPlay()
{
    _owner->setEnabled(false);
    _owner->setRemoved(true);
    _owner->setCurrentSkill(this);
    _owner->clearQueuedSkills();
    _owner->removeAllModifiers();
    _owner->onDeselected();
    // An owner that is not a unit has no fight, path movement or health bar to end; stopping its
    // actions is enough.
    if (_ownerUnit == nullptr) {
        _owner->stopAllActions();
        return;
    }
    // Out of the searches and of the aimers' living targets alike.
    _ownerUnit->setInactive(true);
    _ownerUnit->setCanBeSelected(false);
    _ownerUnit->stopMovement();
    _ownerUnit->stopFighting();
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    _ownerUnit->stopAnimations();
}

void BQSkillUnitPassiveLifetime::scheduleReplacement()
{
    const ValueMap& spawn = BQUtils::getValue(_settings, "spawn_unit").asValueMap();
    const std::string key = BQUtils::getValue(spawn, "unit").asString();
    const int army = _owner->getArmyType();
    // Taken now: the owner is gone long before a late replacement comes.
    const Vec2 position = _owner->getEffectivePosition();
    if (BQUtils::getValue(spawn, "walk_type_on_path").asBool() && _ownerUnit != nullptr) {
        // The path place is read now and captured by value, so the replacement starts from the
        // node the owner held at this moment. With an "action_time" of 2 and the owner at node 14,
        // it still appears at node 14 two seconds later.
        const bqDataPath at = _ownerUnit->getDataPath(false, 0);
        runOnLevel([key, army, at] {
            // The scene is fetched when the call runs, not captured, because the level may have
            // been left during the delay.
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
                scene->spawnUnitOnPath(BQPathSpawn(key, at.pathIndex, at.subPathIndex, at.nodeIndex).inArmy(army));
            }
        }, BQUtils::getValue(spawn, "action_time").asFloat());
        return;
    }
    runOnLevel([key, army, position] {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->spawnUnit(key, army, position, true, 0, "spawn", 1);
    }, BQUtils::getValue(spawn, "action_time").asFloat());
}

// The first setting present picks the exit: "animation", then "action_time", then the walk. When
// "animation" is given, "action_time" is not looked at here.
void BQSkillUnitPassiveLifetime::runExit()
{
    const Value& animation = BQUtils::getValue(_settings, "animation");
    if (animation.getType() != Value::Type::NONE) {
        engine::Vector<engine::FiniteTimeAction*> steps;
        // The steps run one after another: with a delay of 0.5 and a fade of 0.3 the owner is
        // removed 0.8 s after the animation ends.
        steps.pushBack(createOwnerAnimate(animation.asString()));
        if (BQUtils::hasValue(_settings, "delay_after_animation")) {
            steps.pushBack(engine::DelayTime::create(BQUtils::getValue(_settings, "delay_after_animation").asFloat()));
        }
        if (BQUtils::hasValue(_settings, "fadeout_after_animation")) {
            steps.pushBack(engine::FadeOut::create(BQUtils::getValue(_settings, "fadeout_after_animation").asFloat()));
        }
        steps.pushBack(engine::CallFunc::create(ownerCallback([this] { removeOwner(); })));
        _owner->runAction(engine::Sequence::create(steps));
        // The shadow is hidden at once and does not wait for the animation or the fade.
        if (_ownerUnit != nullptr && _ownerUnit->getShadow() != nullptr) _ownerUnit->getShadow()->setVisible(false);
        const Value& sound = BQUtils::getValue(_settings, "animation_sound");
        if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
        return;
    }
    const Value& actionTime = BQUtils::getValue(_settings, "action_time");
    if (actionTime.getType() != Value::Type::NONE) {
        _owner->runAction(BQUtils::delayedCallback(ownerCallback([this] { removeOwner(); }), actionTime.asFloat()));
        return;
    }
    walkAway();
}

void BQSkillUnitPassiveLifetime::walkAway()
{
    const float duration = BQUtils::getFloat(_settings, "duration", kDefaultWalkDuration);
    float distance = BQUtils::getFloat(_settings, "walk_distance", kDefaultWalkDistance);
    _owner->flipX(!_owner->isFlippedX());
    // The sign follows the new facing, so the flip has to come first. An owner that was not
    // flipped becomes flipped, its 24 becomes -24, and it leaves to the left.
    if (_owner->isFlippedX()) distance = -distance;
    if (_owner->hasAnimation("walk")) _owner->runAction(engine::RepeatForever::create(_owner->createAnimate("walk")));
    _owner->runAction(engine::FadeOut::create(duration));
    // The move, the fade and the walk animation run side by side. The removal hangs on the move,
    // which ends after the duration, while the walk animation repeats forever.
    _owner->runAction(engine::Sequence::create(engine::MoveBy::create(duration, Vec2(distance, 0.0f)),
                                               engine::CallFunc::create(ownerCallback([this] { removeOwner(); })),
                                               nullptr));
    if (_ownerUnit != nullptr && _ownerUnit->getShadow() != nullptr) {
        _ownerUnit->getShadow()->runAction(engine::FadeOut::create(duration));
    }
}

// The effect is created before the removal because createEffect reads the owner's position and
// facing. A unit leaves by removeUnit, any other owner directly from the scene.
void BQSkillUnitPassiveLifetime::removeOwner()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "vanish");
    if (BQUtils::hasValue(_settings, "fx_on_destroy")) createEffect("fx_on_destroy");
    if (_ownerUnit != nullptr) {
        _ownerUnit->removeUnit(false);
    } else {
        _owner->removeFromScene();
    }
}

void BQSkillUnitPassiveLifetime::createEffect(const char* key)
{
    ValueMap entry = BQUtils::getValue(_settings, key).asValueMap();
    ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(entry, _level);
    if (!BQUtils::hasValue(description, "layer")) description["layer"] = Value("entities");
    // Facing and position are taken now and copied into the callback, so an effect with
    // "add_delay" still appears where the owner stood, even if the owner has gone.
    description["flipped"] = Value(_owner->isFlippedX());
    const Vec2 position = _owner->getPosition();
    auto create = [description, position] {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addCommonObject(description, position);
    };
    const Value& delay = BQUtils::getValue(description, "add_delay");
    if (delay.getType() == Value::Type::NONE) {
        create();
    } else {
        runOnLevel(create, delay.asFloat());
    }
}

// Wraps a call for an action that may outlive the skill's other references. The reference taken by
// retain is given back by the deleter when the last copy of the callback is destroyed, whether it
// ran or was stopped first. The call is skipped if the skill has no owner by then.
std::function<void()> BQSkillUnitPassiveLifetime::ownerCallback(std::function<void()> call)
{
    retain();
    std::shared_ptr<BQSkill> keep(this, [](BQSkill* skill) { skill->release(); });
    return [keep, call = std::move(call)] {
        if (keep->getOwner() != nullptr) call();
    };
}

// Uses the "entities" layer because an action on the owner would end with the owner's removal.
// Without that layer the call is dropped.
void BQSkillUnitPassiveLifetime::runOnLevel(const std::function<void()>& call, float seconds)
{
    engine::Node* level = BQUtils::getGameplayLayer("entities");
    if (level != nullptr) level->runAction(BQUtils::delayedCallback(call, seconds));
}
