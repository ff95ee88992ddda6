/*
 * The object stands in "idle1" until tapped, and the base's touch count then picks the animation
 * that follows. Taps stay open after the first two and close for good at the third. The effect
 * from "fx_touch" is optional and comes with each tap, whatever the animation.
 */
#include "game/objects/BQCOTouchBarbarianBossDeco.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchBarbarianBossDeco::~BQCOTouchBarbarianBossDeco() = default;

bool BQCOTouchBarbarianBossDeco::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    runAction(animateStep("idle1"));
    return true;
}

void BQCOTouchBarbarianBossDeco::onTouch()
{
    // This also drops an animation still waiting out its 0.1 s below, so with two very quick taps
    // "idle2" is skipped and "idle3" plays.
    stopAllActions();
    const engine::Value& fx = BQUtils::getValue(_settings, "fx_touch");
    if (fx.getType() == engine::Value::Type::MAP) {
        BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(
            fx.asValueMap(), getEffectivePosition() + Vec2(8.0f, 3.0f), nullptr, nullptr);
        placeOrDiscard(effect, BQUtils::getGameplayLayer("decals"), 0, "BQCOTouchBarbarianBossDeco");
    }
    const char* next = nullptr;
    switch (getTouchCount()) {
    case 1: next = "idle2"; break;
    case 2: next = "idle3"; break;
    case 3:
        setTouchEnabled(false);
        next = "run";
        break;
    default: return;
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(0.1f), animateStep(next), nullptr));
}
