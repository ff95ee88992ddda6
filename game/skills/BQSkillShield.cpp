/*
 * Keeps a pool of points that takes damage before the unit does, as a small state machine.
 * absorbDamage is the way in: it raises a lowered shield if the cooldown allows and passes the hit
 * to consume, which update also calls for the drain. An emptied pool goes through consume to
 * finish, which refills it and restarts the cooldown. A cancel lowers the shield by another path
 * that keeps the remaining points. The bar and the visual are children of the owner that are shown
 * and hidden, not created anew.
 */
#include "game/skills/BQSkillShield.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// As the shield's own type it matches every hit; it is also the default when "damage_type" isn't
// set.
constexpr int kEveryType = 3;
constexpr float kEffectFadeSeconds = 0.3f;
// Marks the fade so that fadeEffect can stop it without touching other actions on the visual.
constexpr int kEffectFadeTag = 0x5e1d;
constexpr engine::RGBByteColor kShieldFill(186, 72, 255);
constexpr engine::RGBByteColor kShieldBackground(0, 0, 0);

} // namespace

bool BQSkillShield::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _damageType = BQUtils::getInt(_settings, "damage_type", kEveryType);
    _shieldSound = BQUtils::getValue(_settings, "sound_shield").asValueMap();
    // Relies on the points of the level having been loaded by now; this copy is what finish and
    // recharge refill from.
    _fullPoints = _shieldPoints;
    const Value& lifeBar = BQUtils::getValue(_settings, "life_bar");
    // A pool of nothing has nothing to show: a bar of maximum 0 would stand empty over the unit.
    if (lifeBar.getType() == Value::Type::MAP && _fullPoints > 0) {
        const ValueMap& bar = lifeBar.asValueMap();
        const Vec2 offset(0.0f, static_cast<float>(BQUtils::getValue(bar, "y").asInt()));
        _shieldBar = BQHealthBar::create(BQUtils::getOffsetFromAnchor(_owner, offset), _fullPoints, _shieldPoints,
                                         BQUtils::getValue(bar, "size").asInt(),
                                         BQUtils::getValue(bar, "custom_size").asValueMap());
        if (_shieldBar != nullptr) {
            if (_shieldBar->getFillSprite() != nullptr) _shieldBar->getFillSprite()->setColor(kShieldFill);
            _shieldBar->setColor(kShieldBackground);
            _owner->addChild(_shieldBar);
            _shieldBar->setVisible(false);
        }
    }
    _tickTime = BQUtils::getValue(_settings, "tick_time").asFloat();
    _tickTimer = _tickTime;
    const Value& effect = BQUtils::getValue(_settings, "effect");
    if (effect.getType() == Value::Type::MAP) {
        ValueMap entry = effect.asValueMap();
        const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(entry, _level);
        _shieldEffect = BQCommonObjectFactory::getInstance()->create(description, _owner->getModifierOffset(), nullptr,
                                                                     nullptr);
        if (_shieldEffect != nullptr) {
            _owner->addChild(_shieldEffect);
            // Starts fully transparent, since raise brings it in with a fade.
            _shieldEffect->setOpacity(0);
        }
    }
    if (_ownerUnit != nullptr) _ownerUnit->setShieldSkill(this);
    _shieldState = kReady;
    // The shield goes up from absorbDamage, in answer to a hit, not by being executed like other
    // skills.
    setManualOnly();
    return true;
}

void BQSkillShield::loadLevelData()
{
    BQSkill::loadLevelData();
    _shieldPoints = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "shield_points"));
    _tickDamage = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "tick_time_damage"));
}

void BQSkillShield::update(float dt)
{
    BQSkill::update(dt);
    if (_owner == nullptr || _shieldState == kWalkingGuard) return;
    _tickTimer -= dt;
    if (_tickTimer <= 0.0f && _shieldState == kRaised) {
        consume(_tickDamage);
        // Set back to the full time, not increased by it, so a long step drains once at most: with
        // a tick of 1 s, a step of 2.5 s costs one _tickDamage.
        _tickTimer = _tickTime;
    }
}

// With 30 points left, a hit of 50 takes all 30, drops the shield and lets 20 through; a hit of 10
// leaves 20 points and lets 0 through.
int BQSkillShield::absorbDamage(int damage, int damageType)
{
    if (_owner == nullptr) return damage;
    if (_damageType != kEveryType && damageType != _damageType) return damage;
    if (_shieldState != kRaised) {
        // The cooldown has to be below zero; at exactly 0 the hit still passes. Any state but
        // kRaised gets here, so a canceled shield or a walking guard can be raised as well.
        if (!(_remainingCooldown < 0.0f)) return damage;
        raise();
    }
    // Capped at the pool, so a hit can't take it below zero.
    const int absorbed = std::min(_shieldPoints, damage);
    consume(absorbed);
    return damage - absorbed;
}

void BQSkillShield::raise()
{
    BQSkillTrace::record(this, "raise");
    if (_shieldBar != nullptr) {
        _shieldBar->setVisible(true);
        _shieldBar->show();
    }
    fadeEffect(true);
    playSounds(_shieldSound);
    _shieldState = kRaised;
    // Restarted here and again in finish, so the wait before the next raise counts from the drop,
    // not from the raise.
    resetCooldown();
    grantExperience();
}

void BQSkillShield::consume(int points)
{
    _shieldPoints -= points;
    if (_shieldBar != nullptr) _shieldBar->setValue(_shieldPoints);
    // The drain isn't capped and may leave the pool negative, hence the test for more than 0;
    // finish then sets it to the full value.
    if (_shieldPoints > 0) {
        if (_ownerUnit != nullptr && _ownerUnit->getLifeBar() != nullptr) _ownerUnit->getLifeBar()->show();
        return;
    }
    BQSkillTrace::record(this, "drop");
    if (_shieldBar != nullptr) _shieldBar->setVisible(false);
    fadeEffect(false);
    finish();
}

void BQSkillShield::finish()
{
    resetCooldown();
    // Refilled while lowered, so the next raise starts with a full pool.
    _shieldPoints = _fullPoints;
    _shieldState = kReady;
    fadeEffect(false);
}

void BQSkillShield::recharge()
{
    resetCooldown();
    _shieldPoints = _fullPoints;
    _shieldState = kReady;
}

bool BQSkillShield::cancelUntyped(bool /*force*/)
{
    if (_owner == nullptr) return true;
    if (_shieldState == kRaised) BQSkillTrace::record(this, "drop");
    if (_shieldBar != nullptr) _shieldBar->setVisible(false);
    fadeEffect(false);
    // Ready (0) and raised (1) become canceled (2), while the walking guard (3) is higher and
    // stays as it is.
    if (_shieldState < kCanceled) _shieldState = kCanceled;
    return true;
}

bool BQSkillShield::cancel(bool force)
{
    // Runs before the base cancel and whatever that returns, so the shield is lowered even if the
    // base refuses.
    cancelUntyped(force);
    return BQSkill::cancel(force);
}

void BQSkillShield::fadeEffect(bool in)
{
    if (_shieldEffect == nullptr) return;
    // The visual may loop an animation of its own: only the fade is replaced.
    _shieldEffect->stopActionByTag(kEffectFadeTag);
    // The casts give both branches one common type, which the conditional operator needs.
    engine::ActionInterval* fade = in ? static_cast<engine::ActionInterval*>(engine::FadeIn::create(kEffectFadeSeconds))
                                      : static_cast<engine::ActionInterval*>(engine::FadeOut::create(kEffectFadeSeconds));
    // Tagged before it runs, so the next call can find and replace it; a quick drop after a raise
    // leaves no two fades working against each other.
    fade->setTag(kEffectFadeTag);
    _shieldEffect->runAction(fade);
}
