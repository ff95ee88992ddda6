/*
 * Keeps a beam from a blazing watcher on one target and raises its level while that target stays
 * valid, or, in instakill mode, fires one timed blast. start queues timed steps on the owner, and
 * execAction creates the beam and its sparkles. updateCustom then either charges the beam or
 * closes the shot through endShooting, whose delayed callbacks lead to finish, which resets the
 * charge. The beam and the sparkles are shared by these steps and held by reference through their
 * setters, so they outlive their removal from the scene.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRangeLocked.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletRay.h"
#include "game/entities/BQTowerDarkArmyBlazingWatcher.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Seconds from start, as are the beam and blast delays. The beam's action is due at 0.5, which is
// 0.334 after the gem begins, and its sparkles 0.08 after the beam is made.
constexpr float kGemDelay = 0.166f;
constexpr float kBeamDelay = 0.5f;
constexpr float kBlastDelay = 1.25f;
constexpr float kSparklesDelay = 0.08f;
constexpr float kSparklesFadeIn = 0.1f;
constexpr float kSparklesFadeOut = 0.2f;
constexpr float kBlastFinishDelay = 0.4f;
constexpr int kLevel4 = 4;

Vec2 offsetOf(const ValueMap& map)
{
    const Value& position = BQUtils::getValue(map, "position");
    return position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : Vec2();
}

// Stops what the object runs and loops the animation.
void loopAnimation(BQGameObject* object, const std::string& name)
{
    // Callers pass the gem and the sparkles unchecked. Stopping comes first and also drops any
    // waiting sequence, so an object whose animation cannot be made just stands still.
    if (object == nullptr) return;
    object->stopAllActions();
    if (engine::ActionInterval* animation = object->createAnimate(name)) {
        object->runAction(engine::RepeatForever::create(animation));
    }
}

} // namespace

BQSkillTowerSimpleAnimationRangeLocked::~BQSkillTowerSimpleAnimationRangeLocked()
{
    // Passing null through the setters gives back the references they hold.
    setBeam(nullptr);
    setSparkles(nullptr);
}

void BQSkillTowerSimpleAnimationRangeLocked::setBeam(BQBullet* beam)
{
    if (beam == _beam) return;
    // The new beam is retained before the old one is released. The held reference is what lets
    // updateCustom ask a beam for its parent after the scene has let it go.
    if (beam != nullptr) beam->retain();
    if (_beam != nullptr) _beam->release();
    _beam = beam;
}

bool BQSkillTowerSimpleAnimationRangeLocked::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _watcherTower = dynamic_cast<BQTowerDarkArmyBlazingWatcher*>(owner);
    // Its timed steps, gem and mages are the watcher's: on any other owner they have nothing to run on.
    if (_watcherTower == nullptr) {
        engine::log("ERROR: BQSkillTowerSimpleAnimationRangeLocked: \"%s\" is not a blazing watcher",
                    owner != nullptr ? owner->getName().c_str() : "");
        return false;
    }
    // The flag is set by loadLevelData, which therefore has to have run by now.
    if (!_isInstakill) {
        _incrementCooldown = BQUtils::getValue(_settings, "increment_cooldown").asFloat();
        _chargeTimer = _incrementCooldown;
        _chargeLevel = 1;
    }
    const ValueMap& sparkles = BQUtils::getValue(_settings, "sparkles").asValueMap();
    // The setter's reference keeps the sparkles alive, since they join the scene only when a shot
    // is made.
    setSparkles(BQGameObject::create(sparkles, owner->getFloorPosition() + offsetOf(sparkles)));
    return true;
}

void BQSkillTowerSimpleAnimationRangeLocked::onOwnerReady()
{
    if (_sparkles == nullptr || _owner == nullptr) return;
    // The same sum as in init, taken again with the floor position the owner has now.
    _sparkles->setPosition(_owner->getFloorPosition() + offsetOf(BQUtils::getValue(_settings, "sparkles").asValueMap()));
}

void BQSkillTowerSimpleAnimationRangeLocked::setSparkles(BQGameObject* sparkles)
{
    if (sparkles == _sparkles) return;
    if (sparkles != nullptr) sparkles->retain();
    if (_sparkles != nullptr) _sparkles->release();
    _sparkles = sparkles;
}

void BQSkillTowerSimpleAnimationRangeLocked::loadLevelData()
{
    BQSkill::loadLevelData();
    _isInstakill = BQUtils::getValue(_levelSettings, "is_instakill").asBool();
    if (_isInstakill) return;
    const Value& max = BQUtils::getValue(_levelSettings, "increment_max");
    // Without "increment_max" the maximum is 1, which equals the starting charge level, so the
    // beam never charges.
    _incrementMax = max.getType() == Value::Type::NONE ? 1 : BQUtils::getIntForLevel(_level, max);
}

BQTarget* BQSkillTowerSimpleAnimationRangeLocked::getFoundTarget() const
{
    // A fixed target takes precedence over the list.
    if (_fixedTarget != nullptr) return _fixedTarget;
    return _targets.empty() ? nullptr : _targets.front();
}

bool BQSkillTowerSimpleAnimationRangeLocked::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    // updateCustom asks this about the locked target too, so one that walks out of range ends the
    // beam.
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

bool BQSkillTowerSimpleAnimationRangeLocked::canExecute()
{
    // The search runs only once the base conditions hold.
    return BQSkill::canExecute() && findTargets();
}

void BQSkillTowerSimpleAnimationRangeLocked::runOnTower(const std::function<void()>& call, float seconds)
{
    // The step is an action of the owner, so stopping the owner's actions in endShooting cancels
    // each step that is still waiting.
    _owner->runAction(BQUtils::delayedCallback(bindCallback(call), seconds));
}

void BQSkillTowerSimpleAnimationRangeLocked::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    for (BQGameObject* mage : _watcherTower->getMages()) {
        mage->stopAllActions();
        mage->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(mage, "in", getKey()),
                                                      bindCallback([this] { loopMages(); })));
    }
    runOnTower([this] {
        // Set only when the gem's turn comes; a shot that ends earlier leaves the gem's animation
        // alone.
        _shooting = true;
        BQGameObject* gem = _watcherTower->getGem();
        if (gem == nullptr) return;
        gem->stopAllActions();
        gem->runAction(BQUtils::sequenceWithCallback(
            BQUtils::createAnimateStep(gem, _isInstakill ? "chargedBlast" : "shootIn", getKey()),
            bindCallback([this] { onGemShotStarted(); })));
    }, kGemDelay);
    // Timed from start, not from the end of the gem's animation.
    runOnTower([this] { act(); }, _isInstakill ? kBlastDelay : kBeamDelay);
}

void BQSkillTowerSimpleAnimationRangeLocked::loopMages()
{
    // Serves all mages at once: the first to end its "in" part moves them all into the loop
    // together.
    for (BQGameObject* mage : _watcherTower->getMages()) loopAnimation(mage, "loop");
}

void BQSkillTowerSimpleAnimationRangeLocked::onGemShotStarted()
{
    // For a blast this runs when "chargedBlast" has ended. That animation starts at 0.166 and must
    // last longer than 1.084 seconds, or endShooting would cancel the action due at 1.25.
    if (_isInstakill) {
        endShooting();
        return;
    }
    loopAnimation(_watcherTower->getGem(), "shootLoop");
}

void BQSkillTowerSimpleAnimationRangeLocked::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    const ValueMap projectile = BQUtils::getValue(_levelSettings, "proyectile").asValueMap();
    const Vec2 start = _owner->getEffectivePosition() + BQUtils::getVec2(BQUtils::getValue(_settings, "shoot_position").asValueMap());
    // A beam that can charge starts at level 1 whatever the skill's level; one with a maximum of 1
    // takes the skill's level instead.
    BQBullet* beam = BQBulletFactory::getInstance()->create(projectile, start, getFoundTarget(), _owner,
                                                            _incrementMax > 1 ? 1 : _level);
    if (beam == nullptr) {
        // No beam (the target went in the meantime) would leave the tower shooting nothing for good.
        engine::log("ERROR: BQSkillTowerSimpleAnimationRangeLocked: \"%s\" made no beam", _owner->getName().c_str());
        endShooting();
        return;
    }
    beam->setHeight(beam->getPositionY() - _owner->getPositionY() + 1.0f);
    setBeam(beam);
    // The beam must have a parent before the next updateCustom, which takes a beam without one as
    // ended.
    scene->addToEntities(beam, 0);
    runOnTower([this] {
        BQGameplayScene* level = BQUtils::getGameplayScene();
        if (_sparkles == nullptr || level == nullptr) return;
        if (_sparkles->getParent() == nullptr) level->addToTop(_sparkles, 0);
        // The fade-out of the previous shot may still be running; left alone, its last step would
        // remove the sparkles in the middle of this one.
        _sparkles->stopAllActions();
        if (_isInstakill) {
            // The earlier fade-out may have left them transparent, so opacity is restored, at once
            // for a blast and over 0.1 seconds for a beam.
            _sparkles->setOpacity(255);
        } else {
            _sparkles->runAction(engine::FadeIn::create(kSparklesFadeIn));
        }
        if (engine::ActionInterval* run = _sparkles->createAnimate("run")) {
            _sparkles->runAction(engine::RepeatForever::create(run));
        }
    }, _isInstakill ? 0.0f : kSparklesDelay);
}

void BQSkillTowerSimpleAnimationRangeLocked::updateCustom()
{
    if (_isInstakill || _beam == nullptr) return;
    // A beam that ended by itself took no leave: nothing is left to charge.
    if (_beam->getParent() == nullptr) {
        setBeam(nullptr);
        endShooting();
        return;
    }
    BQTarget* target = getFoundTarget();
    BQUnit* unit = target != nullptr ? target->getUnit() : nullptr;
    // The unit is checked for null before isValidTarget, which reads its position.
    if (target != nullptr && target->isAlive() && unit != nullptr && isValidTarget(unit)) {
        // With an "increment_cooldown" of 2 and a maximum of 4, the level becomes 2, 3 and 4 after
        // about 2, 4 and 6 seconds, then stays there.
        if (_chargeLevel == _incrementMax) return;
        _chargeTimer -= _deltaTime;
        if (_chargeTimer > 0.0f) return;
        raiseCharge();
        return;
    }
    // Must be called while the beam is still held; the reference is given up last.
    _beam->playOutAnimation();
    endShooting();
    setBeam(nullptr);
}

void BQSkillTowerSimpleAnimationRangeLocked::raiseCharge()
{
    // Starts a full interval again; time overshot below zero is not carried over.
    _chargeTimer = _incrementCooldown;
    ++_chargeLevel;
    ValueMap parameters;
    // Tested for equality, so these loops start once and run on through any higher level.
    if (_chargeLevel == kLevel4) {
        loopAnimation(_sparkles, "level4Run");
        parameters["hit_animation"] = Value("level4Run");
        loopAnimation(_watcherTower->getGem(), "shootLevel4Loop");
    }
    // Only a ray beam receives the hit animation; other bullets get just the level.
    if (auto* ray = dynamic_cast<BQBulletRay*>(_beam)) {
        ray->setLevel(_chargeLevel, parameters);
    } else {
        _beam->setLevel(_chargeLevel);
    }
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("charge " + std::to_string(_chargeLevel)).c_str());
    // getInfo computes its damage from the charge level, so the owner's information has changed.
    postOwnerInfoChanged();
}

void BQSkillTowerSimpleAnimationRangeLocked::fadeOutSparkles()
{
    if (_sparkles == nullptr || _sparkles->getParent() == nullptr) return;
    // Removal takes the sparkles out of the scene only; the skill's reference keeps them for the
    // next shot.
    _sparkles->runAction(engine::Sequence::create(engine::FadeOut::create(kSparklesFadeOut),
                                                  engine::RemoveSelf::create(true), nullptr));
}

void BQSkillTowerSimpleAnimationRangeLocked::endShooting()
{
    if (_owner == nullptr) return;
    fadeOutSparkles();
    BQGameObject* gem = _watcherTower->getGem();
    if (_shooting && gem != nullptr) {
        gem->stopAllActions();
        if (_isInstakill) {
            loopAnimation(gem, "idle");
        } else {
            // A cancelled skill is no longer the tower's current one: its late end must not finish another.
            gem->runAction(BQUtils::sequenceWithCallback(
                BQUtils::createAnimateStep(gem, _chargeLevel < kLevel4 ? "shootOut" : "shootLevel4Out", getKey()),
                bindCallback([this] {
                    // Runs after the closing animation, which was chosen by the charge level;
                    // finish resets that level, so it has to come later.
                    if (_owner->getCurrentSkill() == this) finish();
                })));
        }
    }
    for (BQGameObject* mage : _watcherTower->getMages()) {
        mage->stopAllActions();
        if (engine::ActionInterval* out = mage->createAnimate("out")) mage->runAction(out);
    }
    // Drops the owner's waiting steps, so no beam or sparkles appear after the end. It must
    // precede the blast's delayed finish below, which is itself an action of the owner.
    _owner->stopAllActions();
    if (_isInstakill) {
        runOnTower([this] {
            if (_owner->getCurrentSkill() == this) finish();
        }, kBlastFinishDelay);
    }
}

void BQSkillTowerSimpleAnimationRangeLocked::finish()
{
    _chargeLevel = 1;
    _chargeTimer = _incrementCooldown;
    setBeam(nullptr);
    _shooting = false;
    // Posted after the reset, so whoever reads the information now sees charge level 1.
    postOwnerInfoChanged();
    BQSkill::finish();
}

void BQSkillTowerSimpleAnimationRangeLocked::onCanceled()
{
    if (_beam != nullptr) {
        postOwnerInfoChanged();
        _beam->playOutAnimation();
        setBeam(nullptr);
    }
    endShooting();
}

void BQSkillTowerSimpleAnimationRangeLocked::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    // The null check matters: without it, a null object would match an empty _beam.
    if (object == nullptr || object != _beam) return;
    setBeam(nullptr);
    // Charging needs the beam: without the closing the tower would go on looping its shot for good.
    if (_owner != nullptr && _owner->getCurrentSkill() == this) endShooting();
}

ValueMap BQSkillTowerSimpleAnimationRangeLocked::getInfo()
{
    ValueMap projectile = BQUtils::getValue(_levelSettings, "proyectile").asValueMap();
    if (!BQUtils::hasValue(_levelSettings, "proyectile")) {
        const ValueVector& projectiles = BQUtils::getValue(_levelSettings, "proyectiles").asValueVector();
        if (!projectiles.empty()) projectile = projectiles.front().asValueMap();
    }
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    const auto damage = [&](const char* key) {
        // Looked up by charge level, not skill level, so the figures grow with the beam: a level
        // value of 10 with a multiplier of 1.5 is reported as 15.
        return multiplier * static_cast<float>(BQUtils::getIntForLevel(_chargeLevel, BQUtils::getValue(projectile, key)));
    };
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(damage("damage_min"))}, {"max", Value(damage("damage_max"))}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
