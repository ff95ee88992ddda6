/*
 * Takes a crystal through a cycle of closed, open, charging, charged and shooting. start() only
 * opens it; startCharging(), cancelCharging() and onCharged() move it on from there. Once charged
 * it runs by itself through delayed callbacks: shoot() plays the shot, strike() sends up the ray
 * and disableRandomTower() hits the towers. The open state lives in the owner's "can_be_targeted"
 * setting and the charged state in _charged, and both bar a new start. The cooldown restarts when
 * charging is cancelled or the shot ends.
 */
#include "game/skills/BQSkillTowerOverchargeCrystal.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kPlayerArmy = 1;
// Shared by the ray's widening and the hit on the towers, so the two fall together; strike() and
// createRayAtPosition() both count from the same moment.
constexpr float kStrikeDelay = 0.067f;
constexpr float kRayWideAfter = 0.133f;
constexpr float kRayNarrowing = 0.1f;
constexpr float kRayHeight = 20.0f;
constexpr float kRayScaleY = 400.0f;
constexpr int kGlowSegments = 7;
constexpr float kGlowSegmentHeight = 115.0f;
const char* const kRayFrame = "overcharge_crystals_ray_main.png";
const char* const kGlowFile = "overcharge_crystals_ray_loop_animations.plist";

} // namespace

bool BQSkillTowerOverchargeCrystal::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _charged = false;
    if (_owner == nullptr) return true;
    // The setting may come in as true, so it is cleared here to begin closed and let canExecute()
    // pass.
    setOpen(false);
    const Value& top = BQUtils::getValue(_owner->getSettings(), "hit_position");
    // The ray's foot is worked out once, from the owner's position at init; without a
    // "hit_position" map it is that position itself.
    _rayPosition = _owner->getPosition() + (top.getType() == Value::Type::MAP ? BQUtils::getVec2(top.asValueMap()) : Vec2());
    return true;
}

bool BQSkillTowerOverchargeCrystal::isOpen() const
{
    return _owner != nullptr && BQUtils::getValue(_owner->getSettings(), "can_be_targeted").asBool();
}

void BQSkillTowerOverchargeCrystal::setOpen(bool open)
{
    if (_owner != nullptr) _owner->editSettings()["can_be_targeted"] = Value(open);
}

bool BQSkillTowerOverchargeCrystal::canExecute()
{
    // onCharged() closes the crystal again, so from then until endShot() it is _charged that keeps
    // it from reopening.
    if (isOpen() || _charged) return false;
    return BQSkill::canExecute();
}

void BQSkillTowerOverchargeCrystal::start()
{
    // The cooldown is left alone here; cancelCharging() or endShot() restarts it, so the wait is
    // counted from the end of a cycle.
    setOpen(true);
    BQSkillTrace::record(this, "open");
}

void BQSkillTowerOverchargeCrystal::loopOwnerAnimation(const std::string& name, bool stopOthers)
{
    if (_owner == nullptr) return;
    if (stopOthers) _owner->stopAllActions();
    if (engine::ActionInterval* animate = _owner->createAnimate(name)) _owner->runAction(engine::RepeatForever::create(animate));
}

void BQSkillTowerOverchargeCrystal::startCharging()
{
    loopOwnerAnimation("charging", true);
    BQSkillTrace::record(this, "charging");
}

void BQSkillTowerOverchargeCrystal::cancelCharging()
{
    loopOwnerAnimation("idle", true);
    setOpen(false);
    resetCooldown();
    BQSkillTrace::record(this, "idle");
}

void BQSkillTowerOverchargeCrystal::onCharged()
{
    if (_owner == nullptr) return;
    // This stops every action on the owner, so it has to come before the delayed shot is queued
    // below, or it would remove it.
    loopOwnerAnimation("charged", true);
    setOpen(false);
    _charged = true;
    BQSkillTrace::record(this, "charged");
    playSounds(ValueMap{{"id", Value("frog_infuser_crystal_charged")}});
    const float delay = BQUtils::getValue(_settings, "charged_to_shoot_delay").asFloat();
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { shoot(); }), delay));
}

void BQSkillTowerOverchargeCrystal::shoot()
{
    // Ends the "charged" loop, which would otherwise go on beside the shooting animation.
    _owner->stopAllActions();
    BQSkillTrace::record(this, "shoot");
    // strike() comes "shoot_action_time" into the animation and endShot() at its end.
    _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate("shoot"), bindCallback([this] { endShot(); }),
                                                        bindCallback([this] { strike(); }),
                                                        BQUtils::getValue(_settings, "shoot_action_time").asFloat()));
    playSounds(ValueMap{{"id", Value("frog_infuser_crystal_bolt-loopstart")}});
}

void BQSkillTowerOverchargeCrystal::strike()
{
    createRayAtPosition(_rayPosition);
    // Queued on the owner, so a stopAllActions() there within the delay would cancel the hit.
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { disableRandomTower(); }), kStrikeDelay));
}

void BQSkillTowerOverchargeCrystal::endShot()
{
    _charged = false;
    resetCooldown();
    // The strike may still be on its way: the idle loop joins it instead of stopping it.
    loopOwnerAnimation("idle", false);
    BQSkillTrace::record(this, "idle");
}

// Shows a ray for about 0.3 seconds: half width until 0.067, full width until 0.2, then narrowing
// to a quarter by 0.3. The glow stands in a separate column at the same point, with segment feet
// at heights 0, 115 and so on up to 690.
void BQSkillTowerOverchargeCrystal::createRayAtPosition(const Vec2& point)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* beam = BQGameObject::create();
    BQGameObject* column = BQGameObject::create();
    if (scene == nullptr || beam == nullptr || column == nullptr) return;
    beam->setHeight(kRayHeight);
    beam->setSpriteFrame(kRayFrame);
    beam->setAnchorPoint(Vec2(0.5f, 0.0f));
    beam->setPosition(point);
    beam->setScaleX(0.5f);
    beam->setScaleY(kRayScaleY);
    column->setPosition(beam->getPosition());
    scene->addToEntities(column, 0);
    for (int index = 0; index < kGlowSegments; ++index) {
        BQGameObject* glow = BQGameObject::create();
        if (glow == nullptr) continue;
        glow->loadAnimations(kGlowFile);
        glow->setAnchorPoint(Vec2(0.5f, 0.0f));
        glow->setPosition(Vec2(0.0f, kGlowSegmentHeight * static_cast<float>(index)));
        // The glow loops have no end of their own; they stop when the column is removed with
        // cleanup.
        if (engine::ActionInterval* loop = glow->createAnimate("loop")) glow->runAction(engine::RepeatForever::create(loop));
        column->addChild(glow);
    }
    scene->addToEntities(beam, 0);
    // Each ScaleTo repeats the vertical scale, so only the width changes. The beam's sequence also
    // removes the column, and does so before the beam removes itself, since its actions end with
    // it.
    beam->runAction(engine::Sequence::create(
        engine::DelayTime::create(kStrikeDelay), engine::ScaleTo::create(0.0f, 1.0f, kRayScaleY),
        engine::DelayTime::create(kRayWideAfter), engine::ScaleTo::create(kRayNarrowing, 0.25f, kRayScaleY),
        engine::TargetedAction::create(column, engine::RemoveSelf::create(true)), engine::RemoveSelf::create(true),
        nullptr));
}

void BQSkillTowerOverchargeCrystal::disableRandomTower()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    scene->findTowersAndRunMethod(kPlayerArmy, _maxTargets, Vec2(), [this](BQTower* tower) {
        // A tower that fails the filter gets no modifier, ray or explosion, and false reports that
        // it was not struck.
        if (!isValidTargetObject(tower)) return false;
        BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                         BQArmy::kNoSource);
        const Vec2 at = tower->getEffectivePosition();
        // The same ray as on the crystal is shown on each tower struck, in the step in which its
        // modifiers are applied.
        createRayAtPosition(at);
        const Value& explosion = BQUtils::getValue(_settings, "explosion");
        if (explosion.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(explosion.asValueMap(), _level, at, false);
        BQSkillTrace::recordOn(this, "struck", tower);
        return true;
    }, true);
}
