#include "game/gui/BQMenuEndGame.h"

#include "game/app/BQLocalization.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/map/BQUIUtils.h"

bool BQMenuEndGame::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    BQUIUtils::addCentredPanel(this, engine::Size(520.0f, 300.0f), getBannerText());
    return true;
}

std::string BQMenuEndGameVictory::getBannerText() const
{
    return BQLocalization::translate("MENU_VICTORY_BANNER");
}

std::string BQMenuDefeat::getBannerText() const
{
    return BQLocalization::translate("MENU_DEFEAT_BANNER");
}
