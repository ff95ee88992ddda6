/*
 * Leads a tappable object through hiding, emerging and clapping as a chain of scripts, each ending
 * with a call to the next. emerge and clap open touch only after their animation, so a tap can
 * land only in the wait before a clap. onTouch cuts that wait short and returns to emerge after a
 * new hidden pause.
 */
#include "game/objects/BQCOSeal.h"

#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOSeal::~BQCOSeal() = default;

bool BQCOSeal::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setTouchEnabled(false);
    setVisible(false);
    _appearLow = BQUtils::getValue(_settings, "min_cooldown_appear").asFloat();
    _appearHigh = BQUtils::getValue(_settings, "max_cooldown_appear").asFloat();
    _clapLow = BQUtils::getValue(_settings, "min_cooldown_clap").asFloat();
    _clapHigh = BQUtils::getValue(_settings, "max_cooldown_clap").asFloat();
    BQCharacterScript(this).waitBetween(_appearLow, _appearHigh).call([this] { emerge(); }).run();
    return true;
}

void BQCOSeal::emerge()
{
    setVisible(true);
    BQCharacterScript(this).animate("out").openTouch().waitBetween(_clapLow, _clapHigh).call([this] { clap(); }).run();
}

void BQCOSeal::clap()
{
    setTouchEnabled(false);
    BQCharacterScript(this)
        .animate("clap")
        .openTouch()
        .waitBetween(_clapLow, _clapHigh)
        .call([this] { restartChain(0, [this] { clap(); }); })
        .run();
}

void BQCOSeal::onTouch()
{
    setTouchEnabled(false);
    // Drops the pending wait; left running, it would start a clap while the seal is going in or
    // already hidden.
    stopAllActions();
    BQCharacterScript(this)
        .animate("in")
        .call([this] { setVisible(false); })
        .waitBetween(_appearLow, _appearHigh)
        .call([this] { emerge(); })
        .run();
    BQGameSoundEngine::getInstance()->playSound("level8_seal");
}
