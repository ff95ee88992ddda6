/*
 * Hands the shared layout its text and an OK action that captures this, then drops in at once if
 * the build succeeded.
 */
#include "game/map/BQUIVersionAlert.h"

#include "game/app/BQUtils.h"

namespace {

constexpr float kTextWidth = 430.0f;

} // namespace

bool BQUIVersionAlert::init()
{
    if (!engine::Sprite::init()) return false;
    setName("dialog_version_alert");
    if (!_layout.build(this, "ALERT_VERSION", kTextWidth, [this] { onOkTouch(); })) return false;
    playIntro();
    return true;
}

void BQUIVersionAlert::onOkTouch()
{
    BQUtils::openStorePage();
}
