/*
 * Runs a spell the player fires by touching its owner. tickCooldown() starts a charge once the
 * cooldown is out, onChargeEnd() shows the ready loop and balloon, and onOwnerTouched() spends the
 * charge. In normal mode a projectile then rises, picks a landing point, falls and deals area
 * damage; in demon mode the demon is ordered to start its own fire skill instead. _charged is the
 * gate between these steps: charge() sets it, and a touch that is accepted clears it. One
 * projectile and one balloon are created in init() and reused for each shot.
 */
#include "game/skills/bosses/BQSkillDizezuShoot.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdio>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The first frame is used from init(), the second is set by setDemonMode(), and the third once
// retreat() has parked the balloon.
const char* const kBalloonFrames[] = {"dizezu_powers_balloon_0001.png", "dizezu_powers_balloon_0002.png",
                                      "dizezu_powers_balloon_0003.png"};
const Vec2 kBalloonOffset(-50.0f, 48.0f);
const Vec2 kBalloonParked(-32.0f, -28.0f);
const Vec2 kLaunchOffset(-3.0f, 63.0f);
constexpr float kRise = 400.0f;
constexpr float kRiseTime = 0.5f;
const char* const kProjectileAnimations = "dizezu_projectile_animations.plist";
const char* const kTrailFrame = "dizezu_projectile_0012.png";
const char* const kHaloFrame = "dizezu_wifi_halo.png";
const char* const kHitAnimations = "dizezu_projectile_hit_animations.plist";
const char* const kHitDecalAnimations = "dizezu_projectile_hit_decal_animations.plist";
const char* const kHitDecalFrame = "dizezu_projectile_hit_decal.png";

ValueMap sound(const char* id)
{
    return ValueMap{{"id", Value(id)}};
}

// A sprite of the frame, or null with one log line per missing frame name.
engine::Sprite* spriteOf(const char* frame)
{
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) == nullptr) {
        // Shared by all calls, so a missing trail frame, which addTrail() asks for on each update
        // in flight, is logged once and not again and again.
        static std::string reported;
        if (reported.find(frame) == std::string::npos) {
            reported += frame;
            engine::log("ERROR: dizezu_shoot: no sprite frame %s", frame);
        }
        return nullptr;
    }
    return engine::Sprite::createWithSpriteFrameName(frame);
}

// A bare object playing "run" of the animation set once at the point, then gone.
void playOnce(engine::Node* layer, const char* animations, const Vec2& position, const Vec2& anchor)
{
    BQGameObject* effect = BQGameObject::create();
    if (layer == nullptr || effect == nullptr) return;
    effect->loadAnimations(animations);
    effect->setAnchorPoint(anchor);
    effect->setPosition(position);
    layer->addChild(effect, 0);
    effect->runAction(engine::Sequence::create(BQUtils::createAnimateStep(effect, "run", "dizezu_shoot"),
                                               engine::RemoveSelf::create(), nullptr));
}

} // namespace

// Gives back the references init() took with retain(); either pointer is null when its object
// could not be created.
BQSkillDizezuShoot::~BQSkillDizezuShoot()
{
    if (_projectile != nullptr) _projectile->release();
    if (_balloon != nullptr) _balloon->release();
}

bool BQSkillDizezuShoot::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _aimRight = true;
    _demonMode = false;
    _demon.reset(nullptr);
    _projectile = BQGameObject::create();
    if (_projectile != nullptr) {
        // The skill's own reference keeps the projectile alive even without a parent; launch()
        // puts it back on the scene when it has none.
        _projectile->retain();
        _projectile->loadAnimations(kProjectileAnimations);
        _projectile->setVisible(false);
        if (_projectile->hasAnimation("run")) {
            _projectile->runAction(engine::RepeatForever::create(_projectile->createAnimate("run")));
        }
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(_projectile, 0);
    }
    // Despite its key this is the reach handed to doAreaDamage() in impact(); the amount of damage
    // comes from the two settings below.
    _areaRange = BQUtils::getValue(_settings, "area_damage").asInt();
    _damageMin = BQUtils::getValue(_settings, "damage_min").asInt();
    _damageMax = BQUtils::getValue(_settings, "damage_max").asInt();
    // A level that leaves the type out gets 3, whereas a type written as 0 is kept.
    _damageType = BQUtils::hasValue(_settings, "damage_type") ? _settings.at("damage_type").asInt() : 3;
    setManualOnly();
    _charged = false;
    _balloon = spriteOf(kBalloonFrames[0]);
    if (_balloon != nullptr) {
        _balloon->retain();
        _balloon->setPosition(kBalloonOffset);
        // Added to the owner at once but invisible until showBalloon() fades it in.
        _balloon->setOpacity(0);
        if (_owner != nullptr) _owner->addChild(_balloon);
    }
    return true;
}

// Null when the owner is not a unit; callers test for it and skip the unit-only calls.
BQUnit* BQSkillDizezuShoot::ownerUnit() const
{
    return dynamic_cast<BQUnit*>(_owner);
}

BQSkill* BQSkillDizezuShoot::fightTaunt() const
{
    BQSkill* taunt = _owner != nullptr ? _owner->getSkill(kFightTauntId) : nullptr;
    if (taunt == nullptr && _owner != nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no skill \"%s\"", getId().c_str(), _owner->getName().c_str(),
                    kFightTauntId);
    }
    return taunt;
}

void BQSkillDizezuShoot::update(float dt)
{
    BQSkill::update(dt);
    // Visibility doubles as the in-flight flag: launch() shows the projectile and the end of the
    // fall hides it, which also ends the trail.
    if (_projectile != nullptr && _projectile->isVisible()) addTrail();
}

void BQSkillDizezuShoot::tickCooldown()
{
    BQSkill::tickCooldown();
    // Without the _charged test a waiting spell would begin its charge again on each tick. An
    // owner busy with another skill delays the charge to a later tick.
    if (getRemainingCooldown() <= 0.0f && !_charged && _owner != nullptr && !_owner->isExecutingSkill()) charge();
}

void BQSkillDizezuShoot::charge()
{
    // The fight taunt stays inert from here until finish() wakes it, so it can't replace the
    // charge and ready animations.
    if (BQSkill* taunt = fightTaunt()) taunt->setDummy(true);
    // Set before the animation starts, not at its end, so the next tick does not begin a second
    // charge.
    _charged = true;
    BQSkillTrace::record(this, "charged");
    if (BQUnit* unit = ownerUnit()) unit->stopAnimations();
    playSounds(sound("level16_dizezu_spell_ready"));
    _owner->runAction(engine::Sequence::create(
        BQUtils::createAnimateStep(_owner, _demonMode ? "charge1InRed" : "charge1InGreen", getId()),
        engine::CallFunc::create(bindCallback([this] { onChargeEnd(); })), nullptr));
}

void BQSkillDizezuShoot::onChargeEnd()
{
    if (BQUnit* unit = ownerUnit()) unit->stopAnimations();
    loopOwner(_demonMode ? "readyLoopRed" : "readyLoop");
    if (_demonMode) showHalos();
    showBalloon();
}

void BQSkillDizezuShoot::loopOwner(const std::string& name)
{
    // A missing loop is logged and leaves the owner without one; the charge itself still stands.
    if (!_owner->hasAnimation(name)) {
        engine::log("ERROR: skill %s: \"%s\" has no animation \"%s\" to loop", getId().c_str(),
                    _owner->getName().c_str(), name.c_str());
        return;
    }
    _owner->runAction(engine::RepeatForever::create(_owner->createAnimate(name)));
}

void BQSkillDizezuShoot::showBalloon()
{
    engine::Sprite* balloon = _balloon;
    if (balloon == nullptr) return;
    // Drops a hide or pulse still running, which would otherwise fight over the scale and opacity.
    balloon->stopAllActions();
    balloon->setScale(0.8f);
    // Grows from 0.8 to 1.15 in 0.3 s, then pulses between 1.15 and 1.27 with a period of 0.5 +
    // 0.43 = 0.93 s. The endless pulse is started from a callback because a RepeatForever can't be
    // a step of a Sequence.
    balloon->runAction(engine::Sequence::create(engine::ScaleTo::create(0.3f, 1.15f), engine::CallFunc::create([balloon] {
        balloon->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.5f, 1.27f), engine::ScaleTo::create(0.43f, 1.15f), nullptr)));
    }), nullptr));
    balloon->runAction(engine::FadeIn::create(0.3f));
}

void BQSkillDizezuShoot::hideBalloon()
{
    if (_balloon == nullptr) return;
    // The endless pulse has to go first, or it would keep changing the scale during the shrink.
    _balloon->stopAllActions();
    _balloon->runAction(engine::ScaleTo::create(0.2f, 0.7f));
    _balloon->runAction(engine::FadeOut::create(0.2f));
}

void BQSkillDizezuShoot::setDemonMode(bool demonMode)
{
    // An owner loop already playing is not switched; the flag is read at the next charge, charge
    // end or touch.
    _demonMode = demonMode;
    if (_balloon != nullptr) {
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kBalloonFrames[1])) {
            _balloon->setSpriteFrame(frame);
        }
    }
}

void BQSkillDizezuShoot::setTarget(BQUnit* demon)
{
    _demon.reset(demon);
}

// Shows one pair of rings, on the owner and on the demon, and books its own next call. The guard
// is therefore also what ends the repeat: once the charge is spent, the mode is off or the demon
// is dead, nothing more is booked until onChargeEnd() starts it again.
void BQSkillDizezuShoot::showHalos()
{
    BQUnit* demon = _demon.get();
    if (!_demonMode || !_charged || demon == nullptr || demon->isDead() || _owner == nullptr) return;
    BQSkillTrace::record(this, "halos");
    const std::pair<engine::Node*, Vec2> places[] = {{_owner, Vec2(0.0f, 45.0f)}, {demon, Vec2(0.0f, 90.0f)}};
    for (const auto& place : places) {
        engine::Sprite* ring = spriteOf(kHaloFrame);
        // Both rings use the same frame, so if the first can't be made the second can't either.
        if (ring == nullptr) break;
        ring->setPosition(place.second);
        ring->setScale(0.115f);
        ring->setOpacity(0);
        place.first->addChild(ring);
        // The fades and the wait last 0.4 + 0.55 + 0.91 = 1.86 s, the same as the growth from
        // 0.115 to 0.6 running beside them, so the ring vanishes as it reaches full size.
        ring->runAction(engine::Sequence::create(engine::FadeIn::create(0.4f), engine::DelayTime::create(0.55f),
                                                 engine::FadeOut::create(0.91f), engine::RemoveSelf::create(), nullptr));
        ring->runAction(engine::ScaleTo::create(1.86f, 0.6f));
    }
    // The demon carries the repeat, so it ends with the demon.
    demon->runAction(BQUtils::delayedCallback(bindCallback([this] { showHalos(); }), kHaloPeriod));
}

// The refusals all come before _charged is cleared, so a touch at a bad moment costs nothing and
// the spell stays ready. Demon mode needs a living demon that is neither stunned nor retreating.
void BQSkillDizezuShoot::onOwnerTouched()
{
    BQSkill::onOwnerTouched();
    if (isDummy() || !_charged || _owner == nullptr) return;
    BQUnit* demon = _demon.get();
    if (_demonMode) {
        if (demon == nullptr || demon->isDead() || demon->isStunned()) return;
        auto* boss = dynamic_cast<BQUnitDemonDizezu*>(demon);
        if (boss != nullptr && (boss->isRetreating() || boss->isStunned())) return;
    }
    // This check holds in both modes: while the demon is running its retreat skill even the normal
    // shot is refused.
    if (demon != nullptr && demon->getCurrentSkill() != nullptr && demon->getCurrentSkill()->getId() == kDemonRetreatId) {
        return;
    }
    _charged = false;
    start();
    BQSkillTrace::record(this, "fired");
    if (!_demonMode) playSounds(sound("level16_dizezu_spell_shot"));
    hideBalloon();
    _owner->runAction(engine::Sequence::create(
        BQUtils::createAnimateStep(_owner, _demonMode ? "outRed" : "shot", getId()),
        engine::CallFunc::create(bindCallback([this] {
            // Another skill may have taken over while the animation played; finishing then would
            // end the wrong one.
            if (_owner->getCurrentSkill() == this) finish();
        })),
        nullptr));
    // The demon is ordered at once, whereas the normal shot waits kLaunchDelay so that the
    // projectile leaves partway into the animation.
    if (_demonMode) {
        act();
        return;
    }
    // On the schedule node: the owner's idle after the shot must not drop the launch.
    _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this] { act(); }), kLaunchDelay));
}

// Follows the owner's shot animation, not the projectile, which may still be in the air when the
// taunt wakes.
void BQSkillDizezuShoot::finish()
{
    BQSkill::finish();
    if (BQSkill* taunt = fightTaunt()) taunt->setDummy(false);
}

void BQSkillDizezuShoot::execAction()
{
    if (!_demonMode) {
        launch();
        return;
    }
    BQUnit* demon = _demon.get();
    if (demon == nullptr) {
        engine::log("ERROR: skill %s: demon mode without a demon to order", getId().c_str());
        return;
    }
    // Whatever the demon was doing is cancelled first, so the fire skill does not start on top of
    // it.
    demon->cancelAllSkills(true);
    BQSkill* fire = demon->getSkill(kDemonFireId);
    if (fire == nullptr) {
        engine::log("ERROR: skill %s: the demon has no skill \"%s\"", getId().c_str(), kDemonFireId);
        return;
    }
    fire->start();
}

void BQSkillDizezuShoot::launch()
{
    if (_projectile == nullptr || _owner == nullptr) return;
    // Covers an init() that ran before there was a scene, and a projectile that has since lost its
    // parent.
    if (_projectile->getParent() == nullptr) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene == nullptr) return;
        scene->addToTop(_projectile, 0);
    }
    // Tag 1 marks the rise and the fall. Stopping by tag ends an earlier flight but spares the
    // endless "run" animation started in init().
    _projectile->stopActionByTag(1);
    // With the owner at (200, 100) the projectile starts at (197, 163) and climbs 400 to y = 563
    // in half a second, fast at first and then slowing.
    _projectile->setPosition(_owner->getPosition() + kLaunchOffset);
    _projectile->setVisible(true);
    engine::Action* rise = engine::Sequence::create(
        engine::EaseOut::create(engine::MoveBy::create(kRiseTime, Vec2(0.0f, kRise)), 2.0f),
        engine::CallFunc::create(bindCallback([this] { aimProjectile(); })), nullptr);
    rise->setTag(1);
    _projectile->runAction(rise);
}

// Prefers a real target, the fixed one before the first in the list, and aims at its path
// position. With no target it falls back on a random path point, so the spell always has somewhere
// to land while a scene exists.
Vec2 BQSkillDizezuShoot::chooseLanding()
{
    // A failed search must not hold the spell back by "cooldown_wait".
    const bool retargeting = _isRetargeting;
    _isRetargeting = true;
    const bool found = findTargets();
    _isRetargeting = retargeting;
    BQTarget* target = getFixedTarget();
    if (target == nullptr && !getTargets().empty()) target = getTargets().front();
    if (found && target != nullptr) {
        // The time the fall will take to the target's present height, by the same formula as in
        // aimProjectile(). A target at a quarter of kSkyY gives three quarters of kFallTime, so
        // the aim leads a walking target.
        const float lookAhead = (kSkyY - target->getFloorPosition().y) * kFallTime / kSkyY;
        target->refresh(lookAhead);
        return target->getNodeFloorPosition();
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return Vec2();
    Vec2 point;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        point = scene->getRandomPathPosition();
        // Keeps a point on the wanted side of kMiddleX; one exactly on the line counts for either
        // side. The number of draws is capped so a level whose paths lie on the other side can't
        // loop forever.
        if (_aimRight ? point.x >= kMiddleX : point.x <= kMiddleX) return point;
    }
    engine::log("ERROR: skill %s: no path point on the %s side in %d draws; it falls on the last one", getId().c_str(),
                _aimRight ? "right" : "left", kMaxDraws);
    return point;
}

void BQSkillDizezuShoot::aimProjectile()
{
    const Vec2 landing = chooseLanding();
    const float fall = kSkyY - landing.y;
    _projectile->setPosition(Vec2(landing.x, kSkyY));
    if (BQSkillTrace::isOn()) {
        char event[64];
        std::snprintf(event, sizeof(event), "falling at %.0f %.0f", landing.x, landing.y);
        BQSkillTrace::record(this, event);
    }
    // The duration shrinks with the distance, so the falling speed is always kSkyY / kFallTime: a
    // landing at half of kSkyY takes half of kFallTime. impact() comes before the hide and reads
    // the projectile's final position.
    engine::Action* drop = engine::Sequence::create(
        engine::MoveBy::create(fall * kFallTime / kSkyY, Vec2(0.0f, -fall)),
        engine::CallFunc::create(bindCallback([this] { impact(); })), engine::Hide::create(), nullptr);
    drop->setTag(1);
    _projectile->runAction(drop);
}

void BQSkillDizezuShoot::addTrail()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Sprite* trail = scene != nullptr ? spriteOf(kTrailFrame) : nullptr;
    if (trail == nullptr) return;
    // A copy is left at the projectile's present place and fades in 0.1 s, so the tail is as long
    // as the last tenth of a second of flight.
    trail->setPosition(_projectile->getPosition());
    scene->addToTop(trail, 0);
    trail->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeOut::create(0.1f), engine::ScaleTo::create(0.1f, 0.1f), nullptr),
        engine::RemoveSelf::create(), nullptr));
}

void BQSkillDizezuShoot::impact()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const Vec2 at = _projectile->getPosition();
    BQSkillTrace::record(this, "impact");
    // The low anchor sets the point near the foot of the picture, so the burst stands up from the
    // ground; the decal below is centred because it lies flat.
    playOnce(BQUtils::getGameplayLayer("entities"), kHitAnimations, at, Vec2(0.5f, 0.19f));
    if (engine::Node* decals = BQUtils::getGameplayLayer("decals")) {
        if (engine::Sprite* decal = spriteOf(kHitDecalFrame)) {
            decal->setPosition(at);
            decal->setOpacity(0);
            decals->addChild(decal);
            // Three equal parts of 0.33 s, so the mark is gone after about one second.
            decal->runAction(engine::Sequence::create(engine::FadeIn::create(0.33f), engine::DelayTime::create(0.33f),
                                                      engine::FadeOut::create(0.33f), engine::RemoveSelf::create(),
                                                      nullptr));
        }
        playOnce(decals, kHitDecalAnimations, at, Vec2(0.5f, 0.5f));
    }
    // Missing art does not stop the damage: the effects above are skipped one by one, and just a
    // missing scene returns early.
    scene->doAreaDamage(at, _areaRange, _damageMin, _damageMax, _damageType, 0, false, Value(), -1, 0, nullptr, true,
                        nullptr, 1);
    playSounds(sound("level16_dizezu_spell_impact"));
}

// Reads _charged but does not clear it, so a caller that wants the spell uncharged must do that
// after this call.
void BQSkillDizezuShoot::retreat()
{
    if (BQUnit* unit = ownerUnit()) {
        auto showIdle = [unit] { unit->setAnimationFrame("idle", 0); };
        if (_charged) {
            unit->stopAnimations();
            // A charged owner is in its ready loop and needs the closing animation before idle; an
            // uncharged one is put on the idle frame directly.
            unit->runAction(engine::Sequence::create(BQUtils::createAnimateStep(unit, "outShot", getId()),
                                                     engine::CallFunc::create(showIdle), nullptr));
        } else {
            showIdle();
        }
    }
    hideBalloon();
    if (_owner == nullptr) return;
    // The wait equals the 0.2 s fade in hideBalloon(), so the frame and place change once the
    // balloon can't be seen. It runs on the schedule node, where stopping the owner's animations
    // does not drop it.
    _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this] {
        if (_balloon == nullptr) return;
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kBalloonFrames[2])) {
            _balloon->setSpriteFrame(frame);
        }
        _balloon->setPosition(kBalloonParked);
    }), 0.2f));
}
