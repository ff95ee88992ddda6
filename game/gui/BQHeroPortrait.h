// BQHeroPortrait: the hero's button in the bottom-left corner: face, health and experience bars, level,
// selection frame and respawn cover; a tap selects the hero, and on the tutorial level a door can shut it.
#pragma once

#include "game/gameplay/BQGameObject.h"

namespace engine {
class Event;
class Label;
class ProgressTimer;
class Touch;
} // namespace engine

class BQUnit;

class BQHeroPortrait : public BQGameObject {
public:
    // Start 100 points and hide 110 points below the shown place.
    static constexpr float kStartDrop = 100.0f;
    static constexpr float kHiddenDrop = 110.0f;
    static constexpr float kSlideSeconds = 0.25f;

    // Null when the portrait cannot be made.
    static BQHeroPortrait* create(BQUnit* hero);
    ~BQHeroPortrait() override;

    // Below the bottom-left corner with its door background in the interface layer, the face from the hero's
    // "portrait" "background", the bars, the level and the hidden door; it listens for the hero leaving the
    // level and for touches.
    virtual bool init(BQUnit* hero);
    // Leaves the level's removal listeners.
    void cleanup() override;
    // The hero leaving the level (a transformation, a script) leaves the portrait without one: taps only bounce.
    void onTargetRemoved(BQGameObject* object) override;

    // Slides in or out with the door background; a slide already running the same way is left alone.
    void show();
    void hide();
    // The bars from the hero; a span of 0 gives an empty bar and no bar goes outside 0..1.
    void updateHealthBar();
    void updateXpBar();
    void updateLevel();
    void showSelectedFrame();
    void hideSelectedFrame();
    // The face covered, the cover draining from full to empty over the seconds; hideRespawn uncovers at once.
    void showRespawn(float seconds);
    void hideRespawn();
    // The door shut: the hero cannot be selected and taps fall through; the bars and the level vanish.
    void lockHero();
    // Sends the hero to the point (unless it is (0, 0)), fades the bars and level back and opens the door.
    void unlockHero(const engine::Vec2& movePoint);
    void setHero(BQUnit* hero) { _hero = hero; }

    BQUnit* getHero() const { return _hero; }
    bool isLocked() const { return _locked; }
    float getPortraitScale() const { return _scale; }
    const engine::Vec2& getShownPosition() const { return _shownPosition; }
    BQGameObject* getDoor() const { return _door; }
    BQGameObject* getDoorBackground() const { return _doorBackground; }
    engine::Sprite* getBackground() const { return _background; }
    engine::Sprite* getSelectedFrame() const { return _selectedFrame; }
    engine::ProgressTimer* getRespawnProgress() const { return _respawnProgress; }
    engine::Sprite* getRespawnCover() const { return _respawnCover; }
    engine::Sprite* getHealthBar() const { return _healthBar; }
    engine::Sprite* getXpBar() const { return _xpBar; }
    engine::Label* getLevelLabel() const { return _levelLabel; }

private:
    // Made before the other children: the frame behind the portrait in the interface layer, sliding with it.
    void createDoorBackground();
    void createNodes();
    void createTouchListener();
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // The door's "run" has played: the hero can be selected again.
    void onDoorOpened();
    void slideTo(const engine::Vec2& position, bool easeOut);

    // Not retained: the hero lives in the entities layer; the portrait hears of its removal.
    BQUnit* _hero = nullptr;
    engine::Sprite* _background = nullptr;
    engine::Sprite* _selectedFrame = nullptr;
    engine::ProgressTimer* _respawnProgress = nullptr;
    engine::Sprite* _respawnCover = nullptr;
    engine::Sprite* _healthBar = nullptr;
    engine::Sprite* _xpBar = nullptr;
    engine::Label* _levelLabel = nullptr;
    float _scale = 1.0f;
    engine::Vec2 _shownPosition;
    // A child until the door has opened; null after.
    BQGameObject* _door = nullptr;
    bool _locked = false;
    // Retained: it lives in the interface layer, or nowhere outside a level.
    BQGameObject* _doorBackground = nullptr;
    bool _movingIn = false;
    bool _movingOut = false;
};
