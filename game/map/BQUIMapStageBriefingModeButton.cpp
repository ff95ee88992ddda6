/*
 * Builds one mode button as a stack of sprites and turns its touches into either a mode choice or
 * a locked-mode tooltip. The lock is decided once, in init(), and both the icons and the touch
 * handling follow it. setBriefing() has to come after creation, since without a briefing a tap
 * selects no mode and a locked button has no tooltip to show. An unlocked tap goes to the
 * briefing's selectMode(), and the button then marks itself.
 */
#include "game/map/BQUIMapStageBriefingModeButton.h"

#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/progress/BQGameCampaign.h"

#include <new>

namespace {

const char* const kFace = "map_levelselect_button_0001.png";
const char* const kLockOverlay = "map_levelselect_button_0002.png";
const char* const kMarker = "map_levelselect_button_0003.png";
const char* const kLockIcon = "map_levelselect_button_icons_0004.png";
const char* const kModeIcons[] = {"map_levelselect_button_icons_0001.png", "map_levelselect_button_icons_0002.png",
                                  "map_levelselect_button_icons_0003.png"};

} // namespace

BQUIMapStageBriefingModeButton* BQUIMapStageBriefingModeButton::create(int mode, int level)
{
    auto* button = new (std::nothrow) BQUIMapStageBriefingModeButton();
    if (button == nullptr) return nullptr;
    if (!button->init(mode, level)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool BQUIMapStageBriefingModeButton::init(int mode, int level)
{
    if (!engine::ui::Button::init()) return false;
    _mode = mode;
    // Mode 0 is never locked, and level 0 locks the others without asking for stars. For mode 1 on
    // level 3, 0 stars lock it and 1 star opens it. A star earned later does not unlock a button
    // already made.
    _locked = mode != 0 && (level == 0 || BQGameCampaign::getInstance()->getLevelStars(level) < 1);
    loadTextures(kFace, kFace, kFace, TextureResType::PLIST);
    addIcons();
    _marker = engine::Sprite::createWithSpriteFrameName(kMarker);
    if (_marker != nullptr) {
        _marker->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        _marker->setPosition(engine::Vec2(0.0f, 0.0f));
        _marker->setVisible(false);
        addChild(_marker);
    }
    setScale(0.96f);
    if (mode == 0 && _marker != nullptr) _marker->setVisible(true);
    addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { onTouch(sender, type); });
    // Lets a fade of the button carry its icon and marker along, as they are separate child
    // sprites.
    setCascadeOpacityEnabled(true);
    return true;
}

void BQUIMapStageBriefingModeButton::addIcons()
{
    const auto add = [this](const char* frame) {
        engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(frame);
        if (icon == nullptr) return;
        icon->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        icon->setPosition(engine::Vec2(0.0f, 0.0f));
        addChild(icon);
    };
    if (_locked) {
        add(kLockOverlay);
        // Added after the overlay so that it draws on top of it.
        add(kLockIcon);
    } else if (_mode >= 0 && _mode <= 2) {
        add(kModeIcons[_mode]);
    }
}

// Call it once per button: for modes 1 and 2 each call adds another tooltip to the briefing.
void BQUIMapStageBriefingModeButton::setBriefing(BQUIMapStageBriefing* briefing)
{
    _briefing = briefing;
    if (_mode == 0) {
        _lockedTooltip = nullptr;
        return;
    }
    const float x = _mode == 1 ? -320.0f : -245.0f;
    // With a safe area the tooltip's y becomes -10 + 13 = 3, while the arrow point stays at -100.
    const float raise = BQUtils::isIPhoneWithSafeArea() ? 13.0f : 0.0f;
    _lockedTooltip = createLockedTooltip(engine::Vec2(x, -10.0f + raise), engine::Vec2(x, -100.0f));
}

BQUITooltip* BQUIMapStageBriefingModeButton::createLockedTooltip(const engine::Vec2& position,
                                                                 const engine::Vec2& arrowPoint)
{
    if (_briefing == nullptr) return nullptr;
    BQUITooltip* tooltip = BQUITooltip::create(
        position, "towerselect_powers_text_container", engine::Size(150.0f, 100.0f), engine::Vec2(0.5f, 0.5f),
        "LEVEL_SELECT_MODE_LOCKED_INFO", "Comic_Book.ttf", 13, 7.0f, 7.0f, 4.0f, engine::RGBByteColor(0, 0, 0), 1,
        "LEVEL_SELECT_MODE_LOCKED_TITLE", "Comic_Book.ttf", 14, engine::RGBByteColor(158, 30, 30), 1, arrowPoint,
        BQUITooltip::kIntroPop);
    if (tooltip == nullptr) return nullptr;
    tooltip->setVisible(false);
    // The tooltip is the briefing's child, not the button's, so its position is in the briefing's
    // space and the briefing keeps it alive.
    _briefing->addChild(tooltip);
    return tooltip;
}

void BQUIMapStageBriefingModeButton::deselect()
{
    if (_marker != nullptr) _marker->setVisible(false);
}

void BQUIMapStageBriefingModeButton::onTouch(engine::Ref*, TouchEventType type)
{
    switch (type) {
    case TouchEventType::BEGAN:
        if (_locked && _lockedTooltip != nullptr) _lockedTooltip->show(true);
        break;
    case TouchEventType::MOVED:
        break;
    case TouchEventType::ENDED:
        // A locked button leaves here, so selectMode() is never reached from it.
        if (_locked) {
            if (_lockedTooltip != nullptr) _lockedTooltip->hide(false);
            break;
        }
        if (_briefing != nullptr) _briefing->selectMode(_mode);
        // Comes after selectMode(), so a deselect() made during that call cannot leave the chosen
        // button unmarked.
        if (_marker != nullptr) _marker->setVisible(true);
        break;
    // The touch ended without a tap, so the tooltip goes and the selection stays as it was.
    case TouchEventType::CANCELED:
        if (_lockedTooltip != nullptr) _lockedTooltip->hide(false);
        break;
    }
}
