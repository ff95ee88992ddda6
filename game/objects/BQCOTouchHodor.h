// BQCOTouchHodor: a door held shut against the dead: taps shake it, the ninth breaks it open a little and
// the seventeenth brings it down, letting a crowd of undead onto a path for achievement progress.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchHodor : public BQCOTouch {
public:
    static constexpr int kAchievement = 40;

    ~BQCOTouchHodor() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void hitDoor();
    void breakDoor();
    void hitBrokenDoor();
    void dropDoor();
    void restoreDoor();
    void restoreBrokenDoor();
    void releaseZombie();

private:
    // Deaf, still, and the reaction's sound.
    void beginReaction(const std::string& sound);
    void playSound(const std::string& id);
    void loop(const std::string& animation);
};
