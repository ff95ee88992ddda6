/*
 * Makes a looping object that may strike once, at creation. init first lets the base set the
 * object up, then has the scene look through the target army and call hitUnit on its units.
 * hitUnit filters them one at a time, takes the damage from the unit's full health and returns
 * whether it struck.
 */
#include "game/objects/BQCOEiskaltIcePeak.h"

#include "engine/foundation/MathUtil.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOEiskaltIcePeak::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOWithLoopAnimation::init(std::move(settings), position, target, owner)) return false;
    // Without the factor the peak is only a sight. hitUnit reads this key with at(), so it relies
    // on the key being there.
    if (!BQUtils::hasValue(_settings, "hp_damage_factor")) return true;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return true;
    // "max_units" is already the value for the peak's level.
    const int count = BQUtils::hasValue(_settings, "max_units") ? _settings.at("max_units").asInt() : 1;
    scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy), count,
                                 [this](BQUnit* unit) { return hitUnit(unit); }, nullptr);
    return true;
}

bool BQCOEiskaltIcePeak::hitUnit(BQUnit* unit)
{
    if (unit->isDead()) return false;
    if (BQUtils::getValue(_settings, "exclude_hero").asBool() && unit->isHero()) return false;
    if (BQUtils::getValue(_settings, "exclude_boss").asBool() && unit->isBoss()) return false;
    const Value& flying = BQUtils::getValue(_settings, "flying");
    // With no "flying" setting flyers are hit like the rest; a setting that reads as false spares
    // them.
    if (flying.getType() != Value::Type::NONE && unit->isFlying() && !flying.asBool()) return false;
    const Vec2 point = _measureAtHitPoint ? unit->getHitPosition() : unit->getFloorPosition();
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    if (!BQUtils::isInRangeBand(point, getRangeCentre(), 0.0f, range)) return false;
    // A factor of 0.15 on a full health of 333 gives 49.95, so 49 damage.
    const float factor = BQUtils::getFloatForLevel(_level, _settings.at("hp_damage_factor"));
    // Truncated toward zero, as a share of the full health.
    const int damage = engine::truncateSaturated<int>(factor * static_cast<float>(unit->getMaxHealth()));
    unit->receiveDamage(damage, BQUtils::getValue(_settings, "damage_type").asInt(), 0, nullptr);
    return true;
}
