/*
 * Draws a stat bar by stretching a fill sprite over the bar's own background frame. init builds
 * the fill and then calls setValue, which turns the value into a ratio through ratioOf and applies
 * it as the fill's x scale, at once or as an action.
 */
#include "game/rooms/BQUIProgressBar.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrame.h"

#include <new>

namespace {

constexpr float kSmallestRatio = 0.01f;
constexpr float kInitialDuration = 0.2f;

} // namespace

BQUIProgressBar* BQUIProgressBar::create(const engine::Vec2& position, int value, int total,
                                         const std::string& background, const std::string& fill, bool animated,
                                         const engine::Vec2& fillPosition)
{
    auto* bar = new (std::nothrow) BQUIProgressBar();
    if (bar == nullptr) return nullptr;
    if (!bar->init(position, value, total, background, fill, animated, fillPosition)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool BQUIProgressBar::init(const engine::Vec2& position, int value, int total, const std::string& background,
                           const std::string& fill, bool animated, const engine::Vec2& fillPosition)
{
    if (!engine::Sprite::init()) return false;
    setPosition(position);
    _total = static_cast<float>(total);
    _value = static_cast<float>(value);
    _animated = animated;
    _fill = engine::Sprite::createWithSpriteFrameName(fill);
    if (_fill == nullptr) {
        engine::log("ERROR: BQUIProgressBar: no fill frame %s", fill.c_str());
        return false;
    }
    // Anchored at its left middle, the fill keeps its left edge in place while its x scale
    // changes.
    _fill->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    _fill->setPosition(fillPosition);
    addChild(_fill);
    if (!background.empty()) {
        setSpriteFrame(background);
    } else {
        // With no background frame the bar takes the size of the fill's frame.
        setTextureRect(_fill->getSpriteFrame()->getRect());
    }
    // Not immediate, so an animated bar opens with its fill running from full scale to the ratio.
    setValue(value, false, kInitialDuration);
    return true;
}

float BQUIProgressBar::ratioOf(float value, float total)
{
    if (total == 0.0f) return 1.0f;
    // 50 of 200 gives 1 - 150 / 200 = 0.25. 1 of 200 gives 0.005, which the next line raises to
    // 0.01; an exact 0 stays 0.
    float ratio = 1.0f - (total - value) / total;
    if (ratio > 0.0f && ratio < kSmallestRatio) ratio = kSmallestRatio;
    return ratio;
}

void BQUIProgressBar::setValue(int value, bool immediate, float duration)
{
    _value = static_cast<float>(value);
    const float ratio = ratioOf(_value, _total);
    if (!_animated || immediate) {
        _fill->setScaleX(ratio);
        return;
    }
    // An earlier scaling still under way would pull the fill towards the old ratio.
    _fill->stopAllActions();
    _fill->runAction(engine::ScaleTo::create(duration, ratio, 1.0f));
}
