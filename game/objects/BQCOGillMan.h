// BQCOGillMan: a creature in the water beside two ripples: a first tap starts its drink cycle, a tap while it
// drinks sends it into its monster cycle, and a tap while it shows itself there makes it attack and leave,
// for the touch achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOGillMan : public BQCOTouch {
public:
    static constexpr int kLoopTag = 2;

    ~BQCOGillMan() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // "prep", a tap window of "delay_drink" while it drinks, "back", a rest; again.
    void drinkCycle();
    // "sale", a tap window of "delay_monster", "hide", a rest; again.
    void monsterCycle();
    void startDrinkWindow();

    bool isStarted() const { return _started; }
    bool isMonsterPhase() const { return _monsterPhase; }
    BQGameObject* getRipple(int index) const { return _ripples[index]; }

private:
    bool _started = false;
    bool _monsterPhase = false;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    BQGameObject* _ripples[2] = {nullptr, nullptr};
};
