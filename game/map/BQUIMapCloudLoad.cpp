#include "game/map/BQUIMapCloudLoad.h"

#include "game/app/BQLocalization.h"
#include "game/map/BQUIUtils.h"

bool BQUIMapCloudLoad::init()
{
    if (!engine::Sprite::init()) return false;
    BQUIUtils::addCentredPanel(this, engine::Size(480.0f, 240.0f), BQLocalization::translate("REMOTE_SAVE_BETTER"));
    return true;
}
