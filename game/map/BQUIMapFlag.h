// BQUIMapFlag: the flag of one campaign level on the map: it shows the level's state (new, pending, completed,
// iron, heroic wings, stars), plays what the last level played earned, unlocks what follows, turns the saved
// status back to completed, and opens the level on a tap.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"

namespace engine {
class Sprite;
}

class BQUIMapFlag : public BQGameObject {
public:
    // Seconds of the completion's star show by the stars earned (3, 2, fewer).
    static constexpr float kStarShowThree = 2.21f;
    static constexpr float kStarShowTwo = 1.78f;
    static constexpr float kStarShowOne = 1.35f;
    static constexpr float kStarDelay = 0.43f;
    static constexpr float kDefaultDelayIn = 0.33f;

    // Null when the game object cannot be made.
    static BQUIMapFlag* create(const engine::ValueMap& settings, const engine::Vec2& position);
    ~BQUIMapFlag() override;

    bool init(engine::ValueMap settings, engine::Vec2 position) override;

    int getLevelIndex() const { return _levelIndex; }
    BQGameObject* getWings() const { return _wings; }
    const engine::Vector<engine::Sprite*>& getStars() const { return _stars; }
    BQGameObject* getModeNotification() const { return _modeNotification; }
    // 0 off, 1 on, 2 flies in: star n (1 to 3) for the level's status and stars.
    int getStarState(int star) const;
    // The star show's length for the level's stars.
    float getStarShowTime() const;

private:
    void playStateAnimation();
    void playNewAnimation();
    void onNewFlagDown();
    void playPendingAnimation();
    void playNewlyCompletedAnimation();
    void playPendingToCompletedAnimation();
    void playCompletedAnimation();
    void playCompletedIronAnimation();
    void playCompletedNoIronAnimation();
    void playCompletedBetterAnimation();
    void playCompletedHeroicAnimation();
    void playToIronAnimation();
    // Loops the idle animation and, after a random 5 to 20 s, plays the wave once and starts over.
    void playIdleWithWaves(const std::string& idle, const std::string& wave, void (BQUIMapFlag::*again)());
    void showWings();
    void createStars();
    void updateStars();
    void addModeNotification();
    void unlockNextLevels();
    void playUnlockAnimations(const char* list, float delay);
    void showTouchGlow();
    void hideTouchGlow();
    // Shown, with every action stopped.
    void restart();
    // The animation played once, then the callback; the callback alone when the flag has no such animation.
    engine::FiniteTimeAction* playOnce(const std::string& name);
    void setStatusAndSave(int status);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    bool touchInside(engine::Touch* touch);

    int _levelIndex = 0;
    BQGameObject* _wings = nullptr;
    engine::Vector<engine::Sprite*> _stars;
    BQGameObject* _modeNotification = nullptr;
};
