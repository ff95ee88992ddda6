// BQCOGummiBears: three small doors; now and then eyes peek behind one of them, and a tap then opens it.
// Once every door has been seen open, each opened door counts towards an achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOGummiBears : public BQCOTouch {
public:
    static constexpr int kAchievement = 51;

    ~BQCOGummiBears() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // Deaf, idling 3 to 8 whole seconds before the next peek.
    void wait();
    // Eyes behind a random door, open to a tap while they show.
    void peek();
    void endPeek();
    void openDoor();

    int getCurrentDoor() const { return _currentDoor; }
    bool wasSeen(int door) const { return door >= 1 && door <= 3 && _seen[door - 1]; }

private:
    bool _seen[3] = {false, false, false};
    int _currentDoor = 1;
};
