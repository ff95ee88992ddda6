/*
 * Gives a puff a random look, then on each fixed step enlarges it and lowers its opacity until a
 * floor is reached and it removes itself.
 */
#include "game/objects/BQCOSmoke.h"

#include "game/app/BQUtils.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kGoneOpacity = 60;

// Smoke only changes the picture.
float looksDraw()
{
    return BQUtils::random01(BQRandom::Stream::Presentation);
}

} // namespace

bool BQCOSmoke::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    if (!BQUtils::hasValue(_settings, "animations") && BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    }
    // In this order, each its own draw: a puff is seldom round.
    setRotation(looksDraw() * 360.0f);
    setScaleX(looksDraw() * 0.75f + 0.18f);
    setScaleY(looksDraw() * 0.75f + 0.18f);
    _fadeStep = looksDraw() * 0.05f + 0.02f;
    _growthStep = looksDraw() * 0.05f + 0.007f;
    return true;
}

void BQCOSmoke::fixedUpdate(float /*step*/)
{
    // Tested before the subtraction, so a drawn step cannot take the opacity below zero: from 61
    // the largest loss, 0.07 * 255 = 17.85, leaves 43. Removal may destroy the puff, hence the
    // immediate return.
    if (getOpacity() <= kGoneOpacity) {
        removeFromParentAndCleanup(true);
        return;
    }
    setOpacity(static_cast<std::uint8_t>(static_cast<int>(getOpacity() - _fadeStep * 255.0f)));
    setScaleX(getScaleX() + _growthStep);
    setScaleY(getScaleY() + _growthStep);
}
