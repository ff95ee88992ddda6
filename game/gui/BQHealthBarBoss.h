// BQHealthBarBoss: the wide health bar of a boss at the top centre of the screen, with its picture and name;
// it lives in the interface layer and never fades by itself.
#pragma once

#include "game/entities/BQHealthBar.h"

#include <string>

namespace engine {
class Label;
}

class BQHealthBarBoss : public BQHealthBar {
public:
    static constexpr int kBossSizeKind = 4;
    static constexpr float kAnimationSeconds = 0.5f;

    // Null when the bar cannot be made.
    static BQHealthBarBoss* create(const engine::Vec2& position, int maxValue, int currentValue,
                                   const std::string& nameKey, const std::string& iconFrame, bool animated);

    // The box anchored at its top middle at the position, the bar holder with its back and fill, the picture
    // and the translated name. Missing frames are logged and leave their sprites empty.
    virtual bool init(const engine::Vec2& position, int maxValue, int currentValue, const std::string& nameKey,
                      const std::string& iconFrame, bool animated);
    // The fill goes to the share of the maximum (0 for a maximum of 0, never outside 0..1): eased over 0.5 s
    // when animated (earlier eases keep running, the last one ends on its value), else at once. No fades.
    void setValue(int currentValue) override;

    bool isAnimated() const { return _animated; }
    engine::Sprite* getPicture() const { return _picture; }
    engine::Label* getNameLabel() const { return _nameLabel; }

private:
    bool _animated = false;
    engine::Sprite* _picture = nullptr;
    engine::Label* _nameLabel = nullptr;
};
