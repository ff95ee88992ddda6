// BQUIProgressBar: the rooms' horizontal stat bar: a background frame with a fill whose x scale is the value
// over the total, growing from the fill's left edge.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Sprite.h"

#include <string>

class BQUIProgressBar : public engine::Sprite {
public:
    // Both frames must be in the sprite-frame cache; null when the bar cannot be made.
    static BQUIProgressBar* create(const engine::Vec2& position, int value, int total, const std::string& background,
                                   const std::string& fill, bool animated, const engine::Vec2& fillPosition);
    virtual bool init(const engine::Vec2& position, int value, int total, const std::string& background,
                      const std::string& fill, bool animated, const engine::Vec2& fillPosition);

    // Shows the value; an animated bar scales its fill there over the duration unless immediate.
    void setValue(int value, bool immediate, float duration);
    // value / total; a total of 0 is a full bar, a sliver of progress shows at least 0.01; not clamped above 1.
    static float ratioOf(float value, float total);

    engine::Sprite* getFill() const { return _fill; }
    float getValue() const { return _value; }
    float getTotal() const { return _total; }

protected:
    BQUIProgressBar() = default;

private:
    using engine::Sprite::init;

    engine::Sprite* _fill = nullptr;
    float _total = 0.0f;
    float _value = 0.0f;
    bool _animated = false;
};
