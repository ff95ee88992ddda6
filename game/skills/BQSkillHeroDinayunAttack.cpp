/*
 * Fires bullets at the targets found by the last search and ties the cooldowns of the owner's two
 * skills of this class together. canExecute fills the target members and start consumes them
 * without searching again, so the check has to come first. One target is shot at directly; several
 * go through delayed actions on the owner, each ending in shootAt, which looks at its target
 * afresh before it creates the bullet.
 */
#include "game/skills/BQSkillHeroDinayunAttack.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnitHeroDinayun.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// A missing or non-map entry gives the zero vector, so offsets are optional in the settings.
Vec2 vec2Of(const ValueMap& map, const char* key)
{
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? BQUtils::getVec2(value.asValueMap()) : Vec2();
}

} // namespace

bool BQSkillHeroDinayunAttack::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _minRange = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "min_range"));
    return true;
}

bool BQSkillHeroDinayunAttack::canExecute()
{
    if (!BQSkill::canExecute() || !findTargets()) return false;
    // The search result is read from _fixedTarget when one target is allowed and from the _targets
    // list otherwise, the same split start makes.
    return _maxTargets == 1 ? _fixedTarget != nullptr : !_targets.empty();
}

bool BQSkillHeroDinayunAttack::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), static_cast<float>(_minRange),
                                  static_cast<float>(getRange()));
}

void BQSkillHeroDinayunAttack::start()
{
    if (_owner == nullptr) return;
    // The base start is not called, so the cooldown, the trace and the experience are handled
    // here.
    resetCooldown();
    const bool ricochet = getId() == kRicochetId;
    if (ricochet) {
        // A ricochet restarts the main skill's cooldown in full, while a main attack adds to what
        // the ricochet has left: with 5 remaining and a main cooldown of 2 it becomes 7, and
        // further main attacks add up.
        if (BQSkill* main = _owner->getSkill(kMainId)) main->resetCooldown();
    } else if (auto* other = dynamic_cast<BQSkillHeroDinayunAttack*>(_owner->getSkill(kRicochetId))) {
        // Every main attack holds the ricochet back by one main cooldown.
        other->_remainingCooldown += getEffectiveCooldown();
    }
    BQSkillTrace::record(this, "start");
    if (auto* dragon = dynamic_cast<BQUnitHeroDinayun*>(_owner)) dragon->chargeClouds(ricochet);
    grantExperience();

    const Value& fx = BQUtils::getValue(_settings, "fx_on_unit");
    if (fx.getType() == Value::Type::MAP) {
        Vec2 offset = vec2Of(fx.asValueMap(), "offset");
        // The offset is mirrored along with the hero: an x of 20 becomes -20 when he is flipped.
        if (_owner->isFlippedX()) offset.x = -offset.x;
        if (BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(fx.asValueMap(), offset, nullptr, nullptr)) {
            effect->flipX(_owner->isFlippedX());
            _owner->addChild(effect);
        }
    }

    if (_maxTargets == 1) {
        shootAt(_fixedTarget);
        return;
    }
    const float delay = BQUtils::getValue(_settings, "delay_between_rays").asFloat();
    // The loop walks a copy, so a later search that refills _targets cannot disturb it.
    const engine::Vector<BQTarget*> targets = _targets;
    for (ssize_t k = 0; k < targets.size(); ++k) {
        BQTarget* target = targets.at(k);
        // Held until its bolt is fired or the call is dropped, even when the skill is gone by then.
        target->retain();
        const std::shared_ptr<BQTarget> held(target, [](BQTarget* released) { released->release(); });
        auto shoot = bindCallback([this, held] { shootAt(held.get()); });
        // The delay grows with the index: at 0.2 between rays, three targets are shot at after 0,
        // 0.2 and 0.4.
        _owner->runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(delay * static_cast<float>(k)), engine::CallFunc::create(shoot)));
    }
}

void BQSkillHeroDinayunAttack::shootAt(BQTarget* target)
{
    if (_owner == nullptr || target == nullptr) return;
    BQUnit* unit = target->getUnit();
    // A delayed shot may find its unit dead by now; that bolt is dropped and not aimed elsewhere.
    if (unit == nullptr || unit->isDead()) return;
    // Refreshed before the floor point is read, because the target may have moved during the
    // delay. That point is both the base of the bullet's start and the level its height is
    // measured from.
    target->refresh();
    const Vec2 floor = target->getFloorPosition();
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (projectile.getType() != Value::Type::MAP) return;
    BQBullet* bullet = BQBulletFactory::getInstance()->create(
        projectile.asValueMap(), floor + vec2Of(_settings, "offset_position_target"), target, _owner, _level);
    if (bullet == nullptr) return;
    BQSkillTrace::recordOn(this, "shot", unit);
    // Falls onto the floor point.
    bullet->setHeight(bullet->getPositionY() - floor.y + 1.0f);
    engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(_settings, "proyectile_layer").asString());
    if (layer != nullptr) layer->addChild(bullet);
}

ValueMap BQSkillHeroDinayunAttack::getInfo()
{
    // The conditional yields a copy, not a reference into the settings, and binding it to a const
    // reference keeps it alive to the end of the function.
    const ValueMap& projectile = BQUtils::getValue(_settings, "proyectile").getType() == Value::Type::MAP
                                     ? BQUtils::getValue(_settings, "proyectile").asValueMap()
                                     : ValueMap();
    // Scales the projectile's damage at this level: 10 to 20 with a multiplier of 1.5 is shown as
    // 15 to 30. Without an owner the plain values are shown.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    ValueMap damage{
        {"min", Value(static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(projectile, "damage_min"))) * multiplier)},
        {"max", Value(static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(projectile, "damage_max"))) * multiplier)}};
    return {{"damage", Value(damage)}, {"cooldown", Value(getEffectiveCooldown())}, {"range", Value(getRange())}};
}
