// BQHealthBar: the two-layer bar over a unit (or a shield) showing a current value against its maximum,
// invisible at the maximum and faded in while below it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/scene/Sprite.h"

class BQHealthBar : public engine::Sprite {
public:
    // Size kinds: the four bar images, then an untextured rectangle of a custom size.
    enum SizeKind : int { kSmall = 0, kMedium = 1, kMediumBig = 2, kBig = 3, kCustom = 4 };

    // Null when allocation or init fails; the caller adds the bar to its tree.
    static BQHealthBar* create(const engine::Vec2& position, int maxValue, int currentValue, int sizeKind,
                               const engine::ValueMap& customSize);

    BQHealthBar() = default;

    // The background is the bar itself, the fill a child anchored bottom-left; both start invisible. A bar
    // frame missing from the cache leaves the bar without a fill.
    virtual bool init(const engine::Vec2& position, int maxValue, int currentValue, int sizeKind,
                      engine::ValueMap customSize);
    // Rescales the fill (a maximum of 0 gives an empty fill), then fades in below or above the maximum and
    // out at it; a fade in progress is dropped.
    virtual void setValue(int currentValue);
    // A new maximum takes the current value with it; the same maximum changes nothing. The fill waits for
    // the next setValue.
    void setMaxValue(int maxValue, int currentValue);
    void show();
    void hide();
    // Red background, green fill.
    void applyColors();
    // The bar image of the size kind; an empty string for the custom rectangle.
    engine::Value getFrameName() const;

    engine::Sprite* getFillSprite() const { return _fillSprite; }
    float getMaxValue() const { return _maxValue; }
    float getCurrentValue() const { return _currentValue; }
    int getSizeKind() const { return _sizeKind; }

protected:
    // A child of the bar, not retained here.
    engine::Sprite* _fillSprite = nullptr;
    float _maxValue = 0.0f;
    float _currentValue = 0.0f;
    int _sizeKind = kMedium;
};
