/*
 * Shows a touchable sheet as a still of its end animation; a tap runs one script that plays the
 * animation, reports to the controller, fades the sheet and removes it.
 */
#include "game/objects/BQCOPaperSlenderMan.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCOSlenderManController.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOPaperSlenderMan::~BQCOPaperSlenderMan() = default;

bool BQCOPaperSlenderMan::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _endAnimation = BQUtils::getValue(_settings, "animation_end").asString();
    if (!_endAnimation.empty()) BQCharacterScript::showStill(this, _endAnimation);
    return true;
}

void BQCOPaperSlenderMan::onTouch()
{
    // Touch goes off first, so a second tap during the script cannot report the same paper twice.
    setTouchEnabled(false);
    stopAllActions();
    if (BQUtils::hasValue(_settings, "touch_sound")) playSoundEntries(_settings.at("touch_sound"));
    BQCharacterScript(this)
        .animate(_endAnimation)
        .call([this] {
            // Tested when the step runs, not at the tap, as the controller may have cleared itself
            // during the animation.
            if (_controller != nullptr) _controller->onPaperTaken();
        })
        .step(engine::FadeOut::create(0.5f))
        .remove()
        .run();
}
