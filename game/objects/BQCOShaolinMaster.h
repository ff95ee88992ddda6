// BQCOShaolinMaster: from the first wave on the master shows up at one place after another; each tap makes
// him perform and move on, and at the last tap he leaves for good with the touch achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

namespace engine {
class EventCustom;
}

class BQCOShaolinMaster : public BQCOTouch {
public:
    ~BQCOShaolinMaster() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    // At the next place, after "delay_to_appear".
    void appear() override;

    int getPlaceIndex() const { return _placeIndex; }

private:
    void onNextWave(engine::EventCustom* event);

    engine::ValueVector _places;
    int _placeIndex = 0;
};
