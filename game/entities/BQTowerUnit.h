// BQTowerUnit: a figure standing on a tower (archer, gunner, mage) that turns towards the target and plays
// the tower's shooting animations; it belongs to its tower, not to an army.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

#include <memory>
#include <string>

class BQTowerUnit : public BQGameObject {
public:
    using CreatedKind = BQTowerUnit;

    // Null when the settings cannot make a figure; autoreleased.
    static BQTowerUnit* create(const engine::ValueMap& settings);
    // The same over a map shared read-only (see BQGameObject::initShared).
    static BQTowerUnit* create(std::shared_ptr<const engine::ValueMap> settings);

    // The game-object init at (0, 0), the figure's "animations" with "idleDown" looping, "flip_on_shoot" and
    // the four shoot positions.
    virtual bool init(engine::ValueMap settings);
    bool init(std::shared_ptr<const engine::ValueMap> settings);
    using BQGameObject::init;

    // Loops "idleDown" when facing down, else "idleUp".
    void playIdleAnimation();
    // Marks the figure idle, stops its actions and loops the animation.
    void playLoopAnimation(const std::string& name);

    bool isFacingDown() const { return _facingDown; }
    // Set by the tower's skills before each shot.
    void setFacingDown(bool facingDown) { _facingDown = facingDown; }
    bool isIdle() const { return _isIdle; }
    void setIdle(bool idle) { _isIdle = idle; }
    // "flip_on_shoot": the figure may be mirrored towards a target on its left.
    bool isFlipOnShoot() const { return _flipOnShoot; }
    // Where the figure releases its projectile, as an offset from its tower's position: the position for its
    // facing and mirroring, falling back to the plainer ones that are not given ((0, 0) counts as not given).
    engine::Vec2 getShootPosition() const;

private:
    bool _facingDown = true;
    bool _isIdle = false;
    bool _flipOnShoot = false;
    engine::Vec2 _shootPosition;
    engine::Vec2 _shootPositionFlipped;
    engine::Vec2 _shootPositionUp;
    engine::Vec2 _shootPositionUpFlipped;
};
