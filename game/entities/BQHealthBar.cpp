/*
 * Draws a value as two tinted layers: the bar's own sprite is the background, and a child sprite
 * stretched horizontally is the fill. init builds both and leaves the bar transparent; setValue
 * then rescales the fill and chooses the fade. Fades run on the bar alone and reach the fill
 * through cascading opacity. show and hide run the same fades without touching the values.
 */
#include "game/entities/BQHealthBar.h"

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kFadeInSeconds = 0.2f;
constexpr float kFadeOutSeconds = 0.3f;
constexpr engine::RGBByteColor kBackgroundColor(191, 37, 37);
constexpr engine::RGBByteColor kFillColor(82, 183, 27);

} // namespace

BQHealthBar* BQHealthBar::create(const Vec2& position, int maxValue, int currentValue, int sizeKind,
                                 const ValueMap& customSize)
{
    auto* bar = new (std::nothrow) BQHealthBar();
    if (bar == nullptr) return nullptr;
    if (!bar->init(position, maxValue, currentValue, sizeKind, customSize)) {
        // Not yet autoreleased at this point, so a failed bar is deleted directly.
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool BQHealthBar::init(const Vec2& position, int maxValue, int currentValue, int sizeKind, ValueMap customSize)
{
    if (!engine::Sprite::init()) return false;
    // Without this, the zero opacity set below and later fades would leave the fill visible.
    setCascadeOpacityEnabled(true);
    setPosition(position);
    _maxValue = static_cast<float>(maxValue);
    _currentValue = static_cast<float>(currentValue);
    _sizeKind = sizeKind;
    if (_sizeKind == kCustom) {
        const engine::Rect rect(0.0f, 0.0f, BQUtils::getValue(customSize, "width").asFloat(),
                                BQUtils::getValue(customSize, "height").asFloat());
        _fillSprite = engine::Sprite::create();
        if (_fillSprite != nullptr) {
            // Both layers get the same rectangle, so a full fill covers the background exactly.
            _fillSprite->setTextureRect(rect);
            setTextureRect(rect);
        }
    } else {
        _fillSprite = engine::Sprite::createWithSpriteFrameName(getFrameName().asString());
    }
    if (_fillSprite != nullptr) {
        // Anchored at the left edge, the fill shrinks towards the left; a centred one would shrink
        // from both sides.
        _fillSprite->setAnchorPoint(Vec2(0.0f, 0.0f));
        addChild(_fillSprite);
    }
    applyColors();
    // A custom bar already has its rectangle and no frame name to look up.
    if (_sizeKind != kCustom) setSpriteFrame(getFrameName().asString());
    setOpacity(0);
    return true;
}

Value BQHealthBar::getFrameName() const
{
    switch (_sizeKind) {
    case kSmall: return Value("lifebar_white_small.png");
    case kMediumBig: return Value("lifebar_white_medBig.png");
    case kBig: return Value("lifebar_white_big.png");
    case kCustom: return Value("");
    // Covers kMedium and any number outside the enum.
    default: return Value("lifebar_white_med.png");
    }
}

void BQHealthBar::applyColors()
{
    setColor(kBackgroundColor);
    if (_fillSprite != nullptr) _fillSprite->setColor(kFillColor);
}

void BQHealthBar::setValue(int currentValue)
{
    _currentValue = static_cast<float>(currentValue);
    // A bar of a unit without health has nothing to fill.
    const float scale = _maxValue == 0.0f ? 0.0f : 1.0f - (_maxValue - _currentValue) / _maxValue;
    // With a maximum of 200, a value of 50 gives 1 - 150 / 200 = 0.25.
    if (_fillSprite != nullptr) _fillSprite->setScaleX(scale);
    // Stops an opposite fade that is still running, which would otherwise compete for the opacity.
    // Any other action on the bar stops too.
    stopAllActions();
    // A bar with maximum and value both 0 counts as full and fades out.
    if (_maxValue == _currentValue) {
        runAction(engine::FadeOut::create(kFadeOutSeconds));
    } else {
        runAction(engine::FadeIn::create(kFadeInSeconds));
    }
}

void BQHealthBar::setMaxValue(int maxValue, int currentValue)
{
    if (static_cast<float>(maxValue) == _maxValue) return;
    _maxValue = static_cast<float>(maxValue);
    _currentValue = static_cast<float>(currentValue);
}

void BQHealthBar::show()
{
    stopAllActions();
    runAction(engine::FadeIn::create(kFadeInSeconds));
}

void BQHealthBar::hide()
{
    stopAllActions();
    runAction(engine::FadeOut::create(kFadeOutSeconds));
}
