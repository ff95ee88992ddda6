// BQCOGillMan: a creature in the water beside two ripples: a first tap starts its drink cycle, a tap while it
// drinks sends it into its monster cycle, and a tap while it shows itself there makes it attack and leave,
// for the touch achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <functional>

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
    // The opening animation, the window opened by its step with the loop beside it for the settings' time,
    // the closing animation and a rest; then again.
    void runWindowCycle(const char* opening, const std::function<void()>& openWindow, const char* loop,
                        const char* windowKey, const char* closing, int chain, const std::function<void()>& again);

    bool _started = false;
    bool _monsterPhase = false;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    BQGameObject* _ripples[2] = {nullptr, nullptr};
};
