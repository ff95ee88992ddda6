#include "game/map/BQUIVersionAlert.h"

#include "game/app/BQLocalization.h"
#include "game/map/BQUIUtils.h"

bool BQUIVersionAlert::init()
{
    if (!engine::Sprite::init()) return false;
    setName("dialog_version_alert");
    BQUIUtils::addCentredPanel(this, engine::Size(480.0f, 240.0f), BQLocalization::translate("ALERT_VERSION"));
    return true;
}
