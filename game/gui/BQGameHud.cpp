/*
 * Keeps a level's running gold and lives totals, writes them to labels, and slides the sprite that
 * carries them in and out from above. initEmpty works out the resting place once and parks the
 * node above it; show and hide then move between those two points. They share _moving and _hiding,
 * so a repeated request is dropped while an opposite one takes over from wherever the node is. The
 * wave text has no field of its own and lives in its label.
 */
#include "game/gui/BQGameHud.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/map/BQUIUtils.h"

namespace {

// The literal path in every language.
const char* const kFont = "fonts/Comic_Book.ttf";
constexpr float kFontSize = 17.0f;
const char* const kFrame = "hud_background.png";
constexpr float kHiddenRise = 100.0f;
constexpr float kShowTime = 0.25f;
constexpr float kHideTime = 0.2f;
constexpr int kLeftTop = 9;

} // namespace

BQGameHud* BQGameHud::create()
{
    return createEmptyInstance<BQGameHud>();
}

bool BQGameHud::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    _moving = false;
    _hiding = false;
    // A diagonal of exactly 7 inches still gets full size; anything larger is drawn at 90 percent.
    _scale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    _shownPosition = BQUtils::getSafeAreaPosition(engine::Vec2(10.0f, 14.0f), kLeftTop);
    if (BQUtils::isIPhoneWithSafeArea()) _shownPosition.x -= 25.0f;
    setPosition(_shownPosition + engine::Vec2(0.0f, kHiddenRise));
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kFrame) != nullptr) {
        setSpriteFrame(kFrame);
    } else {
        engine::log("ERROR: BQGameHud: no frame %s", kFrame);
    }
    const engine::RGBByteColor color(243, 236, 207);
    const engine::Vec2 bottomLeft(0.0f, 0.0f);
    // The texts here are just starting pictures, while the totals begin at 0: a first addGold(300)
    // shows "300", not "2700".
    _goldLabel = BQUIUtils::createLabel("2400", kFont, kFontSize, color, engine::Vec2(128.0f, 38.0f), engine::Size::ZERO,
                                        bottomLeft);
    _livesLabel = BQUIUtils::createLabel("1", kFont, kFontSize, color, engine::Vec2(35.0f, 38.0f), engine::Size::ZERO,
                                         bottomLeft);
    _waveLabel = BQUIUtils::createLabel("1/1", kFont, kFontSize, color, engine::Vec2(35.0f, 4.0f), engine::Size::ZERO,
                                        bottomLeft);
    for (engine::Label* label : {_goldLabel, _livesLabel, _waveLabel}) {
        if (label != nullptr) addChild(label, 0);
    }
    _gold = 0;
    _lives = 0;
    // With the top-left corner as anchor, the 0.9 scale shrinks the display towards that corner
    // instead of away from it.
    setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    setScale(_scale);
    return true;
}

void BQGameHud::addGold(int amount)
{
    // The total is kept even when the label is missing, so getGold does not depend on the label.
    _gold += amount;
    if (_goldLabel != nullptr) _goldLabel->setString(BQUtils::toString(_gold));
}

void BQGameHud::addLives(int delta)
{
    _lives += delta;
    if (_livesLabel != nullptr) _livesLabel->setString(BQUtils::toString(_lives));
}

void BQGameHud::setWaveText(const std::string& text)
{
    if (_waveLabel != nullptr) _waveLabel->setString(text);
}

void BQGameHud::show()
{
    if (_moving && !_hiding) return;
    _moving = true;
    _hiding = false;
    // Ends a running hide together with its callback, which would otherwise clear _moving in the
    // middle of this slide.
    stopAllActions();
    runAction(engine::Sequence::createWithTwoActions(BQUIUtils::moveToEaseOut(_shownPosition, kShowTime),
                                                     engine::CallFunc::create([this] { _moving = false; })));
}

void BQGameHud::hide()
{
    if (_moving && _hiding) return;
    _moving = true;
    _hiding = true;
    stopAllActions();
    // The callback clears _moving but leaves _hiding set, so isHiding stays true after the slide
    // until the next show.
    runAction(engine::Sequence::createWithTwoActions(
        BQUIUtils::moveToEaseIn(_shownPosition + engine::Vec2(0.0f, kHiddenRise), kHideTime),
        engine::CallFunc::create([this] { _moving = false; })));
}

void BQGameHud::pauseContent()
{
    for (engine::Node* child : getChildren()) BQUtils::pauseRecursive(child);
}

void BQGameHud::resumeContent()
{
    for (engine::Node* child : getChildren()) BQUtils::resumeRecursive(child);
}
