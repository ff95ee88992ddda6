/*
 * Drives a turret through the states "idle", "charging", "active" and "shooting". fixedUpdate
 * starts the charge and the searches, while action callbacks make the other changes: the end of
 * the glow sets "active", and the end of the shot sets "idle" and starts the cooldown. The target
 * found by a search is kept with setTarget and read again when the projectile leaves. Timers
 * advance in fixedUpdate, but the charge and the shot are timed by actions on the node, so
 * stopping those actions can also stop a state change.
 */
#include "game/objects/BQCODeathRayCoils.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// An index, so the glow needs a node with at least two layers.
constexpr ssize_t kGlowLayer = 1;

} // namespace

bool BQCODeathRayCoils::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    _range = BQUtils::getValue(_settings, "range").asInt();
    _shootOffset = pointSetting("shoot_position");
    _tickTime = BQUtils::getFloat(_settings, "tick_time", kDefaultTickTime);
    _army = BQUtils::getValue(_settings, "army").asInt();
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _cooldown = BQUtils::getValue(_settings, "cooldown").asFloat();
    _state = "idle";
    _cooldownTimer = 0.0f;
    return true;
}

void BQCODeathRayCoils::fixedUpdate(float dt)
{
    // Keeps falling below zero once the rest is over; only onShootEnd sets it again. Until it
    // reaches zero, nothing below runs.
    _cooldownTimer -= dt;
    if (_cooldownTimer > 0.0f) return;
    // Both states are left by action callbacks, so the step must not start a second charge or
    // search meanwhile.
    if (_state == "charging" || _state == "shooting") return;
    if (_state == "idle") {
        _state = "charging";
        engine::Vector<engine::FiniteTimeAction*> charge;
        // A missing animation is left out of the sequence, which then goes straight to its
        // callback.
        if (engine::ActionInterval* animation = animateStep("charge")) charge.pushBack(animation);
        charge.pushBack(engine::CallFunc::create([this] { playActiveLoop(); }));
        runAction(engine::Sequence::create(charge));
        BQNodeAnimatedByLayers* layered = getLayeredNode();
        engine::Sprite* glow = layered != nullptr && layered->getLayers().size() > kGlowLayer
                                   ? layered->getLayers().at(kGlowLayer)
                                   : nullptr;
        // Without a glow layer a plain delay of the same length runs on this node, so the coil
        // becomes "active" after 0.466 seconds either way.
        engine::Node* glowNode = glow != nullptr ? static_cast<engine::Node*>(glow) : this;
        if (glow != nullptr) glow->setOpacity(0);
        glowNode->runAction(engine::Sequence::createWithTwoActions(
            glow != nullptr ? static_cast<engine::FiniteTimeAction*>(engine::FadeIn::create(kGlowFadeIn))
                            : engine::DelayTime::create(kGlowFadeIn),
            engine::CallFunc::create([this] { setState("active"); })));
        return;
    }
    _tickAccumulator += dt;
    if (_tickAccumulator < _tickTime) return;
    // The surplus is dropped rather than carried over: with a tick of 0.3 and steps of 0.125 the
    // search comes on the third step, at 0.375, and counting restarts from 0.
    _tickAccumulator = 0.0f;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const engine::Vector<BQTarget*> found =
        scene->findUnits(_army, 1, 1, [this](BQUnit* unit) { return isValidTarget(unit); });
    // The state stays "active", so the next search follows after another full tick.
    if (found.empty()) return;
    setTarget(found.front());
    startShooting();
}

// Needs the partner's position to be set beforehand. With this coil at (0, 0) and the partner at
// (100, 30) the x axis decides: a unit at x = -10 is refused, while x = 0 or 40 passes to the
// checks for life and range. Equal distances also use the x axis.
bool BQCODeathRayCoils::isValidTarget(BQUnit* unit)
{
    const Vec2 own = getPosition();
    const Vec2 unitPosition = unit->getPosition();
    const float dx = _partnerPosition.x - own.x;
    const float dy = _partnerPosition.y - own.y;
    // The side is read along the axis on which the partner lies farther away, whatever its sign.
    if (std::fabs(dy) > std::fabs(dx)) {
        if (dy > 0.0f ? unitPosition.y < own.y : unitPosition.y > own.y) return false;
    } else {
        if (dx > 0.0f ? unitPosition.x < own.x : unitPosition.x > own.x) return false;
    }
    if (unit->isDead()) return false;
    return BQUtils::isInRangeBand(unitPosition, own, 0.0f, static_cast<float>(_range));
}

void BQCODeathRayCoils::playActiveLoop()
{
    // Ends the loop once a shot has begun. It also means the loop starts only if the glow has
    // finished by the end of the first charge animation; the searches do not depend on it.
    if (_state != "active") return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Each round lasts at least half a second, so the loop takes time even when "charge" has no
    // animation.
    steps.pushBack(engine::DelayTime::create(BQUtils::randomUniform(0.5f, 1.0f)));
    if (engine::ActionInterval* animation = animateStep("charge")) steps.pushBack(animation);
    steps.pushBack(engine::CallFunc::create([this] { playActiveLoop(); }));
    runAction(engine::Sequence::create(steps));
}

void BQCODeathRayCoils::startShooting()
{
    _state = "shooting";
    // Ends the active loop, whose charge animation would otherwise play over the shot.
    stopAllActions();
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::ActionInterval* animation = animateStep("shoot")) steps.pushBack(animation);
    // The rest is counted before the loop's stop-all would end this sequence.
    steps.pushBack(engine::CallFunc::create([this] {
        onShootEnd();
        playLoop("run");
    }));
    runAction(engine::Sequence::create(steps));
    // The delay has to end before the "shoot" animation does, because playLoop then stops all
    // actions, this one included. With a one-second animation, an "action_time" of 0.4 fires in
    // time, while 1.2 would be cancelled.
    runAction(BQUtils::delayedCallback([this] { fireProjectile(); }, _actionTime));
}

void BQCODeathRayCoils::playLoop(const std::string& animation)
{
    stopAllActions();
    // A missing animation loops nothing (a loop of no time would never let the frame end).
    if (engine::ActionInterval* run = createAnimate(animation)) runAction(engine::RepeatForever::create(run));
}

void BQCODeathRayCoils::onShootEnd()
{
    // The rest is counted from the end of the shot animation. The state turns "idle" at once, but
    // the next charge waits until this timer has run out.
    _cooldownTimer = _cooldown;
    _state = "idle";
}

void BQCODeathRayCoils::fireProjectile()
{
    // The unit is looked up again because it may have died or gone since the search. No projectile
    // leaves then, yet the shot animation and the cooldown still run their course.
    BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
    if (unit == nullptr || unit->isDead()) return;
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (projectile.getType() != Value::Type::MAP) return;
    BQCommonObjectTrace::recordAt(this, "shot", unit->getPosition());
    BQBullet* bullet =
        BQBulletFactory::getInstance()->create(projectile.asValueMap(), getPosition() + _shootOffset, _target, this, 0);
    if (bullet == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}
