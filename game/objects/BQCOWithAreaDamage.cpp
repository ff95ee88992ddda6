/*
 * One blast is prepared during init and carried out by actions: the strike waits for "action_time"
 * while the animation plays beside it, and the end of the animation removes the object. The strike
 * reads its area, army, damage type and modifiers from the settings when it fires, so what init
 * writes into them afterwards still counts. Effects at the start, after a delay and at the strike
 * share one placing method.
 */
#include "game/objects/BQCOWithAreaDamage.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

void BQCOWithAreaDamage::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    // With just "damage" given, both bounds are read from that same setting.
    _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValueOrElse(_settings, "damage_min", "damage"));
    _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValueOrElse(_settings, "damage_max", "damage"));
    if (BQUtils::hasValue(_settings, "animation_explode")) {
        // The name for this level replaces the setting, and init reads it as a plain string.
        _settings["animation_explode"] = Value(BQUtils::getStringForLevel(_level, _settings.at("animation_explode")));
    }
}

bool BQCOWithAreaDamage::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    const bool animated = animations.getType() == Value::Type::MAP;
    if (animated) {
        initAnimations(animations.asValueMap());
    } else {
        engine::log("ERROR: BQCOWithAreaDamage \"%s\": no \"animations\": it leaves at once", getKey().c_str());
    }
    const std::string name =
        BQUtils::hasValue(_settings, "animation_explode") ? _settings.at("animation_explode").asString() : "explode";
    _excludeTargetUnit = BQUtils::getValue(_settings, "exclude_damage_target").asBool();

    // With "action_time" 0.3 and an animation of 0.8 s the blast strikes at 0.3 s and leaves at
    // 0.8 s; an "action_time" of 1 would miss its turn.
    engine::FiniteTimeAction* strike =
        BQUtils::delayedCallback([this] { explode(); }, BQUtils::getValue(_settings, "action_time").asFloat());
    engine::FiniteTimeAction* body = engine::CallFunc::create([this] { removeFromParentAndCleanup(true); });
    // A strike later than the animation never comes: the removal stops it.
    if (animated) body = engine::Sequence::createWithTwoActions(animateStep(name), body);
    // Also ends a delayed "init_sound" of the common init.
    stopAllActions();
    // Has to follow the stop above, which would otherwise end the strike and the removal as well.
    runAction(engine::Spawn::createWithTwoActions(strike, body));

    // The factor stays 1 without "bigger_bombs"; the strike picks it up through getDamageWidth.
    if (BQUtils::getValue(_settings, "bigger_bombs").asBool()) {
        _rangeFactor = BQGameUpgrades::getInstance()->getBiggerBombsIncreaseRange();
    }
    const Value& start = BQUtils::getValue(_settings, "fx_start");
    if (start.getType() == Value::Type::MAP) spawnFx(start.asValueMap());
    const Value& delayed = BQUtils::getValue(_settings, "fx_with_delay");
    if (delayed.getType() == Value::Type::MAP) {
        // The callback keeps this copy, since it runs after init has returned. It is an action of
        // this object, so the removal cancels an effect that is still waiting.
        const ValueMap description = delayed.asValueMap();
        runAction(BQUtils::delayedCallback([this, description] { spawnFx(description); },
                                           BQUtils::getValue(description, "add_delay").asFloat()));
    }
    // The modifiers go on at the explosion's level.
    Value& modifiers = _settings["modifiers"];
    // Each modifier description gets the level written into it, whether there is one map or a list
    // of them.
    if (modifiers.getType() == Value::Type::MAP) {
        modifiers.asValueMap()["level"] = Value(_level);
    } else if (modifiers.getType() == Value::Type::VECTOR) {
        for (Value& entry : modifiers.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) entry.asValueMap()["level"] = Value(_level);
        }
    } else {
        // The lookup with [] has inserted an empty entry if there was none; this takes it out
        // again, along with a value of an unusable type. The reference is dead from here on.
        _settings.erase("modifiers");
    }
    return true;
}

int BQCOWithAreaDamage::getDamageWidth() const
{
    // An "area" of 150 with a factor of 1.25 gives 187.5, cut to 187.
    return static_cast<int>(static_cast<float>(BQUtils::getValue(_settings, "area").asInt()) * _rangeFactor);
}

void BQCOWithAreaDamage::explode()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The target's unit is spared only when "exclude_damage_target" asks for it and there is a
    // target.
    BQUnit* excluded = _excludeTargetUnit && _target != nullptr ? _target->getUnit() : nullptr;
    BQCommonObjectTrace::record(this, "strike");
    scene->doAreaDamage(getPosition(), getDamageWidth(), _damageMin, _damageMax,
                        BQUtils::getValue(_settings, "damage_type").asInt(), BQUtils::getValue(_settings, "army").asInt(),
                        false, BQUtils::getValue(_settings, "modifiers"), -1, 0, excluded, true, nullptr, 1);
    const Value& onAction = BQUtils::getValue(_settings, "fx_on_action");
    if (onAction.getType() == Value::Type::MAP) spawnFx(onAction.asValueMap());
}

void BQCOWithAreaDamage::spawnFx(const ValueMap& description)
{
    // The description's "position" is an offset from the explosion, not a place on the stage.
    Vec2 point = getPosition();
    const Value& offset = BQUtils::getValue(description, "position");
    if (offset.getType() == Value::Type::MAP) point += BQUtils::getVec2(offset.asValueMap());
    placeEffect(description, point, BQUtils::getValue(description, "layer").asString(), "BQCOWithAreaDamage::spawnFx");
}
