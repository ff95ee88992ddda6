/*
 * Drives a small state machine kept in a string, where the state says what the next tap means. A
 * tap closes touch first, and the script chain that plays the reaction opens it again near its
 * end, so taps during most reactions are not counted. From "out" the path runs through
 * gollumAppears and onGollumOut, which reads _ringGrabbed to choose between going back to "out"
 * and moving on to "taked". Nothing leaves "taked" except the death chain, which removes the
 * object.
 */
#include "game/objects/BQCOTouchGollum.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchGollum::~BQCOTouchGollum() = default;

bool BQCOTouchGollum::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setState("out");
    _ringGrabbed = false;
    // Read from _settings, because the settings argument was moved into the base init above.
    _tapsLeft = BQUtils::getValue(_settings, "touches").asInt();
    BQCharacterScript::showStill(this, "ring");
    return true;
}

void BQCOTouchGollum::onTouch()
{
    setTouchEnabled(false);
    const std::string state = getState();
    if (state == "out") {
        stopAllActions();
        BQCharacterScript(this).animate("ring").openTouch().call([this] { gollumAppears(); }).run();
    } else if (state == "appear") {
        // Touch stays closed until he is out, so more taps now count as this one.
        _ringGrabbed = true;
    } else if (state == "taked") {
        // With "touches" at 3, the taps leave 2 and 1 and play the grumble, and the third leaves 0
        // and plays the death. A value of 0 or 1 gives the death at the first tap.
        --_tapsLeft;
        if (_tapsLeft > 0) {
            stopAllActions();
            BQCharacterScript(this)
                .call([this] { BQCharacterScript::playSound(this, "level5_gollum_grumble"); })
                .animate("mine")
                .openTouch()
                .run();
        } else {
            // No openTouch in this chain: touch stays closed until the object is gone, so the
            // achievement is given once.
            BQCharacterScript(this)
                .call([this] { BQCharacterScript::playSound(this, "level5_gollum_lavasplash"); })
                .animate("death")
                .touchAchievement()
                .remove()
                .run();
        }
    }
}

void BQCOTouchGollum::gollumAppears()
{
    // Replaces the first and last insets and keeps the middle two; onGollumOut undoes it.
    setTouchInsets(-10.0f, getTouchInset(1), getTouchInset(2), -80.0f);
    BQCharacterScript::playSound(this, "level5_gollum_myprecious");
    setState("appear");
    BQCharacterScript(this).animate("out").call([this] { onGollumOut(); }).run();
}

void BQCOTouchGollum::onGollumOut()
{
    setTouchEnabled(false);
    restoreTouchOffset();
    if (_ringGrabbed) {
        // The state changes before the animations, but touch opens after the laugh, so the first
        // counted tap already finds "taked".
        setState("taked");
        BQCharacterScript(this).animate("take").animate("laugh").openTouch().run();
    } else {
        setState("out");
        BQCharacterScript(this).animate("in").openTouch().run();
    }
}

void BQCOTouchGollum::restoreTouchOffset()
{
    readTouchOffset();
}
