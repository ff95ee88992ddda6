// The bullet's bounce chains: after a blow on a unit a new bullet may fly on from the point of impact to
// another unit nearby, carrying the chain's count and the targets it has already struck.
#include "game/entities/BQBullet.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;

bool BQBullet::initWithBounce(ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                              int level, int bounceCount, engine::Vector<BQTarget*> hitTargets)
{
    // The chain's data is set after init and overwrites whatever init left in these fields. The
    // list handed in already ends with this bullet's target, since findBounceTarget put it there:
    // after A, a bounce to B arrives with A, B and a count of 1.
    if (!init(std::move(settings), position, target, source, level)) return false;
    _hitTargets = std::move(hitTargets);
    _bounceCount = bounceCount;
    return true;
}

void BQBullet::readBounceSettings()
{
    const Value& bounce = BQUtils::getValue(_settings, "bounce");
    // Without a "bounce" map the other bounce fields keep their values; tryBounce tests
    // _bounceEnabled before it uses them.
    if (bounce.getType() != Value::Type::MAP) {
        _bounceEnabled = false;
        return;
    }
    const ValueMap& map = bounce.asValueMap();
    _bounceEnabled = true;
    _bounceHasMax = BQUtils::hasValue(map, "max");
    if (_bounceHasMax) _bounceMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(map, "max"));
    _bounceRangeMax = BQUtils::getValue(map, "range_max").asInt();
    _bounceRangeMin = BQUtils::getValue(map, "range_min").asInt();
    _bounceTargetsFlying = BQUtils::getBool(map, "target_flying_units", true);
    if (_source == nullptr) _sourceArmy = BQUtils::getValue(map, "army").asInt();
    // An idle bullet has none yet: its launch puts the target it gets at the head of the chain.
    if (_target != nullptr) _hitTargets.pushBack(_target);
    _bounceChance = BQUtils::getFloatForLevel(_level, BQUtils::getValue(map, "chance"));
    // The filter holds this bullet's pointer, so it may only be called while the bullet lives.
    _bounceTargetFilter = [this](BQUnit* unit) { return isValidBounceTarget(unit); };
}

// The search for a target comes after the other tests because it adds the unit found to
// _hitTargets; a bounce refused earlier leaves the list as it was.
void BQBullet::tryBounce()
{
    if (!_bounceEnabled || _bounceChance == 0.0f) return;
    // With a chance of 0.25 a roll of 0.3 ends the chain and a roll of 0.2 lets it go on.
    if (BQUtils::random01() > _bounceChance) return;
    // With a maximum of 2 the bullets counted 0 and 1 may bounce and the one counted 2 may not.
    // The test is for equality, so a negative maximum sets no limit.
    if (_bounceHasMax && _bounceCount == _bounceMax) return;
    if (!findBounceTarget()) return;
    const ValueMap& bounce = BQUtils::getValue(_settings, "bounce").asValueMap();
    ValueMap next;
    if (BQUtils::hasValue(bounce, "proyectile")) {
        next = BQUtils::getValue(bounce, "proyectile").asValueMap();
        // The bounced bullet's own description gives its flight, while damage and bounce rules are
        // overwritten from this bullet so that the chain keeps them. "damage_area" is copied only
        // if this bullet has one; otherwise the description's own stays.
        for (const char* key : {"damage_type", "damage_min", "damage_max", "bounce"}) {
            next[key] = BQUtils::getValue(_settings, key);
        }
        if (BQUtils::hasValue(_settings, "damage_area")) next["damage_area"] = BQUtils::getValue(_settings, "damage_area");
    } else {
        next = _settings.get();
    }
    // The last entry is the target findBounceTarget has just added.
    BQTarget* target = _hitTargets.back();
    BQBullet* bullet = BQBulletFactory::getInstance()->createWithBounce(next, getCurrentPosition(), target, _source,
                                                                       _level, _bounceCount + 1, _hitTargets);
    // A flight kind without a bounce creator ends the chain here.
    if (bullet == nullptr) return;
    BQBulletTrace::record(this, "bounce", target->getUnit());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}

bool BQBullet::findBounceTarget()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _target == nullptr) return false;
    // Searches the army of the current target, so the chain stays within that army.
    const engine::Vector<BQTarget*> found = scene->findUnits(_target->getArmyType(), 1, 0, _bounceTargetFilter);
    if (found.empty()) return false;
    _hitTargets.pushBack(found.front());
    return true;
}

bool BQBullet::isValidBounceTarget(BQUnit* unit)
{
    if (unit->isDead()) return false;
    BQUnit* struck = _target != nullptr ? _target->getUnit() : nullptr;
    if (unit == struck || (unit->isFlying() && !_bounceTargetsFlying)) return false;
    const ValueMap& bounce = BQUtils::getValue(_settings, "bounce").asValueMap();
    // Distance is measured from the bullet, or from the struck unit if "use_target_position" is
    // set and the target still has a unit.
    engine::Vec2 centre = getPosition();
    if (BQUtils::getValue(bounce, "use_target_position").asBool() && struck != nullptr) centre = struck->getPosition();
    if (!BQUtils::isInRangeBand(unit->getPosition(), centre, static_cast<float>(_bounceRangeMin),
                                static_cast<float>(_bounceRangeMax))) {
        return false;
    }
    // Compares units and not target objects, because several targets may refer to the same unit.
    // This keeps the chain from returning to a unit it has struck.
    for (BQTarget* target : _hitTargets) {
        if (target->getUnit() == unit) return false;
    }
    return true;
}
