/*
 * Fires shells at the player's towers from two cannons in turn, this object and a second figure
 * placed beside it in the scene. A state name, "waiting", "charging" or "chicken", decides what
 * fixedUpdate may start, and nothing starts until the wave event has activated the object. A
 * charge picks a tower, fire sends the one shared shell up and down on it, and the impact applies
 * the modifier. The shell and the second cannon live outside this node's tree, so they are
 * retained, stopped and released by hand.
 */
#include "game/objects/BQCOCannonDarur.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kProjectileFrame = "big_berta_brea_proyectile.png";
constexpr int kSearchCount = 10;
constexpr float kRightmostTower = 1024.0f;
const Vec2 kMuzzle(0.0f, 75.0f);
constexpr float kRise = 800.0f;
constexpr float kFlightTime = 0.4f;
constexpr float kExplosionHeight = 20.0f;
const Vec2 kExplosionAnchor(0.5f, 0.24f);
constexpr float kRisingRotation = 90.0f;
constexpr float kFallingRotation = 270.0f;

// Gives a reference into the settings, or to one shared empty map when the key is missing or is no
// map, so callers can read on without a check. The reference lasts only as long as the settings
// do.
const ValueMap& mapSetting(const ValueMap& settings, const char* key)
{
    static const ValueMap empty;
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

// A figure drawn by layers needs the anchor passed on to them; one without a layered node is left
// as it is.
void copyAnchorToLayers(BQGameObject* object, const Vec2& anchor)
{
    if (BQNodeAnimatedByLayers* layers = object->getLayeredNode()) layers->setLayersAnchorPoint(anchor);
}

void playLooping(BQGameObject* object, const std::string& name)
{
    if (engine::ActionInterval* animate = object->createAnimate(name)) {
        // An animation without length has nothing to repeat, so the figure keeps its present
        // frame.
        if (animate->getDuration() > 0.0f) object->runAction(engine::RepeatForever::create(animate));
    }
}

} // namespace

bool BQCOCannonDarur::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _megaKnight = nullptr;
    _megaKnightRange = BQUtils::getValue(_settings, "mega_knight_range").asFloat();
    _activated = false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();

    _projectile = engine::Sprite::createWithSpriteFrameName(kProjectileFrame);
    if (_projectile == nullptr) {
        engine::log("ERROR: BQCOCannonDarur: no frame %s: an empty shell", kProjectileFrame);
        _projectile = engine::Sprite::create();
    }
    // The shell hangs in the scene, not under this node, but is used until the destructor, so a
    // reference of its own keeps it alive.
    _projectile->retain();
    _projectile->setVisible(false);
    if (scene != nullptr) scene->addToTop(_projectile, 0);

    const ValueMap& particle = mapSetting(_settings, "particle");
    _trailCooldown = BQUtils::getValue(particle, "cooldown").asFloat();
    _trailTimer = _trailCooldown;
    copyAnchorToLayers(this, getAnchorPoint());

    _secondCannon = makeFigure("animations");
    _secondCannon->retain();
    _secondCannon->setPosition(pointSetting("position2"));
    if (_secondCannon->hasAnimation("idle")) _secondCannon->setAnimationFrame("idle", 0);
    playLooping(_secondCannon, "idle");
    if (scene != nullptr) scene->addToEntities(_secondCannon, 0);
    _secondChicken = makeFigure("animations_chickens");
    // The chickens get no retain: each is held by the cannon it is added to.
    _secondCannon->addChild(_secondChicken);
    _chicken = makeFigure("animations_chickens");
    addChild(_chicken);

    _chickenCooldown = BQUtils::getValue(_settings, "cooldown_chickens").asFloat();
    _chickenTimer = _chickenCooldown;
    if (hasAnimation("idle")) setAnimationFrame("idle", 0);
    _state = "waiting";
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _cooldown = BQUtils::getValue(_settings, "cooldown").asFloat();
    // Both timers start full but stand still until activation, because fixedUpdate returns before
    // it reaches them.
    _cooldownTimer = _cooldown;
    playLooping(this, "idle");
    _firingSide = 0;

    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                         [this](engine::EventCustom* event) { onNextWave(event); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

BQCOCannonDarur::~BQCOCannonDarur()
{
    // The null checks matter when init gave up in the base and neither object was ever made.
    if (_projectile != nullptr) _projectile->release();
    if (_secondCannon != nullptr) _secondCannon->release();
}

// The actions on the shell, the second cannon and its chicken carry callbacks into this object,
// yet they run on nodes outside its tree. They are stopped here so that none of them calls back
// once this object has gone.
void BQCOCannonDarur::cleanup()
{
    if (_projectile != nullptr) _projectile->stopAllActions();
    if (_secondCannon != nullptr) _secondCannon->stopAllActions();
    if (_secondChicken != nullptr) _secondChicken->stopAllActions();
    BQCommonObject::cleanup();
}

// Builds a figure with this object's anchor, standing on the first "idle" frame if it has one.
// Nothing here holds on to it, so the caller has to retain it or add it to a parent at once.
BQGameObject* BQCOCannonDarur::makeFigure(const char* animationsKey)
{
    BQGameObject* figure = BQGameObject::create();
    figure->initAnimations(mapSetting(_settings, animationsKey));
    figure->setAnchorPoint(getAnchorPoint());
    copyAnchorToLayers(figure, getAnchorPoint());
    if (figure->hasAnimation("idle")) figure->setAnimationFrame("idle", 0);
    return figure;
}

void BQCOCannonDarur::onNextWave(engine::EventCustom* event)
{
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    if (text == nullptr) return;
    // The wave comes as text; text that is no number reads as 0.
    const int wave = std::atoi(text);
    if (wave == BQUtils::getValue(_settings, "enable_on_wave").asInt()) _activated = true;
    // Tested apart from the activation, so one wave can do both. The timer restarts at the new
    // length, whatever was left of the old one.
    if (wave == BQUtils::getValue(_settings, "update_cooldown_on_wave").asInt()) {
        _cooldown = BQUtils::getValue(_settings, "cooldown_update").asFloat();
        _cooldownTimer = _cooldown;
    }
}

void BQCOCannonDarur::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    if (!_activated) return;
    // Visibility doubles as the sign that a shell is in flight: fire shows it, and the last step
    // of the flight hides it.
    if (_projectile->isVisible()) spawnTrailParticle();
    if (_state == "waiting") {
        _cooldownTimer -= dt;
        // When no tower is found the timer stays at or below zero, so the search is repeated every
        // step until one turns up. As it only runs while "waiting", the time between shots is the
        // cooldown plus the charge and any chicken animation.
        if (_cooldownTimer <= 0.0f) {
            if (BQTower* tower = searchTower()) {
                _targetTower = tower;
                // Kept apart from the tower, so the shell still has a place to land if the tower
                // goes.
                _targetPosition = tower->getPosition();
                _cooldownTimer = _cooldown;
                _state = "charging";
                startCharge();
            }
        }
    }
    // The state is tested again because a charge may have begun just above; in that case the
    // chickens wait.
    if (_state == "waiting") {
        _chickenTimer -= dt;
        if (_chickenTimer <= 0.0f) playChicken();
    }
}

BQTower* BQCOCannonDarur::searchTower() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return nullptr;
    const engine::Vector<BQTower*> towers =
        scene->findTowers(1, kSearchCount, true, [this](BQTower* tower) { return isValidTower(tower); });
    // This check comes before front(), which needs a tower in the list.
    if (towers.empty()) return nullptr;
    return _megaKnightRange > 0.0f ? pickTowerNearMegaKnight(towers) : towers.front();
}

bool BQCOCannonDarur::isValidTower(BQTower* tower) const
{
    if (tower == nullptr || tower->getPositionX() > kRightmostTower) return false;
    if (BQUtils::isExcludedByName(BQUtils::getValue(_settings, "excludes_towers_targets"),
                                  BQUtils::getValue(_settings, "include_towers_targets"), tower->getName())) {
        return false;
    }
    // A tower that already carries the modifier is no target, so further shots go to other towers.
    return !tower->hasModifier(BQUtils::getValue(mapSetting(_settings, "modifier"), "id").asString());
}

// Takes the first tower of the list within range of the knight, not the nearest. Without a knight,
// or with no tower near it, the front of the list is used, so a non-empty list always gives a
// target.
BQTower* BQCOCannonDarur::pickTowerNearMegaKnight(const engine::Vector<BQTower*>& towers) const
{
    if (towers.empty()) return nullptr;
    if (_megaKnight != nullptr) {
        const Vec2 knight = _megaKnight->getEffectivePosition();
        for (BQTower* tower : towers) {
            if (BQUtils::isInRangeBand(tower->getEffectivePosition(), knight, 0.0f, _megaKnightRange)) return tower;
        }
    }
    return towers.front();
}

void BQCOCannonDarur::startCharge()
{
    BQCommonObjectTrace::record(this, _firingSide == 0 ? "charge" : "charge second");
    BQGameObject* cannon = firingCannon();
    cannon->stopAllActions();
    // "action_time" has to fall before the end of "fire": onFireEnd stops this cannon and changes
    // sides, so a shot still waiting would be lost.
    cannon->runAction(BQUtils::spawnWithDelayedCallback(BQUtils::createAnimateStep(cannon, "fire", getKey()),
                                                        [this] { onFireEnd(); }, [this] { fire(); }, _actionTime));
    playSetting("sound_load");
}

void BQCOCannonDarur::fire()
{
    BQGameObject* chicken = getChicken(_firingSide == 0 ? 0 : 1);
    chicken->stopAllActions();
    if (engine::ActionInterval* jump = chicken->createAnimate("jump")) chicken->runAction(jump);
    // The tower left during the charge, so another is looked for; if there is none, the shell goes
    // to the position saved before.
    if (_targetTower == nullptr) {
        if (BQTower* tower = searchTower()) {
            _targetTower = tower;
            _targetPosition = tower->getPosition();
        }
    }
    playSetting("sound_fire");
    BQCommonObjectTrace::recordAt(this, "shot", _targetPosition);
    _projectile->stopAllActions();
    _projectile->setPosition(firingCannon()->getPosition() + kMuzzle);
    _projectile->setVisible(true);
    _trailTimer = _trailCooldown;
    _projectileRising = true;
    // The shell rises 800 points in 0.4 s, jumps to 800 above the target and drops in another 0.4
    // s, so it lands 0.8 s after firing. From a cannon at (300, 200) it starts at (300, 275) and
    // climbs to 1075; for a target at (600, 150) it reappears at (600, 950) and falls to (600,
    // 150).
    _projectile->runAction(engine::Sequence::create(
        engine::MoveBy::create(kFlightTime, Vec2(0.0f, kRise)),
        engine::CallFunc::create([this] { setProjectileRising(false); }),
        engine::CallFunc::create([this] { _projectile->setPosition(_targetPosition + Vec2(0.0f, kRise)); }),
        engine::MoveBy::create(kFlightTime, Vec2(0.0f, -kRise)), engine::CallFunc::create([this] { onImpact(); }),
        engine::Hide::create(), nullptr));
}

void BQCOCannonDarur::onFireEnd()
{
    _state = "waiting";
    // Fetched before the side changes below; afterwards it would be the other cannon that gets
    // stopped and set to "idle".
    BQGameObject* cannon = firingCannon();
    cannon->stopAllActions();
    playLooping(cannon, "idle");
    _firingSide = _firingSide == 0 ? 1 : 0;
}

void BQCOCannonDarur::onImpact()
{
    playSetting("sound_impact");
    BQCommonObjectTrace::recordAt(this, "impact", _targetPosition);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        BQGameObject* explosion = BQGameObject::create();
        explosion->setHeight(kExplosionHeight);
        explosion->setAnchorPoint(kExplosionAnchor);
        explosion->initAnimations(mapSetting(_settings, "animations_explotion"));
        explosion->setPosition(_targetPosition);
        scene->addToEntities(explosion, 0);
        explosion->runAction(engine::Sequence::create(BQUtils::createAnimateStep(explosion, "run", getKey()),
                                                      engine::RemoveSelf::create(true), nullptr));
    }
    // If the tower has gone during the flight, the sound and the explosion still come, but no
    // modifier is given.
    if (_targetTower != nullptr) {
        BQModifierFactory::getInstance()->applyModifiers(_targetTower, BQUtils::getValue(_settings, "modifier"), 1,
                                                         false, BQArmy::kNoSource);
    }
}

void BQCOCannonDarur::spawnTrailParticle()
{
    // Counts only while a shell is visible, since fixedUpdate calls this method only then.
    _trailTimer -= getDeltaTime();
    if (_trailTimer > 0.0f) return;
    _trailTimer = _trailCooldown;
    const ValueMap& object = mapSetting(mapSetting(_settings, "particle"), "object");
    if (object.empty()) return;
    // The random flip and scale go into a copy, so the settings stay as they were for the next
    // puff.
    ValueMap copy = object;
    copy["flipped_y"] = Value(BQUtils::randomSign(BQRandom::Stream::Presentation) > 0);
    copy["scale"] = Value(BQUtils::randomUniform(0.6f, 1.0f, BQRandom::Stream::Presentation));
    BQUtils::spawnRotatedCommonObject(_projectile->getPosition(), -1, copy, nullptr,
                                      _projectileRising ? kRisingRotation : kFallingRotation);
}

void BQCOCannonDarur::playChicken()
{
    BQGameObject* chicken = BQUtils::randomSign(BQRandom::Stream::Presentation) > 0 ? _chicken : _secondChicken;
    // Leaving "waiting" holds back both the next charge and the next chicken until this animation
    // ends and sets the state back.
    _state = "chicken";
    _chickenTimer = _chickenCooldown;
    // The name joins a kind and a number, such as "walk2" or "eat1".
    const std::string name = (BQUtils::randomSign(BQRandom::Stream::Presentation) > 0 ? "walk" : "eat") +
                             BQUtils::toString(BQUtils::randomInt(1, 3, BQRandom::Stream::Presentation));
    chicken->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(chicken, name, getKey()),
                                                     [this] { setState("waiting"); }));
}

void BQCOCannonDarur::playSetting(const char* key)
{
    const Value& sound = BQUtils::getValue(_settings, key);
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
}

// Clears the plain pointers to objects that leave the level. The saved target position stays, so a
// shell in the air still lands there.
void BQCOCannonDarur::onTargetRemoved(BQGameObject* object)
{
    BQCommonObject::onTargetRemoved(object);
    if (object == nullptr) return;
    if (object == _targetTower) _targetTower = nullptr;
    if (object == _megaKnight) _megaKnight = nullptr;
}
