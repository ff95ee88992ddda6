// BQCOCannonController: the set-up of the cannons against the mega dragon: the second cannon falls in at once,
// the traffic guy comes 2 s later, the first cannon after the second's first shot; each shot stuns the boss or
// moves it to its next damage stage, and a cannon that blows up makes it launch more waves.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class LayerColor;
}

class BQCOCannon;
class BQUnitMegaBossDragon;

class BQCOCannonController : public BQCommonObject {
public:
    // The common init, then the second cannon, the traffic guy 2 s later and the transparent flash layer over
    // the interface. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The boss is forgotten when it leaves the level.
    void onTargetRemoved(BQGameObject* object) override;

    // The first shot only brings the first cannon and stuns the boss; later ones send the other cannon back to
    // charging and, "delay_shoot" later, advance the boss's damage stage ("change_dragon") or stun it (not for
    // an explosion).
    void shootCannon(BQCOCannon* cannon);
    // The white flash over the window and the screen's shake.
    void flash();
    // The boss's "launch_waves" skill levels up.
    void launchWaves();

    void setBoss(BQUnitMegaBossDragon* boss) { _boss = boss; }
    BQUnitMegaBossDragon* getBoss() const { return _boss; }
    BQCOCannon* getCannon(int index) const { return index == 1 ? _firstCannon : _secondCannon; }
    engine::LayerColor* getFlash() const { return _flash; }

private:
    BQCOCannon* makeCannon(const char* key);
    // "delay_shoot" later, the call on the boss if it is still on the level.
    void afterShotDelay(void (BQUnitMegaBossDragon::*call)());

    // Not retained; cleared when it is removed.
    BQUnitMegaBossDragon* _boss = nullptr;
    BQCOCannon* _firstCannon = nullptr;
    BQCOCannon* _secondCannon = nullptr;
    engine::LayerColor* _flash = nullptr;
};
