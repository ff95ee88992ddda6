/*
 * Drives the sound engine's music volume as a timed action: the target is fixed at creation, the
 * start is read when the action begins, and updates write points between them.
 */
#include "game/app/MusicFade.h"

#include "game/app/BQGameSoundEngine.h"

#include <new>

MusicFade* MusicFade::create(float duration, float volume)
{
    auto* action = new (std::nothrow) MusicFade();
    if (action == nullptr) return nullptr;
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->_targetVolume = volume;
    action->autorelease();
    return action;
}

void MusicFade::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _startVolume = BQGameSoundEngine::getInstance()->getMusicVolume();
}

void MusicFade::update(float t)
{
    // From 0.8 to 0.2, t = 0.5 gives 0.5.
    BQGameSoundEngine::getInstance()->setMusicVolume(_startVolume + (_targetVolume - _startVolume) * t);
}

void MusicFade::stop()
{
    BQGameSoundEngine::getInstance()->setMusicVolume(_targetVolume);
    engine::ActionInterval::stop();
}
