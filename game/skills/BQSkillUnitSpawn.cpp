/*
 * Runs an entrance in two halves. start() hides the unit's effects, disables the owner unless told
 * not to, and picks one way in: an animation, a walk, a plain wait or none. Whichever it picks,
 * control ends in finish(), which undoes what start() hid or disabled, sends the unit to its tower
 * place or rally point and then announces the end. A new way in therefore has to reach finish()
 * too, or the owner stays out of play.
 */
#include "game/skills/BQSkillUnitSpawn.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kSpawnSearchRange = 10;
constexpr int kSpawnSearchLimit = 50;
// Used when the settings give no "walk_distance" or "duration": 24 points in 0.26 seconds, about
// 92 points a second.
constexpr float kDefaultWalkDistance = 24.0f;
constexpr float kDefaultWalkDuration = 0.26f;

} // namespace

bool BQSkillUnitSpawn::init(BQGameObject* owner, ValueMap settings)
{
    // The map is moved into the base here, so everything after reads _settings and not the
    // parameter.
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Started by whoever brings the unit in: left to the skill loop, an entrance that always may run would
    // play again each time it ends.
    if (!BQUtils::hasValue(_settings, "type")) setManualOnly();
    _inactiveOnSpawn = BQUtils::getBool(_settings, "inactive_on_spawn", false);
    _distribute = BQUtils::getBool(_settings, "distribute", false);
    _rallyPoint = Vec2();
    // Anything but a map counts as no sound, and start() then gets an empty map to play.
    const Value& sound = BQUtils::getValue(_settings, "spawn_sound");
    _spawnSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : ValueMap();
    _spawnNodesOffset = BQUtils::getInt(_settings, "spawn_nodes_offset", 10);
    _randomSubpath = BQUtils::getBool(_settings, "random_subpath", true);
    return true;
}

void BQSkillUnitSpawn::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    BQUnit* unit = _ownerUnit;
    // With "not_sound_on_init" set, a unit at node index 0 or 1 enters silently and one at index 2
    // is heard. An owner that is no unit stays silent too.
    if (!BQUtils::getBool(_settings, "not_sound_on_init", false) || (unit != nullptr && unit->getNodeIndex() > 1)) {
        playSounds(_spawnSound);
    }
    if (unit != nullptr) {
        unit->setEffectsHidden(true);
        // A walker that already has nodes keeps them; only one without is searched a place on a
        // path.
        if (unit->getWalkType() == BQUnit::kPathWalker && unit->getPathNodes() == nullptr) {
            unit->setReturnToPathPending(true);
            unit->returnToPath(kSpawnSearchRange, _spawnNodesOffset, false, kSpawnSearchLimit, _randomSubpath, false);
        }
        if (!unit->isInMelee()) unit->advanceOnPath();
    }
    // finish() tests the same flag before it enables the owner, so the two must change together.
    if (!_inactiveOnSpawn) _owner->setEnabled(false);
    _owner->hideModifierEffects();
    spawnFx();
    runTriggeredSkills();

    // Stays 0 unless "object" is a map, and only the animation entrance below waits for it.
    float objectDelay = 0.0f;
    const Value& object = BQUtils::getValue(_settings, "object");
    if (object.getType() == Value::Type::MAP) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            scene->addCommonObject(object.asValueMap(), _owner->getFloorPosition());
        }
        objectDelay = BQUtils::getValue(_settings, "object_delay").asFloat();
    }

    BQGameObject* shadow = unit != nullptr ? unit->getShadow() : nullptr;
    auto finishCall = engine::CallFunc::create(bindCallback([this] { finish(); }));
    const Value& animation = BQUtils::getValue(_settings, "animation");
    // The order of these blocks is the priority: "animation" beats "walk_effect", which beats
    // "action_time". Each returns, so finish() is queued once.
    if (animation.getType() != Value::Type::NONE) {
        const std::string name = animation.asString();
        if (shadow != nullptr) shadow->setVisible(false);
        // Sets the first frame now, so no earlier frame shows before the animation gets its first
        // step.
        _owner->setAnimationFrame(name, 0);
        engine::Vector<engine::FiniteTimeAction*> steps;
        // The owner stays hidden while the object has its time. Show has to come before the
        // animation, which would otherwise play unseen.
        if (objectDelay > 0.0f) {
            _owner->setVisible(false);
            steps.pushBack(engine::DelayTime::create(objectDelay));
            steps.pushBack(engine::Show::create());
        }
        steps.pushBack(createOwnerAnimate(name));
        steps.pushBack(finishCall);
        _owner->runAction(engine::Sequence::create(steps));
        return;
    }
    if (BQUtils::getBool(_settings, "walk_effect", false)) {
        float distance = BQUtils::getFloat(_settings, "walk_distance", kDefaultWalkDistance);
        const float duration = BQUtils::getFloat(_settings, "duration", kDefaultWalkDuration);
        // Example with distance 24: an unflipped owner at x 100 that gets flipped has its distance
        // turned to -24, is put at 124 and walks left to 100.
        if (BQUtils::randomSign() > 0) {
            _owner->flipX(!_owner->isFlippedX());
            if (_owner->isFlippedX()) distance = -distance;
        }
        _owner->setOpacity(0);
        // The offset taken off here is what MoveBy adds back, so the owner ends where it was
        // placed.
        _owner->setPosition(_owner->getPosition() - Vec2(distance, 0.0f));
        if (_owner->hasAnimation("walk")) _owner->runAction(engine::RepeatForever::create(_owner->createAnimate("walk")));
        _owner->runAction(engine::FadeIn::create(duration));
        _owner->runAction(engine::Sequence::create(engine::MoveBy::create(duration, Vec2(distance, 0.0f)), finishCall,
                                                   nullptr));
        if (shadow != nullptr) {
            shadow->setOpacity(0);
            shadow->runAction(engine::FadeIn::create(duration));
        }
        return;
    }
    // A bare wait: the owner is hidden for the time given, and finish() makes it visible again.
    const Value& actionTime = BQUtils::getValue(_settings, "action_time");
    if (actionTime.getType() != Value::Type::NONE) {
        _owner->runAction(engine::Sequence::create(engine::DelayTime::create(actionTime.asFloat()), finishCall, nullptr));
        _owner->setVisible(false);
        return;
    }
    // With no entrance set, the skill ends within the call to start().
    finish();
}

void BQSkillUnitSpawn::spawnFx()
{
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::NONE) return;
    BQUtils::spawnCommonObjects(fx, _level, _owner->getEffectivePosition(), false);
}

void BQSkillUnitSpawn::finish()
{
    if (_owner == nullptr) return;
    // The local pointer and the extra reference keep the owner usable through the base finish and
    // the event, whatever the listeners let go of.
    BQGameObject* owner = _owner;
    owner->retain();
    BQUnit* unit = _ownerUnit;
    if (unit != nullptr) unit->setEffectsHidden(false);
    if (!_inactiveOnSpawn) owner->setEnabled(true);
    // The animation entrance hid the shadow, so it has to be shown again here.
    if (unit != nullptr && unit->getShadow() != nullptr) unit->getShadow()->setVisible(true);
    if (!owner->isVisible()) owner->setVisible(true);
    owner->showModifierEffects();
    if (_distribute && unit != nullptr && unit->getTower() != nullptr) {
        unit->getTower()->placeSoldiersAroundRallyPoint(false);
    }
    // A zero vector means that no rally point was set, so a point of exactly (0, 0) is ignored.
    if (unit != nullptr && !(_rallyPoint == Vec2())) unit->moveToRallyPoint(_rallyPoint, false, false);
    BQSkill::finish();
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_on_spawn_end", owner);
    owner->release();
}
