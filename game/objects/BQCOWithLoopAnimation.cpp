/*
 * The object's life has three stages: an optional start animation, the loop, and an ending that
 * removes it. goLoop clears the earlier actions and starts everything that belongs to the loop:
 * the end timer, the animation, the turning sprite, the modifier ticks and the effects. Each kind
 * of tick plans its own successor through a chain, so it lasts as long as the object's actions do.
 * Units are found by the scene and filtered by applyModifierToUnit. Effects marked to end with the
 * loop are kept in a list that finishLoop empties.
 */
#include "game/objects/BQCOWithLoopAnimation.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Modifier ticks and effect ticks use different chain numbers, so that restarting one leaves the
// other alone.
constexpr int kModifierChain = 0;
constexpr int kFxChain = 1;

// A missing key and a value that is not a map both give the shared empty map, so callers need only
// test for emptiness.
const ValueMap& mapOf(const ValueMap& settings, const std::string& key)
{
    static const ValueMap none;
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : none;
}

// The description's "damage" (a number or each number of a list) times the multiplier, when it asks.
void multiplyDamage(ValueMap& description, float multiplier)
{
    if (!BQUtils::getValue(description, "apply_damage_multiplier").asBool()) return;
    if (!BQUtils::hasValue(description, "damage")) return;
    Value& damage = description.at("damage");
    if (damage.getType() == Value::Type::VECTOR) {
        // The number is read as a whole one and stored as a float: the list 4, 6 with a multiplier
        // of 1.5 becomes 6.0, 9.0.
        for (Value& entry : damage.asValueVector()) entry = Value(static_cast<float>(entry.asInt()) * multiplier);
    } else {
        damage = Value(static_cast<float>(damage.asInt()) * multiplier);
    }
}

} // namespace

void BQCOWithLoopAnimation::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    _settings["duration"] = Value(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "duration")));
    // Written back only if present, because applyInitModifiers treats a missing "max_units" as 1.
    if (BQUtils::hasValue(_settings, "max_units")) {
        _settings["max_units"] = Value(BQUtils::getIntForLevel(_level, _settings.at("max_units")));
    }
}

bool BQCOWithLoopAnimation::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
    } else if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(_settings.at("single_frame").asString());
    }
    // The loop may start before the fields are read: its first tick then waits no time.
    if (BQUtils::hasValue(_settings, "animation_start")) {
        // Here the loop begins from a callback at the end of the animation, when the fields below
        // have long been read.
        playStartAnimation();
    } else {
        startLoopAtOnce();
    }
    _tickTime = BQUtils::getValue(_settings, "tick_time").asFloat();
    _measureAtHitPoint = BQUtils::getValue(_settings, "target_hit").asBool();
    _targetArmy = BQUtils::getValue(_settings, "target_army").asInt();
    if (BQUtils::getValue(_settings, "target_center_adjust").getType() == Value::Type::MAP) {
        _centreOffset = BQUtils::getVec2(_settings.at("target_center_adjust").asValueMap());
    }
    _unitLimit = BQUtils::getValue(_settings, "max_units").asInt();
    // Given out during init, so these modifiers reach units even while a start animation is still
    // playing.
    applyInitModifiers();
    return true;
}

void BQCOWithLoopAnimation::playStartAnimation()
{
    const std::string name = _settings.at("animation_start").asString();
    if (hasAnimation(name)) setAnimationFrame(name, 0);
    runAction(engine::Sequence::createWithTwoActions(animateStep(name), engine::CallFunc::create([this] { goLoop(); })));
}

void BQCOWithLoopAnimation::startLoopAtOnce()
{
    // Has to come first: goLoop stops all actions and would cut a fade or scale started before it.
    // Both belong to this path alone; an object with a start animation gets neither.
    goLoop();
    if (BQUtils::hasValue(_settings, "fadein")) {
        setOpacity(0);
        runAction(BQFadeIn::create({}, _settings.at("fadein").asFloat()));
    }
    const ValueMap& scale = mapOf(_settings, "scale");
    if (!scale.empty()) {
        setScale(BQUtils::getValue(scale, "scale_factor").asFloat());
        runAction(engine::ScaleTo::create(BQUtils::getValue(scale, "duration").asFloat(),
                                          BQUtils::getFloat(scale, "scale_to", 1.0f)));
    }
}

void BQCOWithLoopAnimation::goLoop()
{
    // Clears what is left from the common init and the start animation, so the loop's actions
    // start on their own.
    stopAllActions();
    // The duration counts from the start of the loop: after a start animation of 0.6 s, a
    // "duration" of 5 ends the loop 5.6 s after init. With "destroy_on_end" false no timer is set,
    // and the loop goes on until something else ends it.
    if (BQUtils::getBool(_settings, "destroy_on_end", true)) {
        runAction(BQUtils::delayedCallback([this] { finishLoop(); }, BQUtils::getValue(_settings, "duration").asFloat()));
    }
    if (BQUtils::getValue(_settings, "animations").getType() == Value::Type::MAP) {
        // An endless repeat is no step for a sequence, which needs to know its length, so the
        // callback starts it as a separate action once the delay is over.
        runAction(BQUtils::delayedCallback([this] { runAction(engine::RepeatForever::create(animateStep("run"))); },
                                           BQUtils::getValue(_settings, "delay").asFloat()));
    }
    const ValueMap& rotate = mapOf(_settings, "rotate_anim");
    if (!rotate.empty()) {
        // The fades reach the turning sprite too.
        setCascadeOpacityEnabled(true);
        engine::Sprite* sprite =
            engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(rotate, "single_frame").asString());
        if (sprite != nullptr) {
            addChild(sprite);
            sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(
                BQUtils::getValue(rotate, "duration").asFloat(), BQUtils::getValue(rotate, "angle").asFloat())));
        }
        // Scales this object and not the turning child, so the flattening keeps its direction
        // while the sprite rotates inside it. With 0.5 a round picture turns as an ellipse half as
        // high as it is wide.
        setScaleY(BQUtils::getValue(rotate, "scale_y").asFloat());
    }
    startModifierTicks();
    // The first tick effect plays at once; the first modifier tick waits for its tick time.
    if (BQUtils::hasValue(_settings, "tick_fx_time")) tickFx();
    const Value& loopFx = BQUtils::getValue(_settings, "fx_loop");
    if (loopFx.getType() == Value::Type::MAP) {
        playLoopFx(loopFx.asValueMap());
    } else if (loopFx.getType() == Value::Type::VECTOR) {
        // The walk goes over a copy, so it does not depend on the settings while effects are being
        // made.
        const ValueVector list = loopFx.asValueVector();
        for (const Value& entry : list) {
            if (entry.getType() == Value::Type::MAP) playLoopFx(entry.asValueMap());
        }
    }
}

void BQCOWithLoopAnimation::playLoopFx(const ValueMap& description)
{
    Vec2 point = getPosition();
    const Value& offset = BQUtils::getValue(description, "position");
    if (offset.getType() == Value::Type::MAP) point += BQUtils::getVec2(offset.asValueMap());
    BQCommonObject* object = placeEffect(description, point, BQUtils::getValue(description, "layer").asString(),
                                         "BQCOWithLoopAnimation::playLoopFx");
    // Remembered here so that finishLoop can take the effect away; other effects live on by
    // themselves.
    if (object != nullptr && BQUtils::getValue(description, "end_with_loop").asBool()) _endWithLoop.pushBack(object);
}

void BQCOWithLoopAnimation::tickFx()
{
    const ValueMap& description = mapOf(_settings, "fx_tick");
    if (!description.empty()) playLoopFx(ValueMap(description));
    // The next tick is planned even if "fx_tick" is empty, and the interval is read from the
    // settings each time.
    runAction(BQUtils::delayedCallback([this] { restartChain(kFxChain, [this] { tickFx(); }); },
                                       _settings.at("tick_fx_time").asFloat()));
}

void BQCOWithLoopAnimation::applyInitModifiers()
{
    if (!BQUtils::hasValue(_settings, "modifier_init")) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Without "max_units" a single unit is asked for.
    const int count = BQUtils::hasValue(_settings, "max_units") ? _settings.at("max_units").asInt() : 1;
    scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy), count,
                                 [this](BQUnit* unit) { return applyModifierToUnit(unit, "modifier_init"); }, nullptr);
}

void BQCOWithLoopAnimation::startModifierTicks()
{
    if (BQUtils::hasValue(_settings, "modifier_tick")) scheduleModifierTick();
}

void BQCOWithLoopAnimation::scheduleModifierTick()
{
    // A tick of no time comes once a frame, not for ever within one.
    runAction(BQUtils::delayedCallback([this] { restartChain(kModifierChain, [this] { tickModifiers(); }); }, _tickTime));
}

void BQCOWithLoopAnimation::tickModifiers()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy), _unitLimit,
                                     [this](BQUnit* unit) { return applyModifierToUnit(unit, "modifier_tick"); },
                                     nullptr);
    }
    // Planned even when there was no scene, so one missed tick does not end the chain.
    scheduleModifierTick();
}

// Returns true only for a unit that has passed every filter and was handed the modifiers; false
// leaves the unit untouched.
bool BQCOWithLoopAnimation::applyModifierToUnit(BQUnit* unit, const std::string& modifierKey)
{
    if (BQUtils::getValue(_settings, "exclude_hero").asBool() && unit->isHero()) return false;
    const Value& flying = BQUtils::getValue(_settings, "flying");
    // Only an explicit false shuts out flying units; a missing "flying" or true lets both kinds
    // through.
    if (flying.getType() != Value::Type::NONE && !flying.asBool() && unit->isFlying()) return false;
    // The point measured on the unit is its hit position or its floor position, as "target_hit"
    // chose.
    const Vec2 point = _measureAtHitPoint ? unit->getHitPosition() : unit->getFloorPosition();
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    if (!BQUtils::isInRangeBand(point, getRangeCentre(), 0.0f, range)) return false;
    // A copy: the object's own settings keep their values.
    Value description = BQUtils::getValue(_settings, modifierKey);
    // The multiplier is taken at the moment of each application and goes into the copy, so
    // repeated ticks do not multiply the damage again and again: 10 at 1.5 is 15 on every tick.
    const float multiplier = getDamageMultiplier();
    if (description.getType() == Value::Type::MAP) {
        multiplyDamage(description.asValueMap(), multiplier);
    } else if (description.getType() == Value::Type::VECTOR) {
        for (Value& entry : description.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) multiplyDamage(entry.asValueMap(), multiplier);
        }
    }
    BQModifierFactory::getInstance()->applyModifiers(unit, description, _level, false, BQArmy::kNoSource);
    return true;
}

void BQCOWithLoopAnimation::finishLoop()
{
    // The member list is emptied before the removals start, so none of the removed effects stays
    // in it.
    const engine::Vector<BQCommonObject*> ending = _endWithLoop;
    _endWithLoop.clear();
    for (BQCommonObject* object : ending) object->removeFromParentAndCleanup(true);

    const Value& fadeSound = BQUtils::getValue(_settings, "fadeout_sound");
    // Times the loop sound's fade to end together with the ending: with a length of 2 s and a fade
    // of 0.5 s it starts after 1.5 s. A fade longer than the ending starts at once. It holds
    // fadeSound by reference, so it must be called before finishLoop returns.
    const auto fadeSoundWithin = [this, &fadeSound](float length) {
        if (fadeSound.getType() == Value::Type::NONE) return;
        const float fade = fadeSound.asFloat();
        if (BQActionSoundFadeOut* action = BQActionSoundFadeOut::create(getLoopSoundId(), fade)) {
            runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(std::max(0.0f, length - fade)),
                                                             action));
        }
    };
    const auto remove = [this] { removeFromParentAndCleanup(true); };
    if (BQUtils::hasValue(_settings, "animation_end")) {
        // Stops the looping animation, which would fight the ending over the frames, and the ticks
        // with it. The sound's fade is therefore started after this.
        stopAllActions();
        const std::string name = _settings.at("animation_end").asString();
        if (hasAnimation(name)) setAnimationFrame(name, 0);
        engine::ActionInterval* animation = animateStep(name);
        const float length = animation->getDuration();
        runAction(BQUtils::sequenceWithCallback(animation, remove));
        fadeSoundWithin(length);
    } else if (BQUtils::hasValue(_settings, "fadeout")) {
        const float length = _settings.at("fadeout").asFloat();
        // Nothing is stopped on this path: the animation and the ticks go on while the object
        // fades, until the removal ends them.
        runAction(BQUtils::sequenceWithCallback(BQFadeOut::create(length), remove));
        fadeSoundWithin(length);
    } else {
        // With neither ending set the object leaves at once, and "fadeout_sound" is not used.
        remove();
    }
}
