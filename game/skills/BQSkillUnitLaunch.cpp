/*
 * Carries out a jetpack flight as a chain of phases: doMovement accepts the move order and plays
 * the launch animation, takeOff sets up the parabola, updateCustom advances it step by step, and
 * land plays the landing before finish. Callbacks at the end of the owner's animations link the
 * phases on the ground, while _flight.flying gates the steps in the air. The owner is disabled
 * from doMovement until finish or onCanceled enables it again, so each way out must pass through
 * one of the two.
 */
#include "game/skills/BQSkillUnitLaunch.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Gives an empty map for a missing or non-map key, so lookups can be nested, as for "particle"
// inside "jetpack", without a check at each level. The empty map is static because the result is a
// reference that has to outlive the call.
const ValueMap& mapOf(const ValueMap& settings, const char* key)
{
    static const ValueMap empty;
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

} // namespace

BQSkillUnitLaunch::~BQSkillUnitLaunch()
{
    // Covers a skill destroyed in mid-flight, when neither land nor onCanceled has taken the
    // shadow copy out of the scene.
    if (_flight.shadowCopy != nullptr) _flight.shadowCopy->removeFromParentAndCleanup(true);
}

bool BQSkillUnitLaunch::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit != nullptr) _ownerUnit->setMovementSkill(this);
    _preventMoving = true;
    // doMovement disables the owner, yet the flight advances through updateCustom, so the skill
    // has to keep running in that state.
    _runsWhileOwnerDisabled = true;
    _minDistance = BQUtils::getInt(_settings, "min_distance", 0);
    return true;
}

bool BQSkillUnitLaunch::doMovement(const Vec2& point)
{
    if (_ownerUnit == nullptr || _level == 0) return false;
    const Vec2 rally = _ownerUnit->getRallyPoint();
    // The distance is measured to the rally point, while the ordered point only serves to turn the
    // owner. With "min_distance" 200 a rally point 150 away is refused and one exactly 200 away is
    // accepted.
    if (_owner->getPosition().distance(rally) < static_cast<float>(_minDistance)) return false;
    BQSkill::start();
    _owner->setEnabled(false);
    _ownerUnit->stopFighting();
    _owner->removeModifiersExcept(BQUtils::getValue(_settings, "modifiers_not_remove").asValueVector(), nullptr);
    _owner->hideModifierEffects();
    // The landing place is fixed here, before the launch animation, and takeOff and land both use
    // this stored value.
    _flight.landing = rally;
    _ownerUnit->setDestination(rally);
    _ownerUnit->clearRoute();
    _ownerUnit->faceTowards(point, false);
    _owner->runAction(engine::Sequence::create(
        engine::CallFunc::create(bindCallback([this] { playSounds(mapOf(_settings, "launch_sound")); })),
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_launch").asString()),
        engine::CallFunc::create(bindCallback([this] { takeOff(); })), nullptr));
    return true;
}

void BQSkillUnitLaunch::takeOff()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const ValueMap& decal = mapOf(_settings, "decal");
    if (scene != nullptr && !decal.empty()) scene->addCommonObject(decal, _owner->getPosition());
    _flight.createShadowCopy(_ownerUnit);
    _owner->runAction(createOwnerAnimate(BQUtils::getValue(_settings, "animation_travel").asString()));
    const ValueMap& jetpack = mapOf(_settings, "jetpack");
    const float interval = BQUtils::getFloat(jetpack, "t_interval", 0.0f);
    const float distance = _owner->getPosition().distance(_flight.landing);
    // No interval leaves no end time: the flight lands at once.
    float t1 = interval > 0.0f ? distance / interval : 0.0f;
    // "t_max" is tested for presence because its default of 0 would cut every flight time to
    // nothing.
    if (BQUtils::getValue(jetpack, "t_max").getType() != Value::Type::NONE) {
        t1 = std::min(t1, BQUtils::getFloat(jetpack, "t_max", 0.0f));
    }
    // The lower bound is applied last and wins over "t_max". A distance of 600 with "t_interval"
    // 300 gives 2; a "t_max" of 1.5 lowers that to 1.5, and a "t_min" of 1.8 raises it to 1.8.
    t1 = std::max(t1, BQUtils::getFloat(jetpack, "t_min", 0.0f));
    _flight.g = BQUtils::getFloat(jetpack, "g", 0.0f);
    _flight.step = BQUtils::getFloat(jetpack, "step", 0.0f);
    _flight.acceleration = BQUtils::getFloat(jetpack, "aceleration", 0.0f);
    _flight.t0Condition = BQUtils::getFloat(_settings, "t0_condition", 0.0f);
    _flight.setUp(_owner, _flight.landing, 1.0f, t1);
    const ValueMap& particle = mapOf(jetpack, "particle");
    _exhaustCooldown = BQUtils::getFloat(particle, "cooldown", 0.0f);
    _exhaustTimer = BQUtils::getFloat(particle, "delay", 0.0f);
    BQSkillTrace::record(this, "launch");
}

void BQSkillUnitLaunch::updateCustom()
{
    if (!_flight.flying || _owner == nullptr) return;
    // Read before advance moves the owner, so that the heights before and after the step can be
    // compared.
    const float before = _owner->getPositionY();
    if (_flight.advance(_owner, _deltaTime)) {
        land();
        return;
    }
    // Exhaust only while climbing or level.
    if (!(before > _owner->getPositionY())) emitExhaust();
}

void BQSkillUnitLaunch::emitExhaust()
{
    _exhaustTimer -= _deltaTime;
    if (_exhaustTimer > 0.0f) return;
    // The timer is reset, not topped up, so the overshoot is dropped. With a cooldown of 0.1 and
    // steps of 0.04 an exhaust object appears on every third step, 0.12 apart.
    _exhaustTimer = _exhaustCooldown;
    const ValueMap& particle = mapOf(mapOf(_settings, "jetpack"), "particle");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Points against the last offset, so the exhaust goes behind the owner. An offset of (-3, 4)
    // gives (0.6, -0.8), which picks "x_particle_left"; an "offset" of 10 then places the object
    // at (6, -8) from the owner, plus that extra x.
    const Vec2 direction = (Vec2() - _flight.lastOffset).getNormalized();
    const float extraX = direction.x > 0.0f ? BQUtils::getFloat(particle, "x_particle_left", 0.0f)
                                            : BQUtils::getFloat(particle, "x_particle_right", 0.0f);
    const Vec2 position = _owner->getPosition() +
                          direction * static_cast<float>(BQUtils::getInt(particle, "offset", 0)) + Vec2(extraX, 0.0f);
    ValueMap config = mapOf(particle, "object");
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, 1);
    BQCommonObject* exhaust = BQCommonObjectFactory::getInstance()->create(resolved, position, nullptr, nullptr);
    if (exhaust == nullptr) return;
    exhaust->setHeight(_owner->getHeight());
    scene->addToEntities(exhaust, -1);
}

void BQSkillUnitLaunch::land()
{
    // Cleared first, so that updateCustom takes no further flight steps while the landing
    // animation plays.
    _flight.flying = false;
    _owner->setPosition(_flight.landing);
    _owner->setHeight(_flight.baseHeight);
    _flight.removeShadowCopy(_ownerUnit);
    BQSkillTrace::record(this, "land");
    _owner->runAction(engine::Sequence::create(
        engine::CallFunc::create(bindCallback([this] { playSounds(mapOf(_settings, "land_sound")); })),
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_land").asString()),
        engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}

void BQSkillUnitLaunch::finish()
{
    if (_owner == nullptr) return;
    _owner->showModifierEffects();
    _owner->setEnabled(true);
    BQSkill::finish();
}

void BQSkillUnitLaunch::onCanceled()
{
    if (_ownerUnit == nullptr) return;
    // A cancel during the launch or landing animation finds no flight in progress and has no
    // height or shadow copy to undo.
    if (_flight.flying) {
        _flight.flying = false;
        _owner->setHeight(_flight.baseHeight);
        _flight.removeShadowCopy(_ownerUnit);
    }
    if (_ownerUnit->isDead()) return;
    _owner->showModifierEffects();
    _owner->setEnabled(true);
}
