#include "game/gui/BQGameMenuPause.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/app/MusicFade.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameSave.h"

namespace {

// The music fade of the menu, so that closing can end the opening fade.
constexpr int kMusicFadeTag = 1;

void fadeMusic(engine::Node* menu, float duration, float volume)
{
    engine::Action* fade = MusicFade::create(duration, volume);
    if (fade == nullptr) return;
    fade->setTag(kMusicFadeTag);
    menu->runAction(fade);
}

} // namespace

BQGameMenuPause* BQGameMenuPause::create()
{
    return createEmptyInstance<BQGameMenuPause>();
}

bool BQGameMenuPause::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) scene->setPauseMenu(this);
    _savedMusicVolume = 0.0f;
    BQUIUtils::addCentredPanel(this, engine::Size(477.0f, 256.0f), BQLocalization::translate("INGAME_OPTIONS_TITLE"));
    if (scene != nullptr) {
        scene->pauseGame(false, true);
        scene->deselectAll();
    }
    _closing = false;
    BQGameSave::getInstance()->save();
    show();
    return true;
}

void BQGameMenuPause::show()
{
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    if (!sound->isMusicMuted()) {
        _savedMusicVolume = sound->getMusicVolume();
        fadeMusic(this, 0.1f, 0.0f);
    }
    sound->pauseAllSounds();
}

void BQGameMenuPause::close()
{
    if (_closing) return;
    _closing = true;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->resumeGame(false);
        scene->setPauseMenu(nullptr);
    }
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // A menu closed within its opening fade would otherwise end that fade at silence after the fade back.
    stopActionByTag(kMusicFadeTag);
    if (!sound->isMusicMuted()) fadeMusic(this, 0.08f, _savedMusicVolume);
    sound->resumeAllSounds();
    // Removing the menu at once would end the fade where it stands.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kClosingTime),
                                                     engine::RemoveSelf::create()));
}
