#include "game/gui/BQNotificationTooltipBase.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

void BQNotificationTooltipBase::close()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && scene->getNotificationTooltip() == this) scene->setNotificationTooltip(nullptr);
    removeFromParentAndCleanup(true);
}
