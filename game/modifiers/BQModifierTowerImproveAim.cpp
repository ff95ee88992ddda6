/*
 * Builds the modifier's single effect node from the "effect" settings and makes it pulse for as
 * long as it lives. The node goes into a named gameplay layer when one is found, and otherwise
 * onto the target itself. It is then listed in _effectNodes, and in _layerEffectNodes too when it
 * sits in a layer.
 */
#include "game/modifiers/BQModifierTowerImproveAim.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

using engine::Value;
using engine::ValueMap;

namespace {

constexpr float kPulseHalfSeconds = 0.67f;
constexpr float kPulseScale = 1.03f;

} // namespace

void BQModifierTowerImproveAim::createEffects()
{
    const Value& description = BQUtils::getValue(_settings, "effect");
    if (description.getType() != Value::Type::MAP || _target == nullptr) return;
    const ValueMap effect = description.asValueMap();
    BQGameObject* node = BQGameObject::create(effect, engine::Vec2());
    if (node == nullptr) return;
    // Lets a fade of the node carry over to its children.
    node->setCascadeOpacityEnabled(true);
    placeEffect(node);
    const int z = BQUtils::getValue(effect, "z").asInt();
    engine::Node* layer = BQUtils::hasValue(effect, "layer")
                              ? BQUtils::getGameplayLayer(BQUtils::getValue(effect, "layer").asString())
                              : nullptr;
    // A missing or unknown layer falls back to the target. A node in a layer is not the target's
    // child and does not follow or leave with it, hence the separate list.
    if (layer != nullptr) {
        layer->addChild(node, z);
        _layerEffectNodes.pushBack(node);
    } else {
        _target->addChild(node, z);
    }
    const Value& animations = BQUtils::getValue(effect, "animations");
    if (animations.getType() == Value::Type::MAP) {
        const std::string frameName = BQUtils::getValue(animations.asValueMap(), "single_frame").asString();
        if (!frameName.empty()) {
            engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
            if (frame != nullptr) {
                node->setSpriteFrame(frame);
            } else {
                // A missing frame is only logged; the node stays and pulses with the look it was
                // created with.
                engine::log("ERROR: BQModifierTowerImproveAim %s: no sprite frame %s", getId().c_str(), frameName.c_str());
            }
        }
    }
    startEffectActions(node, effect);
    _effectNodes.pushBack(node);
    // One pulse takes 1.34 s, up to 1.03 and back to 1. ScaleTo sets absolute sizes, so repeating
    // it does not make the node grow.
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(kPulseHalfSeconds, kPulseScale), engine::ScaleTo::create(kPulseHalfSeconds, 1.0f),
        nullptr)));
}
