// BQUIMapHUD: the plate at the top of the map with the stars earned against the stars the campaign can give,
// and the gems, which follow every change while the map is shown.
#pragma once

#include "engine/scene/Sprite.h"

namespace engine {
class Label;
}

class BQUIMapHUD : public engine::Sprite {
public:
    // Null when the plate cannot be made.
    static BQUIMapHUD* create();

    bool init() override;
    void refreshStars();
    void refreshGems();

    engine::Label* getStarsLabel() const { return _starsLabel; }
    engine::Label* getGemsLabel() const { return _gemsLabel; }

protected:
    BQUIMapHUD() = default;

private:
    engine::Label* _starsLabel = nullptr;
    engine::Label* _gemsLabel = nullptr;
};
