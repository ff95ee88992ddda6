/*
 * Shows one of two colours through a frame of the cauldron and a separate smoke child. _green is
 * the shared state: applyColour shows it at once, while changeColour flips it and lets a
 * transition catch up, ending in showSmoke. setGreen alone changes no picture, so applyColour has
 * to follow it. The fire child loops on its own and takes no part in the colours.
 */
#include "game/objects/BQCOWickedSistersCauldron.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The frame of a transition that shows its colour at rest.
constexpr int kRestingFrame = 22;
constexpr float kSmokeFadeIn = 0.3f;
// The transition under way, which applyColour drops.
constexpr int kTransitionTag = 1;

const char* colourName(bool green)
{
    return green ? "green" : "violet";
}

const char* transitionTo(bool green)
{
    return green ? "toGreen" : "toViolet";
}

} // namespace

bool BQCOWickedSistersCauldron::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    _green = true;
    _fire = addPart("animations_fire", Vec2(8.0f, 2.0f));
    if (_fire != nullptr) {
        _fire->setAnimationFrame("run", 0);
        _fire->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_fire, "run", getKey())));
    }
    _smoke = addPart("animations_smoke", Vec2(8.0f, 15.0f));
    applyColour();
    return true;
}

BQGameObject* BQCOWickedSistersCauldron::addPart(const std::string& animationsKey, const Vec2& position)
{
    BQGameObject* part = BQGameObject::create();
    if (part == nullptr) return nullptr;
    const Value& animations = BQUtils::getValue(_settings, animationsKey);
    if (animations.getType() == Value::Type::MAP) part->initAnimations(animations.asValueMap());
    part->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(part);
    part->setPosition(position);
    return part;
}

void BQCOWickedSistersCauldron::applyColour()
{
    stopActionByTag(kTransitionTag);
    setAnimationFrame(transitionTo(_green), kRestingFrame);
    if (_smoke == nullptr) return;
    _smoke->stopAllActions();
    // A colour change can leave the smoke transparent or half faded in, which stopping its actions
    // does not undo.
    _smoke->setOpacity(255);
    _smoke->setAnimationFrame(colourName(_green), 0);
    _smoke->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_smoke, colourName(_green), getKey())));
}

void BQCOWickedSistersCauldron::changeColour()
{
    // Also drops an earlier transition, whose callback would otherwise bring up the smoke of the
    // colour now being left.
    stopAllActions();
    if (_smoke != nullptr) {
        _smoke->stopAllActions();
        _smoke->setOpacity(0);
    }
    // Captured by value, since _green flips below before the callback runs: from green this is
    // false, "toViolet" plays and violet smoke follows.
    const bool toGreen = !_green;
    engine::Action* transition = engine::Sequence::create(
        animateStep(transitionTo(toGreen)),
        engine::CallFunc::create([this, toGreen] { showSmoke(colourName(toGreen)); }), nullptr);
    transition->setTag(kTransitionTag);
    runAction(transition);
    _green = toGreen;
}

void BQCOWickedSistersCauldron::showSmoke(const std::string& colour)
{
    if (_smoke == nullptr) return;
    _smoke->stopAllActions();
    // Both actions run together, so the loop is already moving while the smoke fades in.
    _smoke->runAction(engine::FadeIn::create(kSmokeFadeIn));
    _smoke->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_smoke, colour, getKey())));
}
