/*
 * Fades a playing effect by writing it an interpolated volume at each update; the starting volume
 * is read in startWithTarget, which therefore has to run before update.
 */
#include "game/app/BQActionSoundFadeOut.h"

#include "game/app/BQGameSoundEngine.h"

#include <new>

BQActionSoundFadeOut* BQActionSoundFadeOut::create(int audioID, float duration)
{
    auto* action = new (std::nothrow) BQActionSoundFadeOut();
    if (action == nullptr) return nullptr;
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->_audioID = audioID;
    action->autorelease();
    return action;
}

void BQActionSoundFadeOut::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _targetVolume = 0.0f;
    _startVolume = BQGameSoundEngine::getInstance()->getSoundVolume(_audioID);
}

void BQActionSoundFadeOut::update(float t)
{
    // From a start of 0.8, t = 0.25 writes 0.8 - 0.8 * 0.25 = 0.6 and t = 1 writes 0.
    BQGameSoundEngine::getInstance()->setSoundVolume(_audioID, _startVolume + (_targetVolume - _startVolume) * t);
}
