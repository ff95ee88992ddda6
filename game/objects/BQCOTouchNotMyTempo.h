// BQCOTouchNotMyTempo: a layered figure whose fifth layer stays hidden: each of its first three taps plays the
// curse, the fourth shows that layer for the play, counts on the horn achievement and leaves it deaf.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchNotMyTempo : public BQCOTouch {
public:
    static constexpr int kAchievementIndex = 47;
    static constexpr int kHiddenLayer = 4;

    ~BQCOTouchNotMyTempo() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void curse();
    void curseLoop();
    void endCurse();
    void startPlay();
    void playLoop();
    void endPlay();

private:
    // The hidden layer shown or hidden, when the figure has it.
    void showHiddenLayer(bool visible);
    // The sound after the delay, timed on a child so the next step's stop does not silence it.
    void playLater(const std::string& id, float delay);

    bool _hasHiddenLayer = false;
    engine::Node* _soundClock = nullptr;
};
