/*
 * A whole performance is built once, at init, as a list of steps that run one after another:
 * animation, wait, fade and scale, follow-up effects, removal. A step whose setting is absent is
 * left out, so the next one moves up. The "fx_with_delay" effect and the "pop" object stand
 * outside that list and keep their own time. Effects pass through playFx, which makes either a
 * unit or a level object.
 */
#include "game/objects/BQCOWithAnimation.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOWithAnimation::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    engine::Vector<engine::FiniteTimeAction*> steps;

    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        const std::string name = chooseAnimation();
        // An empty name means that neither the subtype nor its default exists: no animation step
        // is added and the later steps begin at once.
        if (!name.empty()) {
            // A missing animation is reported once, by its step.
            if (hasAnimation(name)) setAnimationFrame(name, 0);
            steps.pushBack(animateStep(name));
        }
    } else if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    }

    // The wait follows the animation and does not include it. With an animation of 0.5 s, a wait
    // of 2 s, a fade of 1 s and a scale of 0.4 s, the effects play and the object leaves after 3.5
    // s.
    const float wait = BQUtils::getValue(_settings, "destroy_with_duration").asFloat();
    if (wait != 0.0f) steps.pushBack(engine::DelayTime::create(wait));

    engine::FiniteTimeAction* fade = nullptr;
    const float fadeout = BQUtils::getValue(_settings, "fadeout").asFloat();
    if (fadeout != 0.0f) fade = engine::FadeOut::create(fadeout);
    engine::FiniteTimeAction* scale = nullptr;
    const Value& scaleTo = BQUtils::getValue(_settings, "scale_to");
    if (scaleTo.getType() == Value::Type::MAP) {
        const ValueMap& change = scaleTo.asValueMap();
        scale = engine::ScaleTo::create(BQUtils::getValue(change, "duration").asFloat(),
                                        BQUtils::getValue(change, "to").asFloat());
    }
    // Side by side the two make one step that lasts as long as the longer of them; alone, either
    // is a step by itself.
    if (fade != nullptr && scale != nullptr) {
        steps.pushBack(engine::Spawn::createWithTwoActions(fade, scale));
    } else if (fade != nullptr || scale != nullptr) {
        steps.pushBack(fade != nullptr ? fade : scale);
    }

    const Value& delayedFx = BQUtils::getValue(_settings, "fx_with_delay");
    if (delayedFx.getType() == Value::Type::MAP) {
        const ValueMap description = delayedFx.asValueMap();
        // Runs beside the sequence as an action of this object, so a removal before "add_delay"
        // has passed cancels the effect. The callback holds its own copy of the description
        // because it fires long after init has returned.
        runAction(BQUtils::delayedCallback([this, description] { playFx(description); },
                                           BQUtils::getValue(description, "add_delay").asFloat()));
    }
    // Has to come before the removal, as the effects take their position and level from this
    // object.
    if (BQUtils::hasValue(_settings, "fx")) steps.pushBack(engine::CallFunc::create([this] { playAllFx(); }));
    // Removal is the default; an explicit false keeps the object on the stage after its last step.
    if (BQUtils::getBool(_settings, "destroy_after_anim", true)) {
        steps.pushBack(engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }));
    }
    if (!steps.empty()) runAction(engine::Sequence::create(steps));

    // Made during init, so the pop appears with the effect and not at its end.
    if (BQUtils::getValue(_settings, "pop").getType() == Value::Type::MAP) spawnPop();
    return true;
}

// Needs initAnimations to have run, since hasAnimation decides between the names. "run" is
// returned unchecked, so that its absence is reported by animateStep.
std::string BQCOWithAnimation::chooseAnimation()
{
    const Value& subtype = BQUtils::getValue(_settings, "subtype");
    if (subtype.getType() == Value::Type::NONE) return "run";
    const std::string name = subtype.asString();
    if (hasAnimation(name)) return name;
    const Value& fallback = BQUtils::getValue(_settings, "subtype_default");
    if (fallback.getType() != Value::Type::NONE && hasAnimation(fallback.asString())) return fallback.asString();
    return "";
}

// "fx" may be one description or a list of them; entries of a list that are not maps are skipped.
void BQCOWithAnimation::playAllFx()
{
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        playFx(fx.asValueMap());
        return;
    }
    if (fx.getType() != Value::Type::VECTOR) return;
    // A copy: an effect may change this object's settings.
    const engine::ValueVector list = fx.asValueVector();
    for (const Value& entry : list) {
        if (entry.getType() == Value::Type::MAP) playFx(entry.asValueMap());
    }
}

void BQCOWithAnimation::playFx(const ValueMap& description)
{
    if (BQUtils::getValue(description, "is_unit").asBool()) {
        spawnUnitFx(description);
        return;
    }
    // The template is resolved on a copy, at this object's level, so the caller's description
    // stays as it was.
    ValueMap copy = description;
    const ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(merged, getPosition(), nullptr, nullptr);
    placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(merged, "layer").asString()), 0,
                   "BQCOWithAnimation::playFx");
}

// The unit gets the level twice: once for the spawn itself and once for its skills. Without a
// gameplay scene nothing is spawned.
void BQCOWithAnimation::spawnUnitFx(const ValueMap& description)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQUnit* unit = scene->spawnUnit(BQUtils::getValue(description, "unit").asString(),
                                    BQUtils::getValue(description, "army").asInt(), getPosition(), true,
                                    BQUtils::getValue(description, "walkDir").asInt(), "spawn", _level);
    if (unit == nullptr) return;
    unit->upgradeSkillsToLevel(_level);
    // Put down beside the road: a path walker that no entrance has bound walks onto it.
    unit->joinNearestPath();
}

// Resolves the template at level 1, not at the object's own level as playFx does, and stores the
// result back, so "pop" holds the merged settings from then on. "chance" counts as 0.2 when
// neither the settings nor the template give it.
void BQCOWithAnimation::spawnPop()
{
    ValueMap pop = BQUtils::getValue(_settings, "pop").asValueMap();
    ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(pop, 1);
    _settings["pop"] = Value(merged);
    BQUtils::spawnCommonObjectWithChance(merged, getPosition(), BQUtils::getFloat(merged, "chance", 0.2f));
}
