/*
 * Builds a boss's health bar as a small tree of sprites and keeps the width of its fill in step
 * with the boss's health. Creation either yields a finished autoreleased bar or nothing. The back
 * and the fill hang from a holder inside the box, so they move with it. Later value changes touch
 * only the fill's horizontal scale, measured against the maximum stored at creation.
 */
#include "game/gui/BQHealthBarBoss.h"

#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUISprites.h"
#include "game/map/BQUIUtils.h"

#include <new>

using engine::Vec2;

namespace {

const char* const kCaller = "BQHealthBarBoss";

} // namespace

BQHealthBarBoss* BQHealthBarBoss::create(const Vec2& position, int maxValue, int currentValue,
                                         const std::string& nameKey, const std::string& iconFrame, bool animated)
{
    auto* bar = new (std::nothrow) BQHealthBarBoss();
    if (bar == nullptr) return nullptr;
    // The bar is not autoreleased yet at this point, so a failed init has to delete it directly.
    if (!bar->init(position, maxValue, currentValue, nameKey, iconFrame, animated)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool BQHealthBarBoss::init(const Vec2& position, int maxValue, int currentValue, const std::string& nameKey,
                           const std::string& iconFrame, bool animated)
{
    if (!engine::Sprite::init()) return false;
    BQUISprites::setFrame(this, "boss_health_bar_box.png", kCaller);
    setPosition(position);
    setAnchorPoint(Vec2(0.5f, 1.0f));
    // Lets an opacity set on the box reach its direct children too.
    setCascadeOpacityEnabled(true);
    _maxValue = static_cast<float>(maxValue);
    _currentValue = static_cast<float>(currentValue);
    _sizeKind = kBossSizeKind;
    _animated = animated;

    engine::Sprite* holder = BQUISprites::create("boss_health_bar_0003.png", kCaller);
    engine::Sprite* back = BQUISprites::create("boss_health_bar_0002.png", kCaller);
    _fillSprite = BQUISprites::create("boss_health_bar_0001.png", kCaller);
    // These three are required: setValue uses the fill without a null check. The picture and the
    // name below are optional and are simply left out when null.
    if (holder == nullptr || back == nullptr || _fillSprite == nullptr) return false;
    holder->setPosition(Vec2(142.0f, 8.0f));
    addChild(holder, 0);
    back->setAnchorPoint(Vec2(0.0f, 0.0f));
    back->setPosition(Vec2(0.0f, 0.0f));
    holder->addChild(back, 0);
    // Anchored on its left edge, so a smaller horizontal scale pulls in the right end while the
    // left end stays put.
    _fillSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    _fillSprite->setPosition(Vec2(0.0f, 5.0f));
    holder->addChild(_fillSprite, 0);

    _picture = BQUISprites::create(iconFrame, kCaller);
    if (_picture != nullptr) {
        _picture->setPosition(Vec2(15.0f, 13.0f));
        addChild(_picture, 0);
    }
    _nameLabel = BQUIUtils::createLabel(BQLocalization::translate(nameKey, ""),
                                        BQLocalization::getFontPath("Comic_Book.ttf"), 13.0f,
                                        engine::RGBByteColor(255, 255, 255), Vec2(34.0f, 27.0f), engine::Size::ZERO,
                                        Vec2(0.0f, 1.0f));
    if (_nameLabel != nullptr) addChild(_nameLabel, 0);
    return true;
}

void BQHealthBarBoss::setValue(int currentValue)
{
    _currentValue = static_cast<float>(currentValue);
    // With a maximum of 800, a value of 200 gives 0.25, a quarter of the fill's full width.
    const float ratio = BQUtils::getFillRatio(_currentValue, _maxValue);
    if (_animated) {
        _fillSprite->runAction(engine::ScaleTo::create(kAnimationSeconds, ratio, 1.0f));
    } else {
        _fillSprite->setScaleX(ratio);
    }
}
