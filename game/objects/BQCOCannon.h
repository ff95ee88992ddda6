// BQCOCannon: a cannon the player turns on the boss: it falls in, charges, shows its ready balloon and fires
// at a tap (or blows up on its last allowed shot); its controller turns each shot into an effect on the boss.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

namespace engine {
class Sprite;
}

class BQCOCannonController;

class BQCOCannon : public BQCOTouch {
public:
    BQCOCannon() { _joinsFixedUpdate = true; }

    // The touchable init, then the first "startcharge" frame, taps off, the timers, the hidden balloon at
    // "tip_position" and the fall by "fall_position" over "fall_time". Never refuses after the touchable init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Skills; trail puffs while falling; the charge timer while charging.
    void fixedUpdate(float dt) override;
    // Counts the shot: the "broken_on_shoot"-th blows the cannon up, any other fires it; taps off.
    void onTouch() override;

    // "smokeOut" (not on the first charge), "startcharge", then "loopcharge" while the timer runs.
    void recharge();
    void showTip();
    void hideTip();
    bool isBroken() const { return _broken; }
    bool changesBossStage() const { return _changesBossStage; }
    bool isFalling() const { return _falling; }
    bool isCharging() const { return _charging != 0; }
    int getShotCount() const { return _shotCount; }
    engine::Sprite* getTip() const { return _tip; }

    // Set by the controller that made it; a cannon without one fires without telling anybody.
    void setController(BQCOCannonController* controller) { _controller = controller; }
    BQCOCannonController* getController() const { return _controller; }

private:
    void onLanded();
    void onReady();
    void shoot();
    void explode();
    engine::FiniteTimeAction* once(const std::string& name);

    BQCOCannonController* _controller = nullptr;
    bool _falling = false;
    float _trailTimer = 0.0f;
    float _trailCooldown = 0.0f;
    std::string _trailSprite;
    float _trailFade = 0.0f;
    bool _changesBossStage = false;
    float _actionTime = 0.0f;
    float _chargeTimer = 0.0f;
    float _chargeCooldown = 0.0f;
    int _charging = 0;
    int _shotsBeforeBreak = 0;
    int _shotCount = 0;
    bool _broken = false;
    bool _firstCharge = true;
    engine::Sprite* _tip = nullptr;
};
