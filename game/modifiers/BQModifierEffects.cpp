// BQModifier's effect nodes: made from "effects", placed on the target or in a gameplay layer, started with
// their sounds and loops, moved, shown, hidden, ended and removed.
#include "game/modifiers/BQModifier.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameObject.h"

#include <cstdint>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Position types: the modifier anchor, the unit's head, the effective position, the tower's base offset,
// the unit's feet.
enum PositionType : int { kModifierAnchor = 0, kHead = 1, kEffective = 2, kTowerBase = 3, kFeet = 4 };

constexpr float kShowFadeSeconds = 0.2f;

const ValueMap& mapOf(const ValueMap& map, const char* key)
{
    // Static because a reference is returned: a local map would be gone before the caller read it.
    static const ValueMap empty;
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

std::uint8_t opacityOf(const ValueMap& map, const char* key)
{
    // Meant for 0 to 255: the cast keeps the low eight bits, so 256 would come out as 0. A missing
    // key gives 0, fully transparent.
    return static_cast<std::uint8_t>(BQUtils::getValue(map, key).asInt());
}

// The first child that is not the node's schedule node (the one a "child" sprite or rotation is about).
engine::Node* firstVisualChild(BQGameObject* node)
{
    for (engine::Node* child : node->getChildren()) {
        if (child != node->getScheduleNode()) return child;
    }
    return nullptr;
}

} // namespace

// --- Making the nodes ---

void BQModifier::createEffects()
{
    const Value& effects = BQUtils::getValue(_settings, "effects");
    if (effects.getType() != Value::Type::VECTOR || _target == nullptr) return;
    for (const Value& entry : effects.asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& effect = entry.asValueMap();
        // The entry becomes the node's settings, and placeEffect, moveEffects and playEndEffects
        // later read their keys back from there.
        BQGameObject* node = BQGameObject::create(effect, Vec2());
        if (node == nullptr) continue;
        // Lets the node's opacity reach its children, so a fade on the node also fades a sprite
        // added as a child.
        node->setCascadeOpacityEnabled(true);
        placeEffect(node);
        const int z = BQUtils::getValue(effect, "z").asInt();
        engine::Node* layer = BQUtils::hasValue(effect, "layer")
                                  ? effectLayer(BQUtils::getValue(effect, "layer").asString())
                                  : nullptr;
        // A node in a layer does not move with the target, so it also goes on the list that
        // moveEffects walks. A child of the target needs no such care, and that is also where a
        // node ends up when no layer can be found.
        if (layer != nullptr) {
            layer->addChild(node, z);
            _layerEffectNodes.pushBack(node);
        } else {
            _target->addChild(node, z);
        }
        if (BQUtils::getValue(effect, "flip_by_target").asBool()) node->flipX(_target->isFlippedX());
        const ValueMap& animations = mapOf(effect, "animations");
        // An animation file or exoskeleton comes first; "single_frame" is looked at only when
        // neither is given.
        if (BQUtils::hasValue(animations, "animations_file") || BQUtils::hasValue(animations, "exoskeleton_key")) {
            node->initAnimations(animations);
        } else if (BQUtils::hasValue(animations, "single_frame")) {
            const std::string frameName = BQUtils::getValue(animations, "single_frame").asString();
            engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
            if (frame == nullptr) {
                engine::log("ERROR: BQModifier %s: no sprite frame %s", getId().c_str(), frameName.c_str());
            } else if (BQUtils::getValue(animations, "child").asBool()) {
                // As a child the picture can be turned by "rotate" without turning the node
                // itself.
                node->addChild(engine::Sprite::createWithSpriteFrame(frame));
            } else {
                node->setSpriteFrame(frame);
            }
        }
        if (BQUtils::hasValue(effect, "delay_init")) {
            node->setOpacity(0);
            const ValueMap settings = effect;
            // The wait is an action on the node, so stopping the node's actions or removing it
            // with cleanup also drops the pending start. The lambda holds its own copy of the
            // settings, as it runs long after this loop has moved on.
            node->runAction(BQUtils::delayedCallback([this, node, settings] { startEffectActions(node, settings); },
                                                     BQUtils::getValue(effect, "delay_init").asFloat()));
        } else {
            startEffectActions(node, effect);
        }
        // Multiplied in after startEffectActions, which may set the scale outright. An effect
        // started at once with "scaleX" 2 on a target whose factor is 0.5 ends at 1; in the other
        // order the 2 would overwrite the factor.
        if (BQUtils::getBool(effect, "can_scale", true)) {
            const float scale = _target->getModifierEffectScale();
            node->setScaleX(node->getScaleX() * scale);
            node->setScaleY(node->getScaleY() * scale);
        }
        _effectNodes.pushBack(node);
    }
}

engine::Node* BQModifier::effectLayer(const std::string& name)
{
    engine::Node* layer = BQUtils::getGameplayLayer(name);
    if (layer != nullptr) return layer;
    // When the entities layer is missing too, nothing is logged and null is returned, and
    // createEffects then hangs the node on the target.
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    if (entities != nullptr) {
        engine::log("ERROR: BQModifier %s: no gameplay layer \"%s\", the effect goes to the entities",
                    getId().c_str(), name.c_str());
    }
    return entities;
}

// --- Placing and moving ---

void BQModifier::placeEffect(BQGameObject* node)
{
    // A missing "position_type" reads as 0, the modifier anchor.
    const int type = BQUtils::getValue(node->getSettings(), "position_type").asInt();
    node->setPosition(effectPosition(type, node->getPosition()));
}

void BQModifier::placeEffects()
{
    for (engine::Node* node : _effectNodes) placeEffect(static_cast<BQGameObject*>(node));
}

Vec2 BQModifier::effectPosition(int positionType, const Vec2& current)
{
    switch (positionType) {
    case kModifierAnchor:
        return _target->getModifierOffset();
    case kHead:
        // The head and feet exist on units only; for other targets the node keeps the position it
        // has.
        return _unit != nullptr ? _unit->getMirroredHeadPosition() : current;
    case kEffective:
        return _target->getEffectivePosition();
    case kTowerBase:
        // The tower's own offset is taken back: an offset of (0, 10) becomes (0, -10) from the
        // anchor. A target that is no tower gets a zero offset.
        return BQUtils::getOffsetFromAnchor(_target, _tower != nullptr ? Vec2() - _tower->getPositionOffset() : Vec2());
    case kFeet:
        return _unit != nullptr ? BQUtils::getOffsetFromAnchor(_target, _unit->getFootPosition()) : current;
    default:
        return current;
    }
}

void BQModifier::moveEffects()
{
    if (_target == nullptr) return;
    for (engine::Node* node : _layerEffectNodes) {
        const ValueMap& effect = static_cast<BQGameObject*>(node)->getSettings();
        // Moves the node to the effective position whatever "position_type" placed it at first;
        // "move_position" false leaves it where it is.
        if (BQUtils::getBool(effect, "move_position", true)) node->setPosition(_target->getEffectivePosition());
    }
}

// --- Starting ---

void BQModifier::startEffectActions(BQGameObject* node, const ValueMap& effect)
{
    playEffectSound(node, mapOf(effect, "sound"));
    engine::Vector<engine::FiniteTimeAction*> actions;
    const std::string start = BQUtils::getValue(effect, "animation_start").asString();
    const std::string loop = BQUtils::getValue(effect, "animation_loop").asString();
    if (!start.empty()) {
        // Set now so that the node shows the right picture before the animation action takes its
        // first step.
        node->setAnimationFrame(start, 0);
        if (engine::ActionInterval* animate = node->createAnimate(start)) actions.pushBack(animate);
    }
    if (!loop.empty()) {
        // With a start animation its first frame must stay, so the loop's frame is set only
        // without one.
        if (start.empty()) node->setAnimationFrame(loop, 0);
        const ValueMap soundLoop = mapOf(effect, "sound_loop");
        const float interval = BQUtils::getValue(effect, "interval_loop").asFloat();
        // An endless repeat never finishes and so cannot be a link in a sequence. The loop is
        // therefore started by a callback, after the start animation or straight away when there
        // is none.
        actions.pushBack(engine::CallFunc::create(
            [this, node, loop, soundLoop, interval] { loopEffectAnimation(node, loop, soundLoop, interval); }));
    } else if (!start.empty()) {
        // The start animation is the whole effect: it ends the modifier whatever its time.
        _countsDown = false;
        // Calls remove and not customRemove, so no end effects follow. If the node lacks the start
        // animation, this callback is the whole sequence and the modifier goes as soon as it runs.
        actions.pushBack(engine::CallFunc::create([this] { remove(); }));
    }
    // With nothing to play and no single frame, the fade, rotation, scale and loops below are
    // skipped as well.
    if (actions.empty() && !BQUtils::hasValue(mapOf(effect, "animations"), "single_frame")) return;
    if (!actions.empty()) node->runAction(engine::Sequence::create(actions));
    if (BQUtils::hasValue(effect, "fade_in")) {
        node->setOpacity(0);
        // Runs as an action of its own beside the sequence, so the fade overlaps the first
        // animation instead of waiting for it.
        node->runAction(BQFadeIn::create({}, BQUtils::getValue(effect, "fade_in").asFloat()));
    }
    const ValueMap& rotate = mapOf(effect, "rotate");
    if (!rotate.empty()) {
        engine::Node* turning = node;
        // Falls back to turning the node itself when it has no visual child.
        if (BQUtils::getValue(rotate, "child").asBool() && firstVisualChild(node) != nullptr) {
            turning = firstVisualChild(node);
        }
        turning->runAction(engine::RepeatForever::create(engine::RotateBy::create(
            BQUtils::getValue(rotate, "duration").asFloat(), BQUtils::getValue(rotate, "angle").asFloat())));
    }
    // One key is enough to set both axes: "scaleX" 2 alone gives 2 by 1.
    if (BQUtils::hasValue(effect, "scaleX") || BQUtils::hasValue(effect, "scaleY")) {
        node->setScaleX(BQUtils::getFloat(effect, "scaleX", 1.0f));
        node->setScaleY(BQUtils::getFloat(effect, "scaleY", 1.0f));
    }
    startEffectLoop(node, effect);
}

void BQModifier::startEffectLoop(BQGameObject* node, const ValueMap& effect)
{
    const ValueMap& scale = mapOf(effect, "scale_animation");
    const ValueMap& fade = mapOf(effect, "fade_animation");
    const ValueMap& pulse = mapOf(effect, "scale_sequence");
    engine::ActionInterval* pass = nullptr;
    if (!scale.empty() && !fade.empty()) {
        // The zero-length actions put scale and opacity back to their start at the head of each
        // pass. A spawn lasts as long as its longer part: a scale of 1 s with a fade of 2 s makes
        // a pass of 2 s, the scale resting at its end value for the second half.
        pass = engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(0.0f, BQUtils::getValue(scale, "scale_init").asFloat()),
                                  engine::FadeTo::create(0.0f, opacityOf(fade, "fade_init")), nullptr),
            engine::Spawn::create(engine::ScaleTo::create(BQUtils::getValue(scale, "duration").asFloat(),
                                                          BQUtils::getValue(scale, "scale_to").asFloat()),
                                  engine::FadeTo::create(BQUtils::getValue(fade, "duration").asFloat(),
                                                         opacityOf(fade, "fade_to")),
                                  nullptr),
            nullptr);
    } else if (!scale.empty()) {
        const float duration = BQUtils::getValue(scale, "duration").asFloat();
        const float from = BQUtils::getValue(scale, "scale_init").asFloat();
        engine::Vector<engine::FiniteTimeAction*> steps{engine::ScaleTo::create(0.0f, from),
                                                        engine::ScaleTo::create(duration, BQUtils::getValue(scale, "scale_to").asFloat())};
        // The way back takes the same time again, so a duration of 0.5 s makes a pass of 1 s.
        // Without it the scale jumps back to its start when the next pass begins.
        if (BQUtils::getValue(scale, "scale_to_init").asBool()) steps.pushBack(engine::ScaleTo::create(duration, from));
        pass = engine::Sequence::create(steps);
    } else if (!fade.empty()) {
        pass = engine::Sequence::create(engine::FadeTo::create(0.0f, opacityOf(fade, "fade_init")),
                                        engine::FadeTo::create(BQUtils::getValue(fade, "duration").asFloat(),
                                                               opacityOf(fade, "fade_to")),
                                        nullptr);
    } else if (!pulse.empty()) {
        // The fade-out leaves the node at opacity 0 through the delay, and the last step restores
        // 255, without which later passes would be invisible. A duration of 1 s, a fade of 0.5 s
        // and a delay of 2 s make a pass of 3.5 s.
        pass = engine::Sequence::create(
            engine::ScaleTo::create(0.0f, BQUtils::getValue(pulse, "scale_init").asFloat()),
            engine::ScaleTo::create(BQUtils::getValue(pulse, "duration").asFloat(),
                                    BQUtils::getValue(pulse, "scale_to").asFloat()),
            engine::FadeOut::create(BQUtils::getValue(pulse, "fade_duration").asFloat()),
            engine::DelayTime::create(BQUtils::getValue(pulse, "delay_duration").asFloat()),
            engine::FadeTo::create(0.0f, 255), nullptr);
    }
    if (pass != nullptr) node->runAction(engine::RepeatForever::create(pass));
}

void BQModifier::playEffectSound(BQGameObject* node, const ValueMap& sound)
{
    if (sound.empty()) return;
    const std::string id = BQUtils::getValue(sound, "id").asString();
    const float delay = BQUtils::getValue(sound, "delay").asFloat();
    if (delay > 0.0f) {
        // The wait hangs on the node, so the sound is dropped if the node's actions are stopped
        // first. Only the id is captured, not the modifier.
        node->runAction(BQUtils::delayedCallback([id] { BQGameSoundEngine::getInstance()->playSound(id); }, delay));
    } else {
        BQGameSoundEngine::getInstance()->playSound(id);
    }
}

void BQModifier::loopEffectAnimation(BQGameObject* node, const std::string& loop, const ValueMap& soundLoop,
                                     float interval)
{
    playLoopSound(soundLoop);
    engine::ActionInterval* animate = node->createAnimate(loop);
    if (animate == nullptr) {
        engine::log("ERROR: BQModifier %s: the effect has no animation %s", getId().c_str(), loop.c_str());
        return;
    }
    engine::ActionInterval* pass = animate;
    // A loop of 0.8 s with an interval of 0.2 s starts once a second.
    if (interval > 0.0f) pass = engine::Sequence::create(animate, engine::DelayTime::create(interval), nullptr);
    node->runAction(engine::RepeatForever::create(pass));
}

void BQModifier::playLoopSound(const ValueMap& sound)
{
    if (sound.empty() || BQUtils::hasValue(sound, "sounds")) return;
    const int audioId = BQGameSoundEngine::getInstance()->playSound(BQUtils::getValue(sound, "id").asString());
    // Negative ids are not kept, so stopLoopSound does not pass them on.
    if (audioId >= 0) _loopSoundIds.push_back(audioId);
}

void BQModifier::stopLoopSound()
{
    // Each effect with a loop sound started its own: all of them stop.
    for (int audioId : _loopSoundIds) BQGameSoundEngine::getInstance()->stopSound(audioId);
    // Emptied so that a second call does not stop the same ids again.
    _loopSoundIds.clear();
}

// --- Showing ---

void BQModifier::showEffects()
{
    for (engine::Node* node : _effectNodes) {
        node->setVisible(true);
        node->setOpacity(0);
        node->runAction(engine::FadeIn::create(kShowFadeSeconds));
    }
}

void BQModifier::hideEffects()
{
    // Changes visibility alone: the opacity and the running actions stay as they are.
    for (engine::Node* node : _effectNodes) node->setVisible(false);
}

void BQModifier::setEffectsOpacity(int opacity)
{
    for (engine::Node* node : _effectNodes) node->setOpacity(static_cast<std::uint8_t>(opacity));
}

void BQModifier::setEffectsScale(float scale)
{
    // Replaces the scale on both axes, including the target's factor that createEffects multiplied
    // in.
    for (engine::Node* node : _effectNodes) node->setScale(scale);
}

// --- Ending and removing ---

void BQModifier::playEndEffects()
{
    // The walk runs on a copy, which stays whole even if the member list is emptied meanwhile.
    const engine::Vector<engine::Node*> nodes = _effectNodes;
    for (engine::Node* node : nodes) {
        const ValueMap& effect = static_cast<BQGameObject*>(node)->getSettings();
        const std::string endAnimation = BQUtils::getValue(effect, "animation_end").asString();
        const bool fades = BQUtils::hasValue(effect, "fade_out");
        const ValueMap& soundEnd = mapOf(effect, "sound_end");
        engine::Vector<engine::FiniteTimeAction*> endList;
        if (!endAnimation.empty()) {
            // Ends the endless loops, which would otherwise go on drawing over the end animation.
            node->stopAllActions();
            playEffectSound(static_cast<BQGameObject*>(node), soundEnd);
            if (engine::ActionInterval* animate = static_cast<BQGameObject*>(node)->createAnimate(endAnimation)) {
                endList.pushBack(animate);
            }
        }
        // With an end animation the fade follows it in the same sequence. Without one the node's
        // running actions are not stopped, so a looping effect keeps moving while it fades.
        if (fades) {
            endList.pushBack(BQFadeOut::create(BQUtils::getValue(effect, "fade_out").asFloat()));
            playEffectSound(static_cast<BQGameObject*>(node), soundEnd);
        }
        if (endAnimation.empty() && !fades) node->stopAllActions();
        // Reached also when an end animation is named but the node has none by that name; such a
        // node adds no wait to the removal.
        if (endList.empty()) continue;
        // Halting stops the countdown and the updates, and tells later nodes and customRemove that
        // the removal is already arranged. With sequences of 0.5 s and then 1 s, the modifier goes
        // after 0.5 s and takes the second node with it halfway.
        if (!_halted) {
            endList.pushBack(engine::CallFunc::create([this] { remove(); }));
            _halted = true;
        }
        node->runAction(engine::Sequence::create(endList));
    }
}

void BQModifier::removeEffects()
{
    // The nodes in gameplay layers are on this list too, so one walk reaches both sorts.
    for (engine::Node* node : _effectNodes) {
        node->removeAllChildrenWithCleanup(true);
        // Cleanup stops the node's actions. This matters because their callbacks hold the modifier
        // by a plain pointer and must not run once it is gone.
        node->removeFromParentAndCleanup(true);
    }
    _effectNodes.clear();
    _layerEffectNodes.clear();
}
