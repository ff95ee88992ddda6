// BQProgressBarDemon: the bar at the top of the screen showing how far the demon boss has come: a fill that
// grows from right to left, a demon icon riding its edge and making a face at each new wound, and a castle.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Sprite.h"

class BQGameObject;

class BQProgressBarDemon : public engine::Sprite {
public:
    // Autoreleased; null when the bar cannot be made.
    static BQProgressBarDemon* create(const engine::Vec2& position, int health, const engine::Vec2& startPosition,
                                      float totalLength, float remainingLength);

    // The base frame, anchored at its top middle at the position, with the layout of its pieces.
    virtual bool init(const engine::Vec2& position, int health, const engine::Vec2& startPosition, float totalLength,
                      float remainingLength);
    // The distance moved counts against (or, retreating, for) the remaining length; a health below the
    // lowest seen makes the icon pull one face at a time.
    void update(const engine::Vec2& position, int health, bool retreating);

    float getTotalLength() const { return _totalLength; }
    float getRemainingLength() const { return _remainingLength; }
    int getLowestHealth() const { return _lowestHealth; }
    bool isFacePlaying() const { return _facePlaying; }
    engine::Sprite* getFill() const { return _fill; }
    BQGameObject* getIcon() const { return _icon; }

    // The icon's x with no progress.
    static constexpr float kIconStartX = 353.0f;

private:
    // The icon shows the first frame of its "idle", when it has one.
    void showIdleFace();

    float _totalLength = 0.0f;
    float _remainingLength = 0.0f;
    int _lowestHealth = 0;
    // Children owned by the node tree.
    engine::Sprite* _fill = nullptr;
    BQGameObject* _icon = nullptr;
    bool _facePlaying = false;
    engine::Vec2 _lastPosition;
};
