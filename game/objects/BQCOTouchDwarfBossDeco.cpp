/*
 * The object lives on a single chain of actions: an animation, a pause, then playRandomIdle, which
 * starts the next link. A tap cuts the chain, plays "run" and joins it again after a pause. Each
 * new link stops what is running first, so two chains never overlap.
 */
#include "game/objects/BQCOTouchDwarfBossDeco.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

// Scenery: its draws never touch the battle.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;

// Made anew for each sequence, so each pause has its own draw.
engine::DelayTime* idlePause()
{
    return engine::DelayTime::create(static_cast<float>(BQUtils::randomInt(3, 7, kLooks)));
}

} // namespace

BQCOTouchDwarfBossDeco::~BQCOTouchDwarfBossDeco() = default;

bool BQCOTouchDwarfBossDeco::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    runAction(engine::Sequence::create(animateStep("idle"), idlePause(),
                                       engine::CallFunc::create([this] { playRandomIdle(); }), nullptr));
    return true;
}

void BQCOTouchDwarfBossDeco::playRandomIdle()
{
    stopAllActions();
    const char* gesture = BQUtils::random01(kLooks) < 0.5f ? "anim1" : "anim2";
    runAction(engine::Sequence::create(animateStep(gesture), idlePause(),
                                       engine::CallFunc::create([this] { playRandomIdle(); }), nullptr));
}

void BQCOTouchDwarfBossDeco::onTouch()
{
    setTouchEnabled(false);
    stopAllActions();
    // Taps open after "run" but before the pause, so a tap during the pause is accepted; it stops
    // this sequence and plays "run" again.
    runAction(engine::Sequence::create(animateStep("run"), engine::CallFunc::create([this] { setTouchEnabled(true); }),
                                       idlePause(), engine::CallFunc::create([this] { playRandomIdle(); }), nullptr));
}
