/*
 * Builds the dialog with the four difficulty portraits, slides it in and, on closing, gives the
 * map back the menu that was current before. init() notes that menu, makes the dialog current,
 * adds texts and portraits and starts the intro. A chosen portrait calls hide(), and so does the
 * "bq_briefing_hide" event. hide() fades the content and the backdrop, then onBackgroundHidden()
 * restores the old menu and removes the dialog.
 */
#include "game/map/BQUIDifficulty.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/BQUIUtils.h"

#include <memory>
#include <new>

namespace {

const engine::RGBAByteColor kOutline(55, 39, 38, 255);
// Seconds between the starts of neighbouring portraits: the first begins to drop at 0.0666 s, the
// fourth at 0.2664 s.
constexpr float kItemStep = 0.0666f;
constexpr float kTextDelay = 0.18f;
constexpr float kTextFade = 0.1f;

} // namespace

BQUIDifficulty* BQUIDifficulty::create(bool showInfo)
{
    auto* dialog = new (std::nothrow) BQUIDifficulty();
    if (dialog == nullptr) return nullptr;
    // autorelease() comes after init(), so a dialog that failed is not yet in the pool and is
    // deleted directly.
    if (!dialog->init(showInfo)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

BQUIDifficulty::~BQUIDifficulty() = default;

bool BQUIDifficulty::init(bool showInfo)
{
    BQMapScene* map = BQMapScene::getRunning();
    // Read before the dialog becomes the current menu; read afterwards it would name the dialog
    // itself, and closing would restore that.
    if (map != nullptr) _previousMenu = map->getCurrentMenu();
    // The invisible cover swallows every touch outside the portraits; the menu's cover handler is empty.
    if (!initMenu(true, 0)) return false;
    if (map != nullptr) map->setCurrentMenu(this);
    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    // Anchored at its top centre, the title hangs from y 651, and a translation wider than 940
    // points wraps downwards.
    _titleLabel = BQUIUtils::createAlignedLabel(BQLocalization::translate("CHOOSE_DIFFICULTY"), font, 28,
                                                engine::RGBByteColor(255, 255, 255), engine::Vec2(512.0f, 651.0f),
                                                engine::Size(940.0f, 0.0f), engine::Vec2(0.5f, 1.0f),
                                                engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_titleLabel != nullptr) {
        _titleLabel->enableOutline(kOutline, 2);
        _titleLabel->setOpacity(0);
        addChild(_titleLabel);
    }
    for (int difficulty = 0; difficulty < 4; ++difficulty) {
        // The portraits stand at x 0, 250, 500 and 750. They start 80 points too high, as the
        // intro moves them 86 down and 6 back up, to y 185.
        addItem(difficulty, engine::Vec2(250.0f * static_cast<float>(difficulty), 265.0f));
    }
    if (showInfo) {
        _infoLabel = BQUIUtils::createAlignedLabel(BQLocalization::translate("INFO_CHANGE_DIFFICULTY"), font, 22,
                                                   engine::RGBByteColor(255, 255, 255), engine::Vec2(512.0f, 159.0f),
                                                   engine::Size(0.0f, 0.0f), engine::Vec2(0.5f, 1.0f),
                                                   engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
        if (_infoLabel != nullptr) {
            _infoLabel->enableOutline(kOutline, 2);
            _infoLabel->setOpacity(0);
            addChild(_infoLabel);
            // 50 points left of the text's left edge.
            const float width = _infoLabel->getBoundingBox().size.width;
            _infoIcon = engine::Sprite::createWithSpriteFrameName("difficulty_portraits_info_icon.png");
            if (_infoIcon != nullptr) {
                // The text is centred on x 512. With a width of 300 its left edge is at 362 and
                // the icon stands at 312.
                _infoIcon->setPosition(engine::Vec2(462.0f - width / 2.0f, 145.0f));
                addChild(_infoIcon);
            }
        }
    }
    playIntro();
    finishMenu();
    auto* briefingHide = engine::EventListenerCustom::create("bq_briefing_hide", [this](engine::EventCustom*) { hide(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(briefingHide, this);
    return true;
}

// A portrait that cannot be made is left out; the others keep their places, as the position comes
// from the difficulty and not from the size of _items.
void BQUIDifficulty::addItem(int difficulty, const engine::Vec2& position)
{
    BQUIDifficultyItem* item = BQUIDifficultyItem::create(difficulty, this);
    if (item == nullptr) return;
    item->setPosition(position);
    addChild(item);
    _items.pushBack(item);
}

void BQUIDifficulty::playIntro()
{
    int k = 1;
    for (BQUIDifficultyItem* item : _items) {
        item->setCascadeOpacityEnabled(true);
        item->setOpacity(0);
        // Waits its turn, drops while fading in, then springs back a little. The moves are
        // relative, so a second run would lower the portrait by another 80 points.
        item->runAction(engine::Sequence::create(
            engine::DelayTime::create(kItemStep * static_cast<float>(k)),
            engine::Spawn::createWithTwoActions(
                engine::EaseOut::create(engine::MoveBy::create(0.115f, engine::Vec2(0.0f, -86.0f)), 2.0f),
                engine::EaseOut::create(engine::FadeIn::create(0.115f), 2.0f)),
            engine::MoveBy::create(0.0333f, engine::Vec2(0.0f, 6.0f)), nullptr));
        ++k;
    }
    for (engine::Label* label : {_titleLabel, _infoLabel}) {
        if (label == nullptr) continue;
        label->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kTextDelay),
                                                                engine::FadeIn::create(kTextFade)));
    }
    if (_infoIcon != nullptr) _infoIcon->setVisible(true);
}

void BQUIDifficulty::hide()
{
    // A tap and the briefing's event can both arrive during the fade; the second must not start
    // the exit again.
    if (_closing) return;
    _closing = true;
    for (BQUIDifficultyItem* item : _items) {
        // An intro still under way would go on moving the portrait and fading it in against the
        // exit.
        item->stopAllActions();
        item->runAction(engine::Sequence::createWithTwoActions(
            engine::MoveBy::create(0.016f, engine::Vec2(0.0f, 3.0f)),
            engine::Spawn::createWithTwoActions(engine::MoveBy::create(0.0833f, engine::Vec2(0.0f, -15.0f)),
                                                engine::FadeOut::create(0.0833f))));
    }
    // The casts give the braced list a single element type. The info label and icon stay null
    // unless showInfo was set.
    for (engine::Node* text : {static_cast<engine::Node*>(_titleLabel), static_cast<engine::Node*>(_infoLabel),
                               static_cast<engine::Node*>(_infoIcon)}) {
        if (text == nullptr) continue;
        text->stopAllActions();
        text->runAction(engine::FadeOut::create(kTextFade));
    }
    // With no backdrop there is no fade to wait for: the dialog leaves its parent at once, so
    // nothing after this call may use its members.
    if (getBackground() == nullptr) {
        onBackgroundHidden();
        return;
    }
    // Held until the fade's callback is gone, whether it ran or the scene ended first.
    retain();
    // This pointer deletes nothing: its deleter gives back the retain() above. Copies of the
    // callback share it, so that happens once, however often the callback is copied.
    std::shared_ptr<BQUIDifficulty> held(this, [](BQUIDifficulty* dialog) { dialog->release(); });
    getBackground()->hide([held] { held->onBackgroundHidden(); }, true);
}

void BQUIDifficulty::onBackgroundHidden()
{
    BQMapScene* map = BQMapScene::getRunning();
    if (map != nullptr && _previousMenu != nullptr) map->setCurrentMenu(_previousMenu);
    removeFromParentAndCleanup(true);
}
