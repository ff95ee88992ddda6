/*
 * Moves one way from a still pose to a dance to a death, picked by the tap count. Touch is closed
 * while the figure changes and opened by dance, so the second tap can count only once the dance
 * has begun.
 */
#include "game/objects/BQCOTouchOlaf.h"

#include "engine/scene/ActionInterval.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchOlaf::~BQCOTouchOlaf() = default;

bool BQCOTouchOlaf::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    BQCharacterScript::showStill(this, "idle");
    return true;
}

void BQCOTouchOlaf::onTouch()
{
    if (getTouchCount() == 1) {
        becomeOlaf();
    } else if (getTouchCount() == 2) {
        playDeath();
    }
}

void BQCOTouchOlaf::becomeOlaf()
{
    setTouchEnabled(false);
    stopAllActions();
    BQCharacterScript(this).animate("toOlaf").call([this] { dance(); }).run();
}

void BQCOTouchOlaf::dance()
{
    setTouchEnabled(true);
    stopAllActions();
    // Runs until the second tap stops it; started after the stop above, which would otherwise end
    // it.
    BQCharacterScript::loop(this, "dance");
}

void BQCOTouchOlaf::playDeath()
{
    setTouchEnabled(false);
    stopAllActions();
    runAction(animateStep("death"));
    // The progress is given as the death starts and does not depend on its animation.
    BQCharacterScript::addProgress(kAchievementIndex, 1);
}
