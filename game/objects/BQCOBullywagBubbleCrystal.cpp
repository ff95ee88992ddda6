/*
 * Cycles a tappable crystal through cooldown, ready and shot. Each phase stops the crystal's
 * running actions before it plays its own step, so only one phase's animation runs at a time. A
 * tap starts "shoot", whose end leads back to the cooldown, while three pulses are timed on the
 * schedule node. Each pulse asks the scene for units again, so one that walks in between two
 * pulses is still reached.
 */
#include "game/objects/BQCOBullywagBubbleCrystal.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kRangeFrame = "bullywag_bubble_crystals_range.png";

} // namespace

bool BQCOBullywagBubbleCrystal::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // The settings are moved into the base here; everything after reads _settings.
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setTouchEnabled(false);
    startCooldown();
    return true;
}

void BQCOBullywagBubbleCrystal::startCooldown()
{
    // The stop has to come first: after the two calls below it would also remove the new loop and
    // the timer that makes the crystal ready.
    stopAllActions();
    loopStep("cooldown");
    runAction(BQUtils::delayedCallback([this] { onReady(); },
                                       static_cast<float>(BQUtils::getValue(_settings, "cooldown").asInt())));
}

void BQCOBullywagBubbleCrystal::onReady()
{
    setTouchEnabled(true);
    stopAllActions();
    loopStep("ready");
    BQCommonObjectTrace::record(this, "ready");
}

void BQCOBullywagBubbleCrystal::onTouch()
{
    setTouchEnabled(false);
    flashRange(kRangeFrame);
    stopAllActions();
    runAction(BQUtils::sequenceWithCallback(animateStep("shoot"), [this] { startCooldown(); }));
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        const Value& offset = BQUtils::getValue(_settings, "fx_offset");
        // Without an "fx_offset" map the shift is zero and the effect appears at the crystal's own
        // position.
        const Vec2 shift = offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
        BQUtils::spawnCommonObject(fx.asValueMap(), _level, getPosition() + shift, false);
    }
    // The pulses run beside "shoot", so the cooldown's stop does not cut them short.
    for (int index = 0; index < 3; ++index) {
        // The delays are 0, 0.333 and 0.666 s.
        getScheduleNode()->runAction(BQUtils::delayedCallback([this] { pulse(); }, static_cast<float>(index) * kPulseGap));
    }
}

void BQCOBullywagBubbleCrystal::pulse()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQCommonObjectTrace::record(this, "pulse");
    const Value modifier = BQUtils::getValue(_settings, "modifier");
    scene->findUnitsAndRunMethod(1, BQUtils::getValue(_settings, "max_targets").asInt(),
                                 [this, &modifier](BQUnit* unit) {
                                     // False marks a unit the pulse passes over, true one that got
                                     // the modifier.
                                     if (!isInRange(unit)) return false;
                                     BQModifierFactory::getInstance()->applyModifiers(unit, modifier, 1, false,
                                                                                      BQArmy::kNoSource);
                                     return true;
                                 },
                                 nullptr);
}

bool BQCOBullywagBubbleCrystal::isInRange(BQUnit* unit) const
{
    if (unit == nullptr || unit->isDead() || unit->isFlying()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(unit->getEffectivePosition(),
                                  const_cast<BQCOBullywagBubbleCrystal*>(this)->getPosition(), 0.0f, range);
}
