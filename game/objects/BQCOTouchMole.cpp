/*
 * Shows the object for the length of one animation and then puts it back to rest. appear opens
 * touch and runs the event animation with leave as its last step; a tap stops that sequence and
 * runs another, which also ends in leave. Either way leave closes touch and restores the resting
 * frame, ready for the next appear.
 */
#include "game/objects/BQCOTouchMole.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOTouchMole::~BQCOTouchMole() = default;

bool BQCOTouchMole::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    // Closed until appear opens it, so taps on the resting object do nothing.
    setTouchEnabled(false);
    _eventAnimation = BQUtils::getValue(_settings, "animation_on_event").asString();
    _endAnimation = BQUtils::getValue(_settings, "animation_end").asString();
    _randomFlip = BQUtils::getValue(_settings, "random_flip").asBool();
    if (hasAnimation(_eventAnimation)) setAnimationFrame(_eventAnimation, 0);
    return true;
}

void BQCOTouchMole::appear()
{
    if (_randomFlip) {
        // The second layer turns; a mole of fewer layers has none to turn.
        BQNodeAnimatedByLayers* layered = getLayeredNode();
        if (layered != nullptr && layered->getLayers().size() >= 2) {
            // Drawn from the presentation stream, as the side it faces is a matter of looks and
            // not of the battle.
            layered->getLayers().at(1)->setFlippedX(BQUtils::randomInt(0, 1, BQRandom::Stream::Presentation) != 0);
        }
    }
    setTouchEnabled(true);
    BQCommonObjectTrace::record(this, "appear");
    engine::Vector<engine::FiniteTimeAction*> steps;
    // With no step for the event animation the sequence holds just the leave call, so the showing
    // ends almost as soon as it starts.
    if (engine::FiniteTimeAction* event = animationStep(_eventAnimation)) steps.pushBack(event);
    steps.pushBack(engine::CallFunc::create([this] { leave(); }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchMole::onTouch()
{
    setTouchEnabled(false);
    // Cancels the leave still waiting in appear's sequence, which would otherwise put back the
    // resting frame in the middle of the end animation.
    stopAllActions();
    const Value& sound = BQUtils::getValue(_settings, "touch_sound");
    // A "touch_sound" that is not a map is passed over without a sound.
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* end = animationStep(_endAnimation)) steps.pushBack(end);
    steps.pushBack(engine::CallFunc::create([this] {
        // Counted once the end animation is over, or straight away when there is none.
        addAchievementProgressFromSettings("achievements_on_touch");
        leave();
    }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchMole::leave()
{
    setTouchEnabled(false);
    BQCommonObjectTrace::record(this, "leave");
    if (hasAnimation(_eventAnimation)) setAnimationFrame(_eventAnimation, 0);
}
