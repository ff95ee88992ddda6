#include "game/gui/BQGameMenuPause.h"

#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameSave.h"

BQGameMenuPause* BQGameMenuPause::create()
{
    return createEmptyInstance<BQGameMenuPause>();
}

bool BQGameMenuPause::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) scene->setPauseMenu(this);
    BQUIUtils::addCentredPanel(this, engine::Size(477.0f, 256.0f), BQLocalization::translate("INGAME_OPTIONS_TITLE"));
    if (scene != nullptr) {
        scene->pauseGame(false, true);
        scene->deselectAll();
    }
    _closing = false;
    BQGameSave::getInstance()->save();
    return true;
}

void BQGameMenuPause::close()
{
    if (_closing) return;
    _closing = true;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->resumeGame(false);
        scene->setPauseMenu(nullptr);
    }
    removeFromParentAndCleanup(true);
}
