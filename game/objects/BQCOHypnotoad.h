// BQCOHypnotoad: a tap sets it glowing and puts its modifier once on every living unit of both armies but the
// heroes; when the modifier's duration has run it dies, gives the touch achievement and goes.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQUnit;

class BQCOHypnotoad : public BQCOTouch {
public:
    ~BQCOHypnotoad() override;
    // Refuses settings without a "modifier" map.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void hypnotize();
    // False for a dead unit or a hero; otherwise the modifier goes to the factory, which may still refuse it.
    bool applyModifierToUnit(BQUnit* unit);
    void vanish();
};
