/*
 * Builds a row of sprites from a text and gives it a short life with two actions running side by
 * side from init. One waits and fades; the other springs the scale, drifts upwards and removes the
 * node. The sprites hang on a child node, so the row can be shifted as a group without touching
 * the position and scale that the actions animate.
 */
#include "game/objects/BQCONumbers.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCONumbers::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setScale(kStartScale);
    // The fade runs on this node while the sprites sit two levels below, so cascading has to be on
    // both here and on the digits node.
    setCascadeOpacityEnabled(true);
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        runAction(animateStep("run"));
    }
    _digits = engine::Node::create();
    addChild(_digits);
    buildDigits();
    // 0.5 + 0.4 s equals the spring's 0.13 + 0.1 + 0.07 + 0.2 + 0.4 s, so the number is fully
    // transparent just as it is removed. Change one and the other has to follow.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.5f), engine::FadeOut::create(0.4f)));
    engine::Vector<engine::FiniteTimeAction*> spring;
    spring.pushBack(engine::EaseOut::create(engine::ScaleTo::create(0.13f, 1.1f), 2.0f));
    spring.pushBack(engine::ScaleTo::create(0.1f, 0.82f));
    spring.pushBack(engine::ScaleTo::create(0.07f, 1.0f));
    spring.pushBack(engine::DelayTime::create(0.2f));
    // The end point is fixed now, at init; moving the node before the drift begins at 0.5 s does
    // not shift it.
    spring.pushBack(engine::MoveTo::create(0.4f, getPosition() + Vec2(0.0f, 8.0f)));
    spring.pushBack(engine::RemoveSelf::create(true));
    runAction(engine::Sequence::create(spring));
    return true;
}

void BQCONumbers::buildDigits()
{
    const std::string number = BQUtils::getValue(_settings, "number").asString();
    const std::string asset = BQUtils::getValue(_settings, "asset").asString();
    const int advance = BQUtils::getValue(_settings, "xOffset").asInt();
    _digits->setCascadeOpacityEnabled(true);
    if (BQUtils::hasValue(_settings, "prev_asset")) {
        if (engine::Sprite* icon =
                engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(_settings, "prev_asset").asString())) {
            const Value& at = BQUtils::getValue(_settings, "prev_asset_pos");
            if (at.getType() == Value::Type::MAP) icon->setPosition(BQUtils::getVec2(at.asValueMap()));
            _digits->addChild(icon);
        }
    }
    // Names of any length: the prefix is the data's own.
    for (std::size_t i = 0; i < number.size(); ++i) {
        engine::Sprite* digit = engine::Sprite::createWithSpriteFrameName(asset + number[i] + ".png");
        if (digit == nullptr) continue;
        // The place comes from the character's index: "105" with "xOffset" 10 puts its sprites at
        // 0, 10 and 20.
        digit->setPosition(Vec2(static_cast<float>(i) * static_cast<float>(advance), 0.0f));
        _digits->addChild(digit);
    }
    if (BQUtils::hasValue(_settings, "yOffset")) {
        // Giving "yOffset" also moves the row left by its whole width: three characters 10 apart
        // start at -30, and the icon moves with them. Without it the row starts at x 0.
        _digits->setPosition(Vec2(-static_cast<float>(number.size()) * static_cast<float>(advance),
                                  static_cast<float>(BQUtils::getValue(_settings, "yOffset").asInt())));
    }
}
