/*
 * Plans the whole flight at creation and leaves it to the engine's actions. init works out the
 * duration, the aim point, the shadow and the end point in that order, because the later values
 * are computed from the earlier ones. The last action of the sequence calls hit, so the step code
 * here makes no arrival test and merely adds particles. hit works from the aim point and the
 * height offset that updateTargetPosition sets, and finishes by removing the bullet.
 */
#include "game/entities/BQBulletPointToPoint.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kShadowOpacity = 80;
constexpr float kShadowStartScale = 0.1f;
constexpr float kShadowEndScale = 0.6f;

} // namespace

bool BQBulletPointToPoint::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // Checked on the raw description, before the base init takes it over. The negated comparison
    // also refuses a speed that is not a number, and it keeps the division by the speed further
    // down away from zero.
    if (BQUtils::getValue(settings, "move_duration_depend_distance").asBool() &&
        !(BQUtils::getValue(settings, "move_duration_speed").asFloat() > 0.0f)) {
        engine::log("ERROR: BQBulletPointToPoint: \"%s\" has no positive \"move_duration_speed\": its flight never ends",
                    BQUtils::getValue(settings, "type").asString().c_str());
        return false;
    }
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    _areaHeightOffset = 0.0f;
    _moveDuration = BQUtils::getValue(_settings, "move_duration").asFloat();
    if (BQUtils::getValue(_settings, "move_duration_depend_distance").asBool()) {
        // A flight of 300 units at speed 150 takes 2 seconds. The distance is taken to the aim
        // point as it stands before the call below, which itself needs the duration to look ahead.
        _moveDuration = getPosition().distance(_aimPoint) / BQUtils::getValue(_settings, "move_duration_speed").asFloat();
    }
    updateTargetPosition();
    updateRotation();
    setOpacity(0);
    const float wait = showShadow();

    _endPoint = _aimPoint;
    if (BQUtils::hasValue(_settings, "distance_to_target_dissapear")) {
        const float shortBy = BQUtils::getValue(_settings, "distance_to_target_dissapear").asFloat();
        // From (0, 0) to an aim point at (100, 0), a value of 30 ends the flight at (70, 0). A
        // bullet that starts no farther away than that flies the full way instead of backwards.
        // The aim point itself is kept, and an area strike is still centred from it.
        if (getPosition().distance(_aimPoint) > shortBy) {
            _endPoint = _aimPoint - (_aimPoint - getPosition()).getNormalized() * shortBy;
        }
    }
    engine::ActionInterval* move = engine::MoveTo::create(_moveDuration, _endPoint);
    // The two easings exclude each other: with both keys present, "ease_in" wins.
    if (BQUtils::hasValue(_settings, "ease_in")) {
        move = engine::EaseIn::create(move, BQUtils::getValue(_settings, "ease_in").asFloat());
    } else if (BQUtils::hasValue(_settings, "ease_out")) {
        move = engine::EaseOut::create(move, BQUtils::getValue(_settings, "ease_out").asFloat());
    }
    engine::Vector<engine::FiniteTimeAction*> flight;
    if (wait > 0.0f) flight.pushBack(engine::DelayTime::create(wait));
    flight.pushBack(move);
    flight.pushBack(engine::CallFunc::create([this] { hit(); }));
    runAction(engine::Sequence::create(flight));
    runAction(engine::FadeIn::create(BQUtils::getValue(_settings, "fadein").asFloat()));
    if (BQUtils::hasValue(_settings, "particle_duration")) {
        runAction(BQUtils::delayedCallback([this] { _particlesOn = false; },
                                           BQUtils::getValue(_settings, "particle_duration").asFloat()));
    }
    return true;
}

float BQBulletPointToPoint::showShadow()
{
    // Without a shadow to show the result is 0, and init then leaves the wait out of the sequence.
    if (!BQUtils::hasValue(_settings, "shadow_sprite") || _target == nullptr) return 0.0f;
    engine::Node* decals = BQUtils::getGameplayLayer("decals");
    engine::Sprite* shadow =
        engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(_settings, "shadow_sprite").asString());
    if (shadow == nullptr || decals == nullptr) return 0.0f;
    shadow->setOpacity(kShadowOpacity);
    shadow->setPosition(_target->getFloorPosition());
    shadow->setScale(kShadowStartScale);
    decals->addChild(shadow);
    // The shadow removes itself on its own clock, not when the bullet lands: a fade-in of 0.5 and
    // a flight of 2 seconds keep it for 2.5 seconds. It needs _moveDuration, so init must set that
    // first.
    shadow->runAction(engine::Sequence::create(engine::FadeIn::create(BQUtils::getValue(_settings, "shadow_fadein").asFloat()),
                                               engine::DelayTime::create(_moveDuration), engine::RemoveSelf::create(true),
                                               nullptr));
    shadow->runAction(engine::ScaleTo::create(BQUtils::getValue(_settings, "shadow_scale_time").asFloat(), kShadowEndScale));
    return BQUtils::getValue(_settings, "shadow_delay").asFloat();
}

void BQBulletPointToPoint::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh(_moveDuration);
    // A flipped bullet aims higher by its own content width; the predicted aim points below do not
    // use this offset.
    const Vec2 offset = isFlippedX() ? Vec2(0.0f, getContentSize().width) : Vec2();
    if (!BQUtils::getValue(_settings, "predict_destination").asBool()) {
        _aimPoint = _target->getHitPosition() + offset;
    } else if (_target->isFlying()) {
        const Value& useHeight = BQUtils::getValue(_settings, "use_height_on_area_damage");
        // Only an explicit false sets the offset; a missing key leaves it at 0. With a unit value
        // of 40 the bullet aims 40 above the floor position, and hit takes the 40 off again, so
        // the area is centred on the floor position.
        if (useHeight.getType() != Value::Type::NONE && !useHeight.asBool()) _areaHeightOffset = _target->getUnitValue();
        _aimPoint = _target->getNodeFloorPosition() + Vec2(0.0f, _target->getUnitValue());
    } else {
        _aimPoint = _target->getNodeFloorPosition();
    }
}

void BQBulletPointToPoint::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_particlesOn) emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
}

void BQBulletPointToPoint::hit()
{
    // The blows' reports and the removal may let go of the last reference.
    retain();
    auto onDamaged = [this](BQUnit* unit, int damage) { applyKillEffects(unit, damage); };
    // Filled in by the blow on a unit and handed to the hit effects; an area strike leaves it at
    // 0.
    int dealt = 0;
    if (_towardsUnit) {
        // A target that died during the flight gives no unit: the blow, the armour change and the
        // modifiers are skipped, but the effects and the removal below still take place.
        BQUnit* unit = _target != nullptr && _target->isAlive() ? _target->getUnit() : nullptr;
        BQBulletTrace::record(this, unit != nullptr ? "hit" : "miss", _target != nullptr ? _target->getUnit() : nullptr);
        if (unit != nullptr) {
            if (checkInstakill()) unit->explode("fx_unit_explode", onDamaged);
            if (_damageMin != 0 || _damageMax != 0) {
                unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, 0,
                                    [this, &dealt](BQUnit* damaged, int damage) {
                                        dealt = damage;
                                        applyKillEffects(damaged, damage);
                                    });
            }
            if (_damageArmor != 0) unit->addArmor(-_damageArmor, _damageArmorType, false);
            if (BQUtils::hasValue(_settings, "modifier")) {
                BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier"), _level,
                                                                 false, _sourceArmy);
            }
        }
    } else {
        // The units the strike reached, named in the trace.
        std::vector<std::string> struck;
        auto onStruck = [this, &struck](BQUnit* unit, int damage) {
            if (unit != nullptr && BQBulletTrace::isOn()) struck.push_back(unit->getName());
            applyKillEffects(unit, damage);
        };
        const Vec2 centre(_aimPoint.x, _aimPoint.y - _areaHeightOffset);
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene != nullptr && (_damageMin != 0 || _damageMax != 0)) {
            // Without a target to ask, the strike goes against the army opposite to the source's.
            const int army = _target != nullptr ? _target->getArmyType() : BQGameplayScene::getOppositeArmy(_sourceArmy);
            // The scaled radius loses its fraction: a factor of 1.25 on an area of 50 gives 62,
            // not 62.5.
            scene->doAreaDamage(centre, static_cast<int>(_areaFactor * static_cast<float>(_damageArea)), _damageMin,
                                _damageMax, _damageType, army, true, BQUtils::getValue(_settings, "modifier"), -1, 0,
                                nullptr, true, onStruck, 1);
        }
        BQBulletTrace::recordArea(this, struck, centre);
    }
    playHitEffects(dealt);
    if (_target == nullptr || !_target->isFlying()) createDecal();
    removeBullet();
    // Must stay last: it may drop the final reference, after which no member may be touched.
    release();
}
