/*
 * Flies a bullet out to a turning point and back, striking units of one army along both legs. init
 * first makes sure the throw can be measured and ends, then runs the flight as timed actions on
 * the bullet. It reads _speed, _aimPoint and _origin, so playStartAnimation and then
 * updateTargetPosition must have run by the time BQBullet::init returns. During the flight
 * fixedUpdate looks for units at each damage tick and hands them to checkHit, which uses _hitUnits
 * to strike a unit once per leg. The turn empties that list, and the end of the sequence calls
 * removeBullet.
 */
#include "game/entities/BQBulletBoomerang.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkill.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kLookAhead = 0.4f;
// Throws longer than this speed up (by "offset_speed" per 70 points) and turn further out.
constexpr float kBaseThrow = 125.0f;
constexpr float kThrowStep = 70.0f;
// Shared by the moves of the bullet, its spinner and its trail: with the same rate and leg time
// the three stay together.
constexpr float kEaseRate = 2.0f;
constexpr float kRadiansToDegrees = 57.29577951f;

// The first crossing, along the throw from the origin through the point, of the range ellipse of width R
// centred on the centre; the point itself when the throw never crosses it.
Vec2 rangeCrossing(const Vec2& origin, const Vec2& point, int range, const Vec2& centre)
{
    const float width = static_cast<float>(range);
    // The height is cut to a whole number: a range of 125 gives 87.5 and so 87. A range of 0
    // leaves no ellipse, and the point itself is returned.
    const float height = static_cast<float>(static_cast<int>(width * 0.7f));
    const Vec2 d = point - origin;
    if (width <= 0.0f || height <= 0.0f || d.length() == 0.0f) return point;
    // On the target's side of the origin: the nearest crossing forward along the throw.
    float nearest = 0.0f;
    Vec2 crossing = point;
    for (const Vec2& candidate : BQUtils::getLineEllipseIntersections(origin, point, height, width, centre)) {
        const Vec2 along = candidate - origin;
        // Position along the throw as a share of the way to the point: 0.5 is halfway, 1 the
        // point, 2 twice as far, and a negative value lies behind the origin and is passed over.
        const float t = (along.x * d.x + along.y * d.y) / (d.x * d.x + d.y * d.y);
        if (t > 0.0f && (nearest == 0.0f || t < nearest)) {
            nearest = t;
            crossing = candidate;
        }
    }
    return crossing;
}

} // namespace

BQBulletBoomerang::~BQBulletBoomerang() = default;

// Measures from the host tower when there is one, even if the source has a main skill of its own.
// A tower without a main skill still succeeds, with range 0, which makes rangeCrossing return the
// target point.
bool BQBulletBoomerang::shooterRange(BQGameObject* source, int& range, Vec2& centre)
{
    if (source == nullptr) return false;
    if (auto* tower = dynamic_cast<BQTower*>(source->getHost())) {
        centre = tower->getPosition();
        range = 0;
        BQSkill* main = tower->getMainSkill();
        if (main == nullptr) return true;
        if (main->getKey() != "range_on_unit") {
            range = main->getRange();
            return true;
        }
        // With a main skill keyed "range_on_unit" the range comes from the first tower unit that
        // has the name in "unit_key" and a main skill. If none matches, the range stays 0 but the
        // centre is still the tower.
        const std::string unitKey = BQUtils::getValue(main->getSettings(), "unit_key").asString();
        for (BQUnit* unit : tower->getUnits()) {
            if (unit->getName() == unitKey && unit->getMainSkill() != nullptr) {
                range = unit->getMainSkill()->getRange();
                break;
            }
        }
        return true;
    }
    BQSkill* main = source->getMainSkill();
    if (main == nullptr) return false;
    range = main->getRange();
    centre = source->getPosition();
    return true;
}

bool BQBulletBoomerang::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // Nothing would bring it back: no turning point, or no shooter to measure the throw by.
    const std::string type = BQUtils::getValue(settings, "type").asString();
    int range = 0;
    Vec2 centre;
    if (target == nullptr || source == nullptr || !shooterRange(source, range, centre)) {
        engine::log("ERROR: BQBulletBoomerang: \"%s\" needs a target and a source with a main skill or a host tower",
                    type.c_str());
        return false;
    }
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    // Checked only now because updateTargetPosition corrects the speed by the length of the throw,
    // which can push it to zero or below. Written as a negation so that a NaN is refused too. The
    // division below relies on it.
    if (!(_speed > 0.0f)) {
        engine::log("ERROR: BQBulletBoomerang: \"%s\" comes to a speed of %g: its flight never ends", type.c_str(),
                    static_cast<double>(_speed));
        return false;
    }
    _legDamageFactor = 1.0f;
    // Out and back at the mean speed: a turning point 150 away at speed 300 gives 1 second, so 0.5
    // for each leg. Easing changes the pace within a leg but not its length.
    _flightTime = 2.0f * _aimPoint.distance(getPosition()) / _speed;
    const float leg = _flightTime / 2.0f;
    const Vec2 start = getPosition();
    engine::Node* bullets = BQUtils::getGameplayLayer("bullets");

    if (BQUtils::hasValue(_settings, "animations_spiner") && bullets != nullptr) {
        // The spinner is a node of its own in the bullets layer, not a child of the bullet, so it
        // repeats the bullet's moves and has to remove itself at the end.
        BQGameObject* spinner = BQGameObject::create();
        spinner->loadAnimations(BQUtils::getValue(_settings, "animations_spiner").asString());
        if (engine::ActionInterval* run = spinner->createAnimate("run")) spinner->runAction(engine::RepeatForever::create(run));
        spinner->setPosition(start);
        bullets->addChild(spinner, -1);
        spinner->runAction(engine::Sequence::create(engine::EaseOut::create(engine::MoveTo::create(leg, _aimPoint), kEaseRate),
                                                    engine::EaseIn::create(engine::MoveTo::create(leg, _origin), kEaseRate),
                                                    engine::RemoveSelf::create(true), nullptr));
    }
    if (BQUtils::hasValue(_settings, "particle_boomerang") && bullets != nullptr) {
        engine::Sprite* trail =
            engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(_settings, "particle_boomerang").asString());
        if (trail != nullptr) {
            trail->setAnchorPoint(Vec2(0.0f, 0.5f));
            trail->setPosition(start);
            // The angle points from the turning point back to the start, and the sprite is held by
            // the middle of its left edge, so it stretches out behind the flight.
            trail->setRotation(-std::atan2(start.y - _aimPoint.y, start.x - _aimPoint.x) * kRadiansToDegrees);
            trail->setOpacity(0);
            bullets->addChild(trail, -1);
            // A tenth of the whole flight, a fifth of a leg. In a flight of 1 second the trail
            // fades in over the first 0.1; at the turn it is flipped and hidden at once, waits 0.1
            // and fades in over another 0.1.
            const float fade = 0.1f * _flightTime;
            trail->runAction(engine::Sequence::create(
                engine::Spawn::createWithTwoActions(engine::EaseOut::create(engine::MoveTo::create(leg, _aimPoint), kEaseRate),
                                                    engine::FadeIn::create(fade)),
                engine::RotateTo::create(0.0f, -std::atan2(_aimPoint.y - start.y, _aimPoint.x - start.x) * kRadiansToDegrees),
                engine::FadeTo::create(0.0f, 0),
                engine::Spawn::createWithTwoActions(
                    engine::EaseIn::create(engine::MoveTo::create(leg, _origin), kEaseRate),
                    engine::Sequence::createWithTwoActions(engine::DelayTime::create(fade), engine::FadeIn::create(fade))),
                engine::RemoveSelf::create(true), nullptr));
        }
    }
    // turn() sits between the two moves, so the list of struck units and the damage factor change
    // exactly at the turning point. removeBullet() comes last and ends the bullet when it is home.
    runAction(engine::Sequence::create(engine::EaseOut::create(engine::MoveTo::create(leg, _aimPoint), kEaseRate),
                                       engine::CallFunc::create([this] { turn(); }),
                                       engine::EaseIn::create(engine::MoveTo::create(leg, _origin), kEaseRate),
                                       engine::CallFunc::create([this] { removeBullet(); }), nullptr));
    return true;
}

void BQBulletBoomerang::playStartAnimation()
{
    BQBullet::playStartAnimation();
    _origin = getPosition();
    // Read as a whole number. At 0 the timer test in fixedUpdate always passes, so units are
    // looked for on every update that gets that far.
    _damageTick = static_cast<float>(BQUtils::getValue(_settings, "damage_tick").asInt());
    _tickTimer = 0.0f;
    // Kept apart from _target, because checkHit replaces the target with each unit it strikes.
    _targetArmy = _target->getArmyType();
}

void BQBulletBoomerang::updateTargetPosition()
{
    _target->refresh(kLookAhead);
    BQUnit* unit = _target->getUnit();
    const Vec2 predicted = unit != nullptr ? unit->predictPositionAfter(kLookAhead) : _target->getFloorPosition();
    const Vec2 point = predicted + Vec2(0.0f, _target->getUnitValue());
    const Vec2 direction = (point - _origin).getNormalized();
    int range = 0;
    Vec2 centre;
    shooterRange(_source, range, centre);
    const Vec2 crossing = rangeCrossing(_origin, point, range, centre);
    // Starts again from the settings on each call, so the corrections below do not pile up.
    _speed = BQUtils::getValue(_settings, "speed").asFloat();
    const float toTarget = point.distance(_origin);
    const float toCrossing = crossing.distance(_origin);
    const float offsetSpeed = static_cast<float>(BQUtils::getValue(_settings, "offset_speed").asInt());
    const float offsetDestination = static_cast<float>(BQUtils::getValue(_settings, "offset_destination").asInt());
    // The range ends before the target: the bullet turns "offset_destination" past the target, and
    // the speed grows with the distance to it. At 195 points, 70 over the base throw, it gains
    // exactly one "offset_speed".
    if (toCrossing < toTarget) {
        _speed += (toTarget - kBaseThrow) * offsetSpeed / kThrowStep;
        _aimPoint = _origin + direction * (toTarget + offsetDestination);
    } else {
        // The target is within range, or no crossing was found and the crossing is the target
        // point. The turning point shifts against the throw's length: a crossing at 195 is drawn
        // in by one "offset_destination", one at 55 is pushed out by one, and one at 125 stays.
        _speed += (toCrossing - kBaseThrow) * offsetSpeed / kThrowStep;
        _aimPoint = crossing + direction * ((kBaseThrow - toCrossing) * offsetDestination / kThrowStep);
    }
}

void BQBulletBoomerang::turn()
{
    // Without this a unit struck on the way out could not be struck on the way back. With no
    // "damage_return_mult" the factor stays 1.
    _hitUnits.clear();
    if (BQUtils::hasValue(_settings, "damage_return_mult")) {
        _legDamageFactor = BQUtils::getValue(_settings, "damage_return_mult").asFloat();
    }
}

void BQBulletBoomerang::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    // The base update may have ended the flight, so the state is tested after it and not before.
    if (!_active || _hitAnimationPlaying) return;
    updateRotation();
    if (_particlesOn) emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
    _tickTimer += _lastDeltaTime;
    if (_tickTimer < _damageTick) return;
    // The surplus is dropped, not carried over: with a tick of 1 and steps of 0.4 the strikes come
    // at 1.2 and 2.4.
    _tickTimer = 0.0f;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // A strike's reports may let go of the last reference.
    retain();
    scene->findUnitsAndRunMethod(_targetArmy, -1, [this](BQUnit* unit) { return checkHit(unit); }, nullptr);
    release();
}

bool BQBulletBoomerang::checkHit(BQUnit* unit)
{
    if (_hitUnits.contains(unit) || !unit->isActive() || !unit->isInScene() || unit->isDead()) return false;
    if (!BQUtils::isInRange(unit->getHitPosition(), BQUtils::getValue(_settings, "range").asInt(), getPosition())) {
        return false;
    }
    // Entered before the damage, so that if the blow leads to the unit's removal, onTargetRemoved
    // finds it here to erase.
    _hitUnits.pushBack(unit);
    // The fraction is cut off: a roll of 25 with a factor of 0.5 deals 12.
    const int damage = static_cast<int>(_legDamageFactor * static_cast<float>(BQUtils::randomInt(_damageMin, _damageMax)));
    BQBulletTrace::record(this, "hit", unit);
    unit->receiveDamage(damage, _damageType, _armorPenetration,
                        [this](BQUnit* damaged, int dealt) { applyKillEffects(damaged, dealt); });
    if (BQUtils::hasValue(_settings, "modifier")) {
        BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                         _sourceArmy);
    }
    // The struck unit becomes the target before the effects are played, so they run with it as the
    // current target.
    setTarget(BQTarget::create(unit));
    playHitEffects(1);
    return true;
}

void BQBulletBoomerang::onTargetRemoved(BQGameObject* removed)
{
    BQBullet::onTargetRemoved(removed);
    if (auto* unit = dynamic_cast<BQUnit*>(removed)) _hitUnits.eraseObject(unit);
}

void BQBulletBoomerang::removeBullet()
{
    // A bullet that is no longer active is left alone, so its skill is not warned again.
    if (!_active) return;
    if (BQUtils::hasValue(_settings, "warn_skill") && _source != nullptr) {
        if (BQSkill* skill = _source->getSkill(BQUtils::getValue(_settings, "warn_skill").asString())) skill->playOutAnimation();
    }
    BQBullet::removeBullet();
}
